#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TuningError.h"

namespace kel::tuning
{

constexpr int maximumScaleDegrees = 2048;

// A scale as a Scala .scl file gives it: the description and the pitches of
// degrees 1..N as frequency ratios to degree 0 (1/1, never written). The
// last degree is the period: degree N + k sounds a period above degree k.
struct Scale
{
    std::string description;
    std::vector<double> ratios;

    int degreeCount() const noexcept { return static_cast<int>(ratios.size()); }
    double period() const noexcept { return ratios.back(); }
};

// Twelve degrees of 100 cents in an octave: the scale played when none is
// loaded.
Scale equalTemperamentScale();

// Reads a .scl text: "!" comment lines, the description line (the first
// line that is not a comment; it may be blank), the note count, then one
// pitch per line, in cents when it holds a point ("701.955") and a ratio
// otherwise ("3/2", or a whole number "2"), text after the number ignored.
// Refuses a text larger than 1 MB, a count that does not match the pitch
// lines or is above 2048, pitches that are not numbers or not above zero, and
// a period that is not above 1/1. Allocates only the scale it returns (and
// the message of an error).
Parsed<Scale> parseScale(std::string_view text);

} // namespace kel::tuning
