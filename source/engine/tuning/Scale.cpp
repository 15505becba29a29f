#include "Scale.h"

#include <cstdint>

#include "MathKernels.h"
#include "TuningText.h"

namespace kel::tuning
{

namespace
{

using namespace text;

// The frequency ratio of one pitch line, or an error message.
bool readPitch(std::string_view line, double& ratio, std::string& problem)
{
    const std::string_view word = numberWord(line);
    const std::string shown = quoted(word.empty() ? firstWord(line) : word);
    if (word.find('.') != std::string_view::npos)
    {
        double cents = 0.0;
        if (!readDecimal(word, cents))
            problem = shown + " is not a number of cents";
        else if (!(cents > 0.0))
            problem = "pitch " + shown + " is not above 0 cents";
        else
            ratio = dsp::math::exp2(cents / 1200.0);
        return problem.empty();
    }
    const std::size_t slash = word.find('/');
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    if (!readInteger(word.substr(0, slash), numerator)
        || (slash != std::string_view::npos && !readInteger(word.substr(slash + 1), denominator)))
        problem = shown + " is not a pitch (cents such as 701.955 or a ratio such as 3/2)";
    else if (denominator == 0)
        problem = "pitch " + shown + " divides by zero";
    else if (numerator <= 0 || denominator < 0)
        problem = "pitch " + shown + " is not a positive ratio";
    else
        ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
    return problem.empty();
}

Parsed<Scale> refused(int line, std::string what)
{
    return { std::nullopt, { TuningError::File::scale, line, std::move(what) } };
}

} // namespace

Scale equalTemperamentScale()
{
    Scale s;
    s.description = "12-tone equal temperament";
    for (int degree = 1; degree <= 12; ++degree)
        s.ratios.push_back(dsp::math::exp2(static_cast<double>(degree) / 12.0));
    return s;
}

Parsed<Scale> parseScale(std::string_view text)
{
    if (text.size() > maximumBytes)
        return refused(0, "the file is larger than 1 MB");
    if (text.find_first_not_of(" \t\v\f\r\n") == std::string_view::npos)
        return refused(0, "the file is empty");

    Lines lines(text);
    std::string_view line;
    while (lines.next(line) && isComment(line)) {}
    const std::string_view description = trim(line);

    if (!lines.nextContent(line))
        return refused(0, "the file ends before the note count");
    const int countLine = lines.number();
    std::int64_t count = 0;
    if (!readInteger(numberWord(line), count))
        return refused(countLine, "the note count " + quoted(firstWord(line)) + " is not a whole number");
    if (count < 1)
        return refused(countLine, "the note count must be at least 1 (the period)");
    if (count > maximumScaleDegrees)
        return refused(countLine, "the note count " + std::to_string(count) + " is more than the "
                                      + std::to_string(maximumScaleDegrees) + " degrees a scale may have");

    Scale scale;
    scale.ratios.reserve(static_cast<std::size_t>(count));
    std::string problem;
    while (scale.degreeCount() < count && lines.nextContent(line))
    {
        double ratio = 0.0;
        if (!readPitch(line, ratio, problem))
            return refused(lines.number(), std::move(problem));
        scale.ratios.push_back(ratio);
    }
    const int periodLine = lines.number();
    if (scale.degreeCount() < count)
        return refused(countLine, "the note count is " + std::to_string(count) + " but the file has "
                                      + std::to_string(scale.degreeCount()) + " pitches");
    if (lines.nextContent(line))
        return refused(lines.number(), "more pitches than the note count " + std::to_string(count));
    if (!(scale.period() > 1.0))
        return refused(periodLine, "the period (the last pitch) must be above 1/1");

    scale.description = description;
    return { std::move(scale), {} };
}

} // namespace kel::tuning
