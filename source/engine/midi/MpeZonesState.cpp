#include "MpeZonesState.h"

#include <cstdio>

namespace kel::midi
{

namespace
{

constexpr int lowerMaster = 0;
constexpr int upperMaster = midiChannelCount - 1;

// A zone's first member channel.
constexpr int firstMember(MpeSide side) noexcept { return side == MpeSide::lower ? lowerMaster + 1 : upperMaster - 1; }
constexpr int masterOf(MpeSide side) noexcept { return side == MpeSide::lower ? lowerMaster : upperMaster; }

bool sameZone(const MpeZone& a, const MpeZone& b) noexcept
{
    return a.members == b.members && a.memberBend == b.memberBend && a.masterBend == b.masterBend;
}

// 7 bits each for a range's semitones (0..96) and cents (0..99).
std::uint64_t packRange(const BendRange& r) noexcept
{
    return static_cast<std::uint64_t>(r.semitones & 0x7f) | static_cast<std::uint64_t>(r.cents & 0x7f) << 7;
}

BendRange unpackRange(std::uint64_t bits) noexcept
{
    return { static_cast<int>(bits & 0x7f), static_cast<int>(bits >> 7 & 0x7f) };
}

// 4 bits of members and two ranges: 32 bits a zone.
std::uint64_t packZone(const MpeZone& z) noexcept
{
    return static_cast<std::uint64_t>(z.members & 0xf) | packRange(z.memberBend) << 4 | packRange(z.masterBend) << 18;
}

MpeZone unpackZone(std::uint64_t bits) noexcept
{
    MpeZone z;
    z.members = static_cast<int>(bits & 0xf);
    z.memberBend = unpackRange(bits >> 4 & 0x3fff);
    z.masterBend = unpackRange(bits >> 18 & 0x3fff);
    return z;
}

// Sets one side's zone through the messages that would make it.
void place(MpeZones& zones, MpeSide side, const MpeZone& z) noexcept
{
    if (!z.active())
        return;
    zones.configure(side, z.members);
    zones.setBendRange(firstMember(side), z.memberBend);
    zones.setBendRange(masterOf(side), z.masterBend);
}

MpeZones built(const MpeZone& lower, const MpeZone& upper) noexcept
{
    MpeZones zones;
    place(zones, MpeSide::lower, lower);
    place(zones, MpeSide::upper, upper);
    return zones;
}

bool legalRange(const BendRange& r) noexcept
{
    return r.semitones >= 0 && r.semitones <= maxBendSemitones && r.cents >= 0 && r.cents <= 99;
}

bool legalZone(const MpeZone& z) noexcept
{
    return z.members >= 0 && z.members <= maxMemberChannels && legalRange(z.memberBend) && legalRange(z.masterBend);
}

} // namespace

bool sameZones(const MpeZones& a, const MpeZones& b) noexcept
{
    return sameZone(a.zone(MpeSide::lower), b.zone(MpeSide::lower))
           && sameZone(a.zone(MpeSide::upper), b.zone(MpeSide::upper));
}

MpeZones zonesOfSwitch(bool on) noexcept
{
    MpeZones zones;
    if (on)
        zones.switchOn();
    return zones;
}

std::uint64_t packZones(const MpeZones& zones) noexcept
{
    return packZone(zones.zone(MpeSide::lower)) | packZone(zones.zone(MpeSide::upper)) << 32;
}

MpeZones unpackZones(std::uint64_t word) noexcept
{
    return built(unpackZone(word & 0xffffffffu), unpackZone(word >> 32));
}

std::string writeZones(const MpeZones& zones)
{
    const MpeZone& l = zones.zone(MpeSide::lower);
    const MpeZone& u = zones.zone(MpeSide::upper);
    char text[96];
    std::snprintf(text, sizeof text, "lower %d %d:%d %d:%d upper %d %d:%d %d:%d", l.members, l.memberBend.semitones,
                  l.memberBend.cents, l.masterBend.semitones, l.masterBend.cents, u.members, u.memberBend.semitones,
                  u.memberBend.cents, u.masterBend.semitones, u.masterBend.cents);
    return text;
}

bool readZones(const std::string& text, MpeZones& zones)
{
    MpeZone l;
    MpeZone u;
    int used = 0;
    const int fields = std::sscanf(text.c_str(), " lower %d %d:%d %d:%d upper %d %d:%d %d:%d %n", &l.members,
                                   &l.memberBend.semitones, &l.memberBend.cents, &l.masterBend.semitones,
                                   &l.masterBend.cents, &u.members, &u.memberBend.semitones, &u.memberBend.cents,
                                   &u.masterBend.semitones, &u.masterBend.cents, &used);
    if (fields != 10 || static_cast<std::size_t>(used) != text.size() || !legalZone(l) || !legalZone(u))
        return false;
    // Both in use, they share the fourteen channels between the masters.
    if (l.active() && u.active() && l.members + u.members > midiChannelCount - 2)
        return false;
    zones = built(l, u);
    return true;
}

} // namespace kel::midi
