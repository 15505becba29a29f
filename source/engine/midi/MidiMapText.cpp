#include "MidiMapText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "ReservedControllers.h"

namespace kel::midi
{

namespace
{

constexpr std::string_view sevenBit = "cc";
constexpr std::string_view pair = "cc14";
constexpr std::string_view endLine = "end";
constexpr std::string_view invertedWord = "inverted";
constexpr std::string_view softTakeoverWord = "soft-takeover";
constexpr std::string_view lineShape = "cc|cc14 NUMBER PARAMETER MINIMUM MAXIMUM [inverted] [soft-takeover]";

void appendNumber(std::string& out, float v)
{
    std::array<char, 32> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

template <typename T>
bool number(std::string_view word, T& value)
{
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// A word of the file in quotes for a message: control characters shown as
// '?', a long word cut, so that the reason stays one short line.
std::string quoted(std::string_view word)
{
    constexpr std::size_t longest = 40;
    std::string out = "\"";
    for (const char c : word.substr(0, longest))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out + (word.size() > longest ? "...\"" : "\"");
}

// The lines of a text without their line ends (\n or \r\n).
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
    }
    return out;
}

bool isComment(std::string_view line)
{
    const auto w = words(line);
    return w.empty() || w.front().front() == '#';
}

// One mapping line: its parameter and mapping, or the reason it is wrong.
std::string readMapping(const std::vector<std::string_view>& w, int& parameter, MidiMapping& mapping)
{
    if (w.size() < 5 || (w[0] != sevenBit && w[0] != pair))
        return "expected \"" + std::string(lineShape) + "\"";
    mapping.controller.fine = w[0] == pair;
    int n = -1;
    const int limit = mapping.controller.fine ? midi::pairedCoarseCount - 1 : controllerCount - 1;
    if (!number(w[1], n) || n < 0 || n > limit)
        return "controller " + quoted(w[1]) + " is not a number from 0 to " + std::to_string(limit);
    mapping.controller.number = n;
    if (const char* use = reservedUse(n, false))
        return "controller " + std::to_string(n) + " is reserved (" + use + ")";

    const std::string id(w[2]);
    parameter = sound::parameterIndex(id.c_str());
    if (parameter < 0)
        return "unknown parameter " + quoted(w[2]);
    if (!MidiMap::canMap(parameter))
        return "parameter " + quoted(w[2]) + " cannot be moved by a controller";

    if (!number(w[3], mapping.minimum) || !number(w[4], mapping.maximum) || !(mapping.minimum >= 0.0f)
        || !(mapping.minimum <= 1.0f) || !(mapping.maximum >= 0.0f) || !(mapping.maximum <= 1.0f))
        return "the range " + std::string(w[3]) + " " + std::string(w[4]) + " is not two numbers from 0 to 1";

    for (std::size_t i = 5; i < w.size(); ++i)
    {
        bool* flag = w[i] == invertedWord ? &mapping.inverted : w[i] == softTakeoverWord ? &mapping.softTakeover : nullptr;
        if (flag == nullptr)
            return "unknown option " + quoted(w[i]);
        if (*flag)
            return "option " + quoted(w[i]) + " given twice";
        *flag = true;
    }
    return {};
}

std::string controllerText(const MidiController& c)
{
    return std::string(c.fine ? pair : sevenBit) + " " + std::to_string(c.number);
}

} // namespace

std::string writeMidiMap(const MidiMap& map)
{
    std::string out(midiMapMagic);
    out += " " + std::to_string(midiMapVersion) + "\n";
    out += "# controller parameter minimum maximum [inverted] [soft-takeover]\n";
    for (int p = 0; p < static_cast<int>(sound::parameterCount); ++p)
    {
        const MidiMapping& m = map.mapping(p);
        if (!m.mapped())
            continue;
        out += controllerText(m.controller) + " " + sound::parameterTable[static_cast<std::size_t>(p)].id + " ";
        appendNumber(out, m.minimum);
        out += " ";
        appendNumber(out, m.maximum);
        if (m.inverted)
            out += " " + std::string(invertedWord);
        if (m.softTakeover)
            out += " " + std::string(softTakeoverWord);
        out += "\n";
    }
    out += std::string(endLine) + "\n";
    return out;
}

MidiMapReading readMidiMap(std::string_view text)
{
    MidiMapReading reading;
    auto refuse = [&reading](std::string why) {
        reading.map.clear();
        reading.error = std::move(why);
        return reading;
    };
    auto refuseLine = [&refuse](std::size_t index, const std::string& why) {
        return refuse("line " + std::to_string(index + 1) + ": " + why);
    };

    const auto all = lines(text);
    const auto head = all.empty() ? std::vector<std::string_view> {} : words(all.front());
    int version = 0;
    if (head.size() != 2 || head[0] != midiMapMagic || !number(head[1], version) || version < 1)
        return refuse("not a KELVATRO MIDI map");
    if (version > midiMapVersion)
        return refuse("a MIDI map of version " + std::to_string(version) + ", newer than this KELVATRO reads ("
                      + std::to_string(midiMapVersion) + ")");

    // The line each parameter was mapped on, to name both lines of a repeat.
    std::array<std::size_t, sound::parameterCount> mappedOn {};
    bool ended = false;
    for (std::size_t i = 1; i < all.size(); ++i)
    {
        if (isComment(all[i]))
            continue;
        if (ended)
            return refuseLine(i, "text after the end line");
        const auto w = words(all[i]);
        if (w.size() == 1 && w[0] == endLine)
        {
            ended = true;
            continue;
        }
        int parameter = -1;
        MidiMapping mapping;
        if (const std::string why = readMapping(w, parameter, mapping); !why.empty())
            return refuseLine(i, why);
        const MidiMapping& before = reading.map.mapping(parameter);
        const std::size_t beforeLine = mappedOn[static_cast<std::size_t>(parameter)];
        if (before.mapped() && before.controller == mapping.controller)
            return refuseLine(i, controllerText(mapping.controller) + " to " + quoted(w[2]) + " repeats line "
                                     + std::to_string(beforeLine));
        if (before.mapped())
            return refuseLine(i, "parameter " + quoted(w[2]) + " already has a controller (line "
                                     + std::to_string(beforeLine) + ")");
        reading.map.assign(parameter, mapping);
        mappedOn[static_cast<std::size_t>(parameter)] = i + 1;
    }
    if (!ended)
        return refuse("cut off: the end line is missing");
    return reading;
}

} // namespace kel::midi
