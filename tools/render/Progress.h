#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace kelrender
{

// A one-line progress bar redrawn in place on a terminal. It stays hidden
// for renders that finish within half a second and redraws at most ten times
// a second.
class ProgressBar
{
public:
    ProgressBar(std::ostream& stream, bool enabled, double sampleRate);

    void update(juce::int64 done, juce::int64 total);
    // Removes the bar from the line.
    void finish();

private:
    std::ostream& stream;
    bool enabled;
    double sampleRate;
    double startedMs;
    double lastDrawMs = 0.0;
    bool shown = false;
};

// Whether standard error is a terminal.
bool stderrIsTerminal();

// "OUT.wav: factory sound 48 Neural Acid, 10.62 s, 48000 Hz, 24-bit stereo,
// peak 0.712 (-2.95 dBFS), 38.4x real time"
juce::String summaryLine(const juce::String& file, const juce::String& sound, juce::int64 samples, double sampleRate,
                         int bits, int channels, float peak, double wallSeconds);

} // namespace kelrender
