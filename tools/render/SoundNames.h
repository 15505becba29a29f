#pragma once

#include <juce_core/juce_core.h>

namespace kelrender
{

// What a sound's name on the command line stands for.
struct SoundMatch
{
    int factoryIndex = -1; // a factory sound
    juce::File userFile;   // or a sound of the user's own
    juce::String error;    // or why none is chosen: several match, or which names come closest

    bool ok() const { return error.isEmpty(); }
};

// Finds a sound by name, without regard to case and surrounding spaces: a
// factory sound's full name, then a user sound's (the ".kelvatro" files of
// userFolder, each known by its file name), then the one sound, factory or
// user, whose name starts with the text or has a word that does. When several
// match they are listed; when none does, the closest names are suggested.
SoundMatch findSoundByName(const juce::String& name, const juce::File& userFolder);

// The sounds in a user folder, as its library lists them: the regular
// ".kelvatro" files directly in it that are not hidden (as a save's temporary
// file is), by name. Nothing is opened.
juce::Array<juce::File> userSoundFiles(const juce::File& folder);

} // namespace kelrender
