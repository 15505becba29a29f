#pragma once

#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelrender
{

// The host transport as the processor sees it during a render: playing from
// quarter note 0 at sample 0, in 4/4, following a tempo map. The render loop
// moves it to the first sample of each block before processing the block.
class SimulatedTransport : public juce::AudioPlayHead
{
public:
    SimulatedTransport(TempoMap tempo, double sampleRate);

    void setSample(juce::int64 sample) noexcept { currentSample = sample; }
    juce::int64 sample() const noexcept { return currentSample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    TempoMap tempo;
    double sampleRate;
    juce::int64 currentSample = 0;
};

} // namespace kelrender
