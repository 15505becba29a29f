#include "SoundNames.h"

#include "FactorySounds.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kelrender
{

namespace
{

// A sound the name may stand for, as the user reads it.
struct Candidate
{
    juce::String name;
    int factoryIndex = -1;
    juce::File userFile;

    juce::String label() const
    {
        return factoryIndex >= 0 ? juce::String(factoryIndex) + " " + name : name + " (your sound)";
    }
};

std::vector<Candidate> allSounds(const juce::File& userFolder)
{
    std::vector<Candidate> sounds;
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
        sounds.push_back({ juce::String(kel::sound::factorySounds[(size_t) i].name), i, {} });
    for (const auto& file : userSoundFiles(userFolder))
        sounds.push_back({ file.getFileNameWithoutExtension(), -1, file });
    return sounds;
}

// Whether the text starts the name or one of its words ("drive" in "Warp Drive").
bool startsNameOrWord(const juce::String& name, const juce::String& text)
{
    const auto lower = name.toLowerCase();
    for (int at = lower.indexOf(text); at >= 0; at = lower.indexOf(at + 1, text))
        if (at == 0 || !juce::CharacterFunctions::isLetterOrDigit(lower[at - 1]))
            return true;
    return false;
}

// Edits (insertions, deletions, substitutions) that turn one text into the other.
int editDistance(const juce::String& a, const juce::String& b)
{
    std::vector<int> row((size_t) b.length() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            row[(size_t) j] = std::min({ above + 1, row[(size_t) j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row.back();
}

// How far the text is from a name: from the whole name, from any word of it,
// and from the name's start of the text's length (a misspelt beginning).
int distanceTo(const juce::String& name, const juce::String& text)
{
    const auto lower = name.toLowerCase();
    int best = std::min(editDistance(lower, text), editDistance(lower.substring(0, text.length()), text));
    for (const auto& word : juce::StringArray::fromTokens(lower, " -_", ""))
        best = std::min(best, editDistance(word, text));
    return best;
}

juce::String labels(const std::vector<Candidate>& sounds, size_t count)
{
    juce::StringArray list;
    for (size_t i = 0; i < std::min(count, sounds.size()); ++i)
        list.add(sounds[i].label());
    if (sounds.size() > count)
        list.add("...");
    return list.joinIntoString(", ");
}

SoundMatch chosen(const Candidate& c)
{
    SoundMatch match;
    match.factoryIndex = c.factoryIndex;
    match.userFile = c.userFile;
    return match;
}

} // namespace

juce::Array<juce::File> userSoundFiles(const juce::File& folder)
{
    juce::Array<juce::File> files;
    std::error_code error;
    const std::filesystem::path root(folder.getFullPathName().toStdString());
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        std::error_code typeError;
        const juce::File file(juce::String::fromUTF8(it->path().c_str()));
        if (it->is_regular_file(typeError) && !typeError && file.hasFileExtension(".kelvatro")
            && !file.getFileName().startsWithChar('.'))
            files.add(file);
    }
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural(b.getFileName()) < 0; });
    return files;
}

SoundMatch findSoundByName(const juce::String& name, const juce::File& userFolder)
{
    const auto text = name.trim().toLowerCase();
    const auto sounds = allSounds(userFolder);

    // A full name: factory sounds come first, as they are listed first.
    for (const auto& s : sounds)
        if (s.name.equalsIgnoreCase(text))
            return chosen(s);

    std::vector<Candidate> starting;
    for (const auto& s : sounds)
        if (startsNameOrWord(s.name, text))
            starting.push_back(s);
    if (starting.size() == 1)
        return chosen(starting.front());

    SoundMatch match;
    if (!starting.empty())
    {
        match.error = "matches several sounds: " + labels(starting, 8) + " (give more of the name)";
        return match;
    }

    auto closest = sounds;
    std::stable_sort(closest.begin(), closest.end(), [&](const Candidate& a, const Candidate& b) {
        return distanceTo(a.name, text) < distanceTo(b.name, text);
    });
    closest.resize(std::min<size_t>(3, closest.size()));
    match.error = "no sound of that name; the closest are " + labels(closest, 3) + " (see --list-sounds)";
    return match;
}

} // namespace kelrender
