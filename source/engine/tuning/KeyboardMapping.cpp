#include "KeyboardMapping.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "Scale.h"
#include "TuningText.h"

namespace kel::tuning
{

namespace
{

using namespace text;

Parsed<KeyboardMapping> refused(int line, std::string what)
{
    return { std::nullopt, { TuningError::File::mapping, line, std::move(what) } };
}

// A floor division that also holds for negative numerators.
int floorDivide(int a, int b) noexcept
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct HeaderField
{
    const char* name;
    int lowest;
    int highest;
    int* target;
};

} // namespace

int KeyboardMapping::degreeOfKey(int key) const noexcept
{
    const int offset = key - middleKey;
    if (mapSize == 0)
        return offset;
    const int repeat = floorDivide(offset, mapSize);
    const int index = offset - repeat * mapSize;
    if (index >= static_cast<int>(degrees.size()))
        return unmapped;
    const int degree = degrees[static_cast<std::size_t>(index)];
    return degree == unmapped ? unmapped : degree + repeat * octaveDegree;
}

Parsed<KeyboardMapping> parseKeyboardMapping(std::string_view text)
{
    if (text.size() > maximumBytes)
        return refused(0, "the file is larger than 1 MB");
    if (text.find_first_not_of(" \t\v\f\r\n") == std::string_view::npos)
        return refused(0, "the file is empty");

    KeyboardMapping m;
    const HeaderField keyFields[] = {
        { "the map size", 0, maximumScaleDegrees, &m.mapSize },
        { "the first key", 0, 127, &m.firstKey },
        { "the last key", 0, 127, &m.lastKey },
        { "the middle key", 0, 127, &m.middleKey },
        { "the reference key", 0, 127, &m.referenceKey },
    };
    int fieldLines[std::size(keyFields)] = {};
    Lines lines(text);
    std::string_view line;
    for (std::size_t i = 0; i < std::size(keyFields); ++i)
    {
        const HeaderField& field = keyFields[i];
        if (!lines.nextContent(line))
            return refused(0, std::string("the file ends before ") + field.name);
        fieldLines[i] = lines.number();
        std::int64_t value = 0;
        if (!readInteger(numberWord(line), value))
            return refused(fieldLines[i], std::string(field.name) + " " + quoted(firstWord(line)) + " is not a whole number");
        if (value < field.lowest || value > field.highest)
            return refused(fieldLines[i], std::string(field.name) + " must be " + std::to_string(field.lowest) + " to "
                                              + std::to_string(field.highest));
        *field.target = static_cast<int>(value);
    }
    if (m.firstKey > m.lastKey)
        return refused(fieldLines[2], "the last key " + std::to_string(m.lastKey) + " is below the first key "
                                          + std::to_string(m.firstKey));
    const int referenceLine = fieldLines[4];

    if (!lines.nextContent(line))
        return refused(0, "the file ends before the reference frequency");
    if (!readDecimal(numberWord(line), m.referenceHz))
        return refused(lines.number(), "the reference frequency " + quoted(firstWord(line)) + " is not a number");
    if (!(m.referenceHz > 0.0))
        return refused(lines.number(), "the reference frequency must be above 0 Hz");

    if (!lines.nextContent(line))
        return refused(0, "the file ends before the degree of the formal octave");
    std::int64_t octave = 0;
    if (!readInteger(numberWord(line), octave))
        return refused(lines.number(), "the formal octave degree " + quoted(firstWord(line)) + " is not a whole number");
    if (octave < 0 || octave > maximumScaleDegrees)
        return refused(lines.number(), "the formal octave degree must be 0 to " + std::to_string(maximumScaleDegrees));
    m.octaveDegree = static_cast<int>(octave);
    m.octaveDegreeLine = lines.number();

    m.degrees.reserve(static_cast<std::size_t>(m.mapSize));
    m.degreeLines.reserve(static_cast<std::size_t>(m.mapSize));
    while (lines.nextContent(line))
    {
        if (static_cast<int>(m.degrees.size()) == m.mapSize)
            return refused(lines.number(), "more map entries than the map size " + std::to_string(m.mapSize));
        const std::string_view word = firstWord(line);
        std::int64_t degree = KeyboardMapping::unmapped;
        if (word != "x" && word != "X")
        {
            if (!readInteger(numberWord(line), degree))
                return refused(lines.number(), "map entry " + quoted(word) + " is neither a degree nor x");
            if (degree < 0 || degree > maximumScaleDegrees)
                return refused(lines.number(), "map entry " + quoted(word) + " is not a degree 0 to "
                                                   + std::to_string(maximumScaleDegrees));
        }
        m.degrees.push_back(static_cast<int>(degree));
        m.degreeLines.push_back(lines.number());
    }
    if (m.degreeOfKey(m.referenceKey) == KeyboardMapping::unmapped)
        return refused(referenceLine, "the reference key " + std::to_string(m.referenceKey) + " is not mapped");
    return { std::move(m), {} };
}

} // namespace kel::tuning
