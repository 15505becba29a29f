// SAVE writes the file the user chose: through symbolic links, to every name of
// a hard-linked file, with the file's permissions, under long names, and never
// leaving a half-written sound or a visible temporary file behind.

#include "PluginProcessor.h"
#include "SoundFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct SafeSave : testing::Test
{
    void SetUp() override
    {
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
    }
    void TearDown() override { fs::remove_all(root); }

    // Every name in the folder, hidden ones included.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    const fs::path root = fs::temp_directory_path() / ("kelvatro-save-" + std::to_string(getpid()));
    const fs::path folder = root / "sounds";
    const fs::path elsewhere = root / "elsewhere";
};

TEST_F(SafeSave, ALinkUpdatesTheFileItNamesAndKeepsItsMode)
{
    const auto real = elsewhere / "real.kelvatro";
    put(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, folder / "link.kelvatro");
    fs::create_symlink("../elsewhere/real.kelvatro", folder / "relative.kelvatro");

    // Through the processor, as SAVE does it.
    KelvatroProcessor p;
    ASSERT_TRUE(p.saveSoundFile(juce::File((folder / "link.kelvatro").string())));
    EXPECT_TRUE(fs::is_symlink(folder / "link.kelvatro"));
    EXPECT_NE(contentOf(real).find("KELVATRO_V1"), std::string::npos);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(p.soundName(), "link") << "the sound goes by the name the user chose";

    ASSERT_TRUE(kelsound::writeFileSafely((folder / "relative.kelvatro").string(), "relative"));
    EXPECT_TRUE(fs::is_symlink(folder / "relative.kelvatro"));
    EXPECT_EQ(contentOf(real), "relative");

    // A link to a file not there yet makes that file.
    fs::create_symlink(elsewhere / "new.kelvatro", folder / "dangling.kelvatro");
    ASSERT_TRUE(kelsound::writeFileSafely((folder / "dangling.kelvatro").string(), "new"));
    EXPECT_EQ(contentOf(elsewhere / "new.kelvatro"), "new");
    EXPECT_EQ(names(), (std::vector<std::string> { "dangling.kelvatro", "link.kelvatro", "relative.kelvatro" }));
}

TEST_F(SafeSave, EveryNameOfAHardLinkedFileShowsTheNewSound)
{
    put(folder / "a.kelvatro", "old content, longer than the new");
    fs::create_hard_link(folder / "a.kelvatro", elsewhere / "b.kelvatro");
    ASSERT_TRUE(kelsound::writeFileSafely((folder / "a.kelvatro").string(), "new"));
    EXPECT_EQ(contentOf(elsewhere / "b.kelvatro"), "new");
    EXPECT_EQ(fs::hard_link_count(folder / "a.kelvatro"), 2u);
    EXPECT_EQ(names(), std::vector<std::string> { "a.kelvatro" });
}

TEST_F(SafeSave, ReplacesWholeAndLeavesNoTemporaryFile)
{
    put(folder / "plain.kelvatro", "old");
    fs::permissions(folder / "plain.kelvatro", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(kelsound::writeFileSafely((folder / "plain.kelvatro").string(), "new"));
    EXPECT_EQ(contentOf(folder / "plain.kelvatro"), "new");
    EXPECT_EQ(fs::status(folder / "plain.kelvatro").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Names up to the file system's limit, whatever the temporary file's.
    const std::string longest(246, 'a');
    std::string wide;
    for (int i = 0; i < 82; ++i)
        wide += "\xE6\x98\x9F"; // 82 CJK characters: 246 bytes
    for (const auto& name : { longest, wide })
        EXPECT_TRUE(kelsound::writeFileSafely((folder / (name + ".kelvatro")).string(), "x")) << name.size();
    EXPECT_EQ(names().size(), 3u);
    for (const auto& name : names())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(SafeSave, RefusesWhatIsNoRegularFileChangingNothing)
{
    fs::create_directory(folder / "folder.kelvatro");
    mkfifo((folder / "pipe.kelvatro").c_str(), 0600);
    fs::create_symlink(folder / "loop.kelvatro", folder / "loop.kelvatro");
    for (const char* name : { "folder.kelvatro", "pipe.kelvatro", "loop.kelvatro", "missing/x.kelvatro" })
        EXPECT_FALSE(kelsound::writeFileSafely((folder / name).string(), "x")) << name;
    EXPECT_TRUE(fs::is_directory(folder / "folder.kelvatro"));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.kelvatro"));
    EXPECT_EQ(names(), (std::vector<std::string> { "folder.kelvatro", "loop.kelvatro", "pipe.kelvatro" }));
}

} // namespace
