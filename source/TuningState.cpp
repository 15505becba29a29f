#include "TuningState.h"

#include <optional>
#include <string>
#include <string_view>

#include "PluginProcessor.h"

namespace
{

const juce::Identifier scaleProperty { "tuningScale" };
const juce::Identifier mappingProperty { "tuningMapping" };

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
}

kel::tuning::Tuning restoredTuning(const juce::XmlElement& state)
{
    const std::optional<std::string> scale = decoded(state, scaleProperty);
    const std::optional<std::string> mapping = decoded(state, mappingProperty);
    auto made = kel::tuning::makeTuning(scale ? viewOf(*scale) : std::nullopt, mapping ? viewOf(*mapping) : std::nullopt);
    return made ? std::move(*made.value) : kel::tuning::Tuning {};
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
    setTuning(std::move(*made.value));
    return {};
}
