// The help button finds the installed manual from where the program or the
// plug-in itself is installed.

#include "Manual.h"

#include <gtest/gtest.h>

namespace
{

TEST(Manual, IsFoundBesideTheProgramsOwnPrefixWebPageFirst)
{
    const juce::TemporaryFile folder;
    const auto prefix = folder.getFile();
    const auto docs = prefix.getChildFile("share/doc/kelvatro");
    ASSERT_TRUE(docs.createDirectory());
    const auto program = prefix.getChildFile("bin/kelvatro");
    const auto plugin = prefix.getChildFile("lib/vst3/KELVATRO.vst3/Contents/x86_64-linux/KELVATRO.so");

    ASSERT_TRUE(docs.getChildFile("manual.md").replaceWithText("# manual"));
    EXPECT_EQ(keleditor::findManual(program), docs.getChildFile("manual.md"));
    EXPECT_EQ(keleditor::findManual(plugin), docs.getChildFile("manual.md")) << "a plug-in deep in lib/vst3";

    ASSERT_TRUE(docs.getChildFile("manual.html").replaceWithText("<h1>manual</h1>"));
    EXPECT_EQ(keleditor::findManual(program), docs.getChildFile("manual.html"));

    // Without one there, the search goes on in the usual prefixes, never back here.
    prefix.deleteRecursively();
    EXPECT_FALSE(keleditor::findManual(program).isAChildOf(prefix));
}

} // namespace
