// The window repaints only what changed: an idle refresh asks for nothing, and
// after any change the frame that the window system builds from the repainted
// areas alone equals the whole window drawn from scratch.

#include "Galaxy.h"
#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SoundLibrary.h"
#include "UserSounds.h"
#include "editor_components.h"
#include "window_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

struct Repaints : testing::Test
{
    KelvatroProcessor processor;
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(processor);
    keleditor::Galaxy& galaxy = *findComponent<keleditor::Galaxy>(*editor, "galaxy");
    keleditor::PerformancePanel& panel = *findComponent<keleditor::PerformancePanel>(*editor, "performancePanel");
    keleditor::SoundLibrary& browser = *findComponent<keleditor::SoundLibrary>(*editor, "soundLibrary");
    std::unique_ptr<WindowFrames> frames = std::make_unique<WindowFrames>(*editor);

    void SetUp() override { settle(); }

    ~Repaints() override
    {
        frames.reset();
        editor.reset();
    }

    // Every refresh of the window once.
    void refreshAll()
    {
        editor->refresh();
        galaxy.refresh();
        panel.wheels.refresh();
        panel.rhythm.refresh();
    }

    // Brings the window to where it stands a moment after it opened: the
    // library has taken the scan of the user's folder, and a refresh has
    // nothing left to do. Each change under test then starts from there.
    void settle()
    {
        ASSERT_TRUE(browser.waitForUserSounds(10000));
        for (int i = 0; i < 10; ++i)
        {
            refreshAll();
            if (frames->pending().isEmpty())
                return;
            frames->paintPending();
        }
        FAIL() << "the window keeps asking for repaints: " << frames->pending().getBounds().toString();
    }

    void perform(bool on)
    {
        auto* button = findComponent<juce::Button>(*editor, "PERFORM");
        button->setToggleState(on, juce::dontSendNotification);
        button->onClick();
    }

    // Refreshes, paints what was asked for, and checks the result against a
    // whole new frame. Returns the share of the window repainted.
    double frameMatches(const char* what)
    {
        SCOPED_TRACE(what);
        refreshAll();
        const auto pixels = frames->paintPending();
        const auto fresh = frames->freshFrame();
        const auto difference = frames->unexplainedDifference(fresh);
        EXPECT_EQ(difference, juce::Point<int>(-1, -1))
            << what << " at " << difference.toString() << ": the window shows " << frames->image().getPixelAt(difference.x, difference.y).toString()
            << " where a new frame has " << fresh.getPixelAt(difference.x, difference.y).toString();
        return static_cast<double>(pixels) / (editor->getWidth() * editor->getHeight());
    }
};

TEST_F(Repaints, AnIdleWindowAsksForNothing)
{
    for (bool performView : { false, true })
    {
        SCOPED_TRACE(performView);
        perform(performView);
        for (int i = 0; i < 3; ++i)
            refreshAll();
        frames->paintPending();
        for (int i = 0; i < 10; ++i)
        {
            refreshAll();
            EXPECT_TRUE(frames->pending().isEmpty()) << frames->pending().getBounds().toString();
        }
    }
}

// The library reads the user's folder at every opening of the window and after
// each save: when the folder holds what the list already shows, nothing is
// repainted.
TEST_F(Repaints, ReadingAnUnchangedSoundFolderAsksForNothing)
{
    const auto folder = keleditor::userSoundFolder();
    struct Case
    {
        const char* what;
        juce::StringArray readable, unreadable; // file names
    };
    const Case cases[] = {
        { "no sounds of the user's", {}, {} },
        { "the user's sounds", { "Dust.kelvatro", "Ember.kelvatro" }, { "Broken.kelvatro" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        for (const auto& name : c.readable)
            ASSERT_TRUE(processor.saveSoundFile(folder.getChildFile(name)));
        for (const auto& name : c.unreadable)
            ASSERT_TRUE(folder.getChildFile(name).replaceWithText("not a sound"));
        browser.rescanUserSounds();
        settle();
        ASSERT_EQ(browser.userSoundsFound().size(), (size_t) (c.readable.size() + c.unreadable.size()));

        browser.rescanUserSounds();
        ASSERT_TRUE(browser.waitForUserSounds(10000));
        refreshAll();
        EXPECT_TRUE(frames->pending().isEmpty()) << frames->pending().getBounds().toString();
    }
    folder.deleteRecursively();
}

TEST_F(Repaints, EachChangeRepaintsItsOwnAreaAndLeavesAWholeFrame)
{
    struct Step
    {
        const char* what;
        std::function<void(KelvatroProcessor&)> change;
        double largestShare; // of the window's area
    };
    const Step steps[] = {
        { "marker moves", [](auto& p) { p.setPhysical("x", 0.62f, false); }, 0.08 },
        { "marker moves on", [](auto& p) { p.setPhysical("y", 0.41f, false); }, 0.08 },
        { "into another sector", [](auto& p) { p.setPhysical("x", 0.3f, false); }, 0.25 },
        { "output level", [](auto& p) { p.meterPeak.store(0.8f); }, 0.03 },
        { "level decays", [](auto& p) { p.meterPeak.store(0.0f); }, 0.03 },
        { "voices", [](auto& p) { p.voicesShown.store(5); }, 0.01 },
        { "scope",
          [](auto& p) {
              for (int k = 0; k < KelvatroProcessor::scopeSize; ++k)
                  p.scope[(size_t) k].store(0.9f * std::sin(0.3f * static_cast<float>(k)));
              p.scopeWrite.store(40);
          },
          0.03 },
        { "pitch wheel bends the galaxy",
          [](auto& p) {
              p.setPhysical("pitchRoute", 1.0f, false);
              p.pitchShown.store(0.7f);
          },
          0.25 },
        { "another sound", [](auto& p) { p.loadFactorySound(3, true); }, 1.0 },
        { "new stars", [](auto& p) { p.setPhysical("seed", 777.0f, false); }, 1.0 },
        { "legacy sound", [](auto& p) { p.setPhysical("engine", 0.0f, false); }, 1.0 },
    };
    for (const auto& step : steps)
    {
        step.change(processor);
        EXPECT_LE(frameMatches(step.what), step.largestShare) << step.what;
        EXPECT_LE(frameMatches("and after"), 0.01) << step.what; // the next refresh has little left to do
    }
}

// A window larger than designed draws everything larger: what changed is
// still repainted where it is drawn.
TEST_F(Repaints, AGrownWindowRepaintsWhereItDrawsTheChange)
{
    editor->setSize(1700, 1120);
    frames->paintEverything(); // a window of the new size
    settle();
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "marker moves", [this] { processor.setPhysical("x", 0.62f, false); } },
        { "output level", [this] { processor.meterPeak.store(0.8f); } },
        { "level decays", [this] { processor.meterPeak.store(0.0f); } },
        { "voices", [this] { processor.voicesShown.store(5); } },
        { "genes", [this] { processor.setPhysical("y", 0.2f, false); } },
    };
    for (const auto& [what, change] : changes)
    {
        change();
        frameMatches(what);
    }
}

TEST_F(Repaints, PerformPanelRepaintsTheRunningStep)
{
    perform(true);
    panel.tabs.setCurrentTabIndex(1); // the rhythm page
    frames->paintEverything();
    processor.setPhysical("pattern", 2.0f, false);
    frameMatches("another pattern");
    for (int step : { 0, 1, 2, 15, -1 })
    {
        processor.stepShown.store(step);
        EXPECT_LE(frameMatches("step"), 0.05);
    }
    panel.tabs.setCurrentTabIndex(0);
    processor.setPhysical("engine", 0.0f, false);
    frameMatches("legacy hint on the wheels page");
}

// Twelve notes playing while the galaxy is dragged in a circle: frame after
// frame, the window shows what a whole new frame would.
TEST_F(Repaints, PlayingAndDraggingKeepsEveryFrameWhole)
{
    processor.prepareToPlay(48000.0, 500);
    juce::AudioBuffer<float> buffer(2, 500);
    juce::MidiBuffer notes;
    for (int i = 0; i < 12; ++i)
        notes.addEvent(juce::MidiMessage::noteOn(1, 43 + 3 * i, static_cast<juce::uint8>(100)), i);
    processor.processBlock(buffer, notes);
    juce::MidiBuffer none;
    // The on-screen keyboard shows the held notes at its own refresh.
    findComponent<juce::MidiKeyboardComponent>(*editor, "keyboard")->repaint();

    double total = 0.0;
    const int ticks = 48;
    for (int tick = 0; tick < ticks; ++tick)
    {
        for (int b = 0; b < 4; ++b)
            processor.processBlock(buffer, none);
        const double angle = juce::MathConstants<double>::twoPi * tick / ticks;
        processor.setPhysical("x", static_cast<float>(0.5 + 0.3 * std::cos(angle)), false);
        processor.setPhysical("y", static_cast<float>(0.5 + 0.3 * std::sin(angle)), false);
        total += frameMatches("playing");
        if (HasFailure())
            break;
    }
    EXPECT_LT(total / ticks, 0.1);
}

} // namespace
