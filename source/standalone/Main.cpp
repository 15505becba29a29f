// The standalone program's entry: the command line is answered before JUCE
// starts (no display, audio device or window is needed for --help or
// --version), then the application runs.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <filesystem>
#include <iostream>

#include "CommandLine.h"
#include "DisplayCheck.h"
#include "QuitSignals.h"
#include "StandaloneApp.h"

JUCE_CREATE_APPLICATION_DEFINE(kelstandalone::StandaloneApp)

int main(int argc, char* argv[])
{
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "kelvatro";
    const auto commandLine = kelstandalone::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));

    if (! commandLine.error.empty())
    {
        std::cerr << program << ": " << commandLine.error << "\nTry '" << program << " --help' for more information.\n";
        return 2;
    }
    if (commandLine.help)
    {
        std::cout << kelstandalone::helpText(program);
        return 0;
    }
    if (commandLine.version)
    {
        std::cout << "kelvatro " << JucePlugin_VersionString << "\n";
        return 0;
    }
    if (! commandLine.soundFile.empty())
    {
        std::error_code error;
        if (! std::filesystem::is_regular_file(commandLine.soundFile, error))
        {
            std::cerr << program << ": cannot open '" << commandLine.soundFile << "': no such file\n";
            return 1;
        }
    }

    if (const auto problem = kelstandalone::displayProblem(); ! problem.empty())
    {
        std::cerr << program << ": " << problem << ": the program needs a window (kelvatro-render plays sounds without one)\n";
        return 1;
    }

    kelstandalone::QuitSignals::block();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
