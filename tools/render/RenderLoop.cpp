#include "RenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelrender
{

namespace
{

// Adds an event no earlier than any in the buffer. The buffer's own addEvent
// walks every event before it to find the place, which for many events in
// one block takes time with the square of their number; this appends in the
// buffer's layout (the sample as a 32-bit number, the size as a 16-bit one,
// then the message's bytes).
void appendEvent(juce::MidiBuffer& buffer, const juce::MidiMessage& message, int sample)
{
    const auto size = (juce::uint16) std::min(message.getRawDataSize(), 0xffff);
    const auto at = buffer.data.size();
    buffer.data.insertMultiple(at, 0, (int) (sizeof(juce::int32) + sizeof(juce::uint16) + size));
    auto* d = buffer.data.begin() + at;
    juce::writeUnaligned<juce::int32>(d, sample);
    juce::writeUnaligned<juce::uint16>(d + sizeof(juce::int32), size);
    std::memcpy(d + sizeof(juce::int32) + sizeof(juce::uint16), message.getRawData(), size);
}

} // namespace

RenderStats renderEvents(juce::AudioProcessor& processor,
                         SimulatedTransport& transport,
                         const std::vector<TimedEvent>& events,
                         const RenderSettings& settings,
                         const BlockSink& sink,
                         const ProgressCallback& progress,
                         const std::atomic<bool>* cancel)
{
    RenderStats stats;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    const int channels = std::max(1, processor.getTotalNumOutputChannels());
    processor.setPlayHead(&transport);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(settings.sampleRate, settings.blockSize);
    processor.prepareToPlay(settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> buffer(channels, settings.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    size_t next = 0;
    juce::int64 position = 0;
    stats.completed = true;

    while (position < settings.totalSamples)
    {
        if (cancel != nullptr && cancel->load())
        {
            stats.cancelled = true;
            stats.completed = false;
            break;
        }

        const int n = (int) std::min<juce::int64>(settings.blockSize, settings.totalSamples - position);
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();

        midi.clear();
        while (next < events.size() && events[next].sample < position + n)
        {
            const auto offset = (int) std::max<juce::int64>(0, events[next].sample - position);
            appendEvent(midi, events[next].message, offset);
            ++next;
        }

        transport.setSample(position);
        processor.processBlock(buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(ch), n);
            stats.peak = std::max({ stats.peak, std::abs(range.getStart()), std::abs(range.getEnd()) });
        }

        position += n;
        stats.samples = position;

        if (!sink(buffer, n))
        {
            stats.completed = false;
            break;
        }
        if (progress)
            progress(position, settings.totalSamples);
    }

    processor.releaseResources();
    processor.setPlayHead(nullptr);
    stats.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return stats;
}

} // namespace kelrender
