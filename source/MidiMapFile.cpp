#include "MidiMapFile.h"

#include "SoundFileWriter.h"
#include "StoredSoundText.h"

namespace kelmidimap
{

std::string load(ControllerLearning& learning, const std::string& path)
{
    juce::MemoryBlock bytes;
    if (!kelsound::readStoredFile(path, bytes))
        return "cannot read the file";
    const auto text = kelsound::utf8Text(bytes.getData(), bytes.getSize());
    if (text.isEmpty())
        return "not a map file (empty, or not UTF-8 text)";
    return learning.readText(text.toStdString());
}

std::string save(const ControllerLearning& learning, const std::string& path)
{
    if (!kelsound::writeFileSafely(path, learning.text()))
        return "cannot write the file";
    return {};
}

} // namespace kelmidimap
