#include "ParameterText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FactorySounds.h"

namespace kel::sound
{
namespace
{

const char* const engineNames[] = { "Legacy v0.1", "Current" };

std::string format(const char* pattern, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

int wholeValue(const Parameter& p, float value)
{
    const double v = std::isfinite(value) ? static_cast<double>(value) : static_cast<double>(p.min);
    return static_cast<int>(std::lround(std::clamp(v, static_cast<double>(p.min), static_cast<double>(p.max))));
}

bool named(const Parameter& p)
{
    return p.kind == ParameterKind::choice || p.kind == ParameterKind::toggle || p.display == ValueDisplay::sound
           || p.display == ValueDisplay::engine;
}

// The name of whole value v of a named parameter.
std::string name(const Parameter& p, int v)
{
    if (p.kind == ParameterKind::choice)
        return p.choiceText(v);
    if (p.kind == ParameterKind::toggle)
        return v != 0 ? "On" : "Off";
    if (p.display == ValueDisplay::engine)
        return engineNames[v];
    return v < 0 ? "None" : factorySounds[static_cast<std::size_t>(v)].name;
}

bool sameLetters(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

// The number a text starts with, after an optional "+/-" as the bend range
// shows it; strtod's own forms (hexadecimal, "inf", "nan") are not numbers here.
std::optional<double> leadingNumber(std::string text)
{
    if (text.compare(0, 3, "+/-") == 0)
        text = trimmed(text.substr(3));
    std::size_t at = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t digitsFrom = at;
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) != 0 || text[at] == '.'))
        ++at;
    const std::string number = text.substr(0, at);
    if (std::none_of(number.begin() + static_cast<std::ptrdiff_t>(digitsFrom), number.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

std::string percentText(double fraction)
{
    return format("%.0f %%", std::round(fraction * 100.0) + 0.0);
}

std::string valueText(const Parameter& p, float value)
{
    if (named(p))
        return name(p, wholeValue(p, value));

    switch (p.display)
    {
        case ValueDisplay::percent:
            return percentText(static_cast<double>(value));
        case ValueDisplay::tempo:
            return format("%.1f BPM", static_cast<double>(value));
        case ValueDisplay::fine:
            return format("%.3f", static_cast<double>(value));
        case ValueDisplay::semitones:
            return "+/- " + std::to_string(wholeValue(p, value)) + " semitones";
        case ValueDisplay::number:
        case ValueDisplay::sound:
        case ValueDisplay::engine:
            break;
    }
    return std::to_string(wholeValue(p, value));
}

std::optional<float> valueFromText(const Parameter& p, const std::string& text)
{
    const std::string t = trimmed(text);
    if (named(p))
        for (int v = static_cast<int>(p.min); v <= static_cast<int>(p.max); ++v)
            if (sameLetters(t, name(p, v)))
                return static_cast<float>(v);

    std::optional<double> number = leadingNumber(t);
    if (!number && p.kind == ParameterKind::toggle)
    {
        if (sameLetters(t, "true") || sameLetters(t, "yes"))
            number = 1.0;
        else if (sameLetters(t, "false") || sameLetters(t, "no"))
            number = 0.0;
    }
    if (!number)
        return std::nullopt;

    double v = *number;
    if (p.kind == ParameterKind::real && p.display == ValueDisplay::percent)
        v /= 100.0;
    if (p.kind != ParameterKind::real)
        v = std::round(v);
    return static_cast<float>(std::clamp(v, static_cast<double>(p.min), static_cast<double>(p.max)));
}

} // namespace kel::sound
