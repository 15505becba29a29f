#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ExpressionRamp.h"
#include "MpeInput.h"
#include "MpeZonesState.h"

namespace
{

using kel::midi::MpeInput;
using kel::midi::MpeRole;
using kel::midi::MpeSide;
namespace midi = kel::midi;

struct Cc
{
    int channel;
    int number;
    int value;
};

// Controllers sent in order, and the one number they should leave behind.
struct ControllerCase
{
    const char* what;
    std::vector<Cc> controllers;
    int expected;
};

void send(kel::midi::MpeInput& in, const std::vector<Cc>& controllers)
{
    for (const Cc& c : controllers)
        in.take(midi::control(c.channel, c.number, c.value));
}

// A whole MPE configuration message: registered parameter 0/6, then its count.
std::vector<Cc> configuration(kel::midi::MpeSide side, int members)
{
    const int channel = side == MpeSide::lower ? 0 : 15;
    return { { channel, 101, 0 }, { channel, 100, 6 }, { channel, 6, members } };
}

// Registered parameter 0 (bend range) on a channel, coarse half only.
std::vector<Cc> bendRange(int channel, int semitones)
{
    return { { channel, 101, 0 }, { channel, 100, 0 }, { channel, 6, semitones } };
}

std::vector<Cc> operator+(std::vector<Cc> a, const std::vector<Cc>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

float rangeOf(const MpeInput& in, int channel)
{
    kel::midi::BendRange r;
    return in.zones().bendRange(channel, r) ? r.inSemitones() : -1.0f;
}

TEST(MpeZones, ConfigurationMessagesSetClampAndShrinkZones)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<kel::midi::MpeSide, int>> messages;
        int lower;
        int upper;
    };
    const std::vector<Case> cases = {
        { "lower zone of 15", { { kel::midi::MpeSide::lower, 15 } }, 15, 0 },
        { "upper zone alone", { { kel::midi::MpeSide::upper, 7 } }, 0, 7 },
        { "count above 15 counts as 15", { { kel::midi::MpeSide::lower, 16 } }, 15, 0 },
        { "count of 127", { { kel::midi::MpeSide::upper, 127 } }, 0, 15 },
        { "0 ends the zone", { { kel::midi::MpeSide::lower, 5 }, { kel::midi::MpeSide::lower, 0 } }, 0, 0 },
        { "0 ends one zone, the other stays", { { kel::midi::MpeSide::lower, 5 }, { kel::midi::MpeSide::upper, 4 }, { kel::midi::MpeSide::lower, 0 } }, 0, 4 },
        { "two zones that fit", { { kel::midi::MpeSide::lower, 7 }, { kel::midi::MpeSide::upper, 7 } }, 7, 7 },
        { "upper shrinks lower", { { kel::midi::MpeSide::lower, 7 }, { kel::midi::MpeSide::upper, 10 } }, 4, 10 },
        { "lower shrinks upper", { { kel::midi::MpeSide::upper, 5 }, { kel::midi::MpeSide::lower, 10 } }, 10, 4 },
        { "lower of 14 leaves upper master alone: upper ends", { { kel::midi::MpeSide::upper, 5 }, { kel::midi::MpeSide::lower, 14 } }, 14, 0 },
        { "lower of 15 takes channel 16: upper ends", { { kel::midi::MpeSide::upper, 5 }, { kel::midi::MpeSide::lower, 15 } }, 15, 0 },
        { "upper of 15 ends lower", { { kel::midi::MpeSide::lower, 3 }, { kel::midi::MpeSide::upper, 15 } }, 0, 15 },
        { "a later message replaces the count", { { kel::midi::MpeSide::lower, 3 }, { kel::midi::MpeSide::lower, 9 } }, 9, 0 },
    };
    for (const Case& c : cases)
    {
        kel::midi::MpeInput in;
        for (const auto& [side, members] : c.messages)
            send(in, configuration(side, members));
        EXPECT_EQ(in.zones().zone(kel::midi::MpeSide::lower).members, c.lower) << c.what;
        EXPECT_EQ(in.zones().zone(kel::midi::MpeSide::upper).members, c.upper) << c.what;
        EXPECT_EQ(in.zones().on(), c.lower + c.upper > 0) << c.what;
    }
}

TEST(MpeZones, ConfigurationOnlyOnMasterChannelsAndOnlyItsCoarseHalf)
{
    kel::midi::MpeInput in;
    send(in, { { 3, 101, 0 }, { 3, 100, 6 }, { 3, 6, 8 } });
    send(in, { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 38, 8 } });
    EXPECT_FALSE(in.zones().on());
}

TEST(MpeZones, RolesOfEveryChannel)
{
    kel::midi::MpeInput in;
    send(in, configuration(kel::midi::MpeSide::lower, 3));
    send(in, configuration(kel::midi::MpeSide::upper, 2));
    const std::vector<std::pair<kel::midi::MpeRole::Kind, MpeSide>> expected = {
        { MpeRole::master, MpeSide::lower }, { MpeRole::member, MpeSide::lower }, { MpeRole::member, MpeSide::lower },
        { MpeRole::member, MpeSide::lower }, { MpeRole::none, MpeSide::lower },   { MpeRole::none, MpeSide::lower },
        { MpeRole::none, MpeSide::lower },   { MpeRole::none, MpeSide::lower },   { MpeRole::none, MpeSide::lower },
        { MpeRole::none, MpeSide::lower },   { MpeRole::none, MpeSide::lower },   { MpeRole::none, MpeSide::lower },
        { MpeRole::none, MpeSide::lower },   { MpeRole::member, MpeSide::upper }, { MpeRole::member, MpeSide::upper },
        { MpeRole::master, MpeSide::upper },
    };
    for (int channel = 0; channel < 16; ++channel)
    {
        const kel::midi::MpeRole r = in.zones().role(channel);
        const auto& [kind, side] = expected[static_cast<std::size_t>(channel)];
        EXPECT_EQ(r.kind, kind) << "channel " << channel;
        if (kind != kel::midi::MpeRole::none)
        {
            EXPECT_EQ(r.side, side) << "channel " << channel;
        }
        EXPECT_EQ(in.zones().isMember(channel), kind == kel::midi::MpeRole::member) << "channel " << channel;
        EXPECT_EQ(in.zones().isMaster(channel), kind == kel::midi::MpeRole::master) << "channel " << channel;
    }
}

TEST(MpeZones, SwitchOnGivesFifteenMembersOnlyWithoutAZone)
{
    kel::midi::MpeZones zones;
    EXPECT_FALSE(zones.on());
    zones.switchOn();
    EXPECT_EQ(zones.zone(kel::midi::MpeSide::lower).members, 15);
    EXPECT_TRUE(zones.isMember(15));

    kel::midi::MpeZones configured;
    configured.configure(kel::midi::MpeSide::upper, 4);
    configured.switchOn();
    EXPECT_EQ(configured.zone(kel::midi::MpeSide::lower).members, 0);
    EXPECT_EQ(configured.zone(kel::midi::MpeSide::upper).members, 4);

    configured.switchOff();
    EXPECT_FALSE(configured.on());
    EXPECT_EQ(configured.role(15).kind, kel::midi::MpeRole::none);
}

TEST(MpeZones, BendRangesPerZoneFromRegisteredParameterZero)
{
    struct Case
    {
        const char* what;
        std::vector<Cc> after; // sent after lower 5 + upper 3
        std::vector<std::pair<int, float>> ranges; // channel, semitones (-1: in no zone)
    };
    const std::vector<Case> cases = {
        { "defaults", {}, { { 0, 2.0f }, { 1, 48.0f }, { 5, 48.0f }, { 6, -1.0f }, { 12, 48.0f }, { 15, 2.0f } } },
        { "a member sets every member of its zone, not the master nor the other zone",
          bendRange(3, 24),
          { { 0, 2.0f }, { 1, 24.0f }, { 5, 24.0f }, { 12, 48.0f }, { 15, 2.0f } } },
        { "the master sets only the master", bendRange(15, 12), { { 15, 12.0f }, { 14, 48.0f }, { 0, 2.0f }, { 2, 48.0f } } },
        { "cents from the fine half", { { 1, 101, 0 }, { 1, 100, 0 }, { 1, 6, 12 }, { 1, 38, 50 } }, { { 4, 12.5f } } },
        { "a coarse half after a fine one means 0 cents",
          { { 1, 101, 0 }, { 1, 100, 0 }, { 1, 6, 12 }, { 1, 38, 50 }, { 1, 6, 7 } },
          { { 2, 7.0f } } },
        { "more than 96 semitones is 96", bendRange(2, 127), { { 1, 96.0f } } },
        { "a channel in no zone changes nothing", bendRange(8, 5), { { 8, -1.0f }, { 1, 48.0f }, { 0, 2.0f } } },
        { "a configuration message resets its zone's ranges",
          [] {
              auto v = bendRange(1, 24);
              auto m = bendRange(0, 7);
              auto c = configuration(kel::midi::MpeSide::lower, 6);
              v.insert(v.end(), m.begin(), m.end());
              v.insert(v.end(), c.begin(), c.end());
              return v;
          }(),
          { { 1, 48.0f }, { 0, 2.0f } } },
    };
    for (const Case& c : cases)
    {
        kel::midi::MpeInput in;
        send(in, configuration(kel::midi::MpeSide::lower, 5));
        send(in, configuration(kel::midi::MpeSide::upper, 3));
        send(in, c.after);
        for (const auto& [channel, semitones] : c.ranges)
            EXPECT_FLOAT_EQ(rangeOf(in, channel), semitones) << c.what << ", channel " << channel;
    }
}

TEST(MpeZones, HalfSentRegisteredParametersAreNeverGuessed)
{
    const std::vector<ControllerCase> cases = {
        { "whole message", { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 6, 9 } }, 9 },
        { "fine half only from power-on", { { 0, 100, 6 }, { 0, 6, 9 } }, 0 },
        { "coarse half only from power-on", { { 0, 101, 0 }, { 0, 6, 9 } }, 0 },
        { "null after the selection", { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 101, 127 }, { 0, 100, 127 }, { 0, 6, 9 } }, 0 },
        { "one half after a null", { { 0, 101, 127 }, { 0, 100, 127 }, { 0, 100, 6 }, { 0, 6, 9 } }, 0 },
        { "one half changed keeps the other", { { 0, 101, 0 }, { 0, 100, 0 }, { 0, 6, 3 }, { 0, 100, 6 }, { 0, 6, 9 } }, 9 },
        { "data entry after a non-registered selection",
          { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 99, 0 }, { 0, 98, 6 }, { 0, 6, 9 } },
          0 },
        { "a registered half after non-registered selects again",
          { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 99, 0 }, { 0, 101, 0 }, { 0, 6, 9 } },
          9 },
        { "reset all controllers nulls the selection", { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 121, 0 }, { 0, 6, 9 } }, 0 },
        { "each channel selects for itself", { { 1, 101, 0 }, { 1, 100, 6 }, { 0, 6, 9 } }, 0 },
        { "repeated data entry writes again", { { 0, 101, 0 }, { 0, 100, 6 }, { 0, 6, 9 }, { 0, 6, 4 } }, 4 },
    };
    for (const ControllerCase& c : cases)
    {
        kel::midi::MpeInput in;
        send(in, c.controllers);
        EXPECT_EQ(in.zones().zone(kel::midi::MpeSide::lower).members, c.expected) << c.what;
    }
}

TEST(MpeExpression, BendPressureAndTimbreStayOnTheirChannel)
{
    kel::midi::MpeInput in;
    in.switchZones(true);
    in.take(midi::bend(3, 12000));
    in.take(midi::pressure(3, 100));
    in.take(midi::control(3, 74, 90));
    in.take(midi::control(3, 106, 5));

    const kel::midi::ChannelExpression& e = in.expression(3);
    EXPECT_EQ(e.bend, 12000);
    EXPECT_EQ(e.pressure, 100);
    EXPECT_EQ(e.timbre, (90 << 7) | 5);
    for (int channel : { 0, 2, 4, 15 })
    {
        const kel::midi::ChannelExpression& other = in.expression(channel);
        EXPECT_EQ(other.bend, 8192) << channel;
        EXPECT_EQ(other.pressure, 0) << channel;
        EXPECT_EQ(other.timbre, 64 << 7) << channel;
    }
}

TEST(MpeExpression, FourteenBitTimbre)
{
    const std::vector<ControllerCase> cases = {
        { "coarse only", { { 2, 74, 100 } }, 100 << 7 },
        { "coarse and fine", { { 2, 74, 100 }, { 2, 106, 77 } }, (100 << 7) | 77 },
        { "fine moves alone", { { 2, 74, 100 }, { 2, 106, 77 }, { 2, 106, 3 } }, (100 << 7) | 3 },
        { "a new coarse value clears the fine half", { { 2, 74, 100 }, { 2, 106, 77 }, { 2, 74, 20 } }, 20 << 7 },
        { "a fine half of another channel", { { 2, 74, 100 }, { 5, 106, 77 } }, 100 << 7 },
    };
    for (const ControllerCase& c : cases)
    {
        kel::midi::MpeInput in;
        send(in, c.controllers);
        EXPECT_EQ(in.expression(2).timbre, c.expected) << c.what;
    }
    kel::midi::ChannelExpression top;
    top.timbre = 16383;
    EXPECT_EQ(top.timbreAmount(), 1.0f);
}

TEST(MpeExpression, BendAmountReachesBothEndsAndIsZeroAtTheCentre)
{
    const std::vector<std::pair<int, float>> cases = { { 0, -1.0f }, { 4096, -0.5f }, { 8192, 0.0f }, { 16383, 1.0f } };
    for (const auto& [raw, amount] : cases)
    {
        kel::midi::MpeInput in;
        in.take(midi::bend(7, raw));
        EXPECT_EQ(in.expression(7).bendAmount(), amount) << raw;
    }
}

TEST(MpeExpression, ANoteIsBentByItsChannelAndItsZoneMaster)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> bends; // channel, 14-bit value
        std::vector<std::pair<int, float>> semitones; // channel, bend of its notes
    };
    const std::vector<Case> cases = {
        { "a member alone", { { 2, 16383 } }, { { 2, 48.0f }, { 3, 0.0f }, { 0, 0.0f }, { 14, 0.0f } } },
        { "the master moves every member of its zone and its own notes",
          { { 0, 0 } },
          { { 0, -2.0f }, { 1, -2.0f }, { 5, -2.0f }, { 14, 0.0f }, { 9, 0.0f } } },
        { "member and master add up", { { 3, 4096 }, { 0, 16383 } }, { { 3, -22.0f }, { 4, 2.0f } } },
        { "the upper zone has its own master", { { 15, 16383 }, { 13, 0 } }, { { 13, -46.0f }, { 14, 2.0f }, { 1, 0.0f } } },
        { "outside the zones the instrument's range", { { 9, 16383 }, { 0, 16383 } }, { { 9, 12.0f } } },
    };
    for (const Case& c : cases)
    {
        kel::midi::MpeInput in;
        kel::midi::MpeZones zones;
        zones.configure(kel::midi::MpeSide::lower, 5);
        zones.configure(kel::midi::MpeSide::upper, 2);
        in.setZones(zones);
        for (const auto& [channel, value] : c.bends)
            in.take(midi::bend(channel, value));
        for (const auto& [channel, semitones] : c.semitones)
            EXPECT_FLOAT_EQ(in.bendSemitones(channel, 12.0f), semitones) << c.what << ", channel " << channel;
    }
}

TEST(MpeExpression, ResetAllControllersCentresBendAndClearsPressure)
{
    kel::midi::MpeInput in;
    in.take(midi::bend(4, 100));
    in.take(midi::pressure(4, 90));
    in.take(midi::keyPressure(4, 60, 70));
    in.take(midi::control(4, 74, 10));
    EXPECT_EQ(in.take(midi::control(4, 121, 0)).kind, kel::midi::MpeChange::Kind::reset);
    EXPECT_EQ(in.expression(4).bend, 8192);
    EXPECT_EQ(in.expression(4).pressure, 0);
    EXPECT_EQ(in.keyPressure(4, 60), 0);
    EXPECT_EQ(in.expression(4).timbre, 10 << 7);
}

TEST(MpeExpression, PolyAftertouchPerKeyOutsideMemberChannels)
{
    kel::midi::MpeInput in;
    in.take(midi::keyPressure(2, 60, 90));
    in.take(midi::keyPressure(2, 64, 30));
    EXPECT_EQ(in.keyPressure(2, 60), 90);
    EXPECT_EQ(in.keyPressure(2, 64), 30);
    EXPECT_EQ(in.keyPressure(3, 60), 0);

    kel::midi::MpeZones zones;
    zones.configure(kel::midi::MpeSide::lower, 4);
    in.setZones(zones);
    EXPECT_EQ(in.take(midi::keyPressure(2, 62, 50)).kind, kel::midi::MpeChange::Kind::nothing);
    EXPECT_EQ(in.keyPressure(2, 62), 0);
    EXPECT_EQ(in.take(midi::keyPressure(0, 62, 50)).kind, kel::midi::MpeChange::Kind::keyPressure) << "master channel";
    EXPECT_EQ(in.keyPressure(0, 62), 50);
}

TEST(MpeExpression, ANotePlaysWithItsChannelsAndItsMastersPressureAndTimbre)
{
    // A lower zone of four members (channels 1..4), master channel 0; channel
    // 9 lies outside.
    struct Case
    {
        const char* what;
        std::vector<kel::midi::ChannelMessage> messages;
        int channel, key;
        float pressure, timbre;
    };
    const std::vector<Case> cases {
        { "nothing sent", {}, 2, 60, 0.0f, 0.0f },
        { "a member's own", { midi::pressure(2, 127), midi::control(2, 74, 127) }, 2, 60, 1.0f, (127 * 128 - 8192) / 8191.0f },
        { "another member's do not reach it", { midi::pressure(3, 127), midi::control(3, 74, 0) }, 2, 60, 0.0f, 0.0f },
        { "the master's add to the member's", { midi::pressure(2, 40), midi::pressure(0, 30), midi::control(2, 74, 80), midi::control(0, 74, 72) },
          2, 60, 70.0f / 127, (80 - 64) * 128.0f / 8191 + (72 - 64) * 128.0f / 8191 },
        { "together at most full", { midi::pressure(2, 100), midi::pressure(0, 100), midi::control(2, 74, 0), midi::control(0, 74, 0) }, 2, 60, 1.0f, -1.0f },
        { "the master's own notes: their poly aftertouch and the master's pressure",
          { midi::keyPressure(0, 60, 20), midi::pressure(0, 30), midi::control(0, 74, 0) }, 0, 60, 50.0f / 127, -1.0f },
        { "outside the zone: poly aftertouch, no timbre",
          { midi::keyPressure(9, 60, 64), midi::pressure(9, 127), midi::pressure(0, 127), midi::control(9, 74, 127) }, 9, 60, 64.0f / 127, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MpeInput in;
        kel::midi::MpeZones zones;
        zones.configure(MpeSide::lower, 4);
        in.setZones(zones);
        for (const kel::midi::ChannelMessage& m : c.messages)
            in.take(m);
        EXPECT_NEAR(in.notePressure(c.channel, c.key), c.pressure, 1e-6f);
        EXPECT_NEAR(in.noteTimbre(c.channel), c.timbre, 1e-6f);
    }
}

TEST(MpeZonesState, LayoutsSurvivePackingAndTextAndBadTextIsRefused)
{
    std::vector<MpeInput> layouts(4);
    layouts[1].switchZones(true);
    send(layouts[2], configuration(MpeSide::upper, 5) + bendRange(14, 12) + bendRange(15, 7));
    send(layouts[3], configuration(MpeSide::lower, 6) + configuration(MpeSide::upper, 8)
                         + std::vector<Cc> { { 1, 101, 0 }, { 1, 100, 0 }, { 1, 6, 96 }, { 1, 38, 99 } });
    for (const MpeInput& in : layouts)
    {
        const kel::midi::MpeZones& z = in.zones();
        SCOPED_TRACE(kel::midi::writeZones(z));
        EXPECT_TRUE(kel::midi::sameZones(kel::midi::unpackZones(kel::midi::packZones(z)), z));
        kel::midi::MpeZones read;
        ASSERT_TRUE(kel::midi::readZones(kel::midi::writeZones(z), read));
        EXPECT_TRUE(kel::midi::sameZones(read, z));
    }
    EXPECT_EQ(kel::midi::writeZones(layouts[2].zones()), "lower 0 48:0 2:0 upper 5 12:0 7:0");

    for (const char* bad : { "", "lower 15", "lower 16 48:0 2:0 upper 0 48:0 2:0", "lower 8 48:0 2:0 upper 7 48:0 2:0",
                             "lower 4 97:0 2:0 upper 0 48:0 2:0", "lower 4 48:100 2:0 upper 0 48:0 2:0",
                             "lower 4 48:0 2:0 upper 0 48:0 2:0 and more", "upper 4 48:0 2:0 lower 0 48:0 2:0" })
    {
        kel::midi::MpeZones z = layouts[3].zones();
        EXPECT_FALSE(kel::midi::readZones(bad, z)) << bad;
        EXPECT_TRUE(kel::midi::sameZones(z, layouts[3].zones())) << bad;
    }
}

TEST(ExpressionRamp, ArrivesExactlyInTheSetTimeWithoutSteps)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        kel::midi::ExpressionRamp ramp;
        ramp.prepare(rate, 5.0);
        const int samples = static_cast<int>(std::round(rate * 0.005));
        EXPECT_EQ(ramp.rampSamples(), samples) << rate;
        ramp.jumpTo(0.0f);
        ramp.setTarget(1.0f);
        float previous = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            const float v = ramp.next();
            EXPECT_GT(v, previous) << rate << " sample " << i;
            EXPECT_LE(v - previous, 1.0f / static_cast<float>(samples) * 1.001f) << rate << " sample " << i;
            previous = v;
        }
        EXPECT_EQ(previous, 1.0f) << rate;
        EXPECT_FALSE(ramp.moving());
        EXPECT_EQ(ramp.next(), 1.0f);
    }
}

TEST(ExpressionRamp, NewTargetContinuesFromWhereItIsAndJumpIsImmediate)
{
    kel::midi::ExpressionRamp ramp;
    ramp.prepare(48000.0, 1.0); // 48 samples
    ramp.jumpTo(0.5f);
    EXPECT_EQ(ramp.next(), 0.5f);
    ramp.setTarget(1.0f);
    for (int i = 0; i < 24; ++i)
        ramp.next();
    const float halfway = ramp.value();
    EXPECT_NEAR(halfway, 0.75f, 1e-6f);
    ramp.setTarget(0.0f);
    EXPECT_NEAR(ramp.next(), halfway - halfway / 48.0f, 1e-6f);
    ramp.jumpTo(0.25f);
    EXPECT_EQ(ramp.next(), 0.25f);
}

} // namespace
