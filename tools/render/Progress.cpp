#include "Progress.h"

#include <cmath>
#include <ostream>
#include <unistd.h>

namespace kelrender
{

ProgressBar::ProgressBar(std::ostream& s, bool on, double rate)
    : stream(s), enabled(on), sampleRate(rate), startedMs(juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::update(juce::int64 done, juce::int64 total)
{
    if (!enabled || total <= 0)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - startedMs < 500.0 || (shown && now - lastDrawMs < 100.0 && done < total))
        return;

    constexpr int width = 40;
    const double fraction = juce::jlimit(0.0, 1.0, (double) done / (double) total);
    const int filled = (int) std::floor(fraction * width);
    juce::String bar;
    bar << "\r[" << juce::String::repeatedString("#", filled) << juce::String::repeatedString(".", width - filled)
        << "] " << juce::String(juce::roundToInt(fraction * 100.0)).paddedLeft(' ', 3) << "%  "
        << juce::String((double) done / sampleRate, 1) << " of " << juce::String((double) total / sampleRate, 1)
        << " s ";
    stream << bar << std::flush;
    shown = true;
    lastDrawMs = now;
}

void ProgressBar::finish()
{
    if (shown)
        stream << "\r" << juce::String::repeatedString(" ", 79) << "\r" << std::flush;
    shown = false;
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

juce::String summaryLine(const juce::String& file, const juce::String& sound, juce::int64 samples, double sampleRate,
                         int bits, int channels, float peak, double wallSeconds)
{
    const double seconds = (double) samples / sampleRate;
    juce::String line;
    line << file << ": " << sound << ", " << juce::String(seconds, 2) << " s, " << juce::String(sampleRate, 0) << " Hz, "
         << (bits == 32 ? juce::String("32-bit float") : juce::String(bits) + "-bit") << " "
         << (channels == 1 ? "mono" : "stereo") << ", peak " << juce::String(peak, 3);
    if (peak > 0.0f)
        line << " (" << juce::String(20.0 * std::log10((double) peak), 2) << " dBFS)";
    if (wallSeconds > 0.0)
        line << ", " << juce::String(seconds / wallSeconds, 1) << "x real time";
    return line;
}

} // namespace kelrender
