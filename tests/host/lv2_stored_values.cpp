#include "lv2_stored_values.h"

#include <juce_audio_processors/juce_audio_processors.h>

std::map<std::string, float> storedParameterValues(const std::string& stateText)
{
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding(juce::String(stateText));
    const auto xml = juce::AudioProcessor::getXmlFromBinary(bytes.getData(), static_cast<int>(bytes.getSize()));

    std::map<std::string, float> result;
    if (xml != nullptr)
        for (const auto* entry : xml->getChildWithTagNameIterator("PARAM"))
            result[entry->getStringAttribute("id").toStdString()] = static_cast<float>(entry->getDoubleAttribute("value"));
    return result;
}
