#include "RenderOptions.h"

#include "FactorySounds.h"
#include "SoundNames.h"
#include "editor/UserSounds.h"

#include <cmath>
#include <cstdlib>

namespace kelrender
{

namespace
{

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

bool isWholeNumberText(const juce::String& text)
{
    const auto t = text.trim();
    const auto digits = t.startsWithChar('-') || t.startsWithChar('+') ? t.substring(1) : t;
    return digits.isNotEmpty() && digits.containsOnly("0123456789");
}

bool looksLikePath(const juce::String& text)
{
    return text.endsWithIgnoreCase(".kelvatro") || text.containsChar('/') || text.containsChar('\\');
}

// The options that take no value, each with the field it turns on; nullptr for
// any other option.
bool* switchFor(const juce::String& option, RenderOptions& o)
{
    if (option == "-h" || option == "--help")
        return &o.help;
    if (option == "--list-sounds")
        return &o.listSounds;
    if (option == "--list-params")
        return &o.listParams;
    if (option == "--quiet" || option == "-q")
        return &o.quiet;
    if (option == "--mono")
        return &o.mono;
    if (option == "--strict")
        return &o.strict;
    if (option == "--version")
        return &o.version;
    return nullptr;
}

// Reads the command line one option at a time into the options. Every step
// returns the error that stops the parse, or an empty string.
class Parser
{
public:
    Parser(const juce::StringArray& arguments, const juce::File& userSoundFolder, RenderOptions& options)
        : args(arguments), userSounds(userSoundFolder), o(options)
    {
    }

    juce::String run()
    {
        while (next())
            if (const auto error = readOption(); error.isNotEmpty())
                return error;
        if (o.help || o.version || o.listSounds || o.listParams)
            return {};
        if (o.outputPath.isEmpty())
            return "no output file: give -o FILE.wav (see --help)";
        if (const auto extension = outputExtension(); extension.isNotEmpty() && extension != ".wav")
            return "-o " + o.outputPath + ": only WAV files are written; give a name ending in .wav";
        return {};
    }

private:
    // Moves to the next argument, splitting "--option=value"; false after the last.
    bool next()
    {
        if (++i >= args.size())
            return false;
        option = args[i];
        inlineValue = {};
        hasInlineValue = false;
        if (option.startsWith("--") && option.containsChar('='))
        {
            inlineValue = option.fromFirstOccurrenceOf("=", false, false);
            option = option.upToFirstOccurrenceOf("=", false, false);
            hasInlineValue = true;
        }
        return true;
    }

    // Takes the option's value; false when it is missing.
    bool takeValue(juce::String& value)
    {
        if (hasInlineValue)
        {
            value = inlineValue;
            return true;
        }
        if (i + 1 >= args.size())
            return false;
        value = args[++i];
        return true;
    }

    // Takes the option's value as a number from low to high; the value is
    // left alone when that fails.
    juce::String takeNumber(double low, double high, double& value)
    {
        juce::String text;
        if (!takeValue(text))
            return option + ": missing value";
        const auto number = parseNumber(text);
        if (!number)
            return option + " " + quoted(text) + ": not a number";
        if (*number < low || *number > high)
            return option + " " + text + ": out of range (" + juce::String(low) + " to " + juce::String(high) + ")";
        value = *number;
        return {};
    }

    // Takes the option's value as a file name into path.
    juce::String takeFileName(juce::String& path)
    {
        if (!takeValue(path) || path.isEmpty())
            return option + ": missing file name";
        return {};
    }

    juce::String readOption()
    {
        if (auto* on = switchFor(option, o))
        {
            *on = true;
            return hasInlineValue ? option + " takes no value" : juce::String();
        }
        if (option == "--sound")
            return readSound();
        if (option == "--state")
            return readState();
        if (option == "--midi")
            return takeFileName(o.midiPath);
        if (option == "--scale")
            return takeFileName(o.scalePath);
        if (option == "--keyboard-map")
            return takeFileName(o.keyboardMapPath);
        if (option == "--midi-map")
            return takeFileName(o.midiMapPath);
        if (option == "--set")
            return readSetting();
        if (option == "--rate")
            return takeNumber(8000.0, 192000.0, o.sampleRate);
        if (option == "--block")
            return readBlock();
        if (option == "--tail")
            return takeNumber(0.0, 600.0, o.tailSeconds);
        if (option == "--max-minutes")
            return takeNumber(0.1, 100000.0, o.maximumMinutes);
        if (option == "--tempo")
            return readTempo();
        if (option == "--bits")
            return readBits();
        if (option == "-o" || option == "--output")
            return takeFileName(o.outputPath);
        if (option.startsWith("-") && option.length() > 1)
            return "unknown option " + quoted(option) + " (see --help)";
        return "unexpected argument " + quoted(option) + " (see --help)";
    }

    // --sound: a factory index, a factory sound's full name, a sound file, then
    // a sound's name or the start of it, in that order.
    juce::String readSound()
    {
        juce::String value;
        if (!takeValue(value) || value.trim().isEmpty())
            return "--sound: missing value (a factory index " + factoryIndexRange()
                   + ", a factory name or a .kelvatro file)";
        if (stateGiven)
            return "--sound and --state cannot be used together";
        soundGiven = true;
        o.soundArgument = value;

        if (isWholeNumberText(value))
        {
            const auto index = value.trim().getLargeIntValue();
            if (index < 0 || index >= kel::sound::factorySoundCount)
                return "--sound " + value.trim() + ": factory sound index out of range (" + factoryIndexRange()
                       + ")";
            o.source = SoundSource::factoryIndex;
            o.factoryIndex = (int) index;
            return {};
        }
        if (const int index = factoryIndexForName(value); index >= 0)
        {
            o.source = SoundSource::factoryName;
            o.factoryIndex = index;
            return {};
        }
        if (looksLikePath(value) || juce::File::getCurrentWorkingDirectory().getChildFile(value).existsAsFile())
        {
            o.source = SoundSource::soundFile;
            return {};
        }

        const auto match = findSoundByName(value, userSounds);
        if (!match.ok())
            return "--sound " + quoted(value) + ": " + match.error;
        if (match.factoryIndex >= 0)
        {
            o.source = SoundSource::factoryName;
            o.factoryIndex = match.factoryIndex;
        }
        else
        {
            o.source = SoundSource::soundFile;
            o.soundArgument = match.userFile.getFullPathName();
        }
        return {};
    }

    juce::String readState()
    {
        juce::String value;
        if (!takeValue(value) || value.isEmpty())
            return "--state: missing file name";
        if (soundGiven)
            return "--sound and --state cannot be used together";
        stateGiven = true;
        o.source = SoundSource::stateFile;
        o.soundArgument = value;
        return {};
    }

    // --set id=value, with the value a number in the parameter's own units or
    // the name of a choice.
    juce::String readSetting()
    {
        juce::String value;
        if (!takeValue(value))
            return "--set: missing id=value";
        if (!value.containsChar('='))
            return "--set " + quoted(value) + ": expected id=value";
        const auto id = value.upToFirstOccurrenceOf("=", false, false).trim();
        const auto text = value.fromFirstOccurrenceOf("=", false, false).trim();
        if (id.isEmpty())
            return "--set " + quoted(value) + ": missing parameter id";
        if (text.isEmpty())
            return "--set " + quoted(value) + ": missing value";
        if (const auto number = parseNumber(text))
            o.settings.push_back({ id, (float) *number, {} });
        else
            o.settings.push_back({ id, 0.0f, text });
        return {};
    }

    juce::String readBlock()
    {
        double block = 0.0;
        if (const auto error = takeNumber(1.0, 65536.0, block); error.isNotEmpty())
            return error;
        if (block != std::floor(block))
            return "--block " + juce::String(block) + ": not a whole number";
        o.blockSize = (int) block;
        return {};
    }

    juce::String readTempo()
    {
        double tempo = 0.0;
        if (const auto error = takeNumber(1.0, 999.0, tempo); error.isNotEmpty())
            return error;
        o.tempo = tempo;
        return {};
    }

    juce::String readBits()
    {
        juce::String value;
        if (!takeValue(value))
            return "--bits: missing value (16, 24 or 32)";
        const auto t = value.trim();
        if (t != "16" && t != "24" && t != "32")
            return "--bits " + quoted(value) + ": must be 16, 24 or 32 (32 = float)";
        o.bits = t.getIntValue();
        return {};
    }

    // The output name's extension in lower case, empty when it has none.
    juce::String outputExtension() const
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile(o.outputPath).getFileExtension().toLowerCase();
    }

    const juce::StringArray& args;
    const juce::File userSounds;
    RenderOptions& o;
    int i = -1;
    juce::String option;         // the current option, without an inline value
    juce::String inlineValue;    // what followed '=' in "--option=value"
    bool hasInlineValue = false;
    bool soundGiven = false;
    bool stateGiven = false;
};

} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return std::nullopt;

    const auto utf8 = t.toStdString();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

juce::String factoryIndexRange()
{
    return "0 to " + juce::String(kel::sound::factorySoundCount - 1);
}

int factoryIndexForName(const juce::String& name)
{
    const auto wanted = name.trim();
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
        if (wanted.equalsIgnoreCase(juce::String(kel::sound::factorySounds[(size_t) i].name)))
            return i;
    return -1;
}

ParseResult parseArguments(const juce::StringArray& args, const juce::File& userSounds)
{
    ParseResult result;
    result.error = Parser(args, userSounds, result.options).run();
    return result;
}

ParseResult parseArguments(const juce::StringArray& args)
{
    return parseArguments(args, keleditor::userSoundFolder());
}

} // namespace kelrender
