#pragma once

#include "MidiEvents.h"
#include "SimulatedTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace kelrender
{

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    juce::int64 totalSamples = 0;
};

struct RenderStats
{
    juce::int64 samples = 0; // samples rendered
    float peak = 0.0f;       // largest absolute output sample
    double seconds = 0.0;    // wall-clock time spent
    bool completed = false;  // false when the sink failed or the render was cancelled
    bool cancelled = false;
};

// Receives each rendered block (channels of the processor's output, numSamples
// valid samples); returns false to stop the render.
using BlockSink = std::function<bool(const juce::AudioBuffer<float>&, int numSamples)>;
using ProgressCallback = std::function<void(juce::int64 done, juce::int64 total)>;

// Plays the events (in playing order, as sortEvents leaves them) through the
// processor the way a host would: prepares it for the rate and block size
// with the transport as its play head, then processes consecutive blocks (the
// last one shorter), each with the events that fall inside it at their
// offsets, the transport moved to the block's first sample. Events at or
// after totalSamples are not played.
RenderStats renderEvents(juce::AudioProcessor& processor,
                         SimulatedTransport& transport,
                         const std::vector<TimedEvent>& events,
                         const RenderSettings& settings,
                         const BlockSink& sink,
                         const ProgressCallback& progress = {},
                         const std::atomic<bool>* cancel = nullptr);

} // namespace kelrender
