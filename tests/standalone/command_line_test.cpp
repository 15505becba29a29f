#include <gtest/gtest.h>

#include "CommandLine.h"

using kelstandalone::CommandLine;
using kelstandalone::parseCommandLine;

namespace
{
struct Case
{
    const char* what;
    std::vector<std::string> arguments;
    bool help, version;
    std::string soundFile, jackName;
    bool fails;
};

const Case cases[] = {
    { "nothing", {}, false, false, "", "", false },
    { "long help", { "--help" }, true, false, "", "", false },
    { "short help and version", { "-h", "-V" }, true, true, "", "", false },
    { "a sound file", { "Crystal Acid Dream.kelvatro" }, false, false, "Crystal Acid Dream.kelvatro", "", false },
    { "jack name apart", { "--jack-name", "synth 2" }, false, false, "", "synth 2", false },
    { "jack name joined", { "--jack-name=lead" }, false, false, "", "lead", false },
    { "short jack name and a file", { "-j", "bass", "b.kelvatro" }, false, false, "b.kelvatro", "bass", false },
    { "a file that looks like an option after --", { "--", "-odd.kelvatro" }, false, false, "-odd.kelvatro", "", false },
    { "jack name missing", { "--jack-name" }, false, false, "", "", true },
    { "jack name empty", { "--jack-name=" }, false, false, "", "", true },
    { "unknown option", { "--verbose" }, false, false, "", "", true },
    { "two sound files", { "a.kelvatro", "b.kelvatro" }, false, false, "", "", true },
};
} // namespace

TEST(StandaloneCommandLine, ReadsEveryOptionAndRefusesWhatItCannotUse)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(! parsed.error.empty(), c.fails) << parsed.error;
        if (c.fails)
            continue;
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.version, c.version);
        EXPECT_EQ(parsed.soundFile, c.soundFile);
        EXPECT_EQ(parsed.jackName, c.jackName);
    }
}

TEST(StandaloneCommandLine, HelpNamesEveryOption)
{
    const auto help = kelstandalone::helpText("kelvatro");
    for (const char* option : { "--help", "--version", "--jack-name", "FILE.kelvatro" })
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
