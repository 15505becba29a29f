#include "Parameters.h"

#include "ParameterTable.h"
#include "ParameterText.h"

namespace
{

constexpr int idVersion = 1;

// A host parameter of kind Base that shows and reads its values in the words
// and units of the window (kel::sound::valueText). Text that names no value leaves
// the value as it is.
template <typename Base>
class Shown final : public Base
{
public:
    template <typename... Args>
    Shown(const kel::sound::Parameter& p, Args&&... args) : Base(std::forward<Args>(args)...), row(p)
    {
    }

    juce::String getText(float normalised, int maximumLength) const override
    {
        const juce::String text(kel::sound::valueText(row, this->convertFrom0to1(normalised)));
        return maximumLength > 0 ? text.substring(0, maximumLength) : text;
    }

    float getValueForText(const juce::String& text) const override
    {
        const auto typed = kel::sound::valueFromText(row, text.toStdString());
        return typed ? this->convertTo0to1(*typed) : static_cast<const juce::AudioProcessorParameter*>(this)->getValue();
    }

    // Whole numbers step as choices do, so that hosts offer their values
    // (named ones by name) rather than a continuous slider.
    bool isDiscrete() const override { return row.kind != kel::sound::ParameterKind::real; }

private:
    const kel::sound::Parameter& row;
};

std::unique_ptr<juce::RangedAudioParameter> hostParameter(const kel::sound::Parameter& p, float defaultValue)
{
    const juce::ParameterID id { p.id, idVersion };
    const auto attributes = [&p](auto a) { return a.withAutomatable(p.automatable); };
    const int first = static_cast<int>(p.min);
    const int last = static_cast<int>(p.max);

    switch (p.kind)
    {
        case kel::sound::ParameterKind::real:
            return std::make_unique<Shown<juce::AudioParameterFloat>>(
                p, id, p.name, juce::NormalisableRange<float>(p.min, p.max, p.step), defaultValue,
                attributes(juce::AudioParameterFloatAttributes()));
        case kel::sound::ParameterKind::whole:
            return std::make_unique<Shown<juce::AudioParameterInt>>(p, id, p.name, first, last,
                                                                    static_cast<int>(defaultValue),
                                                                    attributes(juce::AudioParameterIntAttributes()));
        case kel::sound::ParameterKind::choice:
        {
            juce::StringArray texts;
            for (int value = first; value <= last; ++value)
                texts.add(p.choiceText(value));
            return std::make_unique<Shown<juce::AudioParameterChoice>>(
                p, id, p.name, texts, static_cast<int>(defaultValue),
                attributes(juce::AudioParameterChoiceAttributes()));
        }
        case kel::sound::ParameterKind::toggle:
            return std::make_unique<Shown<juce::AudioParameterBool>>(
                p, id, p.name, defaultValue >= 0.5f, attributes(juce::AudioParameterBoolAttributes()));
    }
    return nullptr;
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    const kel::sound::Controls defaults;
    for (const kel::sound::Parameter& p : kel::sound::parameterTable)
        l.add(hostParameter(p, kel::sound::defaultValue(p, defaults)));
    return l;
}
