#pragma once

namespace kel::midi
{

// Controllers that MIDI reserves or that the instrument already uses, so that
// MIDI learn never takes them: a run of controller numbers, whether it is
// reserved only while MPE is on, and what it is for (for messages and
// tooltips). The only list of them; everything that asks goes through
// isLearnable.
struct ReservedControllers
{
    int first;
    int last;
    bool onlyWithMpe;
    const char* use;
};

inline constexpr ReservedControllers reservedControllers[] = {
    { 0, 0, false, "bank select" },
    { 1, 1, false, "mod wheel" },
    { 6, 6, false, "data entry" },
    { 32, 32, false, "bank select, fine" },
    { 33, 33, false, "mod wheel, fine" },
    { 38, 38, false, "data entry, fine" },
    { 64, 64, false, "sustain" },
    { 74, 74, true, "MPE timbre" },
    { 98, 99, false, "non-registered parameter number" },
    { 100, 101, false, "registered parameter number" },
    { 106, 106, true, "MPE timbre, fine" },
    { 120, 127, false, "channel mode message" },
};

inline constexpr int controllerCount = 128;

// What a controller is reserved for with MPE on or off, or nullptr when it is free.
constexpr const char* reservedUse(int number, bool mpeOn) noexcept
{
    for (const ReservedControllers& r : reservedControllers)
        if (number >= r.first && number <= r.last && (mpeOn || !r.onlyWithMpe))
            return r.use;
    return nullptr;
}

// Whether MIDI learn may take controller `number` (0..127).
constexpr bool isLearnable(int number, bool mpeOn) noexcept
{
    return number >= 0 && number < controllerCount && reservedUse(number, mpeOn) == nullptr;
}

} // namespace kel::midi
