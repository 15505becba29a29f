#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace keleditor
{

// What renaming a user's sound file came to: the file under its new name, or
// a one-line reason why it kept the old one.
struct RenameOutcome
{
    juce::File renamed;
    juce::String error;

    bool done() const { return error.isEmpty(); }
};

// Renames the sound file at path (in the file system's bytes) in its folder
// to the name the player typed, as SAVE names a file: ".kelvatro" kept or
// added, leading dots left out, shortened to the file system's limit. A name
// that is empty, holds a "/" or a control character, or belongs to another
// file is refused; an existing file is never replaced.
RenameOutcome renameSoundFile(const std::string& path, const juce::File& shown, const juce::String& typed);

// Moves a file to the user's trash as desktops keep it (the freedesktop.org
// trash under dataHome/Trash: the file in "files", where it came from and when
// in "info"), so that the desktop's trash can show and restore it. False, with
// the file untouched, when that trash cannot take it (it cannot be made, or it
// is on another file system).
bool moveToTrash(const std::string& path, const juce::File& dataHome);

// Removes a file for good; false when it could not.
bool deleteForGood(const std::string& path);

} // namespace keleditor
