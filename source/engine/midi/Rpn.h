#pragma once

#include <cstdint>

#include "ChannelMessage.h"

namespace kel::midi
{

// A registered parameter number: the coarse (controller 101) and fine
// (controller 100) halves as 7-bit values.
struct RpnNumber
{
    int coarse = 0;
    int fine = 0;

    constexpr bool operator==(const RpnNumber& o) const noexcept { return coarse == o.coarse && fine == o.fine; }
};

namespace rpn
{
inline constexpr RpnNumber bendRange { 0, 0 };
inline constexpr RpnNumber mpeConfiguration { 0, 6 };
inline constexpr RpnNumber null { 127, 127 };
} // namespace rpn

// A data entry that reached a registered parameter: which one, and whether it
// was the coarse (controller 6) or the fine (controller 38) half.
struct RpnWrite
{
    RpnNumber number;
    bool fine = false;
    int value = 0;
};

// One channel's registered-parameter selection, as MIDI 1.0 keeps it.
//
// The parameter is the pair of the latest 101 and 100 values, each kept on
// its own: a sender may change one half and leave the other as it was. Data
// entry (6 and 38) writes to it. A channel starts with the null parameter
// (127/127) selected, as after a reset; data entry to the null parameter or
// while a non-registered parameter (99/98) is selected writes nothing. So a
// half-sent selection from power-on, or after a null, leaves the other half
// at 127 and names no parameter anyone knows: it is ignored, never guessed.
class RpnReceiver
{
public:
    // Takes a controller message of this channel. Returns true, and fills
    // write, when it was data entry for a registered parameter.
    bool take(int number, int value, RpnWrite& write) noexcept;

    // Back to the null selection (reset all controllers does this).
    void reset() noexcept { *this = RpnReceiver {}; }

    const RpnNumber& selected() const noexcept { return selected_; }

private:
    RpnNumber selected_ = rpn::null;
    bool nonRegistered_ = false;
};

} // namespace kel::midi
