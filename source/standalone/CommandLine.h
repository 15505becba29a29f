#pragma once

#include <string>
#include <vector>

namespace kelstandalone
{

// What the standalone program was asked for on its command line.
struct CommandLine
{
    bool help = false;
    bool version = false;
    std::string soundFile;  // a sound to open instead of the last one
    std::string jackName;   // the JACK client name; empty for the program's name
    std::string error;      // why the arguments cannot be used; empty when they can
};

// Reads the arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help for the program called `program`.
std::string helpText(const std::string& program);

} // namespace kelstandalone
