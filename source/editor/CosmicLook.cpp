#include "CosmicLook.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace keleditor
{

CosmicLook::CosmicLook()
{
    setColour(juce::Slider::textBoxTextColourId, text);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextButton::buttonColourId, buttonFace);
    setColour(juce::TextButton::textColourOffId, text);
    setColour(juce::TextButton::textColourOnId, cyan);
    setColour(juce::TextButton::buttonOnColourId, buttonFaceOn);
    setColour(juce::ComboBox::backgroundColourId, comboFace);
    setColour(juce::ComboBox::outlineColourId, edge);
    setColour(juce::ComboBox::textColourId, text);
    setColour(juce::PopupMenu::backgroundColourId, panel);
    setColour(juce::PopupMenu::textColourId, text);
    setColour(juce::TextEditor::backgroundColourId, entryFace);
    setColour(juce::TextEditor::outlineColourId, edge);
    setColour(juce::TextEditor::focusedOutlineColourId, cyan.withAlpha(0.65f));
    setColour(juce::TextEditor::textColourId, text);
    setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::ScrollBar::thumbColourId, muted.withAlpha(0.3f));
    setColour(juce::TooltipWindow::backgroundColourId, panel);
    setColour(juce::TooltipWindow::textColourId, text);
}

juce::Font CosmicLook::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(static_cast<float>(std::min(buttonHeight - 8, 12)), juce::Font::bold);
}

void CosmicLook::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                      bool highlighted, bool down)
{
    auto r = button.getLocalBounds().toFloat();
    r = { r.getX() + 0.6f, r.getY() + 0.6f, std::max(r.getWidth() - 1.2f, 0.0f),
          std::max(r.getHeight() - 1.2f, 0.0f) };

    juce::Colour base;
    float fill = 0.0f;
    float outline = 0.0f;
    if (button.getClickingTogglesState() && button.getToggleState())
    {
        // A switch that is on (PERFORM while its panel is open) glows.
        base = cyan;
        fill = down ? 0.34f : (highlighted ? 0.3f : 0.24f);
        outline = 0.85f;
    }
    else if (static_cast<bool>(button.getProperties()["primary"]))
    {
        base = cyan;
        fill = down ? 0.3f : (highlighted ? 0.2f : 0.12f);
        outline = 0.6f;
    }
    else
    {
        base = edge;
        if (down)
        {
            fill = 0.3f;
            outline = highlighted ? 0.9f : 0.55f;
        }
        else if (highlighted)
        {
            fill = 0.2f;
            outline = 0.9f;
        }
        else
        {
            fill = 0.15f;
            outline = 0.55f;
        }
    }

    g.setColour(base.withAlpha(fill));
    g.fillRoundedRectangle(r, 6.0f);
    g.setColour(base.withAlpha(outline));
    g.drawRoundedRectangle(r, 6.0f, 1.0f);
}

float CosmicLook::dialDiameter(int width, int height) noexcept
{
    return static_cast<float>(std::max(std::min(width, height) - 16, 0));
}

void CosmicLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos,
                                  float startAngle, float endAngle, juce::Slider& slider)
{
    const float hh = static_cast<float>(std::max(height - 16, 0));
    const float ww = static_cast<float>(std::max(width - 16, 0));
    const float r = dialDiameter(width, height) * 0.5f;
    const float cx = static_cast<float>(x) + 8.0f + ww / 2.0f;
    const float cy = static_cast<float>(y) + 8.0f + hh / 2.0f;
    const float v = startAngle + pos * (endAngle - startAngle);
    const auto a = juce::Colour(static_cast<juce::uint32>(static_cast<juce::int64>(slider.getProperties()["accent"])));

    const auto pointAt = [cx, cy](float angle, float radius) {
        return juce::Point<float>(cx + radius * std::sin(angle), cy - radius * std::cos(angle));
    };

    // Body.
    g.setGradientFill(juce::ColourGradient(a.withAlpha(0.16f), cx - r, cy - r, background, cx + r, cy + r, false));
    g.fillEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);

    // Dot ring: lit up to the value.
    for (int i = 0; i <= 24; ++i)
    {
        const float step = static_cast<float>(i) / 24.0f;
        const auto p = pointAt(startAngle + (endAngle - startAngle) * step, r + 3.0f);
        g.setColour(pos > step ? a.withAlpha(0.65f) : muted.withAlpha(0.16f));
        g.fillEllipse(p.x - 0.8f, p.y - 0.8f, 1.6f, 1.6f);
    }

    // Track and value arc.
    const float arcR = r - 2.0f;
    juce::Path track;
    track.addCentredArc(cx, cy, arcR, arcR, 0.0f, startAngle, endAngle, true);
    g.setColour(edge);
    g.strokePath(track, juce::PathStrokeType(2.0f));

    juce::Path value;
    value.addCentredArc(cx, cy, arcR, arcR, 0.0f, startAngle, v, true);
    g.setColour(a.withAlpha(0.1f));
    g.strokePath(value, juce::PathStrokeType(7.0f));
    g.setColour(a);
    g.strokePath(value, juce::PathStrokeType(2.0f));

    // Inner ring.
    const float inner = 0.62f * r;
    g.setColour(a.withAlpha(0.15f));
    g.drawEllipse(cx - inner, cy - inner, 2.0f * inner, 2.0f * inner, 1.0f);

    // Pointer.
    const auto p = pointAt(v, 0.73f * r);
    g.setColour(text);
    g.fillEllipse(p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
}

juce::Rectangle<int> CosmicLook::getTooltipBounds(const juce::String& tip, juce::Point<int> position,
                                                  juce::Rectangle<int> area)
{
    const auto inScale = [this](int v) { return static_cast<int>(static_cast<float>(v) / tooltipScale); };
    return juce::LookAndFeel_V4::getTooltipBounds(
        tip, { inScale(position.x), inScale(position.y) },
        { inScale(area.getX()), inScale(area.getY()), inScale(area.getWidth()), inScale(area.getHeight()) });
}

} // namespace keleditor
