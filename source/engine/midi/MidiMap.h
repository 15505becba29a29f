#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "ChannelMessage.h"
#include "ParameterTable.h"

namespace kel::midi
{

// A hardware controller as MIDI learn knows it: a 7-bit controller (0..127),
// or a 14-bit pair whose coarse half is `number` (0..31) and whose fine half
// is number + 32. Any channel.
struct MidiController
{
    int number = -1; // -1: none
    bool fine = false;

    constexpr bool operator==(const MidiController& o) const noexcept { return number == o.number && fine == o.fine; }
    constexpr bool operator!=(const MidiController& o) const noexcept { return !(*this == o); }
};

// Whether c names a controller that could be mapped at all: a number in
// range, a pair only from a coarse controller, and not reserved with MPE off.
bool isMappableController(const MidiController& c) noexcept;

// What a controller does to one parameter. The controller's value, turned
// upside down when inverted, moves the parameter from minimum to maximum
// (normalised 0..1 over the parameter's whole range). With soft takeover the
// controller moves the parameter only once it has reached the parameter's
// value, so that a knob standing elsewhere does not make it jump.
struct MidiMapping
{
    MidiController controller;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool inverted = false;
    bool softTakeover = false;

    constexpr bool mapped() const noexcept { return controller.number >= 0; }
    bool operator==(const MidiMapping& o) const noexcept;
    bool operator!=(const MidiMapping& o) const noexcept { return !(*this == o); }
};

// A parameter (row of parameterTable) and its new normalised value.
struct ParameterMove
{
    int parameter = -1;
    float value = 0.0f;
};

// The moves one controller message makes: at most one per parameter.
struct ParameterMoves
{
    std::array<ParameterMove, sound::parameterCount> moves {};
    std::size_t count = 0;

    const ParameterMove* begin() const noexcept { return moves.data(); }
    const ParameterMove* end() const noexcept { return moves.data() + count; }
};

// The instrument's controller mappings: for every parameter at most one
// controller, and a controller may drive several parameters. Fixed arrays
// only: the audio thread applies controller messages with it, and it also
// keeps what applying needs (the coarse half of every pair on every channel,
// where each soft takeover stands).
class MidiMap
{
public:
    // Whether a parameter may have a controller: a row of the table that
    // hosts may automate (a controller never loads a sound).
    static bool canMap(int parameter) noexcept;

    // Gives the parameter this mapping, replacing the one it had. False, and
    // nothing changed, for a parameter or controller that cannot be mapped or
    // a range outside 0..1.
    bool assign(int parameter, const MidiMapping& mapping) noexcept;
    void forget(int parameter) noexcept;
    void clear() noexcept { *this = MidiMap {}; }

    // The parameter's mapping; one with no controller where it has none.
    const MidiMapping& mapping(int parameter) const noexcept;
    bool empty() const noexcept;

    // The parameter was moved by something other than its controller (the
    // host, the window, a sound load): a soft takeover waits again until the
    // controller reaches the parameter's value.
    void loseTakeover(int parameter) noexcept;

    // The moves a controller message makes. current(parameter) gives a
    // parameter's normalised value now; it is asked only for a soft takeover
    // that is waiting. Controllers reserved while MPE is on (or off) move
    // nothing.
    template <typename CurrentValue>
    ParameterMoves apply(const ChannelMessage& m, bool mpeOn, CurrentValue&& current) noexcept
    {
        ParameterMoves out;
        Reading r;
        if (!read(m, mpeOn, r))
            return out;
        for (int p = 0; p < static_cast<int>(sound::parameterCount); ++p)
        {
            float value = 0.0f;
            if (!target(p, r, value))
                continue;
            if (!waiting(p) || takesOver(p, value, current(p)))
                out.moves[out.count++] = { p, value };
            remember(p, value);
        }
        return out;
    }

    // The mappings alone (not where the controllers stand) are compared.
    bool operator==(const MidiMap& o) const noexcept { return mappings_ == o.mappings_; }
    bool operator!=(const MidiMap& o) const noexcept { return !(*this == o); }

private:
    // A controller message read: the controller's number and its value as a
    // 7-bit controller and, for either half of a pair, as the pair.
    struct Reading
    {
        int number = 0;
        float seven = 0.0f;
        int pair = -1; // coarse number of the pair the message belongs to
        float fourteen = 0.0f;
    };

    bool read(const ChannelMessage& m, bool mpeOn, Reading& r) noexcept;
    bool target(int parameter, const Reading& r, float& value) const noexcept;
    bool waiting(int parameter) const noexcept;
    bool takesOver(int parameter, float value, float now) noexcept;
    void remember(int parameter, float value) noexcept;

    std::array<MidiMapping, sound::parameterCount> mappings_ {};
    std::array<std::array<int, midi::pairedCoarseCount>, midiChannelCount> coarse_ {};
    std::array<bool, sound::parameterCount> engaged_ {};
    std::array<bool, sound::parameterCount> heard_ {};
    std::array<float, sound::parameterCount> last_ {};
};

// The window hands the audio thread a new map by copying it whole.
static_assert(std::is_trivially_copyable_v<MidiMap>);

} // namespace kel::midi
