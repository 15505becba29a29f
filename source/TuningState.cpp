#include "TuningState.h"

#include <optional>
#include <string>
#include <string_view>

#include "PluginProcessor.h"

namespace
{

const juce::Identifier scaleProperty { "tuningScale" };
const juce::Identifier mappingProperty { "tuningMapping" };
const juce::Identifier scaleNameProperty { "tuningScaleName" };
const juce::Identifier mappingNameProperty { "tuningMappingName" };

juce::String encoded(const std::string& text) { return juce::Base64::toBase64(text.data(), text.size()); }

std::optional<std::string> decoded(const juce::XmlElement& state, const juce::Identifier& name)
{
    if (!state.hasAttribute(name.toString()))
        return std::nullopt;
    juce::MemoryOutputStream out;
    if (!juce::Base64::convertFromBase64(out, state.getStringAttribute(name.toString())) || out.getDataSize() == 0)
        return std::nullopt;
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::optional<std::string_view> viewOf(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::string_view>(text);
}

} // namespace

void storeTuning(const kel::tuning::Tuning& tuning, juce::ValueTree& state)
{
    if (tuning.hasScale())
        state.setProperty(scaleProperty, encoded(tuning.scaleText), nullptr);
    if (tuning.hasMapping())
        state.setProperty(mappingProperty, encoded(tuning.mappingText), nullptr);
    if (tuning.hasScale() && !tuning.scaleName.empty())
        state.setProperty(scaleNameProperty, juce::String::fromUTF8(tuning.scaleName.c_str()), nullptr);
    if (tuning.hasMapping() && !tuning.mappingName.empty())
        state.setProperty(mappingNameProperty, juce::String::fromUTF8(tuning.mappingName.c_str()), nullptr);
}

kel::tuning::Tuning restoredTuning(const juce::XmlElement& state)
{
    const std::optional<std::string> scale = decoded(state, scaleProperty);
    const std::optional<std::string> mapping = decoded(state, mappingProperty);
    auto made = kel::tuning::makeTuning(scale ? viewOf(*scale) : std::nullopt, mapping ? viewOf(*mapping) : std::nullopt);
    if (!made)
        return {};
    kel::tuning::Tuning tuning = std::move(*made.value);
    if (tuning.hasScale())
        tuning.scaleName = state.getStringAttribute(scaleNameProperty.toString()).toStdString();
    if (tuning.hasMapping())
        tuning.mappingName = state.getStringAttribute(mappingNameProperty.toString()).toStdString();
    return tuning;
}

std::string KelvatroProcessor::loadTuningFile(const std::string& path, const std::string& shownName, bool mapping)
{
    const TuningFileText file = readTuningFile(path, shownName);
    if (!file.ok)
        return file.error;
    const kel::tuning::Tuning now = tuning();
    const std::string& scaleText = mapping ? now.scaleText : file.text;
    const std::string& mappingText = mapping ? file.text : now.mappingText;
    auto made = kel::tuning::makeTuning(viewOf(scaleText), viewOf(mappingText));
    if (!made)
    {
        // A fault of the file kept from before names that file.
        const bool inNewFile = (made.error.file == kel::tuning::TuningError::File::mapping) == mapping;
        return kel::tuning::describeTuningError(inNewFile ? shownName : "the tuning's other file", made.error);
    }
    kel::tuning::Tuning loaded = std::move(*made.value);
    loaded.scaleName = mapping ? now.scaleName : shownName;
    loaded.mappingName = mapping ? shownName : now.mappingName;
    setTuning(std::move(loaded));
    return {};
}
