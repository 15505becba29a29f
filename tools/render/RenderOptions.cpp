#include "RenderOptions.h"

#include "Presets.h"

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

int factoryIndexForName(const juce::String& name)
{
    const auto wanted = name.trim();
    for (int i = 0; i < kel::presetCount; ++i)
        if (wanted.equalsIgnoreCase(juce::String(kel::presets[(size_t) i].name)))
            return i;
    return -1;
}

ParseResult parseArguments(const juce::StringArray& args)
{
    ParseResult result;
    auto& o = result.options;
    bool soundGiven = false;
    bool stateGiven = false;

    auto fail = [&result](const juce::String& message) {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];
        juce::String inlineValue;
        bool hasInlineValue = false;

        if (arg.startsWith("--") && arg.containsChar('='))
        {
            inlineValue = arg.fromFirstOccurrenceOf("=", false, false);
            arg = arg.upToFirstOccurrenceOf("=", false, false);
            hasInlineValue = true;
        }

        // Takes the option's value; false when it is missing.
        auto takeValue = [&](juce::String& value) {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        auto takeNumber = [&](const juce::String& option, double low, double high,
                              double& value, juce::String& error) {
            juce::String text;
            if (!takeValue(text))
            {
                error = option + ": missing value";
                return false;
            }
            const auto number = parseNumber(text);
            if (!number)
            {
                error = option + " " + quoted(text) + ": not a number";
                return false;
            }
            if (*number < low || *number > high)
            {
                error = option + " " + text + ": out of range (" + juce::String(low) + " to "
                        + juce::String(high) + ")";
                return false;
            }
            value = *number;
            return true;
        };

        juce::String error;

        if (arg == "-h" || arg == "--help")
        {
            o.help = true;
        }
        else if (arg == "--list-sounds")
        {
            o.listSounds = true;
        }
        else if (arg == "--list-params")
        {
            o.listParams = true;
        }
        else if (arg == "--quiet" || arg == "-q")
        {
            o.quiet = true;
        }
        else if (arg == "--mono")
        {
            o.mono = true;
        }
        else if (arg == "--sound")
        {
            juce::String value;
            if (!takeValue(value) || value.trim().isEmpty())
                return fail("--sound: missing value (a factory index 0 to 95, a factory name or a .kelvatro file)");
            if (stateGiven)
                return fail("--sound and --state cannot be used together");
            soundGiven = true;
            o.soundArgument = value;

            if (isWholeNumberText(value))
            {
                const auto index = value.trim().getLargeIntValue();
                if (index < 0 || index >= kel::presetCount)
                    return fail("--sound " + value.trim() + ": factory sound index out of range (0 to "
                                + juce::String(kel::presetCount - 1) + ")");
                o.source = SoundSource::factoryIndex;
                o.factoryIndex = (int) index;
            }
            else if (const int index = factoryIndexForName(value); index >= 0)
            {
                o.source = SoundSource::factoryName;
                o.factoryIndex = index;
            }
            else if (looksLikePath(value) || juce::File::getCurrentWorkingDirectory().getChildFile(value).existsAsFile())
            {
                o.source = SoundSource::soundFile;
            }
            else
            {
                return fail("--sound " + quoted(value) + ": no factory sound of that name (see --list-sounds)");
            }
        }
        else if (arg == "--state")
        {
            juce::String value;
            if (!takeValue(value) || value.isEmpty())
                return fail("--state: missing file name");
            if (soundGiven)
                return fail("--sound and --state cannot be used together");
            stateGiven = true;
            o.source = SoundSource::stateFile;
            o.soundArgument = value;
        }
        else if (arg == "--midi")
        {
            if (!takeValue(o.midiPath) || o.midiPath.isEmpty())
                return fail("--midi: missing file name");
        }
        else if (arg == "--set")
        {
            juce::String value;
            if (!takeValue(value))
                return fail("--set: missing id=value");
            if (!value.containsChar('='))
                return fail("--set " + quoted(value) + ": expected id=value");
            const auto id = value.upToFirstOccurrenceOf("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf("=", false, false).trim();
            if (id.isEmpty())
                return fail("--set " + quoted(value) + ": missing parameter id");
            const auto number = parseNumber(text);
            if (!number)
                return fail("--set " + quoted(value) + ": " + quoted(text) + " is not a number");
            o.settings.push_back({ id, (float) *number });
        }
        else if (arg == "--rate")
        {
            if (!takeNumber("--rate", 8000.0, 192000.0, o.sampleRate, error))
                return fail(error);
        }
        else if (arg == "--block")
        {
            double block = 0.0;
            if (!takeNumber("--block", 1.0, 65536.0, block, error))
                return fail(error);
            if (block != std::floor(block))
                return fail("--block " + juce::String(block) + ": not a whole number");
            o.blockSize = (int) block;
        }
        else if (arg == "--tail")
        {
            if (!takeNumber("--tail", 0.0, 600.0, o.tailSeconds, error))
                return fail(error);
        }
        else if (arg == "--max-minutes")
        {
            if (!takeNumber("--max-minutes", 0.1, 100000.0, o.maximumMinutes, error))
                return fail(error);
        }
        else if (arg == "--tempo")
        {
            double tempo = 0.0;
            if (!takeNumber("--tempo", 1.0, 999.0, tempo, error))
                return fail(error);
            o.tempo = tempo;
        }
        else if (arg == "--bits")
        {
            juce::String value;
            if (!takeValue(value))
                return fail("--bits: missing value (16, 24 or 32)");
            const auto t = value.trim();
            if (t != "16" && t != "24" && t != "32")
                return fail("--bits " + quoted(value) + ": must be 16, 24 or 32 (32 = float)");
            o.bits = t.getIntValue();
        }
        else if (arg == "-o" || arg == "--output")
        {
            if (!takeValue(o.outputPath) || o.outputPath.isEmpty())
                return fail(arg + ": missing file name");
        }
        else if (arg.startsWith("-") && arg.length() > 1)
        {
            return fail("unknown option " + quoted(arg) + " (see --help)");
        }
        else
        {
            return fail("unexpected argument " + quoted(arg) + " (see --help)");
        }

        if (hasInlineValue && (arg == "--quiet" || arg == "--mono" || arg == "--help"
                               || arg == "--list-sounds" || arg == "--list-params"))
            return fail(arg + " takes no value");
    }

    if (!o.help && !o.listSounds && !o.listParams && o.outputPath.isEmpty())
        return fail("no output file: give -o FILE.wav (see --help)");

    return result;
}

} // namespace kelrender
