#include "PerformanceStyle.h"

namespace kelui
{

void percent(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 50, 20);
    slider.setScrollWheelEnabled(false);
    slider.textFromValueFunction = [](double value) {
        return juce::String(juce::roundToInt(value * 100.0)) + " %";
    };
    slider.valueFromTextFunction = [](const juce::String& text) { return text.getDoubleValue() / 100.0; };
    slider.updateText();
}

} // namespace kelui
