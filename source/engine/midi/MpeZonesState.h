#pragma once

#include <cstdint>
#include <string>

#include "MpeZones.h"

namespace kel::midi
{

// The zone layout and bend ranges as the instrument keeps them between
// threads and sessions: in one 64-bit word for an atomic, and as a line of
// text for a saved state:
//
//   lower <members> <member bend> <master bend> upper <members> <member bend> <master bend>
//
// each bend written semitones:cents, e.g. "lower 15 48:0 2:0 upper 0 48:0 2:0".

bool sameZones(const MpeZones& a, const MpeZones& b) noexcept;

// What the MPE switch alone gives: a lower zone of 15 members when on.
MpeZones zonesOfSwitch(bool on) noexcept;

std::uint64_t packZones(const MpeZones& zones) noexcept;
MpeZones unpackZones(std::uint64_t word) noexcept;

std::string writeZones(const MpeZones& zones);
// False (zones untouched) for text that is not a layout the configuration
// messages could have made: counts beyond 15, zones that overlap, ranges
// beyond 96 semitones or 99 cents.
bool readZones(const std::string& text, MpeZones& zones);

} // namespace kel::midi
