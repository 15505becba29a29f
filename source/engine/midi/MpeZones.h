#pragma once

#include "ChannelMessage.h"

namespace kel::midi
{

// The two MPE zones. The lower zone's master is channel 0 (MIDI channel 1)
// and its members count up from channel 1; the upper zone's master is
// channel 15 (MIDI channel 16) and its members count down from channel 14.
enum class MpeSide
{
    lower,
    upper
};

// A pitch-bend range: semitones and cents (registered parameter 0).
struct BendRange
{
    int semitones = 0;
    int cents = 0;

    constexpr float inSemitones() const noexcept { return static_cast<float>(semitones) + 0.01f * static_cast<float>(cents); }
    constexpr bool operator==(const BendRange& o) const noexcept { return semitones == o.semitones && cents == o.cents; }
};

inline constexpr BendRange defaultMemberBend { 48, 0 };
inline constexpr BendRange defaultMasterBend { 2, 0 };
// The largest range a bend may have, and the most member channels a zone has.
inline constexpr int maxBendSemitones = 96;
inline constexpr int maxMemberChannels = 15;

struct MpeZone
{
    int members = 0; // 0: the zone is not in use
    BendRange memberBend = defaultMemberBend;
    BendRange masterBend = defaultMasterBend;

    constexpr bool active() const noexcept { return members > 0; }
};

// What a channel is in the zones.
struct MpeRole
{
    enum Kind
    {
        none,
        master,
        member
    };
    Kind kind = none;
    MpeSide side = MpeSide::lower;
};

// The zone layout and the bend ranges of each zone. A value type; nothing in
// it allocates, so the audio thread keeps and changes it.
class MpeZones
{
public:
    // An MPE configuration message for one side: sets its member count
    // (a count above 15 counts as 15, below 0 as 0; 0 ends the zone),
    // resets both of its bend ranges to the defaults, and shrinks the other
    // zone where the two would overlap (ending it when no member is left).
    void configure(MpeSide side, int memberCount) noexcept;

    // The MPE switch. On without any zone gives a lower zone of 15 members;
    // on with zones keeps them. Off ends both zones.
    void switchOn() noexcept;
    void switchOff() noexcept { *this = MpeZones {}; }
    bool on() const noexcept { return lower_.active() || upper_.active(); }

    const MpeZone& zone(MpeSide side) const noexcept { return side == MpeSide::lower ? lower_ : upper_; }
    MpeRole role(int channel) const noexcept;
    bool isMember(int channel) const noexcept { return role(channel).kind == MpeRole::member; }
    bool isMaster(int channel) const noexcept { return role(channel).kind == MpeRole::master; }

    // The bend range of a channel in a zone (members share their zone's
    // member range, the master has its own). False for a channel in no zone:
    // its range is the instrument's own.
    bool bendRange(int channel, BendRange& range) const noexcept;

    // Registered parameter 0 on a channel: on a member channel it sets the
    // range of every member of that zone, on a master channel the master's.
    // The semitones are clamped to 0..96 and cents to 0..99. False (nothing
    // changed) for a channel in no zone.
    bool setBendRange(int channel, BendRange range) noexcept;

private:
    MpeZone& zoneOf(MpeSide side) noexcept { return side == MpeSide::lower ? lower_ : upper_; }

    MpeZone lower_;
    MpeZone upper_;
};

} // namespace kel::midi
