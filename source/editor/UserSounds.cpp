#include "UserSounds.h"

#include "SoundFileWriter.h"
#include "StoredSoundText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <filesystem>
#include <system_error>

namespace keleditor
{

juce::File userSoundFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto data = juce::File::isAbsolutePath(xdg)
                          ? juce::File(xdg)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
    return data.getChildFile("kelvatro").getChildFile("sounds");
#else
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("KELVATRO")
        .getChildFile("Sounds");
#endif
}

juce::String soundFileName(const juce::String& soundName)
{
    // Leading dots would hide the file; path separators and control characters
    // have no place in a name.
    auto name = juce::File::createLegalFileName(soundName.removeCharacters("\r\n\t"))
                    .trim()
                    .trimCharactersAtStart(".")
                    .trim();
    return name.isEmpty() ? juce::String("Sound") : name;
}

juce::File soundFileToWrite(const juce::File& chosen)
{
    static const juce::String sound { ".kelvatro" };
    // The longest file name in bytes that Linux file systems take.
    constexpr size_t longestName = 255;

    const auto name = chosen.getFileName();
    const bool ends = name.length() > sound.length() && name.endsWithIgnoreCase(sound);
    const auto ending = ends ? name.getLastCharacters(sound.length()) : sound;
    // A leading dot would hide the sound from the library.
    auto stem = (ends ? name.dropLastCharacters(sound.length()) : name).trimCharactersAtStart(".");
    if (stem.isEmpty())
        stem = "Sound";
    while (stem.getNumBytesAsUTF8() + ending.getNumBytesAsUTF8() > longestName)
        stem = stem.dropLastCharacters(1);
    return chosen.getSiblingFile(stem + ending);
}

bool holdsSound(const std::string& path)
{
    const auto xml = kelsound::readStoredSoundFile(path);
    return xml != nullptr && xml->hasTagName(kelsound::soundTag);
}

namespace
{

// A temporary file of a save that was cut short; one that is younger may
// belong to a save in progress (of another instance).
void removeIfStale(const std::filesystem::path& path)
{
    std::error_code error;
    const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(path, error);
    if (!error && age > std::chrono::minutes(1) && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        std::filesystem::remove(path, error);
}

bool endsWithSoundEnding(const std::string& name)
{
    static const std::string ending = ".kelvatro";
    return name.size() > ending.size()
           && std::equal(ending.rbegin(), ending.rend(), name.rbegin(),
                         [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

std::vector<UserSound> findUserSounds(const juce::File& folder, const std::atomic<bool>& shouldStop,
                                      const SoundFileCheck& check)
{
    std::vector<UserSound> sounds;
    std::error_code error;
    const std::filesystem::path root(folder.getFullPathName().toStdString());
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        if (shouldStop.load())
            break;
        const auto name = it->path().filename().string();
        if (name.rfind(kelsound::savingPrefix, 0) == 0)
            removeIfStale(it->path());
        std::error_code typeError;
        if (name.front() == '.' || !endsWithSoundEnding(name) || !it->is_regular_file(typeError) || typeError)
            continue;

        const auto shown = kelsound::fileNameText(name);
        UserSound sound { it->path().string(), folder.getChildFile(shown), shown.dropLastCharacters(9), false };
        sound.readable = check(sound.path);
        sounds.push_back(std::move(sound));
    }
    std::sort(sounds.begin(), sounds.end(), [](const UserSound& a, const UserSound& b) {
        const int order = a.name.compareNatural(b.name);
        return order != 0 ? order < 0 : a.path < b.path;
    });
    return sounds;
}

// What a scan's thread and its owner share; the thread keeps it alive for as
// long as it runs, whether or not the owner still wants the result.
struct UserSoundScan::Shared
{
    std::atomic<bool> stopRequested { false };
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::vector<UserSound> sounds;
};

UserSoundScan::UserSoundScan(SoundFileCheck c) : check(std::move(c)) {}

UserSoundScan::~UserSoundScan()
{
    if (running != nullptr)
        running->stopRequested.store(true);
}

void UserSoundScan::start(const juce::File& folder)
{
    if (running != nullptr)
        running->stopRequested.store(true);
    running = std::make_shared<Shared>();
    std::thread([shared = running, folder, check = check] {
        auto found = findUserSounds(folder, shared->stopRequested, check);
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->sounds = std::move(found);
        shared->done = true;
        shared->finished.notify_all();
    }).detach();
}

bool UserSoundScan::takeResult(std::vector<UserSound>& result)
{
    if (running == nullptr)
        return false;
    {
        const std::lock_guard<std::mutex> hold(running->lock);
        if (!running->done)
            return false;
        result = std::move(running->sounds);
    }
    running.reset();
    return true;
}

bool UserSoundScan::waitUntilDone(int timeoutMs)
{
    if (running == nullptr)
        return true;
    std::unique_lock<std::mutex> hold(running->lock);
    return running->finished.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return running->done; });
}

} // namespace keleditor
