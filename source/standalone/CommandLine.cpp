#include "CommandLine.h"

namespace kelstandalone
{
namespace
{
bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    const std::string jackOption = "--jack-name";
    bool optionsEnded = false;

    for (size_t i = 0; i < arguments.size() && result.error.empty(); ++i)
    {
        const auto& a = arguments[i];

        if (optionsEnded || a.empty() || a[0] != '-' || a == "-")
        {
            if (! result.soundFile.empty())
                result.error = "only one sound file can be opened (got '" + result.soundFile + "' and '" + a + "')";
            else
                result.soundFile = a;
        }
        else if (a == "--")
            optionsEnded = true;
        else if (a == "-h" || a == "--help")
            result.help = true;
        else if (a == "-V" || a == "--version")
            result.version = true;
        else if (a == jackOption || a == "-j")
        {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                result.error = a + " needs a name";
            else
                result.jackName = arguments[++i];
        }
        else if (startsWith(a, jackOption + "="))
        {
            result.jackName = a.substr(jackOption.size() + 1);
            if (result.jackName.empty())
                result.error = jackOption + " needs a name";
        }
        else
            result.error = "unknown option '" + a + "'";
    }

    return result;
}

std::string helpText(const std::string& program)
{
    return "Usage: " + program + " [OPTION]... [FILE.kelvatro]\n"
           "The KELVATRO synthesizer as a program of its own: it plays through the computer's\n"
           "audio device (ALSA or JACK) and takes MIDI from JACK and ALSA-sequencer ports.\n"
           "\n"
           "  FILE.kelvatro        open with this sound instead of the last run's sound\n"
           "  -j, --jack-name NAME run on JACK as the client NAME (default: KELVATRO); the\n"
           "                       ALSA-sequencer port's client takes the same name\n"
           "  -h, --help           print this help and exit\n"
           "  -V, --version        print the version and exit\n"
           "\n"
           "Audio and MIDI devices are chosen under Options, Audio/MIDI Settings; the choice,\n"
           "the sound and the window are kept for the next run in ~/.config/KELVATRO.settings.\n"
           "Started by a session manager (NSM_URL set), the program keeps everything in the\n"
           "session's folder instead.\n";
}

} // namespace kelstandalone
