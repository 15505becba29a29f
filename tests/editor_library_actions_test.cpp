// What the player does to sounds in the library: renames and deletes their own
// (to the desktop's trash, or for good after a question), opens their folder,
// and stars any sound as a favourite that later windows remember.

#include "Favourites.h"
#include "FactorySounds.h"
#include "SoundFileActions.h"
#include "editor_user_sounds.h"

#include <regex>
#include <set>

namespace
{

using keleditor::Favourites;

// A sound file with the given name in a fresh folder of its own.
struct SoundFolder : testing::Test
{
    SoundFolder() { root.createDirectory(); }
    ~SoundFolder() override { root.deleteRecursively(); }

    juce::File make(const juce::String& name)
    {
        const auto file = root.getChildFile(name);
        file.replaceWithText("<KELVATRO/>");
        return file;
    }

    // A name no other test process can pick at the same time (ctest runs them in parallel).
    const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("kelvatro-actions-" + juce::Uuid().toString());
};

TEST_F(SoundFolder, RenameNamesTheFileAsSaveDoesAndRefusesWhatItCannotTake)
{
    struct Case
    {
        const char* typed;
        const char* expected; // the new file name, or nullptr when refused
        const char* error;    // part of the refusal
    };
    const Case cases[] = {
        { "Night Drive", "Night Drive.kelvatro", "" },
        { "  Spaced  ", "Spaced.kelvatro", "" },
        { "Shout.KELVATRO", "Shout.KELVATRO", "" }, // its own ending kept
        { "..hidden", "hidden.kelvatro", "" },      // never hidden
        { "", nullptr, "Type a name" },
        { "   ", nullptr, "Type a name" },
        { "a/b", nullptr, "\"/\"" },
        { "two\nlines", nullptr, "control characters" },
        { "Taken", nullptr, "\"Taken\" already exists" },
        { "taken.kelvatro", "taken.kelvatro", "" }, // another file on a case-sensitive system
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const auto taken = make("Taken.kelvatro");
        const auto file = make("Old.kelvatro");
        const auto outcome = keleditor::renameSoundFile(file.getFullPathName().toStdString(), file, c.typed);
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(outcome.done());
            EXPECT_TRUE(outcome.error.contains(c.error)) << outcome.error;
            EXPECT_FALSE(outcome.error.containsChar('\n'));
            EXPECT_TRUE(file.existsAsFile());
        }
        else
        {
            EXPECT_TRUE(outcome.done()) << outcome.error;
            EXPECT_EQ(outcome.renamed, root.getChildFile(c.expected));
            EXPECT_TRUE(outcome.renamed.existsAsFile());
            EXPECT_FALSE(file.exists());
        }
        EXPECT_EQ(taken.loadFileAsString(), "<KELVATRO/>") << "never replaced";
        root.deleteRecursively();
        root.createDirectory();
    }

    // The same name again is no change; a name too long for the file system
    // is shortened to fit with its ending.
    const auto file = make("Same.kelvatro");
    EXPECT_EQ(keleditor::renameSoundFile(file.getFullPathName().toStdString(), file, "Same").renamed, file);
    EXPECT_TRUE(file.existsAsFile());
    const auto outcome =
        keleditor::renameSoundFile(file.getFullPathName().toStdString(), file, juce::String::repeatedString("ä", 200));
    ASSERT_TRUE(outcome.done()) << outcome.error;
    EXPECT_EQ(outcome.renamed.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE(outcome.renamed.existsAsFile());
}

// The trash as desktops read it: the file under files/, where it came from
// (escaped) and when under info/; a second file of the same name does not
// replace the first.
TEST_F(SoundFolder, TheTrashKeepsTheFileAndWhereItCameFrom)
{
    const auto dataHome = root.getChildFile("data");
    const auto first = make("My Pad%.kelvatro");
    ASSERT_TRUE(keleditor::moveToTrash(first.getFullPathName().toStdString(), dataHome));
    EXPECT_FALSE(first.exists());

    const auto trash = dataHome.getChildFile("Trash");
    EXPECT_EQ(trash.getChildFile("files/My Pad%.kelvatro").loadFileAsString(), "<KELVATRO/>");
    juce::StringArray info;
    info.addLines(trash.getChildFile("info/My Pad%.kelvatro.trashinfo").loadFileAsString());
    ASSERT_GE(info.size(), 3);
    EXPECT_EQ(info[0], "[Trash Info]");
    EXPECT_EQ(info[1], "Path=" + root.getFullPathName() + "/My%20Pad%25.kelvatro");
    EXPECT_TRUE(std::regex_match(info[2].toStdString(), std::regex("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")))
        << info[2];

    const auto second = make("My Pad%.kelvatro");
    second.replaceWithText("second");
    ASSERT_TRUE(keleditor::moveToTrash(second.getFullPathName().toStdString(), dataHome));
    EXPECT_EQ(trash.getChildFile("files/My Pad%.kelvatro").loadFileAsString(), "<KELVATRO/>");
    EXPECT_EQ(trash.getChildFile("files/My Pad%.2.kelvatro").loadFileAsString(), "second");
    EXPECT_TRUE(trash.getChildFile("info/My Pad%.2.kelvatro.trashinfo").existsAsFile());

    // A trash that cannot be made leaves the file where it is.
    const auto blocked = root.getChildFile("blocked");
    blocked.createDirectory();
    blocked.getChildFile("Trash").replaceWithText("not a folder");
    const auto third = make("Third.kelvatro");
    EXPECT_FALSE(keleditor::moveToTrash(third.getFullPathName().toStdString(), blocked));
    EXPECT_TRUE(third.existsAsFile());
}

// Favourites by key, as the file keeps them; whatever the file holds, reading
// it never fails and only well-formed lines count.
TEST_F(SoundFolder, AFavouritesFileThatIsDamagedCountsAsNone)
{
    // The factory sounds' names are their keys: each is its own.
    std::set<juce::String> keys;
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
        keys.insert(Favourites::factoryKey(i));
    EXPECT_EQ(keys.size(), static_cast<size_t>(kel::sound::factorySoundCount));

    const auto file = root.getChildFile("favourites");
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        { "good", "KELVATRO favourites 1\nfactory:Neural Acid\nmine:Pad.kelvatro\n", { "factory:Neural Acid", "mine:Pad.kelvatro" } },
        { "stray lines", "KELVATRO favourites 1\n\ngarbage\nfactory:Neural Acid\r\nmine:x\x01y\n", { "factory:Neural Acid" } },
        { "another format", "favourites 9\nfactory:Neural Acid\n", {} },
        { "not text", std::string("KELVATRO favourites 1\nfactory:\xff\xfe\x00\x01", 28), {} },
        { "empty", "", {} },
        { "far too large", "KELVATRO favourites 1\nfactory:Neural Acid\n" + std::string(1 << 20, 'x'), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        Favourites favourites(file);
        for (const char* key : c.kept)
            EXPECT_TRUE(favourites.contains(key)) << key;
        EXPECT_EQ(favourites.empty(), c.kept.empty());

        // Starring writes a good file again.
        ASSERT_TRUE(favourites.set("mine:New.kelvatro", true));
        EXPECT_TRUE(Favourites(file).contains("mine:New.kelvatro"));
    }

    // A folder in the file's place: nothing to read, and a star that cannot
    // be kept says so.
    file.deleteFile();
    file.createDirectory();
    Favourites blocked(file);
    EXPECT_TRUE(blocked.empty());
    EXPECT_FALSE(blocked.set("factory:Neural Acid", true));
}

// The library's rows of the player's own sounds and their menu.
struct LibraryActions : UserSounds
{
    // Saves the current sound (with matter at the given value) as a user's
    // sound and lets the library list it.
    void saveAs(const char* name, float matter)
    {
        setReal(*processor, "matter", matter);
        folder.createDirectory();
        editor->fileChosen(folder.getChildFile(name), true);
        settle();
    }

    int rowOf(const juce::String& name)
    {
        for (int r = 0; r < browser().getNumRows(); ++r)
            if (browser().getNameForRow(r) == name)
                return r;
        return -1;
    }

    juce::StringArray menuOf(int row)
    {
        juce::StringArray entries;
        const auto menu = browser().rowMenu(row);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (!it.getItem().isSeparator)
                entries.add(it.getItem().text);
        return entries;
    }

    // Answers the rename dialog with these names in turn, then cancels;
    // collects what the dialog was told.
    void answerNames(juce::StringArray names)
    {
        browser().askName = [this, names](const juce::String& current, const juce::String& message,
                                          std::function<void(bool, const juce::String&)> answer) mutable {
            asked.add(current + ": " + message);
            if (names.isEmpty())
                return answer(false, {});
            const auto next = names[0];
            names.remove(0);
            answer(true, next);
        };
    }

    juce::StringArray asked;
};

TEST_F(LibraryActions, OnlyTheUsersSoundsCanBeRenamedDeletedAndShown)
{
    open();
    saveAs("Mine", 0.3f);
    EXPECT_EQ(menuOf(0), juce::StringArray({ "Add to favourites" }));
    EXPECT_EQ(menuOf(rowOf("Mine")),
              juce::StringArray({ "Add to favourites", "Rename...", "Delete", "Show in folder" }));
    EXPECT_TRUE(browser().getTooltipForRow(rowOf("Mine")).contains("right-click")) << "the menu is told of";

    juce::Array<juce::File> shown;
    browser().revealFolder = [&shown](const juce::File& f) { shown.add(f); };
    browser().rowMenuChosen(rowOf("Mine"), SoundLibrary::showFolderItem);
    EXPECT_EQ(shown, juce::Array<juce::File>({ folder }));
    // A factory row has no file to act on.
    browser().rowMenuChosen(0, SoundLibrary::showFolderItem);
    browser().rowMenuChosen(0, SoundLibrary::deleteItem);
    EXPECT_EQ(shown.size(), 1);
}

// Renaming the sound that plays: refused names ask again with the reason;
// the file, the row, the header, the host's program name and its star follow
// the new name, and the sound is still the saved one.
TEST_F(LibraryActions, RenameRoundTrip)
{
    open();
    saveAs("Other", 0.6f);
    saveAs("Night Drive", 0.3f);
    browser().setFavourite(rowOf("Night Drive"), true);
    answerNames({ "Other", "a/b", "Late Drive" });

    browser().rowMenuChosen(rowOf("Night Drive"), SoundLibrary::renameItem);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Night Drive: A new name for \"Night Drive\":");
    EXPECT_EQ(asked[1], "Night Drive: A sound named \"Other\" already exists.");
    EXPECT_TRUE(asked[2].contains("\"/\""));

    EXPECT_FALSE(folder.getChildFile("Night Drive.kelvatro").exists());
    EXPECT_TRUE(folder.getChildFile("Late Drive.kelvatro").existsAsFile());
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.3f);
    EXPECT_EQ(header(), "Late Drive");
    EXPECT_EQ(processor->getProgramName(processor->getCurrentProgram()), "Late Drive");
    EXPECT_EQ(browser().list.getSelectedRow(), rowOf("Late Drive"));
    EXPECT_TRUE(browser().isFavourite(rowOf("Late Drive")));
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "Late Drive", "Other" }));
    EXPECT_EQ(browser().list.getSelectedRow(), rowOf("Late Drive"));

    // Renaming a sound that does not play leaves the playing one alone.
    answerNames({ "Elsewhere" });
    browser().rowMenuChosen(rowOf("Other"), SoundLibrary::renameItem);
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "Elsewhere", "Late Drive" }));
    EXPECT_EQ(header(), "Late Drive");
    EXPECT_FALSE(processor->soundModified.load());

    // Cancelled: nothing changes.
    answerNames({});
    browser().rowMenuChosen(rowOf("Late Drive"), SoundLibrary::renameItem);
    settle();
    EXPECT_EQ(listedNames(), juce::StringArray({ "Elsewhere", "Late Drive" }));
    EXPECT_TRUE(warnings.isEmpty());
}

// Deleting the sound that plays moves its file to the trash; it plays on,
// marked unsaved, and SAVE still proposes its name.
TEST_F(LibraryActions, DeleteMovesToTheTrashAndTheSoundPlaysOnUnsaved)
{
    open();
    saveAs("Night Drive", 0.3f);
    browser().setFavourite(rowOf("Night Drive"), true);
    bool askedFirst = false;
    browser().confirmDelete = [&askedFirst](const keleditor::UserSound&, std::function<void(bool)>) { askedFirst = true; };

    browser().rowMenuChosen(rowOf("Night Drive"), SoundLibrary::deleteItem);
    EXPECT_FALSE(askedFirst) << "the trash can give it back";
    const auto trash = keleditor::userDataHome().getChildFile("Trash");
    EXPECT_FALSE(folder.getChildFile("Night Drive.kelvatro").exists());
    EXPECT_TRUE(trash.getChildFile("files/Night Drive.kelvatro").existsAsFile());
    EXPECT_TRUE(trash.getChildFile("info/Night Drive.kelvatro.trashinfo").existsAsFile());

    EXPECT_EQ(rowOf("Night Drive"), -1);
    EXPECT_EQ(header(), "Night Drive *");
    EXPECT_TRUE(processor->soundModified.load());
    EXPECT_FLOAT_EQ(real(*processor, "matter"), 0.3f);
    EXPECT_EQ(editor->dialogStart(true), folder.getChildFile("Night Drive.kelvatro"));
    // So it is when the session reopens, and after an undo brings it back.
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    editor.reset();
    processor = std::make_unique<KelvatroProcessor>();
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    open();
    settle();
    EXPECT_EQ(header(), "Night Drive *");
    click(">");
    click("UNDO");
    EXPECT_EQ(header(), "Night Drive *");
    // Any edit keeps it unsaved; saving it again clears the mark.
    setReal(*processor, "matter", 0.3f);
    EXPECT_TRUE(processor->soundModified.load());
    saveAs("Night Drive", 0.3f);
    EXPECT_EQ(header(), "Night Drive");
    EXPECT_FALSE(browser().isFavourite(rowOf("Night Drive"))) << "its star went with the file";
}

// Without a trash the player is asked, and only a yes deletes.
TEST_F(LibraryActions, WithoutATrashDeletingAsksFirst)
{
    open();
    saveAs("Keep", 0.3f);
    keleditor::userDataHome().getChildFile("Trash").replaceWithText("not a folder");
    std::vector<std::function<void(bool)>> questions;
    browser().confirmDelete = [&questions](const keleditor::UserSound& sound, std::function<void(bool)> answer) {
        EXPECT_EQ(sound.name, "Keep");
        questions.push_back(std::move(answer));
    };

    browser().rowMenuChosen(rowOf("Keep"), SoundLibrary::deleteItem);
    ASSERT_EQ(questions.size(), 1u);
    questions[0](false);
    EXPECT_TRUE(folder.getChildFile("Keep.kelvatro").existsAsFile());
    EXPECT_NE(rowOf("Keep"), -1);

    browser().rowMenuChosen(rowOf("Keep"), SoundLibrary::deleteItem);
    ASSERT_EQ(questions.size(), 2u);
    questions[1](true);
    EXPECT_FALSE(folder.getChildFile("Keep.kelvatro").exists());
    EXPECT_EQ(rowOf("Keep"), -1);
    EXPECT_EQ(header(), "Keep *");
    keleditor::userDataHome().getChildFile("Trash").deleteFile();
}

// Stars on factory and user sounds outlive the window and the processor; the
// "Favourites" category lists exactly them.
TEST_F(LibraryActions, FavouritesAreKeptAndFiltered)
{
    open();
    saveAs("Mine", 0.3f);
    saveAs("Not mine", 0.4f);
    const auto filter = [this] {
        browser().category.setSelectedId(SoundLibrary::favouritesCategoryId, juce::sendNotificationSync);
    };
    filter();
    EXPECT_EQ(browser().getNumRows(), 0);
    EXPECT_TRUE(browser().emptyNote.isVisible());
    EXPECT_TRUE(browser().emptyNote.getText().contains("favourites"));

    browser().category.setSelectedId(1, juce::sendNotificationSync);
    browser().rowMenuChosen(5, SoundLibrary::favouriteItem);
    browser().setFavourite(rowOf("Mine"), true);
    browser().setFavourite(40, true);
    EXPECT_EQ(menuOf(5)[0], "Remove from favourites");

    editor.reset();
    processor = std::make_unique<KelvatroProcessor>();
    open();
    settle();
    EXPECT_TRUE(browser().isFavourite(5));
    EXPECT_TRUE(browser().isFavourite(40));
    EXPECT_FALSE(browser().isFavourite(6));
    EXPECT_TRUE(browser().isFavourite(rowOf("Mine")));
    EXPECT_FALSE(browser().isFavourite(rowOf("Not mine")));

    filter();
    EXPECT_EQ(browser().rows(), juce::Array<int>({ 5, 40 }));
    EXPECT_EQ(listedNames(), juce::StringArray({ "Mine" }));
    // The search narrows the favourites further.
    type("mine");
    EXPECT_TRUE(browser().rows().isEmpty());
    EXPECT_EQ(listedNames(), juce::StringArray({ "Mine" }));
    type("");
    // Unstarred among the favourites, a sound leaves the list.
    browser().setFavourite(0, false);
    EXPECT_EQ(browser().rows(), juce::Array<int>({ 40 }));
    EXPECT_FALSE(Favourites(keleditor::favouritesFile()).contains(Favourites::factoryKey(5)));
}

// The star on a row answers a click there; elsewhere the click selects the
// row as before.
TEST_F(LibraryActions, ClickingTheStarStarsWithoutChoosing)
{
    open();
    auto& list = browser().list;
    int y = 20;
    if (list.getRowContainingPosition(40, y) == list.getSelectedRow())
        y += list.getRowHeight();
    const int row = list.getRowContainingPosition(40, y);
    auto* cover = list.getComponentAt(40, y);
    ASSERT_NE(cover, nullptr);
    const auto press = [cover](juce::Point<float> at) {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, cover, cover, now, at, now, 1, false);
        cover->mouseDown(e);
        cover->mouseUp(e.withNewPosition(at));
    };
    const auto star = SoundLibrary::starArea(cover->getWidth(), cover->getHeight()).getCentre().toFloat();
    const int before = processor->getCurrentProgram();

    press(star);
    EXPECT_TRUE(browser().isFavourite(row));
    EXPECT_EQ(processor->getCurrentProgram(), before) << "the star does not load the sound";
    press(star);
    EXPECT_FALSE(browser().isFavourite(row));

    int chosen = -1;
    browser().onChoose = [&chosen](int i) { chosen = i; };
    press({ 40.0f, 20.0f });
    EXPECT_EQ(chosen, browser().rows()[row]);
    EXPECT_FALSE(browser().isFavourite(row));
}

} // namespace
