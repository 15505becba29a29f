#include "Favourites.h"

#include "FactorySounds.h"
#include "SoundFileWriter.h"
#include "UserSounds.h"

namespace keleditor
{

namespace
{

const juce::String firstLine { "KELVATRO favourites 1" };
const juce::String factoryPrefix { "factory:" };
const juce::String userPrefix { "mine:" };
// Far more than any player stars; a larger file is not ours.
constexpr juce::int64 largestFile = 256 * 1024;

bool wellFormed(const juce::String& line)
{
    if (!line.startsWith(factoryPrefix) && !line.startsWith(userPrefix))
        return false;
    for (const auto c : line)
        if (c < 32 || c == 127)
            return false;
    return true;
}

} // namespace

juce::File favouritesFile()
{
    return userSoundFolder().getSiblingFile("favourites");
}

Favourites::Favourites(juce::File f) : file(std::move(f))
{
    reload();
}

juce::String Favourites::factoryKey(int factoryIndex)
{
    return factoryPrefix + juce::String::fromUTF8(kel::sound::factorySounds[static_cast<size_t>(factoryIndex)].name);
}

juce::String Favourites::userKey(const juce::String& fileName)
{
    return userPrefix + fileName;
}

void Favourites::reload()
{
    keys.clearQuick();
    if (!file.existsAsFile() || file.getSize() > largestFile)
        return;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || !juce::CharPointer_UTF8::isValidString(static_cast<const char*>(bytes.getData()),
                                                                               static_cast<int>(bytes.getSize())))
        return;
    juce::StringArray lines;
    lines.addLines(bytes.toString());
    if (lines.isEmpty() || lines[0] != firstLine)
        return;
    for (int i = 1; i < lines.size(); ++i)
        if (wellFormed(lines[i]))
            keys.addIfNotAlreadyThere(lines[i]);
}

bool Favourites::set(const juce::String& key, bool favourite)
{
    reload();
    if (favourite)
        keys.addIfNotAlreadyThere(key);
    else
        keys.removeString(key);
    return write();
}

bool Favourites::rename(const juce::String& oldKey, const juce::String& newKey)
{
    reload();
    if (!keys.contains(oldKey))
        return true;
    keys.removeString(oldKey);
    keys.addIfNotAlreadyThere(newKey);
    return write();
}

bool Favourites::write()
{
    keys.sortNatural();
    const auto text = firstLine + "\n" + keys.joinIntoString("\n") + (keys.isEmpty() ? "" : "\n");
    file.getParentDirectory().createDirectory();
    return kelsound::writeFileSafely(file.getFullPathName().toStdString(), text.toStdString());
}

} // namespace keleditor
