#include "ParameterSettings.h"

namespace kelrender
{

namespace
{

juce::String number(float value)
{
    // Shortest text that reads back as the same float.
    auto text = juce::String(value, 6);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return text == "-0" ? juce::String("0") : text;
}

juce::String rangeText(const juce::RangedAudioParameter& p)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&p))
    {
        juce::StringArray items;
        for (int i = 0; i < choice->choices.size(); ++i)
            items.add(juce::String(i) + " " + choice->choices[i]);
        return "choice: " + items.joinIntoString(", ");
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr)
        return "0 or 1 (off, on)";

    const auto& range = p.getNormalisableRange();
    auto text = number(range.start) + " to " + number(range.end);
    if (dynamic_cast<const juce::AudioParameterInt*>(&p) != nullptr)
        return text + ", whole numbers";
    if (range.interval > 0.0f)
        return text + ", step " + number(range.interval);
    return text;
}

} // namespace

juce::RangedAudioParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

float realValue(const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1(parameter.getValue());
}

juce::String parameterIds(juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            ids.add(ranged->getParameterID());
    return ids.joinIntoString(", ");
}

juce::String applySettings(KelvatroProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    for (const auto& s : settings)
        if (findParameter(processor, s.id) == nullptr)
            return "--set " + s.id + "=" + number(s.value) + ": unknown parameter id \"" + s.id
                   + "\" (valid ids: " + parameterIds(processor) + ")";

    for (const auto& s : settings)
    {
        auto* p = findParameter(processor, s.id);
        const float legal = p->convertTo0to1(s.value);
        const float real = p->convertFrom0to1(legal);
        if (s.id == "factory" && real >= 0.0f)
            processor.loadFactoryPreset(static_cast<int>(real), false);
        else
            p->setValueNotifyingHost(legal);
    }
    return {};
}

juce::String parameterList(juce::AudioProcessor& processor)
{
    juce::String text;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (ranged == nullptr)
            continue;
        const float defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());
        text << ranged->getParameterID().paddedRight(' ', 11) << " "
             << ranged->getName(64).paddedRight(' ', 25) << " "
             << rangeText(*ranged) << "; default " << number(defaultValue) << "\n";
    }
    return text;
}

} // namespace kelrender
