#include "CosmicLook.h"
#include "FrameClock.h"
#include "Galaxy.h"
#include "Palette.h"
#include "TextLook.h"
#include "Tooltips.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SoundLibrary.h"
#include "Genome.h"
#include "editor_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// A direct child of the window by its component name.
template <typename T>
T* child(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* t = dynamic_cast<T*>(c))
                return t;
    return nullptr;
}

// What a mouse click on a button does, without waiting for the message loop.
void click(juce::Button& b)
{
    ASSERT_TRUE(b.isEnabled()) << b.getName();
    if (b.getClickingTogglesState())
        b.setToggleState(!b.getToggleState(), juce::dontSendNotification);
    if (b.onClick)
        b.onClick();
}

void setReal(KelvatroProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float real(KelvatroProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

int factory(KelvatroProcessor& p)
{
    return static_cast<int>(real(p, "factory"));
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
        && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

void savePng(const juce::Image& image, const char* path)
{
    juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

// The window at its default size over a fresh processor.
struct EditorFrame : EditorWindow
{
    juce::Button& button(const char* name)
    {
        auto* b = child<juce::Button>(*editor, name);
        EXPECT_NE(b, nullptr) << name;
        return *b;
    }
    juce::Slider& knob(const char* id)
    {
        auto* s = child<juce::Slider>(*editor, id);
        EXPECT_NE(s, nullptr) << id;
        return *s;
    }
    juce::Label& label(const char* name)
    {
        auto* l = child<juce::Label>(*editor, name);
        EXPECT_NE(l, nullptr) << name;
        return *l;
    }
    keleditor::Galaxy& galaxy() { return *child<keleditor::Galaxy>(*editor, "galaxy"); }
    keleditor::SoundLibrary& browser() { return *child<keleditor::SoundLibrary>(*editor, "soundLibrary"); }
    juce::Component& panel() { return *child<juce::Component>(*editor, "performancePanel"); }
};

// ---------------------------------------------------------------------------
// Construction and layout

TEST_F(EditorFrame, OpensAtDefaultSizeWithItsChildrenInPlace)
{
    EXPECT_EQ(editor->getWidth(), 1280);
    EXPECT_EQ(editor->getHeight(), 860);
    EXPECT_TRUE(editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 900);
    EXPECT_EQ(limits->getMinimumHeight(), 650);
    EXPECT_EQ(limits->getMaximumWidth(), 1700);
    EXPECT_EQ(limits->getMaximumHeight(), 1120);

    EXPECT_EQ(&editor->getLookAndFeel(), &galaxy().getLookAndFeel());
    EXPECT_NE(dynamic_cast<keleditor::CosmicLook*>(&editor->getLookAndFeel()), nullptr);

    EXPECT_TRUE(galaxy().isVisible());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(browser().isVisible());
    auto* keyboard = child<juce::MidiKeyboardComponent>(*editor, "keyboard");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getRangeStart(), 36);
    EXPECT_EQ(keyboard->getRangeEnd(), 96);
    EXPECT_TRUE(keyboard->getWantsKeyboardFocus());

    // The action row lies above the galaxy; the labels above everything before them.
    EXPECT_GT(editor->getIndexOfChildComponent(&button("NEW STARS")), editor->getIndexOfChildComponent(&galaxy()));
    EXPECT_GT(editor->getIndexOfChildComponent(&label("soundInfo")),
              editor->getIndexOfChildComponent(&button("AUDITION")));

    EXPECT_TRUE(button("AUDITION").getToggleState());
    EXPECT_FALSE(button("PERFORM").getToggleState());
    EXPECT_FALSE(button("UNDO").isEnabled());
    EXPECT_TRUE(button("CAPTURE").isEnabled());
    EXPECT_TRUE(static_cast<bool>(button("CAPTURE").getProperties()["primary"]));
    EXPECT_EQ(label("soundName").getText(), "Neural Acid");
    EXPECT_EQ(label("soundInfo").getText(), "Acid   /   SEED " + juce::String(processor->controls().seed));
}

struct LayoutCase
{
    int width, height;
    int left, knobColumn, main;
    juce::Rectangle<int> galaxy, strip;
    bool wideActionRow; // the galaxy is 500 pixels wide or more
    int knobHeight;
    int keysHeight = 59;
    // A window larger than designed in both directions: its size, in which
    // the layout above is drawn larger by the smaller of the two ratios.
    int grownWidth = 0, grownHeight = 0;
};

TEST_F(EditorFrame, LayoutFollowsTheWindowSize)
{
    const LayoutCase cases[] = {
        { 1280, 860, 220, 232, 494, { 254, 114, 762, 494 }, { 254, 625, 1006, 125 }, true, 118 },
        // Short: the keyboard and the strip give room to the knob column.
        { 900, 650, 188, 194, 312, { 222, 114, 452, 312 }, { 222, 434, 658, 117 }, false, 78, 48 },
        { 1100, 699, 220, 232, 361, { 254, 114, 582, 361 }, { 254, 483, 826, 117 }, true, 94, 48 },
        { 1049, 860, 188, 194, 494, { 222, 114, 601, 494 }, { 222, 625, 807, 125 }, true, 118 },
        { 1050, 860, 220, 232, 494, { 254, 114, 532, 494 }, { 254, 625, 776, 125 }, true, 118 },
        { 947, 700, 188, 194, 334, { 222, 114, 499, 334 }, { 222, 465, 705, 125 }, false, 78 },
        { 948, 700, 188, 194, 334, { 222, 114, 500, 334 }, { 222, 465, 706, 125 }, true, 78 },
        { 1700, 860, 220, 232, 494, { 254, 114, 1182, 494 }, { 254, 625, 1426, 125 }, true, 118 },
        // Larger in both directions: the contents grow by 1120 / 860 and are
        // laid out in 1700 x 1120 divided by that.
        { 1306, 860, 220, 232, 494, { 254, 114, 788, 494 }, { 254, 625, 1032, 125 }, true, 118, 59, 1700, 1120 },
        { 1280, 860, 220, 232, 494, { 254, 114, 762, 494 }, { 254, 625, 1006, 125 }, true, 118, 59, 1600, 1075 },
    };
    for (const auto& c : cases)
    {
        const bool grown = c.grownWidth > 0;
        SCOPED_TRACE(juce::String(grown ? c.grownWidth : c.width) + " x " + juce::String(grown ? c.grownHeight : c.height));
        editor->setSize(grown ? c.grownWidth : c.width, grown ? c.grownHeight : c.height);
        EXPECT_EQ(editor->layoutWidth, c.width);
        EXPECT_EQ(editor->layoutHeight, c.height);
        const float growth = grown ? (float) c.grownHeight / (float) c.height : 1.0f;
        EXPECT_NEAR(editor->growth, growth, 1.0e-3f);
        // Every part is drawn that much larger, and the parts still reach the
        // window's right and bottom edges as designed.
        const auto drawn = [](juce::Component& part) { return part.getBoundsInParent().toFloat(); };
        EXPECT_NEAR(drawn(galaxy()).getWidth(), (float) c.galaxy.getWidth() * growth, 2.0f);
        EXPECT_NEAR(drawn(button("LOAD")).getRight(), (float) editor->getWidth() - 24.0f * growth, 2.0f);
        EXPECT_NEAR(drawn(*child<juce::MidiKeyboardComponent>(*editor, "keyboard")).getBottom(),
                    (float) editor->getHeight() - 32.0f * growth, 2.0f);
        // The resizing corner stays in the window's corner.
        auto* corner = editor->resizableCorner.get();
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(corner->getBoundsInParent().getBottomRight(), editor->getLocalBounds().getBottomRight());
        EXPECT_EQ(editor->leftWidth, c.left);
        EXPECT_EQ(editor->knobWidth, c.knobColumn);
        EXPECT_EQ(editor->mainHeight, c.main);
        EXPECT_EQ(editor->galaxyArea, c.galaxy);
        EXPECT_EQ(editor->bottomStrip, c.strip);
        EXPECT_EQ(galaxy().getBounds(), c.galaxy);
        EXPECT_EQ(panel().getBounds(), c.galaxy.withTrimmedTop(37));
        EXPECT_EQ(browser().getBounds(), juce::Rectangle<int>(20, 114, c.left, c.strip.getBottom() - 114));

        // Action row: (x within the galaxy, width) of each control.
        struct Slot
        {
            const char* name;
            int x, width;
        };
        const Slot wide[] = { { "NEW STARS", 5, 82 }, { "CAPTURE", 92, 82 }, { "UNDO", 179, 52 },
                              { "HOME", 236, 52 },    { "AUDITION", 294, 92 }, { "PERFORM", 389, 78 } };
        const Slot narrow[] = { { "NEW STARS", 5, 82 }, { "CAPTURE", 92, 70 }, { "UNDO", 167, 50 },
                                { "HOME", 222, 50 },    { "AUDITION", 277, 92 }, { "PERFORM", 374, 74 } };
        for (const auto& slot : c.wideActionRow ? wide : narrow)
        {
            EXPECT_EQ(button(slot.name).getBounds(), juce::Rectangle<int>(c.galaxy.getX() + slot.x, 117, slot.width, 27))
                << slot.name;
            EXPECT_LE(button(slot.name).getRight(), c.galaxy.getRight()) << slot.name;
        }

        // Knob column: "bloom" is knob 3, second column of the second row.
        // A short window's rows sit closer.
        const bool compact = c.height < keleditor::Editor::compactBelow;
        const int x0 = c.width - c.knobColumn - 20;
        const int pitch = (c.main - (compact ? 21 : 26)) / 3;
        const int half = c.knobColumn / 2;
        const int labelTop = compact ? 4 : 8;
        const int knobTop = compact ? 20 : 28;
        EXPECT_EQ(label("bloomLabel").getBounds(),
                  juce::Rectangle<int>(x0 + half, 114 + pitch + labelTop, half, compact ? 16 : 18));
        EXPECT_EQ(knob("bloom").getBounds(),
                  juce::Rectangle<int>(x0 + half + (half - 94) / 2, 114 + pitch + knobTop, 94, c.knobHeight));
        EXPECT_EQ(knob("gain").getY(), 114 + 2 * pitch + knobTop);

        // Strip: "weird" is the last of five cells.
        const int w = c.strip.getWidth() / 5;
        EXPECT_EQ(knob("depth").getBounds(),
                  juce::Rectangle<int>(c.strip.getX() + (w - 80) / 2, c.strip.getY() + 24, 80, c.strip.getHeight() - 37));
        EXPECT_EQ(label("weirdLabel").getBounds(),
                  juce::Rectangle<int>(c.strip.getX() + 4 * w + 3, c.strip.getY() + 6, w - 6, 17));

        auto* keyboard = child<juce::MidiKeyboardComponent>(*editor, "keyboard");
        EXPECT_EQ(keyboard->getBounds(), juce::Rectangle<int>(20, c.height - 32 - c.keysHeight, c.width - 40, c.keysHeight));
        EXPECT_FLOAT_EQ(keyboard->getKeyWidth(), static_cast<float>(c.width - 40) / 36.0f);

        EXPECT_EQ(label("soundName").getBounds(), juce::Rectangle<int>(c.left + 34, 15, c.width - c.left - 270, 32));
        EXPECT_EQ(button("<").getBounds(), juce::Rectangle<int>(c.left + 37, 59, 30, 25));
        EXPECT_EQ(button(">").getBounds(), juce::Rectangle<int>(c.left + 73, 59, 30, 25));
        EXPECT_EQ(label("soundInfo").getBounds(), juce::Rectangle<int>(c.left + 115, 58, c.width - c.left - 368, 26));
        EXPECT_EQ(button("SAVE").getBounds(), juce::Rectangle<int>(c.width - 185, 18, 76, 28));
        EXPECT_EQ(button("LOAD").getBounds(), juce::Rectangle<int>(c.width - 100, 18, 76, 28));
        EXPECT_EQ(button("PANIC").getBounds(), juce::Rectangle<int>(c.width - 100, 58, 76, 27));
    }
}

// ---------------------------------------------------------------------------
// Knobs

TEST_F(EditorFrame, KnobsCarryTheirParameterTitleAndAccent)
{
    struct Row
    {
        const char* id;
        const char* title;
        juce::uint32 accent;
    };
    const Row rows[] = {
        { "matter", "MATTER", 0xFF8AF5DC },  { "alien", "ALIEN", 0xFFB29AFF },
        { "motion", "MOTION", 0xFFFFCF99 },  { "bloom", "BLOOM", 0xFFEE9EDB },
        { "space", "ORBIT ECHO", 0xFF86C8FF }, { "gain", "OUTPUT", 0xFF8AF5DC },
        { "depth", "MUTATION", 0xFFFFCF99 }, { "resonator", "RESONATOR", 0xFF8AF5DC },
        { "shatter", "SHATTER", 0xFFEE9EDB }, { "halo", "HALO", 0xFFB29AFF },
        { "weird", "WEIRDNESS", 0xFFB29AFF },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        auto& k = knob(r.id);
        EXPECT_EQ(k.getTitle(), r.title);
        EXPECT_EQ(k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ(k.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE(k.isTextBoxEditable());
        EXPECT_EQ(k.getTextBoxWidth(), 64);
        EXPECT_EQ(k.getTextBoxHeight(), 19);
        EXPECT_FALSE(k.isScrollWheelEnabled());
        EXPECT_FALSE(k.getTooltip().isEmpty());
        EXPECT_EQ(static_cast<juce::uint32>(static_cast<int>(k.getProperties()["accent"])), r.accent);

        // The value box is drawn without a box of its own, in the main text colour.
        juce::Label* box = nullptr;
        for (auto* c : k.getChildren())
            if (auto* l = dynamic_cast<juce::Label*>(c))
                box = l;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ(box->findColour(juce::Label::textColourId), keleditor::text);

        auto& l = label(juce::String(r.id + juce::String("Label")).toRawUTF8());
        EXPECT_EQ(l.getText(), r.title);
        EXPECT_EQ(l.findColour(juce::Label::textColourId), juce::Colour(r.accent));
        EXPECT_TRUE(l.getFont().isBold());
        EXPECT_FLOAT_EQ(l.getFont().getHeight(), keleditor::smallestText);

        // Double click returns to the parameter's default.
        auto* parameter = processor->parameters.getParameter(r.id);
        EXPECT_TRUE(k.isDoubleClickReturnEnabled());
        EXPECT_NEAR(k.getDoubleClickReturnValue(), parameter->convertFrom0to1(parameter->getDefaultValue()), 1e-6);
    }
    EXPECT_EQ(knob("matter").getTooltip(), juce::String("Tone brightness.") + keleditor::knobHowTo);
}

// Every slider in the window, the panels' included, shows its value box without an outline.
void expectPlainValueBoxes(juce::Component& root, int& sliders)
{
    for (auto* c : root.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*>(c))
        {
            for (auto* box : slider->getChildren())
                if (auto* l = dynamic_cast<juce::Label*>(box))
                {
                    ++sliders;
                    EXPECT_EQ(l->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack)
                        << slider->getName();
                }
        }
        expectPlainValueBoxes(*c, sliders);
    }
}

TEST_F(EditorFrame, ValueBoxesTakeTheWindowLook)
{
    int sliders = 0;
    expectPlainValueBoxes(*editor, sliders);
    EXPECT_GT(sliders, keleditor::Editor::knobCount);
}

TEST_F(EditorFrame, KnobsShowAndTakePercent)
{
    auto& matter = knob("matter");
    setReal(*processor, "matter", 0.456f);
    EXPECT_EQ(matter.getTextFromValue(matter.getValue()), "46 %");

    // Typing into the text box, with or without the suffix, sets the parameter.
    matter.setValue(matter.getValueFromText("50"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.5f);
    matter.setValue(matter.getValueFromText("12 %"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.12f);
    matter.setValue(matter.getValueFromText("7%"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.07f);

    setReal(*processor, "gain", 1.0f);
    EXPECT_EQ(knob("gain").getTextFromValue(knob("gain").getValue()), "100 %");
}

// ---------------------------------------------------------------------------
// Actions and the undo slot

// "Shift drag for fine changes": the same mouse movement with Shift held
// moves a knob by much less than without.
TEST_F(EditorFrame, ShiftDragMovesAKnobFinely)
{
    auto drag = [this](int extra) {
        auto& k = knob("matter");
        k.setValue(0.5, juce::sendNotificationSync);
        const juce::Point<float> down(40.0f, 40.0f);
        const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra);
        auto event = [&](juce::Point<float> at, bool dragged) {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                    juce::MouseInputSource::defaultTiltY, &k, &k, now, down, now, 1, dragged);
        };
        k.mouseDown(event(down, false));
        for (int step = 1; step <= 10; ++step)
            k.mouseDrag(event(down.translated(0.0f, -4.0f * static_cast<float>(step)), true));
        k.mouseUp(event(down.translated(0.0f, -40.0f), true));
        return k.getValue() - 0.5;
    };

    const double plain = drag(0);
    const double fine = drag(juce::ModifierKeys::shiftModifier);
    EXPECT_GT(plain, 0.1);
    EXPECT_GT(fine, 0.0);
    EXPECT_LT(fine, plain * 0.5);
}

TEST_F(EditorFrame, NewStarsThenUndoSwapsBackAndForth)
{
    const int before = processor->controls().seed;
    click(button("NEW STARS"));
    const int after = processor->controls().seed;
    ASSERT_NE(after, before);
    EXPECT_TRUE(button("UNDO").isEnabled());

    click(button("UNDO"));
    EXPECT_EQ(processor->controls().seed, before);
    EXPECT_TRUE(button("UNDO").isEnabled());
    click(button("UNDO"));
    EXPECT_EQ(processor->controls().seed, after);
}

TEST_F(EditorFrame, KnobChangeBetweenUndosIsKeptInTheSlot)
{
    click(button("NEW STARS"));
    click(button("UNDO"));
    setReal(*processor, "matter", 0.9f);
    click(button("UNDO"));
    EXPECT_NE(real(*processor, "matter"), 0.9f);
    click(button("UNDO"));
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.9f);
}

TEST_F(EditorFrame, UndoWithEmptySlotDoesNothing)
{
    setReal(*processor, "matter", 0.2f);
    ASSERT_FALSE(editor->undoState.isValid());
    auto& undo = button("UNDO");
    ASSERT_FALSE(undo.isEnabled());
    undo.onClick(); // even if it were reached
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.2f);
    EXPECT_FALSE(editor->undoState.isValid());
}

TEST_F(EditorFrame, StepButtonsWrapAroundTheFactoryList)
{
    struct Case
    {
        int start;
        const char* button;
        int expected;
    };
    const Case cases[] = { { -1, "<", 95 }, { -1, ">", 1 }, { 95, ">", 0 }, { 0, "<", 95 }, { 10, ">", 11 },
                           { 10, "<", 9 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start) + " " + c.button);
        setReal(*processor, "factory", static_cast<float>(c.start));
        const auto before = processor->soundSnapshot();
        click(button(c.button));
        EXPECT_EQ(factory(*processor), c.expected);
        EXPECT_EQ(label("soundName").getText(), processor->soundName());
        ASSERT_TRUE(editor->undoState.isValid());
        EXPECT_TRUE(editor->undoState.isEquivalentTo(before));
    }
}

TEST_F(EditorFrame, LibraryChoiceSnapshotsThenLoads)
{
    auto& library = browser();
    ASSERT_TRUE(library.onChoose);
    const auto before = processor->parameters.copyState();
    library.onChoose(20);
    EXPECT_EQ(factory(*processor), 20);
    EXPECT_TRUE(editor->undoState.isEquivalentTo(before));
    EXPECT_EQ(library.list.getSelectedRow(), library.rows().indexOf(20));
    click(button("UNDO"));
    EXPECT_EQ(factory(*processor), 48);
}

TEST_F(EditorFrame, CaptureIsOfferedOnlyForCurrentEngineSounds)
{
    processor->parameters.getParameter("seed")->setValueNotifyingHost(0.0f);
    click(button("CAPTURE"));
    EXPECT_EQ(factory(*processor), -1);
    EXPECT_TRUE(editor->undoState.isValid());
    EXPECT_TRUE(label("soundInfo").getText().startsWith("Your own discovery   /   SEED "));

    setReal(*processor, "engine", 0.0f);
    editor->refresh();
    EXPECT_FALSE(button("CAPTURE").isEnabled());
    setReal(*processor, "engine", 1.0f);
    editor->refresh();
    EXPECT_TRUE(button("CAPTURE").isEnabled());
}

TEST_F(EditorFrame, HomePanicAndPerform)
{
    setReal(*processor, "x", 0.1f);
    setReal(*processor, "y", 0.9f);
    click(button("HOME"));
    EXPECT_FLOAT_EQ(real(*processor, "x"), 0.5f);
    EXPECT_FLOAT_EQ(real(*processor, "y"), 0.5f);
    EXPECT_FALSE(editor->undoState.isValid());

    ASSERT_FALSE(processor->panicRequest.load());
    click(button("PANIC"));
    EXPECT_TRUE(processor->panicRequest.load());

    click(button("PERFORM"));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(galaxy().isVisible());
    EXPECT_TRUE(knob("matter").isVisible());
    EXPECT_TRUE(button("NEW STARS").isVisible());
    click(button("PERFORM"));
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(galaxy().isVisible());
}

TEST_F(EditorFrame, AuditionToggleFollowsIntoTheGalaxyAndStopsThePreview)
{
    processor->auditionRequest.store(true);
    click(button("AUDITION"));
    EXPECT_FALSE(galaxy().auditionEnabled);
    EXPECT_FALSE(processor->auditionRequest.load());

    galaxy().auditionEnabled = true;
    editor->refresh();
    EXPECT_FALSE(galaxy().auditionEnabled);

    click(button("AUDITION"));
    EXPECT_TRUE(galaxy().auditionEnabled);
}

TEST_F(EditorFrame, ClosingTheWindowStopsAnAudition)
{
    processor->auditionRequest.store(true);
    editor.reset();
    EXPECT_FALSE(processor->auditionRequest.load());
}

// ---------------------------------------------------------------------------
// Refresh

TEST_F(EditorFrame, RefreshShowsNameModifiedMarkAndCategory)
{
    processor->soundModified.store(true);
    editor->refresh();
    EXPECT_EQ(label("soundName").getText(), "Neural Acid *");
    processor->soundModified.store(false);
    editor->refresh();
    EXPECT_EQ(label("soundName").getText(), "Neural Acid");

    setReal(*processor, "factory", -1.0f);
    setReal(*processor, "seed", 1234.0f);
    editor->refresh();
    EXPECT_EQ(label("soundInfo").getText(), "Your own discovery   /   SEED 1234");

    setReal(*processor, "factory", 0.0f); // loads factory sound 0, one of the "Atmospheres"
    setReal(*processor, "seed", 1234.0f);
    editor->refresh();
    EXPECT_EQ(label("soundInfo").getText(), "Atmospheres   /   SEED 1234");
}

TEST_F(EditorFrame, RefreshKeepsTheLibrarySelectionOnTheCurrentSoundWithoutLoading)
{
    auto& library = browser();
    std::vector<int> chosen;
    library.onChoose = [&chosen](int i) { chosen.push_back(i); };

    setReal(*processor, "factory", 30.0f);
    editor->refresh();
    EXPECT_EQ(library.list.getSelectedRow(), library.rows().indexOf(30));

    setReal(*processor, "factory", -1.0f);
    editor->refresh();
    EXPECT_EQ(library.list.getNumSelectedRows(), 0);

    // Filtered out of the list: nothing selected, nothing loaded.
    setReal(*processor, "factory", 2.0f);
    library.category.setSelectedId(10, juce::sendNotificationSync); // "Acid"
    editor->refresh();
    EXPECT_EQ(library.rows().indexOf(2), -1);
    EXPECT_EQ(library.list.getNumSelectedRows(), 0);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(factory(*processor), 2);
}

TEST_F(EditorFrame, MeterLevelDecaysBetweenPeaks)
{
    processor->meterPeak.store(1.0f);
    editor->refresh();
    EXPECT_FLOAT_EQ(editor->displayLevel, 1.0f);
    processor->meterPeak.store(0.0f);
    for (int i = 0; i < 12; ++i)
        editor->refresh();
    EXPECT_GT(editor->displayLevel, 0.2f);
    editor->refresh();
    EXPECT_LT(editor->displayLevel, 0.2f);

    // A new peak above the decayed level takes over at once.
    processor->meterPeak.store(0.5f);
    editor->refresh();
    EXPECT_FLOAT_EQ(editor->displayLevel, 0.5f);
}

TEST_F(EditorFrame, MeterBarColourAndLength)
{
    struct Case
    {
        float level;
        juce::Colour colour;
        int litPixels; // along the 50-pixel track
    };
    const Case cases[] = { { 0.8f, keleditor::amber, 50 }, { 0.5f, keleditor::cyan, 50 },
                           { 0.2f, keleditor::cyan, 28 }, { 0.0f, keleditor::edge, 0 } };
    const int W = editor->getWidth();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        editor->displayLevel = c.level;
        const auto image = editor->createComponentSnapshot({ W - 250, 66, 60, 8 }, false);
        const int y = 70 - 66;
        if (c.litPixels > 0)
        {
            EXPECT_TRUE(near(image.getPixelAt(5 + 2, y), c.colour)) << image.getPixelAt(7, y).toDisplayString(true);
            EXPECT_TRUE(near(image.getPixelAt(5 + c.litPixels - 3, y), c.colour));
        }
        if (c.litPixels < 50)
        {
            EXPECT_TRUE(near(image.getPixelAt(5 + c.litPixels + 3, y), keleditor::edge))
                << image.getPixelAt(5 + c.litPixels + 3, y).toDisplayString(true);
        }
    }
}

// ---------------------------------------------------------------------------
// Sound files

TEST_F(EditorFrame, FileRoundTripTakesASnapshotOnlyWhenLoading)
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("frame", ".kelvatro");
    setReal(*processor, "matter", 0.3f);
    editor->fileChosen(file, true);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(editor->undoState.isValid());

    setReal(*processor, "matter", 0.9f);
    editor->fileChosen(file, false);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.3f);
    ASSERT_TRUE(editor->undoState.isValid());
    click(button("UNDO"));
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.9f);
    file.deleteFile();
}

TEST_F(EditorFrame, FailedFileOperationsWarnAndKeepTheSnapshot)
{
    juce::StringArray warnings;
    editor->showWarning = [&warnings](const juce::String& title, const juce::String& message) {
        warnings.add(title + ": " + message);
    };

    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("frame-bad", ".kelvatro");
    file.replaceWithText("not a sound");
    setReal(*processor, "matter", 0.7f);
    editor->fileChosen(file, false);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.7f);
    ASSERT_TRUE(editor->undoState.isValid());
    EXPECT_FLOAT_EQ(static_cast<float>(editor->undoState.getChildWithProperty("id", "matter")["value"]), 0.7f);
    EXPECT_TRUE(button("UNDO").isEnabled());

    // A folder cannot be written as a file.
    const auto folder = file.getSiblingFile("frame-folder.kelvatro");
    folder.createDirectory();
    editor->fileChosen(folder, true);
    folder.deleteRecursively();

    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], "Load failed: Choose a valid KELVATRO sound file (maximum 1 MB).");
    EXPECT_EQ(warnings[1], "Save failed: The sound could not be saved here.");
    file.deleteFile();
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(EditorFrame, WholeWindowDrawsHeaderAndPanels)
{
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true);
    savePng(image, "/tmp/frame_editor.png");
    ASSERT_EQ(image.getWidth(), 1280);

    // Knob column panel, the strip between its knobs, and the window background.
    EXPECT_TRUE(near(image.getPixelAt(1280 - 232 - 20 + 6, 114 + 200), keleditor::panel, 2));
    EXPECT_TRUE(near(image.getPixelAt(10, 500), keleditor::background, 2));

    // Title in cyan inside its box; the separator under the header.
    bool titleLit = false;
    for (int x = 24; x < 200 && !titleLit; ++x)
        for (int y = 25; y < 45 && !titleLit; ++y)
            titleLit = near(image.getPixelAt(x, y), keleditor::cyan, 20);
    EXPECT_TRUE(titleLit);
    EXPECT_FALSE(near(image.getPixelAt(640, 96), image.getPixelAt(640, 98), 2));
}

TEST_F(EditorFrame, GeneBarsShowSixGenesOfThePlayedGenome)
{
    // Far out in the galaxy so the played genome differs from the core.
    setReal(*processor, "x", 0.9f);
    setReal(*processor, "y", 0.2f);
    const auto genes = kel::sound::genome(processor->visualControls());
    const int shown[] = { 5, 8, 16, 19, 20, 21 };
    editor->refresh(); // the bars show what the refresh read

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true);
    const int slot = (232 - 28) / 6;
    const int y = 114 + 494 - 14 + 1;
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const int x = 1280 - 232 - 6 + i * slot;
        const float fill = genes[(size_t) shown[i]] * static_cast<float>(slot - 4);
        const auto lit = keleditor::edge.overlaidWith(keleditor::accent(i).withAlpha(0.7f));
        if (fill > 6.0f)
        {
            EXPECT_TRUE(near(image.getPixelAt(x + static_cast<int>(fill / 2.0f), y), lit, 8))
                << image.getPixelAt(x + static_cast<int>(fill / 2.0f), y).toDisplayString(true);
        }
        if (fill < static_cast<float>(slot - 4) - 6.0f)
        {
            EXPECT_TRUE(near(image.getPixelAt(x + static_cast<int>(fill) + 3, y), keleditor::edge, 8))
                << image.getPixelAt(x + static_cast<int>(fill) + 3, y).toDisplayString(true);
        }
    }
}

TEST_F(EditorFrame, RefreshRunsAtTwentyHertz)
{
    EXPECT_DOUBLE_EQ(editor->refreshClock.rate(), 20.0);
    EXPECT_TRUE(galaxy().onRelease);
}

// The refreshes ride on the display's frames: whatever the display's rate, a
// clock keeps its own on average, and it runs nothing while its component is
// hidden.
TEST(FrameClock, KeepsItsRateOnAnyDisplayAndSleepsOffScreen)
{
    juce::Component window;
    window.setSize(100, 100);
    int refreshes = 0;
    keleditor::FrameClock clock(window, 24.0, [&refreshes] { ++refreshes; });
    juce::Component page;
    page.setVisible(false);
    window.addChildComponent(page);
    keleditor::FrameClock hiddenPage(page, 20.0, [] { ADD_FAILURE() << "refreshed while hidden"; });

    double now = 0.0; // simulated milliseconds
    juce::Random jitter(1);
    const auto run = [&](double displayHz, double seconds) {
        refreshes = 0;
        now += 1000.0; // a pause between runs
        for (const double end = now + seconds * 1000.0; now < end; now += 1000.0 / displayHz)
        {
            const double t = now + jitter.nextDouble() - 0.5;
            clock.frame(t);
            hiddenPage.frame(t);
        }
        return refreshes;
    };

    EXPECT_EQ(run(60.0, 10.0), 0); // hidden

    window.setVisible(true);
    for (double displayHz : { 30.0, 60.0, 100.0, 144.0 })
    {
        SCOPED_TRACE(displayHz);
        EXPECT_NEAR(run(displayHz, 10.0), 240, 3);
    }
}

TEST_F(EditorFrame, PerformViewDraws)
{
    click(button("PERFORM"));
    savePng(editor->createComponentSnapshot(editor->getLocalBounds(), true), "/tmp/frame_editor_perform.png");
    editor->setSize(900, 650);
    savePng(editor->createComponentSnapshot(editor->getLocalBounds(), true), "/tmp/frame_editor_small.png");
}

// ---------------------------------------------------------------------------
// The look

TEST(CosmicLook, ButtonFontIsBoldAndAtMostTwelve)
{
    keleditor::CosmicLook look;
    juce::TextButton b;
    for (const auto& [height, expected] : { std::pair { 27, 12.0f }, { 40, 12.0f }, { 16, 8.0f } })
    {
        const auto font = look.getTextButtonFont(b, height);
        EXPECT_TRUE(font.isBold());
        EXPECT_FLOAT_EQ(font.getHeight(), expected);
    }
    EXPECT_EQ(look.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF182333));
    EXPECT_EQ(look.findColour(juce::TextEditor::focusedOutlineColourId), keleditor::cyan.withAlpha(0.65f));
    EXPECT_EQ(look.findColour(juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
}

// Centre pixel of a button drawn on the window background.
juce::Colour buttonFill(bool primary, bool highlighted, bool down)
{
    keleditor::CosmicLook look;
    juce::TextButton b;
    b.setSize(60, 24);
    b.getProperties().set("primary", primary);
    juce::Image image(juce::Image::ARGB, 60, 24, true);
    juce::Graphics g(image);
    g.fillAll(keleditor::background);
    look.drawButtonBackground(g, b, juce::Colours::red, highlighted, down);
    return image.getPixelAt(30, 12);
}

TEST(CosmicLook, ButtonsFillByRoleAndState)
{
    const auto over = [](juce::Colour base, float alpha) { return keleditor::background.overlaidWith(base.withAlpha(alpha)); };
    struct Case
    {
        bool primary, highlighted, down;
        juce::Colour expected;
    };
    const Case cases[] = {
        { true, false, false, over(keleditor::cyan, 0.12f) }, { true, true, false, over(keleditor::cyan, 0.2f) },
        { true, true, true, over(keleditor::cyan, 0.3f) },    { false, false, false, over(keleditor::edge, 0.15f) },
        { false, true, false, over(keleditor::edge, 0.2f) },  { false, false, true, over(keleditor::edge, 0.3f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String((int) c.primary) + juce::String((int) c.highlighted) + juce::String((int) c.down));
        const auto got = buttonFill(c.primary, c.highlighted, c.down);
        EXPECT_TRUE(near(got, c.expected, 2)) << got.toDisplayString(true) << " vs " << c.expected.toDisplayString(true);
    }
}

TEST(CosmicLook, KnobPointerSitsAtTheValueAngle)
{
    keleditor::CosmicLook look;
    juce::Slider slider;
    slider.getProperties().set("accent", (int) keleditor::pink.getARGB());
    const float pi = juce::MathConstants<float>::pi;

    // A 116-pixel box: radius 50 about (58, 58); the pointer sits at 0.73 r = 36.5.
    struct Case
    {
        float pos;
        int px, py;
    };
    const Case cases[] = { { 0.0f, 58, 22 }, { 0.5f, 94, 58 }, { 1.0f, 58, 94 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pos);
        juce::Image image(juce::Image::ARGB, 116, 116, true);
        {
            juce::Graphics g(image);
            g.fillAll(keleditor::background);
            look.drawRotarySlider(g, 0, 0, 116, 116, c.pos, 0.0f, pi, slider);
        }
        EXPECT_TRUE(near(image.getPixelAt(c.px, c.py), keleditor::text, 30))
            << image.getPixelAt(c.px, c.py).toDisplayString(true);
        // The value arc at radius r - 2 is lit in the accent up to the value only.
        const auto arcStart = image.getPixelAt(58 + 1, 58 - 48);
        EXPECT_EQ(near(arcStart, keleditor::pink, 40), c.pos > 0.0f) << arcStart.toDisplayString(true);
        const auto arcEnd = image.getPixelAt(58 + 1, 58 + 48);
        EXPECT_EQ(near(arcEnd, keleditor::pink, 40), c.pos >= 1.0f) << arcEnd.toDisplayString(true);
    }
}

} // namespace
