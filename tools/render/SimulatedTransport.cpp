#include "SimulatedTransport.h"

#include <cmath>

namespace kelrender
{

SimulatedTransport::SimulatedTransport(TempoMap tempoMap, double rate)
    : tempo(std::move(tempoMap)), sampleRate(rate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedTransport::getPosition() const
{
    const double seconds = (double) currentSample / sampleRate;
    const double ppq = tempo.ppqAt(seconds);

    PositionInfo info;
    info.setIsPlaying(true);
    info.setTimeInSamples(currentSample);
    info.setTimeInSeconds(seconds);
    info.setBpm(tempo.bpmAt(seconds));
    info.setPpqPosition(ppq);
    info.setTimeSignature(TimeSignature { 4, 4 });
    info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
    info.setBarCount((juce::int64) std::floor(ppq / 4.0));
    return info;
}

} // namespace kelrender
