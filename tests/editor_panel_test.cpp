#include "Palette.h"
#include "TextLook.h"
#include "PerformancePanel.h"
#include "PluginProcessor.h"

#include "Patterns.h"
#include "Wheels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// A processor with the performance panel laid out at the size it gets in the
// default window.
class PanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KelvatroProcessor>();
        panel = std::make_unique<keleditor::PerformancePanel>(processor->sound, processor->bridge);
        panel->setBounds(0, 0, 762, 457);
    }

    void TearDown() override
    {
        panel.reset();
        processor.reset();
    }

    void set(const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    float get(const juce::String& id) const { return processor->parameters.getRawParameterValue(id)->load(); }

    void block(juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        processor->processBlock(buffer, midi);
    }

    keleditor::Wheels& wheels() { return panel->wheels; }
    keleditor::Rhythm& rhythm() { return panel->rhythm; }

    std::unique_ptr<KelvatroProcessor> processor;
    std::unique_ptr<keleditor::PerformancePanel> panel;
};

juce::MouseEvent mouse(juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, bool dragged,
                       int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, clicks, dragged);
}

// Presses a vertical wheel at its centre and drags it to the pixel of `value`.
void pressAndDragTo(juce::Slider& wheel, double value)
{
    const juce::Point<float> down(20.0f, static_cast<float>(wheel.getHeight()) * 0.5f);
    const juce::Point<float> to(20.0f, wheel.getPositionOfValue(value));
    wheel.mouseDown(mouse(wheel, down, down, false));
    wheel.mouseDrag(mouse(wheel, to, down, true));
}

void release(juce::Slider& wheel)
{
    const juce::Point<float> at(20.0f, 1.0f);
    wheel.mouseUp(mouse(wheel, at, at, true));
}

std::vector<std::string> itemTexts(const juce::ComboBox& box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back(box.getItemText(i).toStdString());
    return texts;
}

void savePng(juce::Component& c, const juce::String& path)
{
    const auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

} // namespace

// --- Panel and tabs ----------------------------------------------------------

TEST_F(PanelTest, HoldsBothPagesInTabsAtTheTop)
{
    auto& tabs = panel->tabs;
    EXPECT_EQ(panel->getName(), "performancePanel");
    EXPECT_EQ(tabs.getName(), "performanceTabs");
    EXPECT_EQ(tabs.getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    EXPECT_EQ(tabs.getTabBarDepth(), 28);
    ASSERT_EQ(tabs.getNumTabs(), 2);
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({ "WHEELS", "LOOP / ACID / STABS" }));
    EXPECT_EQ(tabs.getTabContentComponent(0), &wheels());
    EXPECT_EQ(tabs.getTabContentComponent(1), &rhythm());
    EXPECT_EQ(tabs.getTabBackgroundColour(0), keleditor::panel);
    EXPECT_EQ(tabs.getTabBackgroundColour(1), keleditor::panel);
    EXPECT_TRUE(tabs.isVisible());
    EXPECT_EQ(tabs.getBounds(), juce::Rectangle<int>(1, 1, 760, 455));
    EXPECT_EQ(wheels().getName(), "wheelPanel");
    EXPECT_EQ(rhythm().getName(), "rhythmPanel");
}

TEST_F(PanelTest, PagesStayOwnedByThePanelWhenTheTabsGo)
{
    // The tabs must not delete the pages, which the panel owns as members.
    panel->tabs.clearTabs();
    EXPECT_EQ(wheels().getName(), "wheelPanel");
    EXPECT_EQ(rhythm().getName(), "rhythmPanel");
}

// --- Percent sliders -----------------------------------------------------------

TEST_F(PanelTest, PercentSlidersShowWholePercentagesAndReadTypedPercent)
{
    struct Case
    {
        juce::Slider* slider;
        const char* id;
    };
    const Case cases[] = { { &wheels().pitchDepth, "pitchDepth" },
                           { &wheels().modDepth, "modDepth" },
                           { &rhythm().gateSlider, "stepGate" },
                           { &rhythm().acidSlider, "acid" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.slider->getName(), c.id);
        EXPECT_EQ(c.slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ(c.slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_TRUE(c.slider->isTextBoxEditable());
        EXPECT_EQ(c.slider->getTextBoxWidth(), 56);
        EXPECT_EQ(c.slider->getTextBoxHeight(), 20);
        EXPECT_FALSE(c.slider->isScrollWheelEnabled());

        set(c.id, 0.46f);
        EXPECT_NEAR(c.slider->getValue(), 0.46, 1e-6);
        EXPECT_EQ(c.slider->getTextFromValue(c.slider->getValue()), "46 %");
        EXPECT_EQ(c.slider->getTextFromValue(0.456), "46 %");
        EXPECT_EQ(c.slider->getTextFromValue(0.454), "45 %");
        EXPECT_DOUBLE_EQ(c.slider->getValueFromText("50"), 0.5);
        EXPECT_DOUBLE_EQ(c.slider->getValueFromText("12 %"), 0.12);
        EXPECT_NEAR(c.slider->getValueFromText("abc"), 0.46, 1e-6) << "no number keeps the value";

        // Moving the slider writes the parameter through its attachment.
        c.slider->setValue(0.25, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(get(c.id), 0.25f);
    }
}

TEST(PercentFormat, AppliedTwiceKeepsTheSameText)
{
    juce::Slider slider;
    slider.setRange(0.0, 1.0);
    slider.setValue(0.994);
    keleditor::percent(slider);
    keleditor::percent(slider);
    EXPECT_EQ(slider.getTextFromValue(0.994), "99 %");
    EXPECT_EQ(slider.getTextFromValue(0.995), "100 %");
    EXPECT_EQ(slider.getTextFromValue(0.0), "0 %");
}

// --- Wheels page ---------------------------------------------------------------

TEST_F(PanelTest, WheelsPageLayout)
{
    wheels().setBounds(0, 0, 600, 300); // half 300, control width 222
    auto& w = wheels();
    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { &w.labels[0], { 12, 3, 276, 20 } },   { &w.labels[1], { 312, 3, 276, 20 } },
        { &w.pitchWheel, { 14, 34, 40, 221 } }, { &w.modWheel, { 314, 34, 40, 221 } },
        { &w.labels[2], { 66, 28, 222, 17 } },  { &w.labels[3], { 366, 28, 222, 17 } },
        { &w.pitchRoute, { 66, 47, 222, 26 } }, { &w.modRoute, { 366, 47, 222, 26 } },
        { &w.labels[4], { 66, 81, 222, 18 } },  { &w.labels[5], { 366, 81, 222, 18 } },
        { &w.pitchDepth, { 66, 101, 222, 29 } }, { &w.modDepth, { 366, 101, 222, 29 } },
        { &w.bendRange, { 66, 145, 222, 28 } }, { &w.resetButton, { 366, 145, 222, 28 } },
        { &w.mpeToggle, { 66, 179, 90, 24 } },
        { &w.pressureRoute, { 66, 209, 111, 26 } }, { &w.pressureDepth, { 181, 209, 107, 26 } },
        { &w.timbreRoute, { 366, 209, 111, 26 } }, { &w.timbreDepth, { 481, 209, 107, 26 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.c->getName() + " " + c.c->getBounds().toString());
        EXPECT_EQ(c.c->getBounds(), c.bounds);
        EXPECT_TRUE(c.c->isVisible());
        EXPECT_EQ(c.c->getParentComponent(), &w);
    }
    const char* texts[] = { "PITCH WHEEL", "MOD WHEEL / CC1", "DESTINATION", "DESTINATION", "DEPTH", "DEPTH" };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(w.labels[i].getText(), texts[i]);
        EXPECT_EQ(w.labels[i].findColour(juce::Label::textColourId), keleditor::muted);
        EXPECT_FLOAT_EQ(w.labels[i].getFont().getHeight(), keleditor::smallestText);
    }

    // On a page under 500 pixels the settings move closer to the wheels, so
    // the longest bend range fits.
    w.setBounds(0, 0, 450, 300);
    EXPECT_EQ(w.pitchRoute.getBounds(), juce::Rectangle<int>(58, 47, 161, 26));
    EXPECT_EQ(w.bendRange.getBounds(), juce::Rectangle<int>(58, 145, 161, 28));
    EXPECT_EQ(w.resetButton.getBounds(), juce::Rectangle<int>(283, 145, 161, 28));
}

TEST_F(PanelTest, WheelsAreContinuousVerticalSlidersWithoutTextBox)
{
    struct Case
    {
        juce::Slider* wheel;
        const char* name;
        double minimum;
        juce::Colour thumb;
    };
    const Case cases[] = { { &wheels().pitchWheel, "pitchWheel", -1.0, keleditor::cyan },
                           { &wheels().modWheel, "modWheel", 0.0, keleditor::violet } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wheel->getName(), c.name);
        EXPECT_EQ(c.wheel->getMinimum(), c.minimum);
        EXPECT_EQ(c.wheel->getMaximum(), 1.0);
        EXPECT_EQ(c.wheel->getInterval(), 0.0);
        EXPECT_EQ(c.wheel->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ(c.wheel->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE(c.wheel->isScrollWheelEnabled());
        EXPECT_TRUE(c.wheel->isDoubleClickReturnEnabled());
        EXPECT_EQ(c.wheel->getDoubleClickReturnValue(), 0.0);
        EXPECT_EQ(c.wheel->findColour(juce::Slider::thumbColourId), c.thumb);
        EXPECT_FALSE(c.wheel->getTooltip().isEmpty());
        EXPECT_EQ(c.wheel->getValue(), 0.0);
    }
}

TEST_F(PanelTest, PitchWheelSendsWhileHeldAndSpringsBackOnRelease)
{
    wheels().setBounds(0, 0, 600, 300);
    processor->prepareToPlay(48000.0, 256);
    auto& wheel = wheels().pitchWheel;

    pressAndDragTo(wheel, 1.0);
    EXPECT_DOUBLE_EQ(wheel.getValue(), 1.0);
    EXPECT_EQ(processor->screenPitch.load(), 1.0f);
    EXPECT_TRUE(processor->screenPitchChanged.load());
    block();
    EXPECT_EQ(processor->pitchShown.load(), 1.0f);
    EXPECT_FALSE(processor->screenPitchChanged.load());

    // While held, the refresh leaves the wheel where the mouse put it.
    processor->pitchShown.store(0.25f);
    wheels().refresh();
    EXPECT_DOUBLE_EQ(wheel.getValue(), 1.0);

    release(wheel);
    EXPECT_EQ(wheel.getValue(), 0.0);
    EXPECT_EQ(processor->screenPitch.load(), 0.0f);
    EXPECT_TRUE(processor->screenPitchChanged.load());
    block();
    EXPECT_EQ(processor->pitchShown.load(), 0.0f);
    wheels().refresh();
    EXPECT_EQ(wheel.getValue(), 0.0);
}

TEST_F(PanelTest, PitchWheelDraggedDownSendsMinusOne)
{
    wheels().setBounds(0, 0, 600, 300);
    pressAndDragTo(wheels().pitchWheel, -1.0);
    EXPECT_EQ(processor->screenPitch.load(), -1.0f);
    release(wheels().pitchWheel);
    EXPECT_EQ(processor->screenPitch.load(), 0.0f);
}

// Closing the window while the mouse still holds a wheel: the pitch wheel
// is centred as if released, the mod wheel keeps its latched value, and a
// wheel that is not held sends nothing. The slider ends the unfinished drag
// from its own destructor; nothing may move the half-destroyed wheel then.
TEST_F(PanelTest, ClosingWhileAWheelIsHeldCentresOnlyThePitchWheel)
{
    struct ValueChanges : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override { ++count; }
        int count = 0;
    };

    struct Case
    {
        bool holdPitch;
        bool holdMod;
    };
    const Case cases[] = { { true, false }, { false, true }, { true, true }, { false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pitch held " << c.holdPitch << ", mod held " << c.holdMod);
        TearDown();
        SetUp();
        wheels().setBounds(0, 0, 600, 300);
        if (c.holdPitch)
            pressAndDragTo(wheels().pitchWheel, 1.0);
        if (c.holdMod)
            pressAndDragTo(wheels().modWheel, 0.7);
        const float mod = processor->screenMod.load();
        processor->screenPitchChanged.store(false);
        processor->screenModChanged.store(false);
        ValueChanges changes;
        wheels().pitchWheel.addListener(&changes);
        wheels().modWheel.addListener(&changes);

        panel.reset();
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(processor->screenPitchChanged.load(), c.holdPitch);
        EXPECT_EQ(processor->screenPitch.load(), 0.0f);
        EXPECT_FALSE(processor->screenModChanged.load());
        EXPECT_EQ(processor->screenMod.load(), mod);
    }
}

TEST_F(PanelTest, ModWheelLatchesWhereItIsReleased)
{
    wheels().setBounds(0, 0, 600, 300);
    processor->prepareToPlay(48000.0, 256);
    auto& wheel = wheels().modWheel;

    pressAndDragTo(wheel, 0.7);
    EXPECT_NEAR(wheel.getValue(), 0.7, 1e-3);
    const float sent = processor->screenMod.load();
    EXPECT_EQ(sent, static_cast<float>(wheel.getValue()));
    EXPECT_TRUE(processor->screenModChanged.load());

    release(wheel);
    block();
    EXPECT_EQ(processor->modShown.load(), sent);
    wheels().refresh();
    EXPECT_EQ(wheel.getValue(), static_cast<double>(sent));
    EXPECT_EQ(processor->screenMod.load(), sent);
}

TEST_F(PanelTest, DoubleClickReturnsEitherWheelToZeroAndSendsIt)
{
    wheels().setBounds(0, 0, 600, 300);
    auto& w = wheels();
    w.modWheel.setValue(0.6, juce::sendNotificationSync);
    processor->screenModChanged.store(false);

    const juce::Point<float> at(20.0f, 50.0f);
    w.modWheel.mouseDoubleClick(mouse(w.modWheel, at, at, false, 2));
    EXPECT_EQ(w.modWheel.getValue(), 0.0);
    EXPECT_EQ(processor->screenMod.load(), 0.0f);
    EXPECT_TRUE(processor->screenModChanged.load());

    w.pitchWheel.setValue(-0.4, juce::sendNotificationSync);
    processor->screenPitchChanged.store(false);
    w.pitchWheel.mouseDoubleClick(mouse(w.pitchWheel, at, at, false, 2));
    EXPECT_EQ(w.pitchWheel.getValue(), 0.0);
    EXPECT_EQ(processor->screenPitch.load(), 0.0f);
    EXPECT_TRUE(processor->screenPitchChanged.load());
}

TEST_F(PanelTest, HardwareWheelsMoveTheScreenWheelsWithoutEcho)
{
    processor->prepareToPlay(48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::pitchWheel(3, 16383), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 1, 64), 0);
    block(midi);
    const float bend = processor->pitchShown.load();
    const float mod = processor->modShown.load();
    EXPECT_GT(bend, 0.99f);
    EXPECT_NEAR(mod, 64.0f / 127.0f, 1e-3f);

    wheels().refresh();
    EXPECT_EQ(wheels().pitchWheel.getValue(), static_cast<double>(bend));
    EXPECT_EQ(wheels().modWheel.getValue(), static_cast<double>(mod));
    EXPECT_FALSE(processor->screenPitchChanged.load());
    EXPECT_FALSE(processor->screenModChanged.load());
}

TEST_F(PanelTest, ResetCentresBothWheelsBeforeTheNextBlock)
{
    processor->prepareToPlay(48000.0, 256);
    auto& w = wheels();
    w.pitchWheel.setValue(0.5, juce::sendNotificationSync);
    w.modWheel.setValue(0.6, juce::sendNotificationSync);
    block();
    ASSERT_EQ(processor->pitchShown.load(), 0.5f);
    ASSERT_EQ(processor->modShown.load(), 0.6f);

    EXPECT_EQ(w.resetButton.getName(), "resetWheels");
    EXPECT_EQ(w.resetButton.getButtonText(), "RESET WHEELS");
    w.resetButton.onClick();
    EXPECT_TRUE(processor->wheelResetRequest.load());
    EXPECT_EQ(processor->bridge.pitchWheelShown(), 0.0f);
    EXPECT_EQ(processor->bridge.modWheelShown(), 0.0f);
    w.refresh(); // the wheels show the reset before the audio thread takes it
    EXPECT_EQ(w.pitchWheel.getValue(), 0.0);
    EXPECT_EQ(w.modWheel.getValue(), 0.0);
    // The reset goes through the request, not as screen wheel values.
    EXPECT_FALSE(processor->screenPitchChanged.load());
    EXPECT_FALSE(processor->screenModChanged.load());

    block();
    EXPECT_FALSE(processor->wheelResetRequest.load());
    EXPECT_EQ(processor->pitchShown.load(), 0.0f);
    EXPECT_EQ(processor->modShown.load(), 0.0f);
    w.refresh();
    EXPECT_EQ(w.pitchWheel.getValue(), 0.0);
    EXPECT_EQ(w.modWheel.getValue(), 0.0);
}

TEST_F(PanelTest, RouteBoxesListTheDestinationsAndWriteTheirParameters)
{
    auto& w = wheels();
    const std::vector<std::string> pitch(kel::sound::pitchDestinations.begin(), kel::sound::pitchDestinations.end());
    const std::vector<std::string> mod(kel::sound::modDestinations.begin(), kel::sound::modDestinations.end());
    EXPECT_EQ(itemTexts(w.pitchRoute), pitch);
    EXPECT_EQ(itemTexts(w.modRoute), mod);
    EXPECT_EQ(w.pitchRoute.getItemText(6), "FX Flood");
    EXPECT_EQ(w.modRoute.getItemText(6), "Vibrato");
    EXPECT_EQ(w.pitchRoute.getItemId(0), 1);
    EXPECT_EQ(w.modRoute.getItemId(6), 7);

    w.pitchRoute.setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().pitchRoute, 3);
    w.modRoute.setSelectedItemIndex(6, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().modRoute, 6);

    set("pitchRoute", 5.0f);
    EXPECT_EQ(w.pitchRoute.getSelectedId(), 6);

    // Each note's pressure and timbre, named in their boxes where there is room.
    w.setBounds(0, 0, 700, 300);
    EXPECT_EQ(itemTexts(w.pressureRoute), (std::vector<std::string> { "Pressure: Level", "Pressure: Tone", "Pressure: Alien" }));
    EXPECT_EQ(w.pressureRoute.getText(), "Pressure: Level") << "the chosen one shows its new name";
    EXPECT_EQ(itemTexts(w.timbreRoute), (std::vector<std::string> { "Timbre: Level", "Timbre: Tone", "Timbre: Alien" }));
    w.setBounds(0, 0, 450, 300);
    const std::vector<std::string> destinations(kel::sound::expressionDestinations.begin(), kel::sound::expressionDestinations.end());
    EXPECT_EQ(itemTexts(w.pressureRoute), destinations);
    EXPECT_EQ(w.pressureRoute.getSelectedId(), 1) << "pressure on Level by default";
    EXPECT_EQ(w.timbreRoute.getSelectedId(), 2) << "timbre on Tone by default";
    w.pressureRoute.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().pressureRoute, 2);
    set("timbreRoute", 0.0f);
    EXPECT_EQ(w.timbreRoute.getSelectedId(), 1);
    set("pressureDepth", 0.46f);
    EXPECT_NEAR(w.pressureDepth.getValue(), 0.46, 1e-6);
    EXPECT_EQ(w.pressureDepth.getTextFromValue(w.pressureDepth.getValue()), "46 %");
}

TEST_F(PanelTest, BendRangeBoxItemIdIsTheSemitoneCount)
{
    auto& box = wheels().bendRange;
    ASSERT_EQ(box.getNumItems(), 24);
    EXPECT_EQ(box.getItemText(0), "+/- 1 semitones");
    EXPECT_EQ(box.getItemText(23), "+/- 24 semitones");
    EXPECT_EQ(box.getItemId(23), 24);

    // The default range of 2 shows the second item.
    set("bendRange", 2.0f);
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(box.getText(), "+/- 2 semitones");

    for (int n : { 1, 7, 24 })
    {
        box.setSelectedId(n, juce::sendNotificationSync);
        EXPECT_EQ(processor->controls().bendRange, n);
    }
    set("bendRange", 12.0f);
    EXPECT_EQ(box.getSelectedId(), 12);
}

// --- Rhythm page ---------------------------------------------------------------

TEST_F(PanelTest, RhythmPageLayout)
{
    rhythm().setBounds(0, 0, 600, 300); // half 300
    auto& r = rhythm();
    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { &r.labels[0], { 12, 3, 576, 17 } },      { &r.patternBox, { 12, 23, 576, 27 } },
        { &r.syncToggle, { 12, 58, 104, 27 } },    { &r.tempoSlider, { 120, 58, 468, 27 } },
        { &r.labels[1], { 12, 93, 48, 20 } },      { &r.gateSlider, { 62, 90, 227, 28 } },
        { &r.labels[2], { 308, 93, 42, 20 } },     { &r.acidSlider, { 350, 90, 238, 28 } },
        { &r.labels[3], { 12, 127, 54, 20 } },     { &r.chordBox, { 68, 124, 221, 26 } },
        { &r.statusLabel, { 305, 125, 283, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.c->getName() + " " + c.c->getBounds().toString());
        EXPECT_EQ(c.c->getBounds(), c.bounds);
        EXPECT_TRUE(c.c->isVisible());
        EXPECT_EQ(c.c->getParentComponent(), &r);
    }
    const char* texts[] = { "HELD-NOTE PATTERN", "GATE", "ACID", "CHORD" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.labels[i].getText(), texts[i]);
    for (juce::Label* label : { &r.labels[0], &r.labels[1], &r.labels[2], &r.labels[3], &r.statusLabel })
    {
        EXPECT_EQ(label->findColour(juce::Label::textColourId), keleditor::muted);
        EXPECT_FLOAT_EQ(label->getFont().getHeight(), keleditor::smallestText);
    }
}

TEST_F(PanelTest, PatternBoxListsOffAndTheNumberedPatterns)
{
    auto& box = rhythm().patternBox;
    EXPECT_EQ(box.getName(), "pattern");
    ASSERT_EQ(box.getNumItems(), 25);
    EXPECT_EQ(box.getItemText(0), "Off / play normal notes");
    EXPECT_EQ(box.getItemId(0), 1);
    EXPECT_EQ(box.getItemText(1), "01  Chrome 303");
    EXPECT_EQ(box.getItemId(1), 2);
    EXPECT_EQ(box.getItemText(24), juce::String("24  ") + kel::sound::patterns[23].name);
    EXPECT_EQ(box.getItemId(24), 25);

    set("pattern", 0.0f);
    box.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().pattern, 1);
    box.setSelectedItemIndex(24, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().pattern, 24);
    set("pattern", 0.0f);
    EXPECT_EQ(box.getSelectedId(), 1);
}

TEST_F(PanelTest, ChordBoxAndSyncToggleWriteTheirParameters)
{
    auto& r = rhythm();
    EXPECT_EQ(itemTexts(r.chordBox), (std::vector<std::string> { "Off", "Minor", "Suspended", "Dominant 7" }));
    EXPECT_EQ(r.chordBox.getItemId(3), 4);
    r.chordBox.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().chord, 3);
    r.chordBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor->controls().chord, 0);

    EXPECT_EQ(r.syncToggle.getName(), "sync");
    EXPECT_EQ(r.syncToggle.getButtonText(), "HOST SYNC");
    EXPECT_TRUE(r.syncToggle.getToggleState());
    r.syncToggle.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(processor->controls().sync);
    set("sync", 1.0f);
    EXPECT_TRUE(r.syncToggle.getToggleState());
}

TEST_F(PanelTest, TempoSliderShowsTheParameterTextInBeatsPerMinute)
{
    auto& slider = rhythm().tempoSlider;
    EXPECT_EQ(slider.getName(), "tempo");
    EXPECT_EQ(slider.getTextBoxWidth(), 80);
    EXPECT_EQ(slider.getTextBoxHeight(), 20);
    EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_FALSE(slider.isScrollWheelEnabled());

    set("tempo", 132.5f);
    auto* p = processor->parameters.getParameter("tempo");
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), p->getText(p->getValue(), 0));
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "132.5 BPM");
    EXPECT_NEAR(slider.getValueFromText("150 BPM"), 150.0, 1e-9);
    EXPECT_NEAR(slider.getValueFromText("fast"), 132.5, 1e-4) << "no number keeps the tempo";

    slider.setValue(100.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(get("tempo"), 100.0f);
}

TEST_F(PanelTest, TempoSliderIsDisabledOnlyWhileSyncedToAHostTempo)
{
    struct Case
    {
        bool sync;
        bool hostTempo;
        bool enabled;
    };
    const Case cases[] = { { true, true, false }, { true, false, true }, { false, true, true }, { false, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << " host tempo " << c.hostTempo);
        set("sync", c.sync ? 1.0f : 0.0f);
        processor->hostTempoShown.store(c.hostTempo);
        rhythm().refresh();
        EXPECT_EQ(rhythm().tempoSlider.isEnabled(), c.enabled);
    }
}

TEST_F(PanelTest, StatusShowsTheClockSourceAndTempo)
{
    struct Case
    {
        bool hostLock;
        float tempo;
        const char* text;
    };
    const Case cases[] = { { false, 145.0f, "AUDITION  145.0 BPM" },
                           { true, 128.0f, "HOST LOCK  128.0 BPM" },
                           { true, 97.26f, "HOST LOCK  97.3 BPM" },
                           { false, 70.0f, "AUDITION  70.0 BPM" } };
    for (const auto& c : cases)
    {
        processor->hostLockShown.store(c.hostLock);
        processor->tempoShown.store(c.tempo);
        rhythm().refresh();
        EXPECT_EQ(rhythm().statusLabel.getText(), c.text);
    }
}

TEST_F(PanelTest, StatusFollowsTheHostTransportThroughABlock)
{
    // No host: the free tempo plays, unlocked.
    set("sync", 0.0f);
    set("tempo", 145.0f);
    processor->prepareToPlay(48000.0, 256);
    block();
    rhythm().refresh();
    EXPECT_EQ(rhythm().statusLabel.getText(), "AUDITION  145.0 BPM");
    EXPECT_TRUE(rhythm().tempoSlider.isEnabled());
}

TEST_F(PanelTest, LegacySoundsDisableWhatOnlyTheNewEngineHas)
{
    auto& w = wheels();
    auto& r = rhythm();
    for (int engine : { 0, 1, 0 })
    {
        SCOPED_TRACE(engine);
        set("engine", static_cast<float>(engine));
        w.refresh();
        r.refresh();
        const bool current = engine != 0;
        EXPECT_EQ(w.bendRange.isEnabled(), current);
        EXPECT_EQ(r.patternBox.isEnabled(), current);
        EXPECT_EQ(r.chordBox.isEnabled(), current);
        EXPECT_EQ(r.acidSlider.isEnabled(), current);
        // Everything else stays usable.
        EXPECT_TRUE(w.pitchRoute.isEnabled());
        EXPECT_TRUE(w.modRoute.isEnabled());
        EXPECT_TRUE(w.pitchWheel.isEnabled());
        EXPECT_TRUE(r.gateSlider.isEnabled());
        EXPECT_TRUE(r.syncToggle.isEnabled());
    }
}

// --- Step display ----------------------------------------------------------------

namespace
{

// Colour inside cell i of a 600 x 300 rhythm page, clear of its number.
// A pixel in the lower half of step box i, clear of its text and marks, in a
// 600 x 300 rhythm page.
juce::Colour cellColour(const juce::Image& image, int i)
{
    const float pitch = 576.0f * 0.0625f;
    return image.getPixelAt(static_cast<int>(12.0f + static_cast<float>(i) * pitch) + 4, 300 - 86 + 36);
}

// A pixel in the accent mark along the top of step box i.
juce::Colour accentMark(const juce::Image& image, int i)
{
    const float pitch = 576.0f * 0.0625f;
    return image.getPixelAt(static_cast<int>(12.0f + static_cast<float>(i) * pitch) + 6, 300 - 86 + 2);
}

// Blending rounds differently from Colour::overlaidWith by a step or so.
testing::AssertionResult near(juce::Colour a, juce::Colour b)
{
    const int d = std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                             std::abs(a.getBlue() - b.getBlue()) });
    if (d <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << a.toDisplayString(true) << " vs " << b.toDisplayString(true);
}

} // namespace

TEST_F(PanelTest, StepDisplayLightsTheRunningStepAccentsAndDimsRests)
{
    auto& r = rhythm();
    r.setBounds(0, 0, 600, 300);

    // Goa Slide (pattern 2) rests on steps 1 and 9 and accents steps 0, 6, 8 and 14.
    ASSERT_EQ(kel::sound::patterns[1].steps[1], kel::sound::restStep);
    ASSERT_EQ(kel::sound::patterns[1].steps[9], kel::sound::restStep);
    ASSERT_EQ(kel::sound::patterns[1].accents, 0x4141);
    set("pattern", 2.0f);
    processor->stepShown.store(4);
    r.refresh(); // the display shows what its refresh read
    auto image = r.createComponentSnapshot(r.getLocalBounds(), true, 1.0f);

    const auto plain = cellColour(image, 2);
    const auto active = cellColour(image, 4);
    const auto rest = cellColour(image, 1);
    const auto accented = cellColour(image, 0);
    EXPECT_EQ(cellColour(image, 9), rest);
    EXPECT_EQ(cellColour(image, 15), plain);
    EXPECT_EQ(cellColour(image, 6), accented);
    EXPECT_TRUE(near(plain, keleditor::panel.overlaidWith(keleditor::violet.withAlpha(0.14f))));
    EXPECT_TRUE(near(accented, keleditor::panel.overlaidWith(keleditor::violet.withAlpha(0.3f))));
    EXPECT_TRUE(near(active, keleditor::panel.overlaidWith(keleditor::cyan.withAlpha(0.45f))));
    EXPECT_TRUE(near(rest, keleditor::panel.overlaidWith(keleditor::violet.withAlpha(0.05f))));
    EXPECT_TRUE(near(accentMark(image, 0), keleditor::amber));
    EXPECT_FALSE(near(accentMark(image, 2), keleditor::amber));

    // Pattern off: every step is plain, and with no step running none is lit.
    set("pattern", 0.0f);
    processor->stepShown.store(-1);
    r.refresh();
    image = r.createComponentSnapshot(r.getLocalBounds(), true, 1.0f);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(cellColour(image, i), plain) << "cell " << i;
        EXPECT_FALSE(near(accentMark(image, i), keleditor::amber)) << "cell " << i;
    }
}

TEST(StepLook, ShowsEachStepsPitchRestAccentAndSlide)
{
    const kel::sound::Pattern figure { "figure", { 0, kel::sound::restStep, 7, -5, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                                0x0003, 0x0018, 4 };
    struct Case
    {
        int step;
        const char* pitch;
        bool rest, accent, slide;
    };
    // An accent or slide bit on a rest marks nothing: a rest plays nothing.
    for (const auto& c : { Case { 0, "0", false, true, false }, Case { 1, "-", true, false, false },
                           Case { 2, "+7", false, false, false }, Case { 3, "-5", false, false, true },
                           Case { 4, "+12", false, false, true }, Case { 15, "0", false, false, false } })
    {
        const auto look = keleditor::stepLook(&figure, c.step);
        EXPECT_EQ(look.pitch, c.pitch) << "step " << c.step;
        EXPECT_EQ(look.rest, c.rest) << "step " << c.step;
        EXPECT_EQ(look.accent, c.accent) << "step " << c.step;
        EXPECT_EQ(look.slide, c.slide) << "step " << c.step;
    }
    // No pattern, or a step outside the sixteen, shows nothing.
    EXPECT_TRUE(keleditor::stepLook(nullptr, 0).pitch.isEmpty());
    EXPECT_TRUE(keleditor::stepLook(&figure, 16).pitch.isEmpty());
    // A factory pattern: Goa Slide's fourth step jumps an octave and slides.
    const auto goa = keleditor::stepLook(kel::sound::findPattern(2), 3);
    EXPECT_EQ(goa.pitch, "+12");
    EXPECT_TRUE(goa.slide);
}

TEST_F(PanelTest, DrawsBothPages)
{
    processor->stepShown.store(5);
    set("pattern", 2.0f);
    panel->tabs.setCurrentTabIndex(0);
    savePng(*panel, "/tmp/panel-wheels.png");
    panel->tabs.setCurrentTabIndex(1);
    savePng(*panel, "/tmp/panel-rhythm.png");
    set("engine", 0.0f);
    wheels().refresh();
    rhythm().refresh();
    savePng(*panel, "/tmp/panel-rhythm-legacy.png");
    panel->tabs.setCurrentTabIndex(0);
    savePng(*panel, "/tmp/panel-wheels-legacy.png");
    EXPECT_TRUE(juce::File("/tmp/panel-wheels.png").existsAsFile());
}
