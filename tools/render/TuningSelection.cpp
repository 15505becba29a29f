#include "TuningSelection.h"

#include "InputFile.h"
#include "PluginProcessor.h"
#include "StoredSoundText.h"
#include "Tuning.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelrender
{

namespace
{

// The text of one tuning file; nothing when no file is named.
struct TuningInput
{
    std::optional<std::string> text;
    juce::String error;
};

TuningInput readTuningInput(const juce::String& path)
{
    TuningInput in;
    if (path.isEmpty())
        return in;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    const auto input = readInputFile(file, kelsound::maxStoredBytes, "larger than 1 MiB");
    if (!input.ok())
        in.error = input.error;
    else if (input.bytes.getSize() == 0)
        in.error = path + ": the file is empty";
    else
        in.text.emplace(static_cast<const char*>(input.bytes.getData()), input.bytes.getSize());
    return in;
}

} // namespace

juce::String loadTuning(KelvatroProcessor& processor, const RenderOptions& options)
{
    if (options.scalePath.isEmpty() && options.keyboardMapPath.isEmpty())
        return {};
    const TuningInput scale = readTuningInput(options.scalePath);
    if (scale.error.isNotEmpty())
        return scale.error;
    const TuningInput mapping = readTuningInput(options.keyboardMapPath);
    if (mapping.error.isNotEmpty())
        return mapping.error;

    const auto view = [](const TuningInput& in) {
        return in.text ? std::optional<std::string_view>(*in.text) : std::nullopt;
    };
    auto made = kel::tuning::makeTuning(view(scale), view(mapping));
    if (!made)
    {
        const juce::String& path = made.error.file == kel::tuning::TuningError::File::scale ? options.scalePath
                                                                                    : options.keyboardMapPath;
        return juce::String::fromUTF8(kel::tuning::describeTuningError(path.toStdString(), made.error).c_str());
    }
    kel::tuning::Tuning tuning = std::move(*made.value);
    const auto nameOf = [](const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile(path).getFileName().toStdString(); };
    if (tuning.hasScale())
        tuning.scaleName = nameOf(options.scalePath);
    if (tuning.hasMapping())
        tuning.mappingName = nameOf(options.keyboardMapPath);
    processor.setTuning(std::move(tuning));
    return {};
}

} // namespace kelrender
