#pragma once

#include <juce_core/juce_core.h>

namespace keleditor
{

// The file of the player's favourite sounds: "kelvatro/favourites" beside the
// folder of the user's sounds.
juce::File favouritesFile();

// The sounds the player starred, kept in a small text file of the user's own:
// factory sounds by their name, the user's sounds by their file name. Every
// change reads the file again first (another window may have changed it) and
// writes it whole. A file that is damaged, too large or not this one's format
// counts as no favourites.
class Favourites
{
public:
    explicit Favourites(juce::File file);

    static juce::String factoryKey(int factoryIndex);
    static juce::String userKey(const juce::String& fileName);

    bool contains(const juce::String& key) const { return keys.contains(key); }
    bool empty() const { return keys.isEmpty(); }
    // Stars or unstars a sound; false when the file could not be written (the
    // change is kept for this window).
    bool set(const juce::String& key, bool favourite);
    // A user's sound was renamed: its star follows it.
    bool rename(const juce::String& oldKey, const juce::String& newKey);
    // Reads the file again.
    void reload();

private:
    bool write();

    juce::File file;
    juce::StringArray keys;
};

} // namespace keleditor
