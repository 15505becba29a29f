#include "ParameterSettings.h"

#include <optional>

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

namespace
{

// A setting resolved against its parameter: the value in real units, or why
// it cannot be used.
struct Resolved
{
    juce::RangedAudioParameter* parameter = nullptr;
    float value = 0.0f;
    juce::String error;
};

// The value of a choice or switch named by its text, or nothing.
std::optional<float> valueForName(const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto name = text.trim();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&p))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase(name))
                return (float) i;
    }
    else if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr)
    {
        if (name.equalsIgnoreCase("on") || name.equalsIgnoreCase("true"))
            return 1.0f;
        if (name.equalsIgnoreCase("off") || name.equalsIgnoreCase("false"))
            return 0.0f;
    }
    return std::nullopt;
}

juce::String asTyped(const ParameterSetting& s)
{
    return "--set " + s.id + "=" + (s.text.isNotEmpty() ? s.text : number(s.value));
}

Resolved resolve(juce::AudioProcessor& processor, const ParameterSetting& s)
{
    Resolved r;
    r.parameter = findParameter(processor, s.id);
    if (r.parameter == nullptr)
    {
        r.error = asTyped(s) + ": unknown parameter id \"" + s.id + "\" (valid ids: " + parameterIds(processor) + ")";
        return r;
    }
    if (s.text.isEmpty())
        r.value = s.value;
    else if (const auto named = valueForName(*r.parameter, s.text))
        r.value = *named;
    else if (dynamic_cast<const juce::AudioParameterChoice*>(r.parameter) != nullptr)
        r.error = asTyped(s) + ": \"" + s.text + "\" is neither a number nor one of the choices ("
                  + rangeText(*r.parameter).fromFirstOccurrenceOf("choice: ", false, false) + ")";
    else
        r.error = asTyped(s) + ": \"" + s.text + "\" is not a number";
    return r;
}

} // namespace

juce::String applySettings(KelvatroProcessor& processor, const std::vector<ParameterSetting>& settings, bool strict,
                           juce::StringArray* adjusted)
{
    // Every setting is checked before any is written.
    std::vector<Resolved> resolved;
    juce::StringArray notes;
    for (const auto& s : settings)
    {
        auto r = resolve(processor, s);
        if (r.error.isNotEmpty())
            return r.error;

        const auto& range = r.parameter->getNormalisableRange();
        if (r.value < range.start || r.value > range.end)
        {
            const auto used = r.parameter->convertFrom0to1(r.parameter->convertTo0to1(r.value));
            const auto what = asTyped(s) + ": out of range (" + rangeText(*r.parameter) + ")";
            if (strict)
                return what;
            notes.add(what + ", " + number(used) + " is used");
        }
        resolved.push_back(r);
    }

    for (const auto& r : resolved)
    {
        const float legal = r.parameter->convertTo0to1(r.value);
        const float real = r.parameter->convertFrom0to1(legal);
        if (r.parameter->getParameterID() == "factory" && real >= 0.0f)
            processor.loadFactorySound(static_cast<int>(real), false);
        else
            r.parameter->setValueNotifyingHost(legal);
    }
    if (adjusted != nullptr)
        adjusted->addArray(notes);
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
