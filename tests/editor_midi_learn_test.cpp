// MIDI learn from the window: a knob's menu arms it, the knob shows it waits,
// the controller the processor hears becomes the knob's (badge and tooltip),
// and the menu sets the range, inversion and soft takeover or forgets it.

#include "ControllerMenu.h"
#include "Galaxy.h"
#include "Knob.h"
#include "Learnable.h"
#include "MidiMapFile.h"
#include "ParameterTable.h"
#include "editor_window.h"

#include <gtest/gtest.h>

namespace
{

using keleditor::ControllerMenu;

std::map<int, juce::String> entries(const juce::PopupMenu& menu)
{
    std::map<int, juce::String> all;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID != 0)
            all[it.getItem().itemID] = it.getItem().text;
    return all;
}

struct EditorMidiLearn : EditorWindow
{
    EditorMidiLearn() { processor->prepareToPlay(48000.0, 256); }

    void play(std::initializer_list<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        int at = 0;
        for (const auto& m : messages)
            midi.addEvent(m, at++);
        processor->processBlock(buffer, midi);
        editor->refresh();
    }

    float matter() { return processor->parameters.getParameter("matter")->getValue(); }
};

} // namespace

TEST_F(EditorMidiLearn, KnobLearnsAControllerAndShowsIt)
{
    auto& knob = find<keleditor::Knob>("matter");
    const int row = kel::sound::parameterIndex("matter");
    EXPECT_EQ(entries(knob.menu())[ControllerMenu::learnItem], "Learn MIDI controller");
    EXPECT_EQ(entries(knob.menu()).count(ControllerMenu::forgetItem), 0u);

    knob.menuChosen(ControllerMenu::learnItem);
    EXPECT_EQ(processor->midiLearning.armed(), row);
    EXPECT_EQ(knob.badge(), "MIDI?");
    EXPECT_TRUE(knob.getTooltip().contains("Waiting for a MIDI controller"));

    play({ juce::MidiMessage::controllerEvent(1, 64, 127) }); // sustain: never learned
    EXPECT_EQ(knob.badge(), "MIDI?");
    play({ juce::MidiMessage::controllerEvent(5, 20, 127) });
    EXPECT_EQ(processor->midiLearning.armed(), -1);
    EXPECT_EQ(knob.badge(), "CC 20");
    EXPECT_TRUE(knob.getTooltip().contains("MIDI controller CC 20"));
    EXPECT_TRUE(entries(knob.menu())[ControllerMenu::forgetItem].contains("CC 20"));

    play({ juce::MidiMessage::controllerEvent(1, 20, 0) });
    EXPECT_FLOAT_EQ(matter(), 0.0f);

    knob.menuChosen(ControllerMenu::upperHalfItem);
    knob.menuChosen(ControllerMenu::invertedItem);
    play({ juce::MidiMessage::controllerEvent(1, 20, 0) });
    EXPECT_FLOAT_EQ(matter(), 1.0f);
    play({ juce::MidiMessage::controllerEvent(1, 20, 127) });
    EXPECT_FLOAT_EQ(matter(), 0.5f);
    EXPECT_TRUE(knob.getTooltip().contains("inverted"));

    knob.menuChosen(ControllerMenu::forgetItem);
    EXPECT_EQ(knob.badge(), "");
    play({ juce::MidiMessage::controllerEvent(1, 20, 0) });
    EXPECT_FLOAT_EQ(matter(), 0.5f);
}

TEST_F(EditorMidiLearn, EscapeOrASecondLearnCancels)
{
    auto& knob = find<keleditor::Knob>("bloom");
    knob.menuChosen(ControllerMenu::learnItem);
    knob.menuChosen(ControllerMenu::learnItem);
    EXPECT_EQ(processor->midiLearning.armed(), -1);
    EXPECT_EQ(knob.badge(), "");

    knob.menuChosen(ControllerMenu::learnItem);
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(processor->midiLearning.armed(), -1);
    EXPECT_EQ(knob.badge(), "");
    play({ juce::MidiMessage::controllerEvent(1, 20, 127) });
    EXPECT_TRUE(processor->midiLearning.map().empty());
}

TEST_F(EditorMidiLearn, LoadedMapFileShowsOnTheKnobs)
{
    const juce::TemporaryFile file(".kelvatro-midimap");
    ASSERT_TRUE(file.getFile().replaceWithText("kelvatro-midimap 1\ncc14 3 halo 0 1\nend\n"));
    editor->midiMapChosen(file.getFile(), false);
    EXPECT_EQ(find<keleditor::Knob>("halo").badge(), "CC 3+35");

    const juce::TemporaryFile saved(".kelvatro-midimap");
    editor->midiMapChosen(saved.getFile(), true);
    EXPECT_EQ(saved.getFile().loadFileAsString(), juce::String(processor->midiLearning.text()));
}

TEST_F(EditorMidiLearn, GalaxyLearnsControllersForItsXAndY)
{
    auto& galaxy = find<keleditor::Galaxy>("galaxy");
    ASSERT_TRUE(galaxy.menu != nullptr);
    const auto menu = entries(galaxy.menu());
    const int yOffset = ControllerMenu::offsetStep;
    EXPECT_EQ(menu.at(ControllerMenu::learnItem), "Learn MIDI controller");
    EXPECT_EQ(menu.at(ControllerMenu::learnItem + yOffset), "Learn MIDI controller");

    galaxy.onMenuItem(ControllerMenu::learnItem + yOffset);
    EXPECT_EQ(processor->midiLearning.armed(), kel::sound::parameterIndex("y"));
    EXPECT_EQ(galaxy.badge(), "Y MIDI?");
    play({ juce::MidiMessage::controllerEvent(1, 16, 127) });
    EXPECT_EQ(galaxy.badge(), "Y CC 16");
    EXPECT_TRUE(galaxy.getTooltip().contains("Y: MIDI controller CC 16"));
    play({ juce::MidiMessage::controllerEvent(1, 16, 127) });
    EXPECT_FLOAT_EQ(processor->parameters.getParameter("y")->getValue(), 1.0f);

    galaxy.onMenuItem(ControllerMenu::forgetItem + yOffset);
    EXPECT_EQ(galaxy.badge(), "");
    EXPECT_FALSE(galaxy.getTooltip().contains("MIDI"));
}

TEST_F(EditorMidiLearn, EveryPerformanceControlLearnsAControllerAndShowsIt)
{
    const std::pair<int, const char*> controls[] = {
        { 0, "pitchDepth" }, { 0, "modDepth" }, { 0, "pitchRoute" }, { 0, "modRoute" }, { 0, "bendRange" },
        { 0, "pressureRoute" }, { 0, "pressureDepth" }, { 0, "timbreRoute" }, { 0, "timbreDepth" },
        { 1, "pattern" },    { 1, "chord" },    { 1, "tempo" },      { 1, "stepGate" }, { 1, "acid" },
        { 1, "sync" },
    };
    // Free controllers for every control, none of them the fine half of another.
    int cc = 102;
    for (const auto& [page, id] : controls)
    {
        SCOPED_TRACE(id);
        showPage(*editor, page);
        auto& component = find<juce::Component>(id);
        auto* control = dynamic_cast<keleditor::Learnable*>(&component);
        ASSERT_NE(control, nullptr);
        auto* tooltip = dynamic_cast<juce::SettableTooltipClient*>(&component);
        ASSERT_NE(tooltip, nullptr);
        const auto ownTooltip = tooltip->getTooltip();
        const int row = kel::sound::parameterIndex(id);

        ASSERT_TRUE(control->menu != nullptr);
        EXPECT_EQ(entries(control->menu())[ControllerMenu::learnItem], "Learn MIDI controller");
        control->menuChosen(ControllerMenu::learnItem);
        EXPECT_EQ(processor->midiLearning.armed(), row);
        EXPECT_EQ(control->badge(), "MIDI?");
        EXPECT_TRUE(tooltip->getTooltip().contains("Waiting for a MIDI controller"));

        play({ juce::MidiMessage::controllerEvent(1, cc, 127) });
        const juce::String badge = "CC " + juce::String(cc);
        EXPECT_EQ(control->badge(), badge);
        EXPECT_EQ(tooltip->getTooltip(), ownTooltip + "\nMIDI controller " + badge + ".");
        const auto menu = entries(control->menu());
        EXPECT_TRUE(menu.at(ControllerMenu::forgetItem).contains(badge));
        for (int item : { ControllerMenu::upperHalfItem, ControllerMenu::invertedItem, ControllerMenu::softTakeoverItem,
                          ControllerMenu::saveMapItem, ControllerMenu::loadMapItem })
            EXPECT_EQ(menu.count(item), 1u) << item;

        control->menuChosen(ControllerMenu::invertedItem);
        play({ juce::MidiMessage::controllerEvent(1, cc, 127) });
        EXPECT_FLOAT_EQ(processor->parameters.getParameter(id)->getValue(), 0.0f);
        cc += cc == 105 ? 2 : 1; // 106 is timbre's fine half
    }

    // Forgetting one leaves its tooltip as it was and its badge empty.
    auto& tempo = find<juce::Component>("tempo");
    dynamic_cast<keleditor::Learnable&>(tempo).menuChosen(ControllerMenu::forgetItem);
    EXPECT_EQ(dynamic_cast<keleditor::Learnable&>(tempo).badge(), "");
    EXPECT_FALSE(dynamic_cast<juce::SettableTooltipClient&>(tempo).getTooltip().contains("MIDI controller"));
}

TEST_F(EditorMidiLearn, RightClickOnAPerformanceSliderLeavesItsValue)
{
    showPage(*editor, 1);
    auto& gate = find<juce::Slider>("stepGate");
    gate.setSize(200, 28);
    const double before = gate.getValue();
    // An empty menu opens no window; what counts is that it was asked for.
    auto& learnable = dynamic_cast<keleditor::Learnable&>(gate);
    int asked = 0;
    learnable.menu = [&asked] {
        ++asked;
        return juce::PopupMenu();
    };
    auto right = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 190.0f, 14.0f },
                                  juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &gate, &gate,
                                  juce::Time::getCurrentTime(), { 190.0f, 14.0f }, juce::Time::getCurrentTime(), 1, false);
    gate.mouseDown(right);
    gate.mouseDrag(right.withNewPosition(juce::Point<float>(0.0f, 14.0f)));
    gate.mouseUp(right);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gate.getValue(), before);
}
