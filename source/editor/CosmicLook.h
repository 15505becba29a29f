#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace keleditor
{

// The window's look: the palette on the standard widgets, glowing dot-ring knobs
// that take their colour from the slider's "accent" property, and outlined
// rounded buttons, highlighted in cyan when the button's "primary" property is set.
class CosmicLook : public juce::LookAndFeel_V4
{
public:
    CosmicLook();

    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos,
                          float startAngle, float endAngle, juce::Slider& slider) override;
    // The diameter of the dial drawn in a knob's rotary area, inside the
    // margin its dot ring needs.
    static float dialDiameter(int width, int height) noexcept;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                              bool highlighted, bool down) override;

    // The scale the window draws its tooltips at beyond its zoom (as much as
    // its contents grew): a tooltip is placed in pixels of that scale, so
    // that, drawn larger, it lands next to the mouse and inside the window.
    float tooltipScale = 1.0f;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tip, juce::Point<int> position,
                                          juce::Rectangle<int> area) override;
};

} // namespace keleditor
