#include "PerformanceStyle.h"

#include "ParameterText.h"

namespace keleditor
{

std::optional<double> typedNumber(const juce::String& typed)
{
    const auto trimmed = typed.trimStart();
    auto p = trimmed.getCharPointer();
    juce::String number;
    if (*p == '+' || *p == '-')
        number << juce::String::charToString(p.getAndAdvance());
    bool digits = false;
    bool point = false;
    for (;; ++p)
    {
        if (juce::CharacterFunctions::isDigit(*p))
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
        number << juce::String::charToString(*p);
    }
    if (!digits)
        return std::nullopt;
    return number.getDoubleValue();
}

void readTypedPercent(juce::Slider& slider)
{
    slider.valueFromTextFunction = [&slider](const juce::String& typed) {
        const auto number = typedNumber(typed);
        return number ? *number / 100.0 : slider.getValue();
    };
}

void keepValueOnText(juce::Slider& slider)
{
    auto read = slider.valueFromTextFunction;
    slider.valueFromTextFunction = [&slider, read](const juce::String& typed) {
        if (!typedNumber(typed))
            return slider.getValue();
        return read ? read(typed) : typed.getDoubleValue();
    };
}

void percent(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 56, 20);
    slider.setScrollWheelEnabled(false);
    slider.setWantsKeyboardFocus(true); // Tab reaches it; the arrows move it
    slider.textFromValueFunction = [](double value) { return juce::String(kel::sound::percentText(value)); };
    readTypedPercent(slider);
    slider.updateText();
}

} // namespace keleditor
