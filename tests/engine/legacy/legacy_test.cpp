#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Controls.h"
#include "Hash.h"
#include "LegacyEngine.h"

namespace
{

constexpr double twoPi = 6.283185307179586;

// A prepared engine snapped to a record, as the processor leaves it.
kel::legacy::Engine preparedEngine(const kel::legacy::Controls& c, double sampleRate = 48000.0)
{
    kel::legacy::Engine e;
    e.prepare(sampleRate);
    e.reset();
    e.snap(c);
    return e;
}

void run(kel::legacy::Engine& e, const kel::legacy::Controls& c, int samples)
{
    for (int i = 0; i < samples; ++i)
        e.tick(c);
}

int voiceWithNote(const kel::legacy::Engine& e, int note)
{
    for (int i = 0; i < kel::legacy::Engine::voiceCount; ++i)
        if (e.voices()[i].note == note)
            return i;
    return -1;
}

} // namespace

TEST(LegacyControls, FromControlsCopiesTheFirstNineFields)
{
    kel::sound::Controls c;
    c.x = 0.1f;
    c.y = 0.2f;
    c.matter = 0.3f;
    c.alien = 0.4f;
    c.motion = 0.5f;
    c.bloom = 0.6f;
    c.space = 0.7f;
    c.gain = 0.8f;
    c.seed = 777;
    const kel::legacy::Controls l = kel::legacy::fromControls(c);
    EXPECT_EQ(l.x, 0.1f);
    EXPECT_EQ(l.y, 0.2f);
    EXPECT_EQ(l.matter, 0.3f);
    EXPECT_EQ(l.alien, 0.4f);
    EXPECT_EQ(l.motion, 0.5f);
    EXPECT_EQ(l.bloom, 0.6f);
    EXPECT_EQ(l.space, 0.7f);
    EXPECT_EQ(l.gain, 0.8f);
    EXPECT_EQ(l.seed, 777);

    const kel::sound::Controls d;
    const kel::legacy::Controls ld;
    EXPECT_EQ(ld.matter, d.matter);
    EXPECT_EQ(ld.bloom, d.bloom);
    EXPECT_EQ(ld.gain, d.gain);
    EXPECT_EQ(ld.seed, d.seed);
}

TEST(LegacyEngine, SilentWithoutNotesForAnyRecord)
{
    kel::legacy::Controls loud;
    loud.matter = loud.alien = loud.motion = loud.bloom = loud.space = loud.gain = 1.0f;
    loud.x = 0.0f;
    loud.seed = 65535;
    for (const kel::legacy::Controls& c : { kel::legacy::Controls {}, loud })
    {
        kel::legacy::Engine e = preparedEngine(c);
        for (int i = 0; i < 20000; ++i)
        {
            const auto [l, r] = e.tick(c);
            ASSERT_EQ(l, 0.0f) << "sample " << i;
            ASSERT_EQ(r, 0.0f) << "sample " << i;
        }
    }
}

TEST(LegacyEngine, ThirteenthNoteStealsTheOldestVoiceEvenIfHeld)
{
    kel::legacy::Engine e = preparedEngine({});
    for (int n = 0; n < 12; ++n)
        e.noteOn(40 + n, 1, 0.8f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e.voices()[i].note, 40 + i);

    run(e, {}, 100);
    e.noteOn(70, 2, 0.5f);
    EXPECT_EQ(e.voices()[0].note, 70);
    EXPECT_EQ(e.voices()[0].channel, 2);
    EXPECT_EQ(e.voices()[0].env, 0.0f) << "a stolen voice starts from silence";
    EXPECT_EQ(e.voices()[0].filter, 0.0f);
    EXPECT_EQ(e.voices()[0].carrierPhase, 0.0);
    EXPECT_EQ(e.voices()[0].age, 13u);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(e.voices()[i].note, 40 + i);

    // Next steal goes to the voice with the smallest age, not to slot 0 again.
    e.noteOn(71, 1, 0.5f);
    EXPECT_EQ(e.voices()[1].note, 71);
    EXPECT_EQ(e.voices()[0].note, 70);
    EXPECT_EQ(e.activeVoices(), 12);
}

TEST(LegacyEngine, FreeVoiceIsTakenBeforeStealing)
{
    kel::legacy::Controls fast;
    fast.bloom = 0.0f;
    kel::legacy::Engine e = preparedEngine(fast);
    for (int n = 0; n < 12; ++n)
        e.noteOn(40 + n, 1, 1.0f);
    run(e, fast, 200);
    e.noteOff(45, 1);
    run(e, fast, 48000); // release of 35 ms decays far below the free level
    EXPECT_EQ(e.voices()[5].note, -1);
    EXPECT_EQ(e.activeVoices(), 11);

    e.noteOn(90, 1, 1.0f);
    EXPECT_EQ(e.voices()[5].note, 90);
    EXPECT_EQ(e.voices()[0].note, 40);
}

TEST(LegacyEngine, NoteOffMatchesNoteAndChannelOnly)
{
    kel::legacy::Engine e = preparedEngine({});
    e.noteOn(60, 1, 1.0f);
    e.noteOn(60, 2, 1.0f);
    e.noteOn(61, 1, 1.0f);
    e.noteOff(60, 1);
    EXPECT_FALSE(e.voices()[0].gate);
    EXPECT_TRUE(e.voices()[1].gate);
    EXPECT_TRUE(e.voices()[2].gate);
}

TEST(LegacyEngine, NoteOnRejectsOutOfRangeInput)
{
    kel::legacy::Engine e = preparedEngine({});
    e.noteOn(60, 0, 1.0f);
    e.noteOn(60, 17, 1.0f);
    e.noteOn(-1, 1, 1.0f);
    e.noteOn(128, 1, 1.0f);
    EXPECT_EQ(e.activeVoices(), 0);

    e.noteOn(60, 16, 3.0f);
    e.noteOn(61, 16, -1.0f);
    e.noteOn(62, 16, std::nanf(""));
    EXPECT_EQ(e.voices()[0].velocity, 1.0f);
    EXPECT_EQ(e.voices()[1].velocity, 0.0f);
    EXPECT_EQ(e.voices()[2].velocity, 0.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const auto [l, r] = e.tick({});
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
}

TEST(LegacyEngine, SustainPedalHoldsReleasedKeysOnItsChannel)
{
    kel::legacy::Engine e = preparedEngine({});
    e.noteOn(60, 3, 1.0f);
    e.noteOn(64, 4, 1.0f);
    run(e, {}, 2000);
    e.setSustain(2, true); // channel 3
    e.noteOff(60, 3);
    e.noteOff(64, 4);

    float before = e.voices()[0].env;
    const float otherBefore = e.voices()[1].env;
    run(e, {}, 2000);
    EXPECT_GT(e.voices()[0].env, before) << "a sustained key keeps rising";
    EXPECT_LT(e.voices()[1].env, otherBefore) << "the pedal of another channel does not hold";

    e.setSustain(2, false);
    before = e.voices()[0].env;
    run(e, {}, 100);
    EXPECT_LT(e.voices()[0].env, before) << "releasing the pedal starts the decay";
}

TEST(LegacyEngine, ReleasedVoiceFreesItselfBelowThreshold)
{
    kel::legacy::Controls c;
    c.bloom = 0.1f;
    kel::legacy::Engine e = preparedEngine(c);
    e.noteOn(60, 1, 1.0f);
    run(e, c, 1000);
    e.noteOff(60, 1);
    int samples = 0;
    while (e.voices()[0].note >= 0 && samples < 10 * 48000)
    {
        const float before = e.voices()[0].env;
        e.tick(c);
        ++samples;
        if (e.voices()[0].note >= 0)
            ASSERT_LT(e.voices()[0].env, before);
        else
            EXPECT_LT(before * std::exp(-1.0f / ((2.8f * 0.1f + 0.035f) * 48000.0f)), 0.00003f);
    }
    EXPECT_EQ(e.voices()[0].note, -1);
    EXPECT_GT(samples, 1000);
}

TEST(LegacyEngine, BendIsLimitedToTwoSemitones)
{
    struct Case
    {
        int bendRange;
        float wheel;
        float depth;
        float expected;
    };
    const Case cases[] = {
        { 2, 1.0f, 1.0f, 2.0f },   { 12, 1.0f, 1.0f, 2.0f },   { 24, -1.0f, 1.0f, -2.0f },
        { 1, 1.0f, 1.0f, 1.0f },   { 12, 0.1f, 0.5f, 0.6f },   { 12, 1.0f, 0.0f, 0.0f },
        { 2, -0.25f, 1.0f, -0.5f },
    };
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(kel::legacy::bendSemitones(k.bendRange, k.wheel, k.depth), k.expected)
            << k.bendRange << " x " << k.wheel << " x " << k.depth;
    EXPECT_EQ(kel::legacy::bendSemitones(2, std::nanf(""), 1.0f), 0.0f);
}

TEST(LegacyEngine, VoicePitchFollowsChannelBendUpToTheLimit)
{
    kel::legacy::Controls still;
    still.motion = 0.0f; // no wobble: the phase step is the bare note frequency
    const struct
    {
        float written;
        double heard;
    } cases[] = { { 0.0f, 0.0 }, { 1.0f, 1.0 }, { -1.5f, -1.5 }, { 12.0f, 2.0 }, { -48.0f, -2.0 } };
    for (const auto& k : cases)
    {
        kel::legacy::Engine e = preparedEngine(still);
        e.setBend(4, k.written);
        e.noteOn(60, 5, 1.0f);
        e.tick(still);
        const double f0 = 440.0 * std::pow(2.0, (-9.0 + k.heard) / 12.0);
        EXPECT_DOUBLE_EQ(e.voices()[0].carrierPhase, twoPi * f0 / 48000.0) << "bend " << k.written;
    }
}

TEST(LegacyEngine, FrequenciesAreLimitedBelowNyquist)
{
    kel::legacy::Controls c;
    c.motion = 0.0f;
    kel::legacy::Engine e = preparedEngine(c, 8000.0);
    e.noteOn(127, 1, 1.0f); // about 12.5 kHz, far above 0.22 x 8000
    e.tick(c);
    EXPECT_DOUBLE_EQ(e.voices()[0].carrierPhase, twoPi * (0.22 * 8000.0) / 8000.0);
    EXPECT_DOUBLE_EQ(e.voices()[0].modPhase, twoPi * (0.22 * 8000.0) / 8000.0);
}

TEST(LegacyEngine, SnapTakesTheGalaxyTraitsThenTheyGlideEvery32Samples)
{
    kel::legacy::Controls from;
    from.x = 0.2f;
    from.y = 0.7f;
    from.seed = 99;
    kel::legacy::Controls to = from;
    to.x = 0.85f;
    to.y = 0.15f;

    kel::legacy::Engine e = preparedEngine({});
    e.snap(from);
    const kel::legacy::Traits start = kel::legacy::galaxyTraits(from.x, from.y, from.seed);
    const kel::legacy::Traits target = kel::legacy::galaxyTraits(to.x, to.y, to.seed);
    for (int j = 0; j < 6; ++j)
        ASSERT_EQ(e.traits()[j], start[j]);

    kel::legacy::Traits expected = start;
    for (int block = 0; block < 4; ++block)
    {
        for (int j = 0; j < 6; ++j)
            expected[j] += (target[j] - expected[j]) * 0.025f;
        for (int i = 0; i < 32; ++i)
        {
            e.tick(to);
            for (int j = 0; j < 6; ++j)
                ASSERT_EQ(e.traits()[j], expected[j]) << "block " << block << " sample " << i << " trait " << j;
        }
    }
    for (int j = 0; j < 6; ++j)
        EXPECT_NE(e.traits()[j], target[j]);

    // A new snap lands on the new point at once and restarts the cadence.
    e.tick(to);
    e.snap(to);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(e.traits()[j], target[j]);
}

TEST(LegacyEngine, SnapSetsAndTickGlidesTheControls)
{
    kel::legacy::Controls a;
    a.matter = 0.1f;
    a.gain = 0.2f;
    kel::legacy::Controls b = a;
    b.matter = 0.9f;
    b.gain = 1.0f;
    b.seed = 5;

    kel::legacy::Engine e = preparedEngine(a);
    EXPECT_EQ(e.smooth().matter, 0.1f);
    e.tick(b);
    const float g = 1.0f - std::exp(-1.0f / (0.025f * 48000.0f));
    EXPECT_EQ(e.smooth().matter, 0.1f + (0.9f - 0.1f) * g);
    EXPECT_EQ(e.smooth().gain, 0.2f + (1.0f - 0.2f) * g);
    EXPECT_EQ(e.smooth().seed, 5);

    // 25 ms time constant: after 25 ms about 63 % of the way.
    run(e, b, 1199);
    EXPECT_NEAR((e.smooth().matter - 0.1f) / 0.8f, 1.0f - std::exp(-1.0f), 1e-3);
}

TEST(LegacyGalaxyTraits, BlendsStarsByInverseSquareDistance)
{
    // Independent double-precision evaluation of the weighted star blend.
    auto reference = [](double x, double y, int seed, int j) {
        double num = 0.0, den = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            const double theta = k * twoPi / 8.0 - twoPi / 4.0;
            const double dx = x - (0.5 + 0.39 * std::cos(theta));
            const double dy = y - (0.5 + 0.39 * std::sin(theta));
            const double w = 1.0 / std::pow(dx * dx + 0.018 + dy * dy, 2.0);
            num += w * kel::dsp::unitHash(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>(j + 1));
            den += w;
        }
        return num / den;
    };
    const struct
    {
        float x, y;
        int seed;
    } points[] = { { 0.5f, 0.5f, 1 }, { 0.0f, 0.0f, 65535 }, { 1.0f, 0.3f, 42 }, { 0.5f, 0.11f, 7 }, { 0.77f, 0.9f, 31 } };
    for (const auto& p : points)
    {
        const kel::legacy::Traits t = kel::legacy::galaxyTraits(p.x, p.y, p.seed);
        for (int j = 0; j < 6; ++j)
            EXPECT_NEAR(t[j], reference(p.x, p.y, p.seed, j), 2e-6) << p.x << "," << p.y << " seed " << p.seed << " trait " << j;
    }
}

TEST(LegacyGalaxyTraits, StarPositionDominatesButOthersStillCount)
{
    const int seed = 12345;
    const kel::legacy::Traits t = kel::legacy::galaxyTraits(0.5f, 0.11f, seed); // star 0
    for (int j = 0; j < 6; ++j)
    {
        const float own = kel::dsp::unitHash(seed, 1, static_cast<std::uint32_t>(j + 1));
        EXPECT_NEAR(t[j], own, 0.1f) << "trait " << j;
        EXPECT_NE(t[j], own) << "trait " << j;
    }
}

TEST(LegacyEngine, TickBeforePrepareIsSilentButAdvancesEnvelopes)
{
    kel::legacy::Controls c;
    c.bloom = 0.0f;
    kel::legacy::Engine e;
    EXPECT_EQ(e.delayLength(), 0u);
    e.snap(c);
    e.noteOn(60, 1, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        const auto [l, r] = e.tick(c);
        ASSERT_EQ(l, 0.0f);
        ASSERT_EQ(r, 0.0f);
    }
    EXPECT_GT(e.voices()[0].env, 0.9f);
    e.noteOff(60, 1);
    run(e, c, 48000);
    EXPECT_EQ(e.voices()[0].note, -1);
    e.reset(); // clearing without delay lines is fine too
    e.snap(c);
}

TEST(LegacyEngine, PrepareSizesTheDelayLinesForTheClampedRate)
{
    const struct
    {
        double requested;
        double used;
    } cases[] = { { 44100.0, 44100.0 }, { 48000.0, 48000.0 }, { 1000.0, 8000.0 }, { 1.0e6, 192000.0 }, { std::nan(""), 48000.0 } };
    for (const auto& k : cases)
    {
        kel::legacy::Engine e;
        e.prepare(k.requested);
        EXPECT_EQ(e.getSampleRate(), k.used);
        EXPECT_EQ(e.delayLength(), static_cast<std::size_t>(k.used * 0.73) + 1);
    }
}

TEST(LegacyEngine, OutputStaysFiniteAndBoundedForExtremeControls)
{
    std::vector<kel::legacy::Controls> records;
    for (float v : { 0.0f, 1.0f })
        for (float x : { 0.0f, 1.0f })
        {
            kel::legacy::Controls c;
            c.x = x;
            c.y = 1.0f - x;
            c.matter = c.alien = c.motion = c.space = c.gain = v;
            c.bloom = 1.0f - v;
            c.seed = v > 0.5f ? 65535 : 1;
            records.push_back(c);
        }
    kel::legacy::Controls wild; // outside every range, as a broken caller might send
    wild.x = -3.0f;
    wild.y = std::nanf("");
    wild.matter = 40.0f;
    wild.alien = std::numeric_limits<float>::infinity();
    wild.motion = 9.0f;
    wild.bloom = -2.0f;
    wild.space = 5.0f;
    wild.gain = 100.0f;
    wild.seed = -7;
    records.push_back(wild);

    for (double rate : { 8000.0, 192000.0 })
        for (const kel::legacy::Controls& c : records)
        {
            kel::legacy::Engine e = preparedEngine(c, rate);
            for (int n = 0; n < 12; ++n)
                e.noteOn(n * 11, 1 + n, 1.0f);
            e.setBend(0, 2.0f);
            e.setBend(1, -100.0f);
            e.setBend(2, std::nanf(""));
            const int samples = static_cast<int>(rate);
            for (int i = 0; i < samples; ++i)
            {
                if (i == samples / 2)
                    for (int n = 0; n < 12; ++n)
                        e.noteOff(n * 11, 1 + n);
                const auto [l, r] = e.tick(c);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "rate " << rate << " sample " << i;
                ASSERT_LE(std::abs(l), 1.0f);
                ASSERT_LE(std::abs(r), 1.0f);
            }
        }
}

TEST(LegacyEngine, CrossFedDelayRingsOnAfterTheVoicesEndUnlessReset)
{
    for (float space : { 0.0f, 1.0f })
    {
        kel::legacy::Controls c;
        c.bloom = 0.0f;
        c.space = space;
        c.gain = 1.0f;
        kel::legacy::Engine e = preparedEngine(c);
        e.noteOn(57, 1, 1.0f);
        run(e, c, 2400);
        e.noteOff(57, 1);
        int guard = 0;
        while (e.activeVoices() > 0 && guard++ < 48000)
            e.tick(c);
        ASSERT_EQ(e.activeVoices(), 0);

        float tail = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const auto [l, r] = e.tick(c);
            tail = std::max({ tail, std::abs(l), std::abs(r) });
        }
        if (space == 0.0f)
            EXPECT_EQ(tail, 0.0f);
        else
            EXPECT_GT(tail, 1e-4f);

        e.reset();
        for (int i = 0; i < 48000; ++i)
        {
            const auto [l, r] = e.tick(c);
            ASSERT_EQ(l, 0.0f);
            ASSERT_EQ(r, 0.0f);
        }
    }
}

TEST(LegacyEngine, SameInputGivesTheSameSamplesBitForBit)
{
    kel::legacy::Controls c;
    c.x = 0.3f;
    c.y = 0.8f;
    c.seed = 2024;
    c.alien = 0.7f;
    auto render = [&c] {
        kel::legacy::Engine e = preparedEngine(c, 44100.0);
        e.noteOn(48, 1, 0.9f);
        e.noteOn(55, 1, 0.7f);
        std::vector<float> out;
        for (int i = 0; i < 4000; ++i)
        {
            kel::legacy::Controls moving = c;
            moving.matter = static_cast<float>(i) / 4000.0f;
            const auto [l, r] = e.tick(moving);
            out.push_back(l);
            out.push_back(r);
        }
        return out;
    };
    const std::vector<float> first = render();
    EXPECT_EQ(first, render());
    float peak = 0.0f;
    for (float v : first)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
}

TEST(LegacyEngine, ResetFreesVoicesAndClearsChannelTables)
{
    kel::legacy::Engine e = preparedEngine({});
    e.noteOn(60, 1, 1.0f);
    e.setSustain(0, true);
    e.setBend(0, 1.0f);
    run(e, {}, 100);
    e.reset();
    EXPECT_EQ(e.activeVoices(), 0);
    for (const kel::legacy::Voice& v : e.voices())
    {
        EXPECT_EQ(v.channel, 1);
        EXPECT_EQ(v.env, 0.0f);
        EXPECT_FALSE(v.gate);
        EXPECT_EQ(v.age, 0u);
    }
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_FALSE(e.sustained(k));
        EXPECT_EQ(e.bend(k), 0.0f);
    }
    EXPECT_EQ(voiceWithNote(e, 60), -1);

    // The note counter is not part of what a reset clears: the next voice
    // still gets the next number.
    e.noteOn(62, 1, 1.0f);
    EXPECT_EQ(e.voices()[0].age, 2u);
}

TEST(LegacyEngine, DelayTapsCrossFeedTheOtherSide)
{
    // Space does not touch the voices, so a dry twin (space 0) exposes the
    // voice sums, and the wet engine's output then reveals both delay taps.
    const double rate = 8000.0;
    const int leftTap = static_cast<int>(0.271 * rate);
    const int rightTap = static_cast<int>(0.389 * rate);
    kel::legacy::Controls dry;
    dry.space = 0.0f;
    dry.gain = 1.0f;
    kel::legacy::Controls wet = dry;
    wet.space = 1.0f;
    kel::legacy::Engine d = preparedEngine(dry, rate);
    kel::legacy::Engine w = preparedEngine(wet, rate);
    for (kel::legacy::Engine* e : { &d, &w })
    {
        e->noteOn(50, 1, 0.6f);
        e->noteOn(57, 1, 0.6f);
    }

    const int n = 3 * rightTap;
    std::vector<double> sumL(n), sumR(n), a(n), b(n);
    for (int i = 0; i < n; ++i)
    {
        const auto [l0, r0] = d.tick(dry);
        const auto [l1, r1] = w.tick(wet);
        sumL[i] = std::atanh(static_cast<double>(l0));
        sumR[i] = std::atanh(static_cast<double>(r0));
        a[i] = (std::atanh(static_cast<double>(l1)) - 0.75 * sumL[i]) / 0.8;
        b[i] = (std::atanh(static_cast<double>(r1)) - 0.75 * sumR[i]) / 0.8;
    }
    ASSERT_GT(std::abs(sumL[10]), 1e-4);
    for (int i = 0; i < n; ++i)
    {
        const double expectA = i < leftTap ? 0.0 : 0.52 * b[i - leftTap] + sumL[i - leftTap];
        const double expectB = i < rightTap ? 0.0 : 0.52 * a[i - rightTap] + sumR[i - rightTap];
        ASSERT_NEAR(a[i], expectA, 2e-6) << "left tap, sample " << i;
        ASSERT_NEAR(b[i], expectB, 2e-6) << "right tap, sample " << i;
    }
}

TEST(LegacyEngine, EachNoteSitsAtItsOwnPanPosition)
{
    kel::legacy::Controls c;
    c.space = 0.0f;
    c.gain = 1.0f;
    c.seed = 808;
    for (int note : { 0, 36, 61, 62, 100, 127 })
    {
        kel::legacy::Engine e = preparedEngine(c);
        e.noteOn(note, 1, 0.5f);
        run(e, c, 300);
        const auto [l, r] = e.tick(c);
        ASSERT_NE(r, 0.0f);
        const double p = 0.5 + 0.36 * std::sin(1.7 * note + 6.0 * e.traits()[5]);
        EXPECT_NEAR(std::atanh(l) / std::atanh(r), std::sqrt((1.0 - p) / p), 1e-4) << "note " << note;
    }
}

TEST(LegacyEngine, PlainSineVoiceMatchesItsEnvelopeAndFilter)
{
    // Matter, alien and motion at 0 leave one sine through the 250 Hz low-pass,
    // shaped by the attack envelope: checked against a double-precision model.
    kel::legacy::Controls c;
    c.matter = 0.0f;
    c.alien = 0.0f;
    c.motion = 0.0f;
    c.bloom = 0.2f;
    c.space = 0.0f;
    c.gain = 1.0f;
    const double sr = 44100.0;
    const int note = 64;
    const double velocity = 0.75;
    kel::legacy::Engine e = preparedEngine(c, sr);
    e.noteOn(note, 1, static_cast<float>(velocity));

    const double attack = std::exp(-1.0 / ((1.6 * 0.2 * 0.2 + 0.003) * sr));
    const double filterGain = 1.0 - std::exp(-twoPi * 250.0 / sr);
    const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    double env = 0.0, phase = 0.0, filter = 0.0, peak = 0.0;
    for (int i = 0; i < 3000; ++i)
    {
        env += (1.0 - env) * (1.0 - attack);
        phase += twoPi * f0 / sr;
        if (phase > twoPi)
            phase -= twoPi;
        filter += (std::sin(phase) - filter) * filterGain;
        const double p = 0.5 + 0.36 * std::sin(1.7 * note + 6.0 * e.traits()[5]);
        const double out = env * filter * velocity * 0.095;
        const auto [l, r] = e.tick(c);
        ASSERT_NEAR(l, std::tanh(std::sqrt(1.0 - p) * out), 2e-6) << "sample " << i;
        ASSERT_NEAR(r, std::tanh(std::sqrt(p) * out), 2e-6) << "sample " << i;
        peak = std::max(peak, std::abs(out));
    }
    EXPECT_GT(peak, 0.005);
}
