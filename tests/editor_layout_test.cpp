// Every piece of text in the window has room: at any allowed size no text box
// touches another, and each text fits its box without being squeezed or cut.

#include "CosmicLook.h"
#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

struct TextBox
{
    juce::String what;
    juce::Rectangle<int> box; // in the window
    float needed = 0.0f;      // width the text takes
    float room = 0.0f;        // width the component gives it
};

// The text boxes of every visible component inside `c`: labels (value boxes
// and combo box texts among them), text buttons and toggles.
void collect(juce::Component& c, juce::Component& window, std::vector<TextBox>& out)
{
    for (auto* child : c.getChildren())
    {
        if (!child->isVisible())
            continue;
        const auto inWindow = window.getLocalArea(child, child->getLocalBounds());
        const auto name = child->getName().isNotEmpty() ? child->getName() : c.getName();
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            const auto text = label->isBeingEdited() ? juce::String() : label->getText();
            if (text.isNotEmpty())
            {
                const auto area = label->getBorderSize().subtractedFrom(label->getLocalBounds());
                const auto font = label->getLookAndFeel().getLabelFont(*label);
                // A label taller than two lines wraps its text.
                const bool wraps = static_cast<float>(area.getHeight()) >= 2.0f * font.getHeight();
                out.push_back({ name + " \"" + text + "\"", window.getLocalArea(child, area),
                                wraps ? 0.0f : font.getStringWidthFloat(text), (float) area.getWidth() });
            }
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
        {
            // The toggle's look draws its tick, then the text in the rest.
            const float fontSize = juce::jmin(15.0f, (float) toggle->getHeight() * 0.75f);
            const float tick = fontSize * 1.1f;
            out.push_back({ toggle->getButtonText(), inWindow,
                            juce::Font(fontSize).getStringWidthFloat(toggle->getButtonText()),
                            (float) (toggle->getWidth() - juce::roundToInt(tick) - 10) });
        }
        else if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            // The text button look's indents on both sides.
            const auto font = button->getLookAndFeel().getTextButtonFont(*button, button->getHeight());
            const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
            const int corner = juce::jmin(button->getHeight(), button->getWidth()) / 2;
            const int indent = juce::jmin(fontHeight, 2 + corner / 2);
            out.push_back({ button->getButtonText(), inWindow, font.getStringWidthFloat(button->getButtonText()),
                            (float) (button->getWidth() - 2 * indent) });
        }
        else
        {
            collect(*child, window, out);
        }
    }
}

std::vector<TextBox> textBoxes(keleditor::Editor& editor)
{
    std::vector<TextBox> boxes;
    collect(editor, editor, boxes);
    // The lines the window paints itself, drawn as large as it draws its contents.
    const auto grown = juce::AffineTransform::scale(editor.growth);
    for (const auto& line : editor.paintedLines())
        boxes.push_back({ juce::String("painted ") + line.look.what + " \"" + line.text + "\"",
                          line.box.toFloat().transformedBy(grown).getSmallestIntegerContainer(),
                          line.look.font().getStringWidthFloat(line.text), (float) line.box.getWidth() });
    return boxes;
}

void expectRoomForAllText(keleditor::Editor& editor)
{
    const auto boxes = textBoxes(editor);
    ASSERT_GT(boxes.size(), 30u);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto& a = boxes[i];
        EXPECT_TRUE(editor.getLocalBounds().contains(a.box)) << a.what << " leaves the window";
        EXPECT_LE(a.needed, a.room + 0.5f) << a.what << " is squeezed or cut";
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const auto& b = boxes[j];
            EXPECT_FALSE(a.box.expanded(2).intersects(b.box))
                << a.what << " " << a.box.toString() << " touches " << b.what << " " << b.box.toString();
        }
    }
}

struct Size
{
    int width, height;
};

class RoomForText : public testing::TestWithParam<Size>
{
protected:
    KelvatroProcessor processor;
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(processor);

    ~RoomForText() override { editor.reset(); }
};

TEST_P(RoomForText, InTheMainViewAndBothPerformancePages)
{
    editor->setSize(GetParam().width, GetParam().height);
    // Values at their widest: "100 %".
    for (const char* id : { "matter", "alien", "motion", "bloom", "space", "depth", "resonator", "shatter", "halo",
                            "weird", "pitchDepth", "modDepth", "stepGate", "acid" })
    {
        auto* p = processor.parameters.getParameter(id);
        p->setValueNotifyingHost(1.0f);
    }
    editor->refresh();
    {
        SCOPED_TRACE("main view");
        expectRoomForAllText(*editor);
    }

    for (int tab : { 0, 1 })
    {
        SCOPED_TRACE(tab == 0 ? "wheels page" : "rhythm page");
        showPage(*editor, tab);
        auto* panel = findComponent<keleditor::PerformancePanel>(*editor, "performancePanel");
        ASSERT_NE(panel, nullptr);
        panel->wheels.refresh();
        panel->rhythm.refresh();
        expectRoomForAllText(*editor);
    }
}

INSTANTIATE_TEST_SUITE_P(AllowedSizes, RoomForText,
                         testing::Values(Size { 900, 650 }, Size { 908, 684 }, Size { 1049, 700 },
                                         Size { 1050, 650 }, Size { 1280, 860 }, Size { 1700, 1120 },
                                         Size { 900, 1120 }, Size { 1700, 650 }),
                         [](const testing::TestParamInfo<Size>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

} // namespace

namespace
{

// The wheels page's settings, the last row (each note's pressure and timbre)
// included, end above what the page paints under them: the wheels' modes
// ("SPRING", "LATCH") and the hint, in the page's last 44 pixels.
TEST_P(RoomForText, WheelsPageSettingsEndAboveItsModesAndHint)
{
    editor->setSize(GetParam().width, GetParam().height);
    showPage(*editor, 0);
    auto* panel = findComponent<keleditor::PerformancePanel>(*editor, "performancePanel");
    ASSERT_NE(panel, nullptr);
    const keleditor::Wheels& w = panel->wheels;
    ASSERT_GT(w.getHeight(), 0);
    for (auto* child : w.getChildren())
    {
        if (child == &w.pitchWheel || child == &w.modWheel || !child->isVisible())
            continue;
        SCOPED_TRACE(child->getName() + " " + child->getBounds().toString() + " on a page of height "
                     + juce::String(w.getHeight()));
        EXPECT_LE(child->getBottom(), w.getHeight() - 44);
    }
}

// Every knob's dial is at least as wide as the value it shows at its widest,
// down to the smallest window; its title stays above it.
TEST_P(RoomForText, KnobDialsAreNoNarrowerThanTheirValues)
{
    editor->setSize(GetParam().width, GetParam().height);
    for (const char* id : { "matter", "alien", "motion", "bloom", "space", "gain", "depth", "resonator", "shatter",
                            "halo", "weird" })
    {
        SCOPED_TRACE(id);
        auto* knob = findComponent<juce::Slider>(*editor, id);
        ASSERT_NE(knob, nullptr);
        knob->setValue(knob->getMaximum());
        const auto layout = knob->getLookAndFeel().getSliderLayout(*knob);
        auto* value = findComponent<juce::Label>(*knob, {});
        for (auto* child : knob->getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                value = label;
        ASSERT_NE(value, nullptr);
        const float valueWidth = value->getLookAndFeel().getLabelFont(*value).getStringWidthFloat(value->getText());

        const float dial = keleditor::CosmicLook::dialDiameter(layout.sliderBounds.getWidth(),
                                                               layout.sliderBounds.getHeight());
        EXPECT_GE(dial, valueWidth) << "\"" << value->getText() << "\" under a dial of " << dial << " px";
        auto* title = findComponent<juce::Label>(*editor, juce::String(id) + "Label");
        ASSERT_NE(title, nullptr);
        EXPECT_LE(title->getBottom(), knob->getY() + layout.sliderBounds.getY());
    }
}

} // namespace
