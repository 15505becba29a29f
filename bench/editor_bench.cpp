// What the open window costs between frames: one tick of its refresh timers
// followed by painting what they asked to repaint into a back buffer, as the
// window system does. Ticks step through time at 24 per second: the galaxy's
// timer fires every tick, the 20 Hz timers (window, wheels page, rhythm page)
// when their period is due. "core%" is the share of one core that the window
// takes at these rates; "pixels" the area repainted per tick.
//
// Idle: the window at its default size over a sound that nothing changes.
// Busy: the galaxy dragged in circles while twelve notes play (the audio is
// rendered between ticks, outside the measured time).
//
// The library with 2,000 user sounds: reading them (on the scan thread) and a
// search keystroke over them (on the window's thread).

#include "Galaxy.h"
#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor_components.h"
#include "SoundLibrary.h"
#include "UserSounds.h"
#include "window_frames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace
{

constexpr int ticksPerSecond = 24;
constexpr int refreshPerSecond = 20;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 500; // four blocks are one tick of audio

struct OpenWindow
{
    explicit OpenWindow(bool perform)
    {
        if (perform)
            if (auto* button = findComponent<juce::Button>(*editor, "PERFORM"))
            {
                // What a click does, without a message loop.
                button->setToggleState(true, juce::dontSendNotification);
                button->onClick();
            }
        galaxy = findComponent<keleditor::Galaxy>(*editor, "galaxy");
        auto* panel = findComponent<keleditor::PerformancePanel>(*editor, "performancePanel");
        wheels = &panel->wheels;
        rhythm = &panel->rhythm;
        frames = std::make_unique<WindowFrames>(*editor);
    }

    ~OpenWindow()
    {
        frames.reset();
        editor.reset();
    }

    // One tick of the timers, then the frame they asked for.
    juce::int64 tick()
    {
        ++count;
        galaxy->refresh();
        if ((count * refreshPerSecond) / ticksPerSecond != ((count - 1) * refreshPerSecond) / ticksPerSecond)
        {
            editor->refresh();
            wheels->refresh();
            rhythm->refresh();
        }
        return frames->paintPending();
    }

    KelvatroProcessor processor;
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(processor);
    keleditor::Galaxy* galaxy = nullptr;
    keleditor::Wheels* wheels = nullptr;
    keleditor::Rhythm* rhythm = nullptr;
    std::unique_ptr<WindowFrames> frames;
    long count = 0;
};

using Clock = std::chrono::steady_clock;

// Measured ticks: their total time and repainted area.
struct Totals
{
    Clock::duration time {};
    juce::int64 pixels = 0;

    void add(OpenWindow& window)
    {
        const auto start = Clock::now();
        pixels += window.tick();
        time += Clock::now() - start;
    }

    void report(benchmark::State& state) const
    {
        const double ticks = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double secondsPerTick = std::chrono::duration<double>(time).count() / ticks;
        state.counters["core%"] = 100.0 * secondsPerTick * ticksPerSecond;
        state.counters["pixels"] = static_cast<double>(pixels) / ticks;
    }
};

void idleTick(benchmark::State& state, bool perform)
{
    OpenWindow window(perform);
    for (int i = 0; i < 2 * ticksPerSecond; ++i) // settle: meter decay, first refreshes
        window.tick();

    Totals totals;
    for (auto _ : state)
        totals.add(window);
    totals.report(state);
}

void busyTick(benchmark::State& state, bool perform)
{
    OpenWindow window(perform);
    auto& processor = window.processor;
    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer notes;
    for (int i = 0; i < 12; ++i)
        notes.addEvent(juce::MidiMessage::noteOn(1, 43 + 3 * i, static_cast<juce::uint8>(100)), i);
    processor.processBlock(buffer, notes);
    juce::MidiBuffer none;

    const auto playAndDrag = [&](long tick) {
        for (int b = 0; b < 4; ++b)
            processor.processBlock(buffer, none);
        // A circle around the core, once every two seconds.
        const double angle = 2.0 * juce::MathConstants<double>::pi * static_cast<double>(tick)
                             / (2.0 * ticksPerSecond);
        processor.setPhysical("x", static_cast<float>(0.5 + 0.3 * std::cos(angle)), false);
        processor.setPhysical("y", static_cast<float>(0.5 + 0.3 * std::sin(angle)), false);
    };

    for (int i = 0; i < 2 * ticksPerSecond; ++i)
    {
        playAndDrag(window.count);
        window.tick();
    }

    Totals totals;
    for (auto _ : state)
    {
        state.PauseTiming();
        playAndDrag(window.count);
        state.ResumeTiming();
        totals.add(window);
    }
    totals.report(state);
    state.counters["voices"] = processor.voicesShown.load();
}

void WindowIdleTick(benchmark::State& state)
{
    idleTick(state, false);
}

void WindowIdleTickPerformPanel(benchmark::State& state)
{
    idleTick(state, true);
}

void WindowBusyTick(benchmark::State& state)
{
    busyTick(state, false);
}

// A folder of 2,000 user sounds, made once for the library benchmarks.
struct ManySounds
{
    ManySounds()
    {
        KelvatroProcessor processor;
        const auto sound = processor.parameters.copyState().createXml()->toString();
        folder.createDirectory();
        for (int i = 0; i < 2000; ++i)
            folder.getChildFile("Sound " + juce::String(i).paddedLeft('0', 4) + ".kelvatro").replaceWithText(sound);
    }
    ~ManySounds() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("sounds", "");
};

// Reading the folder: the scan thread's work, never the window's.
void LibraryReads2000UserSounds(benchmark::State& state)
{
    ManySounds many;
    std::atomic<bool> stop { false };
    for (auto _ : state)
        benchmark::DoNotOptimize(keleditor::findUserSounds(many.folder, stop).size());
}

// What the window's thread does with them: one keystroke in the search box
// refilters 96 factory and 2,000 user sounds.
void LibrarySearchKeystrokeWith2000UserSounds(benchmark::State& state)
{
    ManySounds many;
    KelvatroProcessor processor;
    keleditor::SoundLibrary browser(processor.sound, many.folder);
    browser.setSize(220, 636);
    browser.waitForUserSounds(60000);
    browser.collectUserSounds();
    int i = 0;
    for (auto _ : state)
    {
        browser.search.setText(++i % 2 == 0 ? "sound 1" : "sound 12", false);
        browser.search.onTextChange();
    }
    state.counters["rows"] = browser.getNumRows();
}

} // namespace

BENCHMARK(LibraryReads2000UserSounds)->Unit(benchmark::kMillisecond);
BENCHMARK(LibrarySearchKeystrokeWith2000UserSounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowIdleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowIdleTickPerformPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowBusyTick)->Unit(benchmark::kMicrosecond);
