#include "Parameters.h"

#include "ParameterTable.h"

namespace
{

constexpr int idVersion = 1;

std::unique_ptr<juce::RangedAudioParameter> hostParameter(const kel::Parameter& p, float defaultValue)
{
    const juce::ParameterID id { p.id, idVersion };
    const auto attributes = [&p](auto a) { return a.withLabel(p.unit).withAutomatable(p.automatable); };
    const int first = static_cast<int>(p.min);
    const int last = static_cast<int>(p.max);

    switch (p.kind)
    {
        case kel::ParameterKind::real:
            return std::make_unique<juce::AudioParameterFloat>(
                id, p.name, juce::NormalisableRange<float>(p.min, p.max, p.step), defaultValue,
                attributes(juce::AudioParameterFloatAttributes()));
        case kel::ParameterKind::whole:
            return std::make_unique<juce::AudioParameterInt>(id, p.name, first, last, static_cast<int>(defaultValue),
                                                             attributes(juce::AudioParameterIntAttributes()));
        case kel::ParameterKind::choice:
        {
            juce::StringArray texts;
            for (int value = first; value <= last; ++value)
                texts.add(p.choiceText(value));
            return std::make_unique<juce::AudioParameterChoice>(id, p.name, texts, static_cast<int>(defaultValue),
                                                                attributes(juce::AudioParameterChoiceAttributes()));
        }
        case kel::ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(id, p.name, defaultValue >= 0.5f,
                                                              attributes(juce::AudioParameterBoolAttributes()));
    }
    return nullptr;
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    const kel::Controls defaults;
    for (const kel::Parameter& p : kel::parameterTable)
        l.add(hostParameter(p, kel::defaultValue(p, defaults)));
    return l;
}
