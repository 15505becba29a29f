// The user's own sounds: the folder they live in, the names SAVE proposes, and
// the library's "My sounds", read off the window's thread.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SoundLibrary.h"
#include "FactorySounds.h"
#include "SoundFileWriter.h"
#include "StoredSoundText.h"
#include "UserSounds.h"
#include "editor_components.h"
#include "editor_user_sounds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <memory>

namespace
{

TEST(UserSoundFolder, FollowsTheDataHomeConvention)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto fallback = home.getChildFile(".local/share/kelvatro/sounds");
    struct Case
    {
        const char* dataHome;
        juce::File expected;
    };
    const Case cases[] = {
        { "/srv/data", juce::File("/srv/data/kelvatro/sounds") },
        { nullptr, fallback },
        { "", fallback },
        { "relative/path", fallback }, // only absolute paths count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dataHome == nullptr ? "unset" : c.dataHome);
        const ScopedEnvironment env("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(keleditor::userSoundFolder(), c.expected);
    }
}

TEST(UserSoundFolder, SoundNamesBecomeSafeFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Neural Acid", "Neural Acid" },
        { "Bass: low/high?", "Bass lowhigh" },
        { "..hidden", "hidden" },
        { "  spaced  ", "spaced" },
        { "", "Sound" },
        { "/\\:*?", "Sound" },
        { "two\nlines", "twolines" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(keleditor::soundFileName(name), juce::String(expected)) << name;
}

// What the save dialog's answer becomes: the file SAVE writes.
TEST(UserSoundFolder, SaveWritesTheChosenNameWithTheSoundEnding)
{
    const juce::File folder("/home/u/sounds");
    const juce::String cjk128 = juce::String::repeatedString(juce::String::fromUTF8("\xE6\x98\x9F"), 128);
    const juce::String cjk82 = juce::String::repeatedString(juce::String::fromUTF8("\xE6\x98\x9F"), 82);
    const std::pair<juce::String, juce::String> cases[] = {
        { "Crystal Acid Dream", "Crystal Acid Dream.kelvatro" },
        { "Pad.kelvatro", "Pad.kelvatro" },
        { "Pad.KELVATRO", "Pad.KELVATRO" },
        { "notes.txt", "notes.txt.kelvatro" },
        { "v1.2", "v1.2.kelvatro" },
        // Hidden names would not be listed.
        { ".kelvatro", "kelvatro.kelvatro" },
        { "...", "Sound.kelvatro" },
        { ".hidden", "hidden.kelvatro" },
        { juce::String::repeatedString("a", 240), juce::String::repeatedString("a", 240) + ".kelvatro" },
        // Longer than a file name may be: shortened by whole characters.
        { cjk128, cjk82 + ".kelvatro" },
        { juce::String::repeatedString("b", 250) + ".kelvatro", juce::String::repeatedString("b", 246) + ".kelvatro" },
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(keleditor::soundFileToWrite(folder.getChildFile(chosen)).getFullPathName(),
                  folder.getChildFile(written).getFullPathName());
}

// A file name that is not UTF-8 is still shown, byte for byte where it can be.
TEST(UserSoundFolder, FileNamesShowWhateverTheirBytes)
{
    const std::pair<std::string, juce::String> cases[] = {
        { "Crystal", "Crystal" },
        { "\xE6\x98\x9F pad", juce::String::fromUTF8("\xE6\x98\x9F pad") },
        { "caf\xE9", juce::String::fromUTF8("caf\xC3\xA9") },          // Latin-1
        { "\xC0\xAF", juce::String::fromUTF8("\xC3\x80\xC2\xAF") }, // overlong "/"
        { "\xED\xA0\x80", juce::String::fromUTF8("\xC3\xAD\xC2\xA0\xC2\x80") }, // a surrogate
        { "\xE6\x98", juce::String::fromUTF8("\xC3\xA6\xC2\x98") }, // cut short
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(kelsound::fileNameText(bytes), shown) << bytes;
}

// A scan stuck in a read that never returns (a share that stalls) holds up
// nothing: the scan is abandoned at once, and when the read returns at last the
// thread finishes on what it shares with nobody else.
TEST(UserSoundScan, AStalledReadIsAbandonedWithoutWaiting)
{
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false, released = false, returned = false;
    };
    const auto gate = std::make_shared<Gate>();
    const auto stalled = [gate](const std::string&) {
        std::unique_lock<std::mutex> hold(gate->lock);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(hold, [&] { return gate->released; });
        gate->returned = true;
        gate->changed.notify_all();
        return true;
    };

    juce::TemporaryFile dir;
    ASSERT_TRUE(dir.getFile().createDirectory());
    dir.getFile().getChildFile("a.kelvatro").replaceWithText("<KELVATRO_V1/>");

    auto scan = std::make_unique<keleditor::UserSoundScan>(stalled);
    scan->start(dir.getFile());
    {
        std::unique_lock<std::mutex> hold(gate->lock);
        ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(10), [&] { return gate->entered; }));
    }
    EXPECT_FALSE(scan->waitUntilDone(50));
    std::vector<keleditor::UserSound> none;
    EXPECT_FALSE(scan->takeResult(none));

    const auto before = std::chrono::steady_clock::now();
    scan.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));

    // The read returns after its owner is gone.
    std::unique_lock<std::mutex> hold(gate->lock);
    gate->released = true;
    gate->changed.notify_all();
    ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(10), [&] { return gate->returned; }));
    hold.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the thread ends
    dir.getFile().deleteRecursively();
}

// Hidden files are not listed; a save's temporary file left by a crash is
// removed once it is a minute old (a younger one may be a save in progress).
TEST(UserSoundScan, HiddenFilesAreNotListedAndStaleSaveFilesGo)
{
    juce::TemporaryFile dir;
    const auto folder = dir.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto sound = juce::String("<KELVATRO_V1/>");
    folder.getChildFile("shown.kelvatro").replaceWithText(sound);
    folder.getChildFile(".hidden.kelvatro").replaceWithText(sound);
    const auto stale = folder.getChildFile(juce::String(kelsound::savingPrefix) + "0badf00d");
    const auto fresh = folder.getChildFile(juce::String(kelsound::savingPrefix) + "12345678");
    stale.replaceWithText(sound);
    fresh.replaceWithText(sound);
    stale.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::minutes(2));

    const std::atomic<bool> go { false };
    const auto found = keleditor::findUserSounds(folder, go);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "shown");
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(fresh.exists());
    folder.deleteRecursively();
}

// The window over a processor, with the user's sound folder (inside the test
// run's own data folder) emptied first.
TEST_F(UserSounds, SaveStartsInTheSoundFolderWithTheSoundsName)
{
    open();
    EXPECT_FALSE(folder.exists()) << "made only by the first save";

    const auto start = editor->dialogStart(true);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(start, folder.getChildFile("Neural Acid.kelvatro"));

    // Loading starts in the folder the last dialog ended in.
    EXPECT_EQ(editor->dialogStart(false), folder);
    const auto elsewhere = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("elsewhere");
    elsewhere.createDirectory();
    editor->fileChosen(elsewhere.getChildFile("x.kelvatro"), true);
    EXPECT_EQ(editor->dialogStart(false), elsewhere);
    elsewhere.deleteRecursively();
}

// A capture makes a new sound, even when the sound it came from was saved
// as a captured one: SAVE then proposes the new sound's name instead of
// overwriting the file.
TEST_F(UserSounds, ACaptureIsNoLongerTheFileItCameFrom)
{
    open();
    settle();
    setReal(*processor, "factory", -1.0f);
    editor->fileChosen(editor->dialogStart(true).getSiblingFile("Mine.kelvatro"), true);
    settle();
    ASSERT_EQ(editor->dialogStart(true), folder.getChildFile("Mine.kelvatro"));

    auto* capture = findComponent<juce::Button>(*editor, "CAPTURE");
    ASSERT_NE(capture, nullptr);
    capture->onClick();
    EXPECT_EQ(real(*processor, "factory"), -1.0f);
    EXPECT_EQ(editor->dialogStart(true), folder.getChildFile("Captured constellation.kelvatro"));
}

TEST_F(UserSounds, ASavedSoundIsListedFoundBySearchAndLoadsLikeLoad)
{
    open();
    settle();
    EXPECT_TRUE(browser().userRows().empty());

    setReal(*processor, "matter", 0.31f);
    editor->fileChosen(editor->dialogStart(true).getSiblingFile("My Pad.kelvatro"), true);
    setReal(*processor, "matter", 0.55f);
    editor->fileChosen(folder.getChildFile("Another.kelvatro"), true);
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "Another", "My Pad" }));
    EXPECT_EQ(browser().count.getText(), "98 SOUNDS   /   96 FACTORY + 2 MINE");

    // The sound just saved is the current one; saving again proposes its name.
    EXPECT_EQ(browser().list.getSelectedRow(), 96);
    EXPECT_EQ(editor->dialogStart(true), folder.getChildFile("Another.kelvatro"));

    // Found by search like any sound, alone in its category.
    type("MY PAD");
    EXPECT_EQ(browser().getNumRows(), 1);
    EXPECT_EQ(listedNames(), juce::StringArray({ "My Pad" }));
    type("my sounds");
    EXPECT_EQ(browser().rows().size(), 0);
    EXPECT_EQ(listedNames().size(), 2);
    type("");
    browser().category.setSelectedId(SoundLibrary::userCategoryId, juce::sendNotificationSync);
    EXPECT_EQ(browser().rows().size(), 0);
    EXPECT_EQ(listedNames(), juce::StringArray({ "Another", "My Pad" }));

    // A click on "My Pad" loads it as LOAD would: undo slot first.
    pick(1);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.31f);
    ASSERT_TRUE(editor->undoState.isValid());
    EXPECT_FLOAT_EQ(static_cast<float>(editor->undoState.getChildWithProperty("id", "matter")["value"]), 0.55f);
    editor->refresh();
    EXPECT_EQ(browser().list.getSelectedRow(), 1) << "the loaded sound stays selected";

    // The up key moves to "Another" and loads it.
    browser().list.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.55f);
    EXPECT_TRUE(warnings.isEmpty());

    // A factory sound replaces it: the library follows "factory" again.
    browser().category.setSelectedId(1, juce::sendNotificationSync);
    editor->refresh();
    processor->loadFactorySound(5, true);
    editor->refresh();
    EXPECT_EQ(browser().list.getSelectedRow(), 5);
}

// A name typed without the ending is saved with it, listed, loaded and shown
// by that name; the edited mark and the name follow undo and redo.
TEST_F(UserSounds, ATypedNameIsSavedListedAndShownByThatName)
{
    folder.createDirectory();
    open();
    settle();
    processor->loadFactorySound(12, true);
    setReal(*processor, "matter", 0.31f);
    editor->refresh();
    EXPECT_EQ(header(), juce::String(kel::sound::factorySounds[12].name) + " *");

    editor->fileChosen(folder.getChildFile("Crystal Acid Dream"), true);
    EXPECT_TRUE(folder.getChildFile("Crystal Acid Dream.kelvatro").existsAsFile());
    EXPECT_FALSE(folder.getChildFile("Crystal Acid Dream").exists());
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "Crystal Acid Dream" }));
    EXPECT_EQ(header(), "Crystal Acid Dream");
    EXPECT_EQ(processor->getProgramName(processor->getCurrentProgram()), "Crystal Acid Dream");

    setReal(*processor, "matter", 0.6f);
    editor->refresh();
    EXPECT_EQ(header(), "Crystal Acid Dream *");

    // ">" does not ask; UNDO brings the edited sound back as it was, redo the
    // next one.
    click(">");
    EXPECT_EQ(header(), juce::String(kel::sound::factorySounds[13].name));
    click("UNDO");
    EXPECT_EQ(header(), "Crystal Acid Dream *");
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.6f);
    click("UNDO");
    EXPECT_EQ(header(), juce::String(kel::sound::factorySounds[13].name));

    // Picked in "My sounds": the file's sound under the file's name; the
    // sound it replaced is one UNDO away.
    pick(96);
    EXPECT_EQ(header(), "Crystal Acid Dream");
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.31f);
    click("UNDO");
    EXPECT_EQ(header(), juce::String(kel::sound::factorySounds[13].name));
    EXPECT_TRUE(warnings.isEmpty());
}

// A reopened session (the standalone program's restart, a host's restore)
// shows the user's sound by its name, edited or not, and the library selects
// its row rather than the factory sound it began as.
TEST_F(UserSounds, AReopenedSessionShowsTheUsersSoundAndItsRow)
{
    folder.createDirectory();
    processor->loadFactorySound(12, true);
    ASSERT_TRUE(processor->saveSoundFile(folder.getChildFile("Night Drive.kelvatro")));
    setReal(*processor, "matter", 0.05f);
    juce::MemoryBlock state;
    processor->getStateInformation(state);

    processor = std::make_unique<KelvatroProcessor>();
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    open();
    settle();
    EXPECT_EQ(header(), "Night Drive *");
    EXPECT_EQ(browser().list.getSelectedRow(), 96);
    click(">");
    EXPECT_EQ(browser().list.getSelectedRow(), 13);
}

// The dialog asks before replacing the file it returns; when the ending is
// added, the window asks about the file that would be replaced.
TEST_F(UserSounds, ReplacingAFileTheDialogDidNotNameAsksFirst)
{
    folder.createDirectory();
    const auto existing = folder.getChildFile("Pad.kelvatro");
    existing.replaceWithText("keep me");
    open();

    juce::Array<juce::File> asked;
    bool answer = false;
    editor->confirmReplace = [&](const juce::File& f, std::function<void(bool)> reply) {
        asked.add(f);
        reply(answer);
    };
    editor->fileChosen(folder.getChildFile("Pad"), true);
    EXPECT_EQ(asked, juce::Array<juce::File>({ existing }));
    EXPECT_EQ(existing.loadFileAsString(), "keep me");
    EXPECT_NE(header(), "Pad");

    answer = true;
    editor->fileChosen(folder.getChildFile("Pad"), true);
    EXPECT_NE(existing.loadFileAsString(), "keep me");
    EXPECT_EQ(header(), "Pad");

    // The dialog's own file: the dialog already asked.
    asked.clear();
    editor->fileChosen(existing, true);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(UserSounds, ASoundWhoseFileNameIsNotUtf8IsListedAndLoads)
{
    folder.createDirectory();
    setReal(*processor, "matter", 0.42f);
    const auto text = processor->parameters.copyState().createXml()->toString().toStdString();
    const auto path = std::filesystem::path(folder.getFullPathName().toStdString()) / "caf\xE9.kelvatro";
    std::ofstream(path, std::ios::binary) << text;
    setReal(*processor, "matter", 0.9f);

    open();
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ juce::String::fromUTF8("caf\xC3\xA9") }));
    pick(96);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.42f);
    EXPECT_EQ(header(), juce::String::fromUTF8("caf\xC3\xA9"));
}

TEST_F(UserSounds, FilesThatAreNoSoundAreListedUnreadableOrLeftOut)
{
    folder.createDirectory();
    processor->saveSoundFile(folder.getChildFile("good.kelvatro"));
    folder.getChildFile("broken.kelvatro").replaceWithText("not a sound");
    folder.getChildFile("other.kelvatro").replaceWithText("<OTHER><PARAM id=\"matter\" value=\"1\"/></OTHER>");
    folder.getChildFile("empty.kelvatro").create();
    folder.getChildFile("notes.txt").replaceWithText("<KELVATRO_V1/>");
    folder.getChildFile("folder.kelvatro").createDirectory();
    // A pipe nobody writes to: opening it would wait for ever.
    ASSERT_EQ(mkfifo(folder.getChildFile("pipe.kelvatro").getFullPathName().toRawUTF8(), 0600), 0);

    open();
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "broken (unreadable)", "empty (unreadable)", "good",
                                                 "other (unreadable)" }));

    // Choosing an unreadable one fails as LOAD does, and changes nothing.
    setReal(*processor, "matter", 0.7f);
    pick(96);
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.7f);
    EXPECT_EQ(warnings, juce::StringArray({ "Load failed" }));
}

TEST_F(UserSounds, ThousandsOfFilesAreReadOffTheWindowsThread)
{
    folder.createDirectory();
    const auto sound = processor->parameters.copyState().createXml()->toString();
    for (int i = 0; i < 2000; ++i)
        folder.getChildFile("Sound " + juce::String(i).paddedLeft('0', 4) + ".kelvatro").replaceWithText(sound);

    open();
    // The window opens with the factory sounds; the folder arrives with a
    // later refresh, read by another thread meanwhile.
    EXPECT_TRUE(browser().userRows().empty());
    settle();
    EXPECT_EQ(browser().userRows().size(), 2000u);
    EXPECT_EQ(browser().count.getText(), "2096 SOUNDS   /   96 FACTORY + 2000 MINE");
    type("0042");
    EXPECT_EQ(listedNames(), juce::StringArray({ "Sound 0042" }));
}

} // namespace
