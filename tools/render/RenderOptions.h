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

// One --set id=value, as typed; the id and a value given as text are checked
// against the processor later.
struct ParameterSetting
{
    ParameterSetting(const juce::String& i, float v, const juce::String& t = {}) : id(i), value(v), text(t) {}

    juce::String id;
    float value = 0.0f;
    juce::String text; // the value when it is not a number: a choice's name
};

struct RenderOptions
{
    SoundSource source = SoundSource::startup;
    int factoryIndex = -1;      // for factoryIndex and factoryName
    juce::String soundArgument; // name or path as given; for a user sound found by name, its file

    juce::String midiPath;      // empty: the built-in demo phrase
    juce::String scalePath;     // --scale FILE.scl, empty: twelve-tone equal temperament
    juce::String keyboardMapPath; // --keyboard-map FILE.kbm
    juce::String midiMapPath;   // learned controllers; empty: the state's, or none
    std::vector<ParameterSetting> settings;
    bool strict = false;        // refuse out-of-range settings instead of clamping them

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
    bool version = false;
};

struct ParseResult
{
    RenderOptions options;
    juce::String error; // empty when the arguments were accepted
    bool ok() const { return error.isEmpty(); }
};

// Parses the command line (without the program name). Checks the syntax and
// ranges of every argument; whether a sound name exists is checked here too
// (among the factory sounds and the user's sounds in userSounds), files are
// only opened later. The output's name must end in ".wav" or have no extension.
ParseResult parseArguments(const juce::StringArray& args, const juce::File& userSounds);
// The same with the user's own sound folder ($XDG_DATA_HOME/kelvatro/sounds).
ParseResult parseArguments(const juce::StringArray& args);

// A finite number written in full (no trailing characters), or nothing.
std::optional<double> parseNumber(const juce::String& text);

// Factory sound index for a name, compared without regard to case and
// surrounding spaces; -1 when no factory sound has that name.
int factoryIndexForName(const juce::String& name);

// The factory sound indices as the user reads them: "0 to 95".
juce::String factoryIndexRange();

juce::String usageText();
juce::String versionText();

} // namespace kelrender
