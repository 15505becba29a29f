#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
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
    std::string path;      // in the file system's own bytes (not always UTF-8)
    juce::File file;       // the same as text: what the window names it by
    juce::String name;     // the file name without its extension
    bool readable = false; // it reads as a stored sound

    bool operator==(const UserSound& other) const
    {
        return path == other.path && name == other.name && readable == other.readable;
    }
};

// Tells whether the file at a path (in the file system's bytes) holds a sound.
using SoundFileCheck = std::function<bool(const std::string& path)>;
// The check that reads the file.
bool holdsSound(const std::string& path);

// The ".kelvatro" files directly in the folder, sorted by name, each checked
// once. Anything that is not a plain file (a pipe, a device, a folder with that
// ending) is left out, so the check never meets one; hidden files are not
// listed, and temporary files of a save that did not finish (older than a
// minute) are removed. Stops early, with what it has, when shouldStop turns
// true.
std::vector<UserSound> findUserSounds(const juce::File& folder, const std::atomic<bool>& shouldStop,
                                      const SoundFileCheck& check = holdsSound);

// Reads the user's folder on a thread of its own, so that a folder of
// thousands of files never holds up the window; the window takes the result
// when it is ready. Nothing here waits for that thread: a folder on a share
// that stalls in the middle of a read is abandoned, and the thread ends when
// the read returns, writing only into what it shares with this object.
class UserSoundScan
{
public:
    explicit UserSoundScan(SoundFileCheck check = holdsSound);
    ~UserSoundScan();

    // Starts reading the folder again; a scan still running is abandoned.
    void start(const juce::File& folder);

    // True once when a scan has finished: the sounds are then moved to result.
    bool takeResult(std::vector<UserSound>& result);

    // Waits for the running scan to finish (for tests and tools).
    bool waitUntilDone(int timeoutMs);

private:
    struct Shared;
    SoundFileCheck check;
    std::shared_ptr<Shared> running;
};

} // namespace keleditor
