#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace keleditor
{

// The folder that holds the user's own sounds: "kelvatro/sounds" in the user's
// data folder ($XDG_DATA_HOME, or ~/.local/share when that is unset or not an
// absolute path). Elsewhere than Linux, "KELVATRO/Sounds" in the application
// data folder. It is not created here.
juce::File userSoundFolder();

// A sound name as a file name: characters that file systems refuse are left
// out; an empty result becomes "Sound".
juce::String soundFileName(const juce::String& soundName);

// The file SAVE writes for the one chosen in its dialog: ".kelvatro" is added
// to a name that does not end in it (in any case), leading dots (which would
// hide it) are left out, and a name too long for the file system is shortened
// by whole characters to fit with its ending.
juce::File soundFileToWrite(const juce::File& chosen);

// One ".kelvatro" file of the user's folder.
struct UserSound
{
    juce::File file;
    juce::String name;     // the file name without its extension
    bool readable = false; // it reads as a stored sound

    bool operator==(const UserSound& other) const
    {
        return file == other.file && name == other.name && readable == other.readable;
    }
};

// The ".kelvatro" files directly in the folder, sorted by name, each read once
// to tell whether it holds a sound. Anything that is not a plain file (a pipe,
// a device, a folder with that ending) is left out, so nothing here can block.
// Stops early, with what it has, when shouldStop turns true.
std::vector<UserSound> findUserSounds(const juce::File& folder, const std::atomic<bool>& shouldStop);

// Reads the user's folder on a thread of its own, so that a folder of
// thousands of files never holds up the window; the window takes the result
// when it is ready.
class UserSoundScan
{
public:
    UserSoundScan();
    ~UserSoundScan();

    // Starts reading the folder again; a scan still running is stopped first.
    void start(const juce::File& folder);

    // True once when a scan has finished: the sounds are then moved to result.
    bool takeResult(std::vector<UserSound>& result);

    // Waits for a running scan (for tests and tools).
    bool waitUntilDone(int timeoutMs);

private:
    struct Worker;
    void stop();

    std::unique_ptr<Worker> worker;
};

} // namespace keleditor
