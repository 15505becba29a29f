#pragma once

#include "RenderLimits.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kelrender
{

// Exit codes of the renderer.
enum ExitCode
{
    exitOk = 0,
    exitRenderFailed = 1,  // the output could not be written
    exitBadArguments = 2,  // a malformed or unknown command-line argument
    exitBadInput = 3       // a sound, state, MIDI file or parameter that cannot be used
};

// Where the sound comes from.
enum class SoundSource
{
    startup,       // the sound a new instance starts with
    factoryIndex,  // --sound N
    factoryName,   // --sound "Name"
    soundFile,     // --sound FILE.kelvatro
    stateFile      // --state FILE
};

// One --set id=value, as typed; the id is checked against the processor later.
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

struct RenderOptions
{
    SoundSource source = SoundSource::startup;
    int factoryIndex = -1;      // for factoryIndex and factoryName
    juce::String soundArgument; // name or path as given

    juce::String midiPath;      // empty: the built-in demo phrase
    std::vector<ParameterSetting> settings;

    double sampleRate = 48000.0;
    int blockSize = 256;
    double tailSeconds = 3.0;
    double maximumMinutes = defaultMaximumMinutes; // longer renders are refused
    std::optional<double> tempo; // unset: the sound's own "tempo" value

    juce::String outputPath;
    int bits = 24;
    bool mono = false;

    bool quiet = false;
    bool listSounds = false;
    bool listParams = false;
    bool help = false;
};

struct ParseResult
{
    RenderOptions options;
    juce::String error; // empty when the arguments were accepted
    bool ok() const { return error.isEmpty(); }
};

// Parses the command line (without the program name). Checks the syntax and
// ranges of every argument; whether a sound name exists is checked here too,
// files are only opened later.
ParseResult parseArguments(const juce::StringArray& args);

// A finite number written in full (no trailing characters), or nothing.
std::optional<double> parseNumber(const juce::String& text);

// Factory sound index for a name, compared without regard to case and
// surrounding spaces; -1 when no factory sound has that name.
int factoryIndexForName(const juce::String& name);

// The factory sound indices as the user reads them: "0 to 95".
juce::String factoryIndexRange();

juce::String usageText();

} // namespace kelrender
