// What a new user runs into with the whole window open: typing into value
// boxes, the library keeping the current sound in view, the latching mod wheel
// with or without audio, and the PERFORM switch showing its state.

#include "Palette.h"
#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor_components.h"
#include "SoundLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

juce::MouseEvent mouse(juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, dragged);
}

struct WindowUse : testing::Test
{
    KelvatroProcessor processor;
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(processor);
    keleditor::SoundLibrary& browser = *findComponent<keleditor::SoundLibrary>(*editor, "soundLibrary");
    keleditor::PerformancePanel& panel = *findComponent<keleditor::PerformancePanel>(*editor, "performancePanel");

    ~WindowUse() override { editor.reset(); }

    float real(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }
    void setReal(const char* id, float value)
    {
        auto* p = processor.parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    juce::Button& button(const char* text)
    {
        for (auto* c : editor->getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getButtonText() == text)
                return *b;
        throw std::runtime_error(text);
    }

    void click(juce::Button& b)
    {
        if (b.getClickingTogglesState())
            b.setToggleState(!b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }

    // Whether the whole row lies in the part of the list on screen.
    bool onScreen(int row)
    {
        const auto r = browser.list.getRowPosition(row, true);
        return browser.list.getLocalBounds().contains(r);
    }

    // Types into a slider's value box and presses return.
    void typeInto(juce::Slider& slider, const juce::String& text)
    {
        juce::Label* box = nullptr;
        for (auto* c : slider.getChildren())
            if (auto* l = dynamic_cast<juce::Label*>(c))
                box = l;
        ASSERT_NE(box, nullptr);
        box->showEditor();
        ASSERT_NE(box->getCurrentTextEditor(), nullptr);
        box->getCurrentTextEditor()->setText(text, false);
        box->hideEditor(false);
    }
};

TEST_F(WindowUse, ValueBoxTextThatIsNoNumberLeavesTheValue)
{
    auto& matter = *findComponent<juce::Slider>(*editor, "matter");
    auto& gate = panel.rhythm.gateSlider;
    const struct
    {
        const char* typed;
        float matter;
    } cases[] = { { "abc", 0.3f }, { "", 0.3f }, { "-", 0.3f }, { "%", 0.3f },
                  { "55", 0.55f }, { "12 %", 0.12f }, { " 7%", 0.07f }, { "250", 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        setReal("matter", 0.3f);
        typeInto(matter, c.typed);
        EXPECT_FLOAT_EQ(real("matter"), c.matter);
        EXPECT_EQ(matter.getTextFromValue(matter.getValue()), juce::String(juce::roundToInt(c.matter * 100)) + " %");

        setReal("stepGate", 0.3f);
        typeInto(gate, c.typed);
        EXPECT_FLOAT_EQ(real("stepGate"), c.matter);
    }
}

TEST_F(WindowUse, TheLibraryShowsTheCurrentSoundAndTheFirstMatch)
{
    // At start-up the selected "Neural Acid" (48) is in view.
    ASSERT_EQ(browser.list.getSelectedRow(), 48);
    EXPECT_TRUE(onScreen(48));

    click(button(">"));
    EXPECT_EQ(browser.list.getSelectedRow(), 49);
    EXPECT_TRUE(onScreen(49));

    processor.loadFactorySound(0, true);
    editor->refresh();
    EXPECT_TRUE(onScreen(0));
    click(button("<"));
    EXPECT_EQ(browser.list.getSelectedRow(), 95);
    EXPECT_TRUE(onScreen(95));

    // A search shows its first match at the top, whatever is selected.
    browser.search.setText("o", false);
    browser.search.onTextChange();
    EXPECT_GT(browser.getNumRows(), 20);
    EXPECT_EQ(browser.list.getRowPosition(0, true).getY(), 0);
    EXPECT_FALSE(browser.emptyNote.isVisible());

    // No match says so.
    browser.search.setText("zzxq", false);
    browser.search.onTextChange();
    EXPECT_EQ(browser.getNumRows(), 0);
    EXPECT_TRUE(browser.emptyNote.isVisible());
    EXPECT_EQ(browser.emptyNote.getText(), "No sound matches \"zzxq\".");
    EXPECT_EQ(browser.count.getText(), "0 SOUNDS   /   96 FACTORY");

    browser.search.setText("", false);
    browser.search.onTextChange();
    EXPECT_FALSE(browser.emptyNote.isVisible());

    // Scrolled away by the player, the list stays where it is while the sound
    // does not change.
    browser.list.scrollToEnsureRowIsOnscreen(0);
    for (int i = 0; i < 3; ++i)
        editor->refresh();
    EXPECT_TRUE(onScreen(0));
    EXPECT_FALSE(onScreen(95));
}

// The mod wheel latches where it is released, and the pitch wheel springs back,
// whether or not an audio device runs the processor.
TEST_F(WindowUse, TheModWheelStaysWhereReleasedWithAndWithoutAudio)
{
    click(button("PERFORM"));
    auto& wheels = panel.wheels;
    auto& mod = wheels.modWheel;
    auto& pitch = wheels.pitchWheel;

    const auto dragAndRelease = [](juce::Slider& wheel, double value) {
        const juce::Point<float> down(20.0f, static_cast<float>(wheel.getHeight()) * 0.5f);
        const juce::Point<float> to(20.0f, wheel.getPositionOfValue(value));
        wheel.mouseDown(mouse(wheel, down, down, false));
        wheel.mouseDrag(mouse(wheel, to, down, true));
        wheel.mouseUp(mouse(wheel, to, down, true));
    };

    for (bool audio : { false, true })
    {
        SCOPED_TRACE(audio ? "with audio" : "without audio");
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        if (audio)
            processor.prepareToPlay(48000.0, 256);

        dragAndRelease(mod, audio ? 0.4 : 0.7);
        dragAndRelease(pitch, 0.9);
        const double latched = mod.getValue();
        EXPECT_NEAR(latched, audio ? 0.4 : 0.7, 0.01);
        for (int tick = 0; tick < 10; ++tick) // half a second of refreshes
        {
            if (audio)
                processor.processBlock(buffer, midi);
            wheels.refresh();
        }
        EXPECT_NEAR(mod.getValue(), latched, 1e-6);
        EXPECT_EQ(pitch.getValue(), 0.0);
        if (audio)
        {
            EXPECT_FLOAT_EQ(processor.modShown.load(), static_cast<float>(latched));
        }
    }

    // Reset centres the wheels for good, even with no block to take the reset.
    processor.releaseResources();
    dragAndRelease(mod, 0.6);
    wheels.resetButton.onClick();
    wheels.refresh();
    EXPECT_EQ(mod.getValue(), 0.0);
}

TEST_F(WindowUse, PerformShowsWhetherThePanelIsOpen)
{
    auto& perform = button("PERFORM");
    const auto look = [&] {
        const auto image = editor->createComponentSnapshot(perform.getBounds(), true, 1.0f);
        return image.getPixelAt(4, image.getHeight() / 2);
    };
    const auto homeLook = [&] {
        const auto image = editor->createComponentSnapshot(button("HOME").getBounds(), true, 1.0f);
        return image.getPixelAt(4, image.getHeight() / 2);
    };

    EXPECT_EQ(look(), homeLook()) << "closed, it looks like any button";
    click(perform);
    ASSERT_TRUE(panel.isVisible());
    const auto open = look();
    EXPECT_NE(open, homeLook());
    EXPECT_GT(open.getGreen(), homeLook().getGreen() + 10) << "open, it glows in the window's cyan";
    EXPECT_EQ(perform.findColour(perform.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId),
              keleditor::cyan);
    click(perform);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(look(), homeLook());
}

} // namespace
