// What the window can do is shown: every control and readout says what it is
// (tooltip and accessible title), the keyboard shows its letters and octave,
// the sound's description is on screen, the search box gives the keys back,
// knobs have a menu, and Tab walks the controls in reading order.

#include "Galaxy.h"
#include "Knob.h"
#include "PlayingKeyboard.h"
#include "FactorySounds.h"
#include "editor_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Controls the player works, by their kind.
bool isControl(juce::Component& c)
{
    return dynamic_cast<juce::Button*>(&c) != nullptr || dynamic_cast<juce::Slider*>(&c) != nullptr
        || dynamic_cast<juce::ComboBox*>(&c) != nullptr || dynamic_cast<juce::TextEditor*>(&c) != nullptr
        || dynamic_cast<juce::ListBox*>(&c) != nullptr || dynamic_cast<juce::MidiKeyboardComponent*>(&c) != nullptr
        || c.getName() == "galaxy";
}

void controlsIn(juce::Component& parent, std::vector<juce::Component*>& out)
{
    for (auto* c : parent.getChildren())
    {
        if (!c->isVisible())
            continue;
        if (isControl(*c))
        {
            // A tab's button and a combo box's inner parts belong to their control.
            if (dynamic_cast<juce::TabBarButton*>(c) == nullptr)
                out.push_back(c);
            if (dynamic_cast<juce::ListBox*>(c) != nullptr || dynamic_cast<juce::Slider*>(c) != nullptr)
                continue;
        }
        controlsIn(*c, out);
    }
}

juce::String tooltipOf(juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*>(&c))
        return client->getTooltip();
    return {};
}

using Discover = EditorWindow;

TEST_F(Discover, EveryControlOnEveryPageHasATooltipAndATitle)
{
    for (int page : { -1, 0, 1 })
    {
        SCOPED_TRACE(page < 0 ? "main view" : page == 0 ? "wheels page" : "rhythm page");
        showPage(*editor, page);
        std::vector<juce::Component*> controls;
        controlsIn(*editor, controls);
        ASSERT_GT(controls.size(), 20u);
        for (auto* c : controls)
        {
            const auto what = c->getName() + " (" + typeid(*c).name() + ")";
            EXPECT_TRUE(tooltipOf(*c).isNotEmpty()) << what << " has no tooltip";
            const auto* button = dynamic_cast<juce::Button*>(c);
            EXPECT_TRUE(c->getTitle().isNotEmpty() || (button != nullptr && button->getButtonText().length() > 1))
                << what << " has no accessible title";
        }
    }
}

TEST_F(Discover, ReadoutsSayWhatTheyShow)
{
    editor->setSize(1280, 860);
    const int W = 1280;
    struct Readout
    {
        const char* what;
        juce::Point<int> where;
        const char* says;
    };
    for (const auto& r : { Readout { "voice count", { W - 220, 82 }, "voices" },
                           Readout { "level meter", { W - 220, 70 }, "level" },
                           Readout { "gene bars", { W - 150, editor->top + editor->mainHeight - 13 }, "genes" } })
        EXPECT_TRUE(editor->readoutTooltip(r.where).contains(r.says)) << r.what;
    EXPECT_TRUE(editor->readoutTooltip({ 600, 500 }).isEmpty()) << "the galaxy says it itself";

    for (const char* label : { "soundName", "soundInfo", "soundDescription", "keyboardOctave", "galaxy" })
        EXPECT_TRUE(tooltipOf(find<juce::Component>(label)).isNotEmpty()) << label;

    // A library row's tooltip is its sound's description.
    auto& browser = find<keleditor::SoundLibrary>("soundLibrary");
    const int row = browser.rows().indexOf(10);
    ASSERT_GE(row, 0);
    EXPECT_EQ(browser.getTooltipForRow(row), juce::String::fromUTF8(kel::sound::factorySounds[10].description));
}

TEST_F(Discover, TheSoundsDescriptionIsShown)
{
    auto& description = find<juce::Label>("soundDescription");
    for (int sound : { 0, 48, 95 })
    {
        processor->loadFactorySound(sound, true);
        editor->refresh();
        EXPECT_EQ(description.getText(), juce::String::fromUTF8(kel::sound::factorySounds[(size_t) sound].description)) << sound;
        EXPECT_TRUE(description.getText().isNotEmpty());
    }
    ASSERT_TRUE(processor->captureSound());
    editor->refresh();
    EXPECT_TRUE(description.getText().isEmpty()) << "a capture is no factory sound";
}

TEST_F(Discover, KeyboardShowsItsLettersAndZAndXMoveThem)
{
    auto& keys = find<keleditor::PlayingKeyboard>("keyboard");
    auto& octave = find<juce::Label>("keyboardOctave");
    bool held = true;
    keys.isDown = [&held](int) { return held; };

    EXPECT_EQ(keys.letterFor(72), "A");
    EXPECT_EQ(keys.letterFor(73), "W");
    EXPECT_EQ(keys.letterFor(88), ";");
    EXPECT_EQ(keys.letterFor(71), "");
    EXPECT_EQ(keys.letterFor(89), "");
    EXPECT_EQ(keys.getWhiteNoteText(72), "A");
    EXPECT_EQ(keys.getWhiteNoteText(60), "C3") << "a C no letter plays keeps its name";
    EXPECT_TRUE(octave.getText().startsWith("A = C4"));

    struct Step
    {
        juce::juce_wchar key;
        bool release; // the key is let go before
        int octave;
    };
    // A held key's repeats move nothing; the letters stop at the ends.
    for (const auto& s : { Step { 'x', false, 7 }, Step { 'x', false, 7 }, Step { 'x', true, 8 },
                           Step { 'x', true, 8 }, Step { 'Z', true, 7 }, Step { 'z', true, 6 },
                           Step { 'z', true, 5 }, Step { 'z', true, 4 }, Step { 'z', true, 3 },
                           Step { 'z', true, 2 }, Step { 'z', true, 1 }, Step { 'z', true, 1 } })
    {
        if (s.release)
        {
            held = false;
            keys.keyStateChanged(false);
            held = true;
        }
        EXPECT_TRUE(keys.keyPressed(juce::KeyPress(s.key, 0, s.key)));
        EXPECT_EQ(keys.letterOctave(), s.octave);
    }
    EXPECT_EQ(keys.letterFor(12), "A");
    EXPECT_TRUE(octave.getText().startsWith("A = C-1")) << "named as the keys name their Cs";
    // With Ctrl, the keys are the window's (zoom).
    EXPECT_FALSE(keys.keyPressed(juce::KeyPress('x', juce::ModifierKeys::commandModifier, 'x')));
}

TEST_F(Discover, EscapeLeavesTheSearchBoxAndHeldLettersTypeOnce)
{
    auto& search = find<juce::TextEditor>("librarySearch");
    auto& keys = editor->searchKeys;
    bool down = true;
    keys.isDown = [&down](int) { return down; };
    // What the window system does with a key: the box's key listeners first.
    const auto press = [&](const juce::KeyPress& key) {
        if (!keys.keyPressed(key, &search))
            search.keyPressed(key);
    };
    const auto release = [&] {
        down = false;
        keys.keyStateChanged(false, &search);
        down = true;
    };

    // The repeats of a held letter arrive while it is still down.
    press(juce::KeyPress('a', 0, 'a'));
    press(juce::KeyPress('a', 0, 'a'));
    keys.keyStateChanged(true, &search);
    press(juce::KeyPress('a', 0, 'a'));
    EXPECT_EQ(search.getText(), "a");
    release();
    press(juce::KeyPress('a', 0, 'a'));
    press(juce::KeyPress('c', 0, 'c'));
    EXPECT_EQ(search.getText(), "aac");
    // Editing keys repeat as usual.
    press(juce::KeyPress(juce::KeyPress::backspaceKey));
    press(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(search.getText(), "a");

    ASSERT_TRUE(keys.onEscape != nullptr) << "Escape hands the keys to the keyboard";
    bool left = false;
    keys.onEscape = [&left] { left = true; };
    press(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(left);
    EXPECT_EQ(search.getText(), "a") << "leaving the box keeps the search";
}

TEST_F(Discover, RightClickMenuOfAKnobResetsTypesAndTakesMoreEntries)
{
    auto& knob = find<keleditor::Knob>("halo");
    auto* parameter = processor->parameters.getParameter("halo");
    parameter->setValueNotifyingHost(0.9f);
    EXPECT_NE(knob.getValue(), knob.getDoubleClickReturnValue());

    const auto menu = knob.menu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().itemID != 0)
            items.add(it.getItem().text);
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items[0].startsWith("Reset to "));
    EXPECT_EQ(items[1], "Type a value...");
    EXPECT_EQ(items[2], "Learn MIDI controller") << "the window's own extension";

    knob.menuChosen(keleditor::Knob::resetItem);
    EXPECT_EQ(knob.getValue(), knob.getDoubleClickReturnValue());
    EXPECT_FLOAT_EQ(parameter->getValue(), parameter->getDefaultValue()) << "the parameter follows";

    knob.menuChosen(keleditor::Knob::typeItem);
    bool editing = false;
    for (auto* c : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(c))
            editing = editing || box->isBeingEdited();
    EXPECT_TRUE(editing);

    // A later entry (MIDI learn) plugs in with its own ids.
    int chosen = 0;
    knob.extendMenu = [](juce::PopupMenu& m) { m.addItem(keleditor::Knob::firstExtraItem, "Learn MIDI CC"); };
    knob.onExtraItem = [&chosen](int item) { chosen = item; };
    bool listed = false;
    const auto extended = knob.menu();
    for (juce::PopupMenu::MenuItemIterator it(extended); it.next();)
        listed = listed || it.getItem().text == "Learn MIDI CC";
    EXPECT_TRUE(listed);
    knob.menuChosen(keleditor::Knob::firstExtraItem);
    EXPECT_EQ(chosen, keleditor::Knob::firstExtraItem);
}

TEST_F(Discover, TabGoesThroughTheControlsInReadingOrderAndArrowsTurnKnobs)
{
    editor->setSize(1280, 860);
    const auto order = editor->createKeyboardFocusTraverser()->getAllComponents(editor.get());
    juce::StringArray names;
    for (auto* c : order)
        names.add(c->getName());
    const char* reading[] = { "<",      ">",       "SAVE",      "LOAD",    "zoom",   "help",      "PANIC",
                              "librarySearch", "libraryCategory", "libraryList", "NEW STARS", "CAPTURE", "HOME",
                              "AUDITION",     "PERFORM", "galaxy",  "matter", "alien", "motion",  "bloom",
                              "space",        "gain",    "depth",   "resonator", "shatter", "halo", "weird",
                              "keyboard" };
    int at = -1;
    for (const char* name : reading)
    {
        const int found = names.indexOf(name, false, at + 1);
        EXPECT_GT(found, at) << name << " out of reading order in: " << names.joinIntoString(", ");
        at = std::max(at, found);
    }

    // On the pattern page, Tab reaches every control there too.
    showPage(*editor, 1);
    juce::StringArray onPage;
    for (auto* c : editor->createKeyboardFocusTraverser()->getAllComponents(editor.get()))
        onPage.add(c->getName());
    for (const char* name : { "pattern", "sync", "tempo", "stepGate", "acid", "chord" })
        EXPECT_TRUE(onPage.contains(name)) << name << " not reached by Tab: " << onPage.joinIntoString(", ");
    showPage(*editor, -1);

    auto& knob = find<keleditor::Knob>("matter");
    EXPECT_TRUE(knob.getWantsKeyboardFocus());
    const double before = knob.getValue();
    EXPECT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_NEAR(knob.getValue(), before + 0.01, 1e-6);
    EXPECT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_NEAR(knob.getValue(), before, 1e-6);

    // Screen readers hear the knob's title and its value as the slider shows it.
    EXPECT_EQ(knob.getTitle(), "MATTER");
    EXPECT_TRUE(knob.getTextFromValue(knob.getValue()).endsWith(" %"));

    // The galaxy's point moves with the arrows and Home brings it back.
    auto& galaxy = find<keleditor::Galaxy>("galaxy");
    EXPECT_TRUE(galaxy.getWantsKeyboardFocus());
    struct Move
    {
        juce::KeyPress key;
        float x, y;
    };
    for (const auto& m : { Move { juce::KeyPress(juce::KeyPress::rightKey), 0.52f, 0.5f },
                           Move { juce::KeyPress(juce::KeyPress::upKey), 0.52f, 0.48f },
                           Move { juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), 0.52f,
                                  0.49f },
                           Move { juce::KeyPress(juce::KeyPress::homeKey), 0.5f, 0.5f } })
    {
        EXPECT_TRUE(galaxy.keyPressed(m.key));
        EXPECT_NEAR(processor->controls().x, m.x, 1e-4) << m.key.getTextDescription();
        EXPECT_NEAR(processor->controls().y, m.y, 1e-4) << m.key.getTextDescription();
    }
}

} // namespace
