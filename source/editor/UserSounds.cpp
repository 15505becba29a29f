#include "UserSounds.h"

#include "StoredSoundText.h"

#include <algorithm>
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

std::vector<UserSound> findUserSounds(const juce::File& folder, const std::atomic<bool>& shouldStop)
{
    std::vector<UserSound> sounds;
    std::error_code error;
    const std::filesystem::path root(folder.getFullPathName().toStdString());
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        if (shouldStop.load())
            break;
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError)
            continue;
        const juce::File file(juce::String(it->path().string()));
        if (!file.hasFileExtension(".kelvatro"))
            continue;

        const auto xml = kelsound::readStoredSoundFile(file);
        sounds.push_back({ file, file.getFileNameWithoutExtension(),
                           xml != nullptr && xml->hasTagName(kelsound::soundTag) });
    }
    std::sort(sounds.begin(), sounds.end(), [](const UserSound& a, const UserSound& b) {
        const int order = a.name.compareNatural(b.name);
        return order != 0 ? order < 0 : a.file.getFileName() < b.file.getFileName();
    });
    return sounds;
}

struct UserSoundScan::Worker : juce::Thread
{
    explicit Worker(const juce::File& f) : juce::Thread("user sound scan"), folder(f) {}

    void run() override
    {
        sounds = findUserSounds(folder, stopRequested);
        done.store(true);
    }

    juce::File folder;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> done { false };
    std::vector<UserSound> sounds; // the thread's until done is true
};

UserSoundScan::UserSoundScan() = default;

UserSoundScan::~UserSoundScan()
{
    stop();
}

void UserSoundScan::stop()
{
    if (worker == nullptr)
        return;
    worker->stopRequested.store(true);
    worker->stopThread(-1); // it checks between files, and no file read can block
    worker.reset();
}

void UserSoundScan::start(const juce::File& folder)
{
    stop();
    worker = std::make_unique<Worker>(folder);
    worker->startThread(juce::Thread::Priority::background);
}

bool UserSoundScan::takeResult(std::vector<UserSound>& result)
{
    if (worker == nullptr || !worker->done.load())
        return false;
    worker->stopThread(-1);
    result = std::move(worker->sounds);
    worker.reset();
    return true;
}

bool UserSoundScan::waitUntilDone(int timeoutMs)
{
    return worker == nullptr || worker->waitForThreadToExit(timeoutMs);
}

} // namespace keleditor
