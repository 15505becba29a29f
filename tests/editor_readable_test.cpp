// The window is readable and sized for the screen: every text at the start
// zoom is at least 11 px tall and stands out from every ground it is drawn on
// by WCAG AA's 4.5:1 (both computed from the look's fonts and colours); the
// zoom scales the whole window, follows the desktop's scale at the start, and
// comes back with the host's state.

#include "Palette.h"
#include "TextLook.h"
#include "Zoom.h"
#include "editor_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace
{

struct ShownText
{
    juce::String what;
    float height;       // font height at 100 % zoom, as large as the window draws it
    juce::Colour colour; // as drawn, alpha included
};

// The texts of every visible control inside `c`, with the font and colour it
// is drawn in; `window` is the window whose zoom the heights leave out.
void collect(juce::Component& c, std::vector<ShownText>& out, const juce::Component& window)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isVisible())
            continue;
        auto& look = child->getLookAndFeel();
        const auto name = child->getName().isNotEmpty() ? child->getName() : c.getName();
        const size_t first = out.size();
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            if (label->getText().isNotEmpty())
                out.push_back({ name + " \"" + label->getText() + "\"", look.getLabelFont(*label).getHeight(),
                                label->findColour(juce::Label::textColourId) });
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
        {
            out.push_back({ toggle->getButtonText(), juce::jmin(15.0f, (float) toggle->getHeight() * 0.75f),
                            toggle->findColour(juce::ToggleButton::textColourId) });
        }
        else if (auto* tab = dynamic_cast<juce::TabBarButton*>(child))
        {
            // A tab's text contrasts with its tab; tabs at the back are drawn at 80 %.
            out.push_back({ "tab " + tab->getButtonText(),
                            look.getTabButtonFont(*tab, (float) tab->getTabbedButtonBar().getThickness()).getHeight(),
                            tab->getTabBackgroundColour().contrasting().withMultipliedAlpha(0.8f) });
        }
        else if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            out.push_back({ button->getButtonText(), look.getTextButtonFont(*button, button->getHeight()).getHeight(),
                            button->findColour(button->getToggleState() ? juce::TextButton::textColourOnId
                                                                        : juce::TextButton::textColourOffId) });
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
        {
            out.push_back({ name, editor->getFont().getHeight(), editor->findColour(juce::TextEditor::textColourId) });
            if (editor->getTextToShowWhenEmpty().isNotEmpty())
                out.push_back({ name + " (empty)", editor->getFont().getHeight(), keleditor::muted });
        }
        else
        {
            collect(*child, out, window);
            continue;
        }
        // Drawn at its font's size times what the window scales this control
        // by beyond its zoom.
        const float grown = juce::Component::getApproximateScaleFactorForComponent(child)
                          / juce::Component::getApproximateScaleFactorForComponent(&window);
        for (size_t i = first; i < out.size(); ++i)
            out[i].height *= grown;
    }
}

void expectReadable(const ShownText& t, float zoom)
{
    EXPECT_GE(t.height * zoom, 11.0f - 1.0e-4f) << t.what << " is too small";
    for (const auto ground : keleditor::textGrounds())
    {
        const auto drawn = ground.overlaidWith(t.colour);
        EXPECT_GE(keleditor::contrastRatio(drawn, ground), 4.5)
            << t.what << " in " << t.colour.toDisplayString(true) << " on " << ground.toDisplayString(false);
    }
}

using Window = EditorWindow;

TEST_F(Window, EveryTextOnEveryPageIsLargeAndContrastedEnough)
{
    // An ordinary desktop starts at 100 %; a user's sound shows in the library.
    const float zoom = editor->zoom.zoom();
    EXPECT_EQ(zoom, 1.0f);

    // At every size the window can take: the smallest, as designed, the
    // largest, and the largest in one direction only.
    for (const auto& size : { juce::Point<int>(900, 650), juce::Point<int>(1280, 860), juce::Point<int>(1700, 1120),
                              juce::Point<int>(1700, 650), juce::Point<int>(900, 1120) })
    {
        SCOPED_TRACE(size.toString());
        editor->setSize(size.x, size.y);
        for (const auto& t : keleditor::paintedTexts())
            expectReadable({ juce::String("painted ") + t.what, t.height * editor->growth, t.colour }, zoom);

        for (int page : { -1, 0, 1 })
        {
            SCOPED_TRACE(page < 0 ? "main view" : page == 0 ? "wheels page" : "rhythm page");
            showPage(*editor, page);
            std::vector<ShownText> texts;
            collect(*editor, texts, *editor);
            ASSERT_GT(texts.size(), 20u);
            for (const auto& t : texts)
                expectReadable(t, zoom);
        }
    }
}

TEST_F(Window, TextsGrowWithTheWindow)
{
    // Every text of every page, as tall as it is drawn in a window of `size`.
    const auto heights = [this](juce::Point<int> size) {
        editor->setSize(size.x, size.y);
        std::map<juce::String, float> all;
        for (int page : { -1, 0, 1 })
        {
            showPage(*editor, page);
            std::vector<ShownText> texts;
            collect(*editor, texts, *editor);
            for (const auto& t : texts)
                all[juce::String(page) + " " + t.what] = t.height;
        }
        return all;
    };
    const auto smallest = heights({ 900, 650 });
    const auto designed = heights({ 1280, 860 });
    // Wider only: the layout stretches, the texts stay.
    const auto wide = heights({ 1700, 860 });
    // The largest: everything grows by the smaller of 1700 / 1280 and 1120 / 860.
    const auto largest = heights({ 1700, 1120 });
    const float growth = 1120.0f / 860.0f;

    ASSERT_GT(largest.size(), 60u);
    for (const auto& [what, height] : largest)
    {
        SCOPED_TRACE(what);
        ASSERT_EQ(designed.count(what), 1u);
        EXPECT_NEAR(height, designed.at(what) * growth, 0.01f);
        if (smallest.count(what) == 1)
        {
            EXPECT_EQ(smallest.at(what), designed.at(what));
        }
        if (wide.count(what) == 1)
        {
            EXPECT_EQ(wide.at(what), designed.at(what));
        }
    }
    // The window's own painting grows the same way.
    EXPECT_NEAR(editor->growth, growth, 1.0e-4f);
    editor->setSize(900, 650);
    EXPECT_EQ(editor->growth, 1.0f);
}

TEST_F(Window, TooltipsGrowWithTheWindowAndStayInIt)
{
    const juce::String tip = "Six genes of the sound as it plays now: the galaxy and the wheels move them.";
    std::map<int, juce::Rectangle<int>> shown;
    for (const auto& size : { juce::Point<int>(1280, 860), juce::Point<int>(1700, 1120) })
    {
        editor->setSize(size.x, size.y);
        auto& tips = editor->tooltipWindow();
        // Near the window's bottom right corner: the tip goes up and left of the mouse.
        const auto mouse = juce::Point<int>(size.x - 30, size.y - 30);
        tips.displayTip(editor->localPointToGlobal(mouse), tip);
        ASSERT_EQ(tips.getParentComponent(), editor.get());
        const auto drawn = tips.getBoundsInParent();
        EXPECT_TRUE(editor->getLocalBounds().contains(drawn)) << drawn.toString();
        EXPECT_LT(drawn.getBottom(), mouse.y);
        EXPECT_LT(drawn.getRight(), mouse.x);
        EXPECT_GT(drawn.getRight(), mouse.x - 60);
        shown[size.x] = drawn;
        tips.hideTip();
    }
    EXPECT_NEAR(shown[1700].getHeight(), shown[1280].getHeight() * 1120.0 / 860.0, 2.0);
    EXPECT_NEAR(shown[1700].getWidth(), shown[1280].getWidth() * 1120.0 / 860.0, 2.0);
}

TEST(ContentScale, GrowsWithTheSmallerRatioAndNeverShrinks)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    for (const auto& c : { Case { 1280, 860, 1.0f }, Case { 900, 650, 1.0f }, Case { 1700, 860, 1.0f },
                           Case { 1280, 1120, 1.0f }, Case { 1600, 1075, 1.25f }, Case { 1700, 1120, 1120.0f / 860.0f },
                           Case { 1920, 1500, 1.5f }, Case { 0, 0, 1.0f } })
        EXPECT_FLOAT_EQ(keleditor::contentScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

TEST_F(Window, ContrastIsComputedAsWcagDoes)
{
    // Known ratios: black on white 21:1, equal colours 1:1, #777 on white 4.48:1.
    EXPECT_NEAR(keleditor::contrastRatio(juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR(keleditor::contrastRatio(keleditor::muted, keleditor::muted), 1.0, 1e-9);
    EXPECT_NEAR(keleditor::contrastRatio(juce::Colour(0xFF777777), juce::Colours::white), 4.48, 0.01);
}

TEST_F(Window, ZoomScalesTheWholeWindowAndComesBackWithTheState)
{
    editor->setSize(1280, 860);
    editor->zoom.setZoom(1.5f);
    EXPECT_EQ(editor->getBoundsInParent().getWidth(), 1920);
    EXPECT_EQ(editor->getBoundsInParent().getHeight(), 1290);
    EXPECT_EQ(editor->getWidth(), 1280); // the layout stays as it was
    EXPECT_EQ(editor->zoom.button.getButtonText(), "150 %");

    // The keyboard steps it: Ctrl + up, Ctrl - down, Ctrl 0 back to 100 %.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    struct Key
    {
        juce::KeyPress key;
        float zoom;
    };
    for (const auto& k : { Key { juce::KeyPress('=', ctrl, '='), 1.75f }, Key { juce::KeyPress('+', ctrl, '+'), 2.0f },
                           Key { juce::KeyPress('+', ctrl, '+'), 2.0f }, Key { juce::KeyPress('-', ctrl, '-'), 1.75f },
                           Key { juce::KeyPress('0', ctrl, '0'), 1.0f }, Key { juce::KeyPress('-', ctrl, '-'), 0.9f },
                           Key { juce::KeyPress('-', ctrl, '-'), 0.75f }, Key { juce::KeyPress('-', ctrl, '-'), 0.75f } })
    {
        EXPECT_TRUE(editor->keyPressed(k.key)) << k.key.getTextDescription();
        EXPECT_EQ(editor->zoom.zoom(), k.zoom) << k.key.getTextDescription();
    }
    // Without Ctrl the keys are the keyboard's.
    EXPECT_FALSE(editor->zoom.keyPressed(juce::KeyPress('-', 0, '-')));

    // Saved with the host's state, the zoom opens again with it, not with sound files.
    editor->zoom.setZoom(1.25f);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    KelvatroProcessor reopened;
    reopened.setStateInformation(state.getData(), (int) state.getSize());
    {
        keleditor::Editor window(reopened);
        EXPECT_EQ(window.zoom.zoom(), 1.25f);
        EXPECT_EQ(window.getBoundsInParent().getWidth(), juce::roundToInt(1280 * 1.25f));
    }

    // A restore while the window is open changes its zoom at the next refresh.
    reopened.windowZoom.store(2.0f);
    juce::MemoryBlock other;
    reopened.getStateInformation(other);
    processor->setStateInformation(other.getData(), (int) other.getSize());
    editor->refresh();
    EXPECT_EQ(editor->zoom.zoom(), 2.0f);

    // The host's own scale multiplies the zoom.
    editor->setScaleFactor(1.5f);
    EXPECT_EQ(editor->getBoundsInParent().getWidth(), juce::roundToInt(static_cast<float>(editor->getWidth()) * 3.0f));

    const auto file = juce::File::createTempFile(".kelvatro");
    ASSERT_TRUE(processor->saveSoundFile(file));
    EXPECT_FALSE(file.loadFileAsString().contains("windowZoom"));
    file.deleteFile();
}

TEST_F(Window, SizeLimitsHoldForTheWindowAndForAFrameAroundTheZoomedWindow)
{
    editor->setSize(1280, 860);
    editor->zoom.setZoom(2.0f);
    auto& limits = editor->zoom.limits;
    struct Case
    {
        const char* who;
        juce::Rectangle<int> previous, asked, given;
    };
    // The window's own corner works in its unzoomed pixels; a standalone frame
    // around it checks the zoomed size.
    for (const auto& c : { Case { "corner, too small", { 0, 0, 1280, 860 }, { 0, 0, 800, 600 }, { 0, 0, 900, 650 } },
                           Case { "corner, too large", { 0, 0, 1280, 860 }, { 0, 0, 2000, 1500 }, { 0, 0, 1700, 1120 } },
                           Case { "frame, too small", { 0, 0, 2560, 1720 }, { 0, 0, 1000, 800 }, { 0, 0, 1800, 1300 } },
                           Case { "frame, within", { 0, 0, 2560, 1720 }, { 0, 0, 3000, 2000 }, { 0, 0, 3000, 2000 } },
                           Case { "frame, too large", { 0, 0, 2560, 1720 }, { 0, 0, 4000, 3000 }, { 0, 0, 3400, 2240 } } })
    {
        auto bounds = c.asked;
        limits.checkBounds(bounds, c.previous, { 0, 0, 8000, 8000 }, false, false, true, true);
        EXPECT_EQ(bounds, c.given) << c.who;
    }
}

TEST(StartZoom, FollowsTheDesktopsScale)
{
    struct Case
    {
        const char* what;
        std::map<std::string, juce::String> environment;
        juce::String resources;
        double systemScale;
        float zoom;
    };
    const Case cases[] = {
        { "nothing set", {}, "", 1.0, 1.0f },
        { "GDK_SCALE", { { "GDK_SCALE", "2" } }, "", 1.0, 2.0f },
        { "GDK_SCALE with GDK_DPI_SCALE", { { "GDK_SCALE", "2" }, { "GDK_DPI_SCALE", "0.75" } }, "", 1.0, 1.5f },
        { "Xft.dpi", {}, "Xft.antialias:\t1\nXft.dpi:\t144\n", 1.0, 1.5f },
        { "Xft.dpi 120", {}, "Xft.dpi: 120", 1.0, 1.25f },
        { "GDK_SCALE before Xft.dpi", { { "GDK_SCALE", "1" } }, "Xft.dpi:\t192", 1.0, 1.0f },
        { "own override", { { "KELVATRO_SCALE", "1.75" }, { "GDK_SCALE", "1" } }, "", 1.0, 1.75f },
        { "own override in percent", { { "KELVATRO_SCALE", "125 %" } }, "", 1.0, 1.25f },
        { "override that is no number", { { "KELVATRO_SCALE", "big" }, { "GDK_SCALE", "2" } }, "", 1.0, 2.0f },
        { "beyond the largest step", { { "GDK_SCALE", "3" } }, "", 1.0, 2.0f },
        { "window system scales already", { { "GDK_SCALE", "2" } }, "", 2.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto environment = [&c](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? juce::String() : found->second;
        };
        const auto resources = [&c] { return c.resources; };
        EXPECT_EQ(keleditor::startZoom(keleditor::desktopScale(environment, resources), c.systemScale), c.zoom)
            << c.what;
    }
}

TEST(StartZoom, ANewWindowStartsAtGdkScale)
{
    setenv("GDK_SCALE", "2", 1);
    KelvatroProcessor processor;
    {
        keleditor::Editor editor(processor);
        EXPECT_EQ(editor.zoom.zoom(), 2.0f);
        EXPECT_EQ(editor.getBoundsInParent().getWidth(), 2 * editor.getWidth());
        // A zoom the player chose wins over the desktop's.
        editor.zoom.setZoom(0.9f);
    }
    {
        keleditor::Editor editor(processor);
        EXPECT_EQ(editor.zoom.zoom(), 0.9f);
    }
    unsetenv("GDK_SCALE");
}

} // namespace
