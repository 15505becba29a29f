#pragma once

#include <optional>
#include <string>

#include "Parameter.h"

namespace kel::sound
{

// The words and units a parameter's value is shown in: one text for the
// window and for every host. Percentages read "71 %", the tempo "145.0 BPM",
// genes "0.080", the bend range "+/- 12 semitones", choices, the factory
// sound and the sound engine by name, toggles "On" or "Off".

// The text of `value`, in p's units. Whole-numbered kinds round to the
// nearest whole number within p's range first.
std::string valueText(const Parameter& p, float value);

// A fraction in whole percent, "71 %" for 0.71 (0.5 % rounds up); the
// percentages above are written by it.
std::string percentText(double fraction);

// The value a text means, in p's units and within p's range: a name of the
// parameter's own (any case), or the number the text starts with, read in
// the units it is shown in ("50" and "50 %" are 0.5 for a percentage). No
// value when the text is neither.
std::optional<float> valueFromText(const Parameter& p, const std::string& text);

} // namespace kel::sound
