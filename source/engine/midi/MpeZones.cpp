#include "MpeZones.h"

#include <algorithm>

namespace kel::midi
{

namespace
{

// Channels left for members once both masters have theirs.
constexpr int sharedMemberChannels = midiChannelCount - 2;

constexpr MpeSide other(MpeSide side) noexcept
{
    return side == MpeSide::lower ? MpeSide::upper : MpeSide::lower;
}

} // namespace

void MpeZones::configure(MpeSide side, int memberCount) noexcept
{
    MpeZone& z = zoneOf(side);
    z = MpeZone {};
    z.members = std::clamp(memberCount, 0, maxMemberChannels);
    // The other zone keeps only the channels this one leaves it; when this
    // zone reaches the other master's channel, nothing is left.
    MpeZone& o = zoneOf(other(side));
    o.members = std::max(0, std::min(o.members, sharedMemberChannels - z.members));
    if (!o.active())
        o = MpeZone {};
}

void MpeZones::switchOn() noexcept
{
    if (!on())
        configure(MpeSide::lower, maxMemberChannels);
}

MpeRole MpeZones::role(int channel) const noexcept
{
    if (lower_.active())
    {
        if (channel == 0)
            return { MpeRole::master, MpeSide::lower };
        if (channel >= 1 && channel <= lower_.members)
            return { MpeRole::member, MpeSide::lower };
    }
    if (upper_.active())
    {
        constexpr int last = midiChannelCount - 1;
        if (channel == last)
            return { MpeRole::master, MpeSide::upper };
        if (channel < last && channel >= last - upper_.members)
            return { MpeRole::member, MpeSide::upper };
    }
    return {};
}

bool MpeZones::bendRange(int channel, BendRange& range) const noexcept
{
    const MpeRole r = role(channel);
    if (r.kind == MpeRole::none)
        return false;
    const MpeZone& z = zone(r.side);
    range = r.kind == MpeRole::member ? z.memberBend : z.masterBend;
    return true;
}

bool MpeZones::setBendRange(int channel, BendRange range) noexcept
{
    const MpeRole r = role(channel);
    if (r.kind == MpeRole::none)
        return false;
    range.semitones = std::clamp(range.semitones, 0, maxBendSemitones);
    range.cents = std::clamp(range.cents, 0, 99);
    MpeZone& z = zoneOf(r.side);
    (r.kind == MpeRole::member ? z.memberBend : z.masterBend) = range;
    return true;
}

} // namespace kel::midi
