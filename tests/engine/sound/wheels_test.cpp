#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "Hash.h"
#include "Wheels.h"

namespace
{

// A record away from every default and every end of its range, so that a
// wrong field or a missed clamp shows.
kel::sound::Controls sample()
{
    kel::sound::Controls c;
    c.x = 0.62f;
    c.y = 0.41f;
    c.matter = 0.33f;
    c.alien = 0.44f;
    c.motion = 0.27f;
    c.bloom = 0.51f;
    c.space = 0.36f;
    c.gain = 0.7f;
    c.seed = 909;
    c.depth = 0.8f;
    c.resonator = 0.29f;
    c.shatter = 0.12f;
    c.halo = 0.38f;
    c.weird = 0.21f;
    c.acid = 0.4f;
    c.stepGate = 0.5f;
    c.tempo = 150.0f;
    c.pitchDepth = 1.0f;
    c.modDepth = 1.0f;
    c.vibrato = 0.15f;
    c.pattern = 5;
    c.chord = 2;
    c.bendRange = 7;
    c.sync = false;
    for (int i = 0; i < 24; ++i)
        c.genes[i] = 0.01f * static_cast<float>(i) + 0.2f;
    return c;
}

std::uint32_t bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every field of the record, bit for bit; names the first that differs.
void expectSameRecord(const kel::sound::Controls& actual, const kel::sound::Controls& expected, const std::string& what)
{
    const std::vector<std::pair<const char*, std::pair<float, float>>> floats = {
        { "x", { actual.x, expected.x } },
        { "y", { actual.y, expected.y } },
        { "matter", { actual.matter, expected.matter } },
        { "alien", { actual.alien, expected.alien } },
        { "motion", { actual.motion, expected.motion } },
        { "bloom", { actual.bloom, expected.bloom } },
        { "space", { actual.space, expected.space } },
        { "gain", { actual.gain, expected.gain } },
        { "depth", { actual.depth, expected.depth } },
        { "resonator", { actual.resonator, expected.resonator } },
        { "shatter", { actual.shatter, expected.shatter } },
        { "halo", { actual.halo, expected.halo } },
        { "weird", { actual.weird, expected.weird } },
        { "acid", { actual.acid, expected.acid } },
        { "stepGate", { actual.stepGate, expected.stepGate } },
        { "tempo", { actual.tempo, expected.tempo } },
        { "pitchDepth", { actual.pitchDepth, expected.pitchDepth } },
        { "modDepth", { actual.modDepth, expected.modDepth } },
        { "vibrato", { actual.vibrato, expected.vibrato } },
    };
    for (const auto& f : floats)
        EXPECT_EQ(bits(f.second.first), bits(f.second.second))
            << what << ": " << f.first << " is " << f.second.first << ", expected " << f.second.second;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(bits(actual.genes[i]), bits(expected.genes[i])) << what << ": gene " << i;
    EXPECT_EQ(actual.seed, expected.seed) << what;
    EXPECT_EQ(actual.engine, expected.engine) << what;
    EXPECT_EQ(actual.pattern, expected.pattern) << what;
    EXPECT_EQ(actual.chord, expected.chord) << what;
    EXPECT_EQ(actual.pitchRoute, expected.pitchRoute) << what;
    EXPECT_EQ(actual.modRoute, expected.modRoute) << what;
    EXPECT_EQ(actual.bendRange, expected.bendRange) << what;
    EXPECT_EQ(actual.sync, expected.sync) << what;
}

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

float radius(const kel::sound::Controls& c) { return std::hypot(c.x - 0.5f, c.y - 0.5f); }

constexpr float twoPi = 6.2831855f;

} // namespace

TEST(WheelDestinations, AreNamedInChoiceOrder)
{
    const char* pitch[] = { "Pitch", "Galaxy X", "Galaxy Y", "Alien", "Tone", "Weirdness", "FX Flood" };
    const char* mod[] = { "Galaxy Growth", "Galaxy Orbit", "Alien", "Tone", "Weirdness", "FX Flood", "Vibrato" };
    ASSERT_EQ(kel::sound::pitchDestinations.size(), 7u);
    ASSERT_EQ(kel::sound::modDestinations.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(kel::sound::pitchDestinations[i], pitch[i]);
        EXPECT_STREQ(kel::sound::modDestinations[i], mod[i]);
    }
}

TEST(ApplyWheels, EachDestinationMovesOnlyItsOwnFields)
{
    // The amount reaching a route is the wheel times its depth: 0.8 x 0.5 = 0.4.
    struct Case
    {
        const char* name;
        bool pitch;
        int route;
        void (*expect)(kel::sound::Controls&, float amount);
    };
    const Case cases[] = {
        { "pitch Galaxy X", true, 1, [](kel::sound::Controls& c, float a) { c.x = clamp01(c.x + 0.5f * a); } },
        { "pitch Galaxy Y", true, 2, [](kel::sound::Controls& c, float a) { c.y = clamp01(c.y + 0.5f * a); } },
        { "pitch Alien", true, 3, [](kel::sound::Controls& c, float a) { c.alien = clamp01(c.alien + 0.65f * a); } },
        { "pitch Tone", true, 4, [](kel::sound::Controls& c, float a) { c.matter = clamp01(c.matter + 0.65f * a); } },
        { "pitch Weirdness", true, 5, [](kel::sound::Controls& c, float a) { c.weird = clamp01(c.weird + 0.75f * a); } },
        { "pitch FX Flood", true, 6,
          [](kel::sound::Controls& c, float a) {
              c.resonator = clamp01(c.resonator + 0.6f * a);
              c.shatter = clamp01(c.shatter + 0.6f * a);
              c.space = clamp01(c.space + 0.5f * a);
              c.halo = clamp01(c.halo + 0.5f * a);
          } },
        { "mod Alien", false, 2, [](kel::sound::Controls& c, float a) { c.alien = clamp01(c.alien + 0.8f * a); } },
        { "mod Tone", false, 3, [](kel::sound::Controls& c, float a) { c.matter = clamp01(c.matter + 0.8f * a); } },
        { "mod Weirdness", false, 4, [](kel::sound::Controls& c, float a) { c.weird = clamp01(c.weird + a); } },
        { "mod FX Flood", false, 5,
          [](kel::sound::Controls& c, float a) {
              c.resonator = clamp01(c.resonator + 0.6f * a);
              c.shatter = clamp01(c.shatter + 0.6f * a);
              c.space = clamp01(c.space + 0.5f * a);
              c.halo = clamp01(c.halo + 0.5f * a);
          } },
        { "mod Vibrato", false, 6, [](kel::sound::Controls& c, float a) { c.vibrato = clamp01(c.vibrato + a); } },
    };
    for (const Case& k : cases)
    {
        kel::sound::Controls c = sample();
        c.pitchDepth = 0.5f;
        c.modDepth = 0.5f;
        // The other wheel points at a destination it cannot reach while at rest.
        c.pitchRoute = k.pitch ? k.route : 5;
        c.modRoute = k.pitch ? 4 : k.route;

        kel::sound::Controls expected = c;
        k.expect(expected, 0.4f);
        const kel::sound::Controls out = k.pitch ? kel::sound::applyWheels(c, 0.8f, 0.0f) : kel::sound::applyWheels(c, 0.0f, 0.8f);
        expectSameRecord(out, expected, k.name);

        // Downwards for the pitch wheel.
        if (k.pitch)
        {
            expected = c;
            k.expect(expected, -0.4f);
            expectSameRecord(kel::sound::applyWheels(c, -0.8f, 0.0f), expected, std::string(k.name) + " down");
        }
    }
}

TEST(ApplyWheels, PitchRouteZeroAndUnknownRoutesChangeNothing)
{
    for (int route : { 0, -1, 7, 100 })
    {
        kel::sound::Controls c = sample();
        c.pitchRoute = route;
        c.modRoute = route == 0 ? 99 : route;
        expectSameRecord(kel::sound::applyWheels(c, 1.0f, 1.0f), c, "route " + std::to_string(route));
    }
}

TEST(ApplyWheels, ClampsWheelsAndFields)
{
    kel::sound::Controls c = sample();
    c.pitchRoute = 1;
    c.x = 0.2f;
    EXPECT_EQ(kel::sound::applyWheels(c, -1.0f, 0.0f).x, 0.0f); // not -0.3

    c = sample();
    c.pitchRoute = 3;
    EXPECT_EQ(kel::sound::applyWheels(c, 1.7f, 0.0f).alien, kel::sound::applyWheels(c, 1.0f, 0.0f).alien);
    EXPECT_EQ(kel::sound::applyWheels(c, -4.0f, 0.0f).alien, kel::sound::applyWheels(c, -1.0f, 0.0f).alien);
    EXPECT_EQ(kel::sound::applyWheels(c, 1.0f, 0.0f).alien, 1.0f);

    c = sample();
    c.modRoute = 6;
    EXPECT_EQ(kel::sound::applyWheels(c, 0.0f, 2.5f).vibrato, kel::sound::applyWheels(c, 0.0f, 1.0f).vibrato);
    expectSameRecord(kel::sound::applyWheels(c, 0.0f, -0.5f), c, "negative mod wheel acts as rest");
}

TEST(ApplyWheels, PitchWheelActsFirstAndIsClampedBeforeTheModWheel)
{
    kel::sound::Controls c = sample();
    c.alien = 0.3f;
    c.pitchRoute = 3; // alien - 0.65 -> clamped to 0
    c.modRoute = 2;   // then + 0.8 x 0.5
    EXPECT_EQ(kel::sound::applyWheels(c, -1.0f, 0.5f).alien, 0.4f);

    // The mod wheel's orbit starts from where the pitch wheel put the point.
    c = sample();
    c.x = 0.5f;
    c.y = 0.3f;
    c.pitchRoute = 1; // x + 0.5 x 0.4 = 0.7
    c.modRoute = 1;
    const kel::sound::Controls out = kel::sound::applyWheels(c, 0.4f, 0.5f);
    EXPECT_NEAR(out.x, 0.3f, 1.0e-6f);
    EXPECT_NEAR(out.y, 0.7f, 1.0e-6f);
}

TEST(ApplyWheels, AtRestOrWithoutDepthTheRecordIsUntouched)
{
    for (int pitchRoute = 0; pitchRoute < 7; ++pitchRoute)
        for (int modRoute = 0; modRoute < 7; ++modRoute)
            for (float x : { 0.5f, 0.1f, 0.93f })
            {
                kel::sound::Controls c = sample();
                c.x = x;
                c.y = x == 0.5f ? 0.5f : c.y; // includes the exact centre
                c.pitchRoute = pitchRoute;
                c.modRoute = modRoute;
                const std::string what = "routes " + std::to_string(pitchRoute) + "/" + std::to_string(modRoute);
                expectSameRecord(kel::sound::applyWheels(c, 0.0f, 0.0f), c, what + " at rest");
                c.pitchDepth = 0.0f;
                c.modDepth = 0.0f;
                expectSameRecord(kel::sound::applyWheels(c, 1.0f, 1.0f), c, what + " without depth");
                expectSameRecord(kel::sound::applyWheels(c, -1.0f, 0.3f), c, what + " without depth, down");
            }
}

TEST(ApplyWheels, GalaxyGrowthPushesThePointOutAlongItsRay)
{
    // From the exact centre: to the rim in the seed's own direction.
    for (int seed : { 1, 909, 65535 })
    {
        kel::sound::Controls c = sample();
        c.x = 0.5f;
        c.y = 0.5f;
        c.seed = seed;
        c.modRoute = 0;
        const kel::sound::Controls a = kel::sound::applyWheels(c, 0.0f, 1.0f);
        const kel::sound::Controls b = kel::sound::applyWheels(c, 0.0f, 1.0f);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_NEAR(radius(a), 0.39f, 1.0e-6f);
        const float theta = kel::dsp::unitHash(static_cast<std::uint32_t>(seed), 32u, 5u) * twoPi;
        EXPECT_NEAR(a.x, 0.5f + std::cos(theta) * 0.39f, 1.0e-6f) << "seed " << seed;
        EXPECT_NEAR(a.y, 0.5f + std::sin(theta) * 0.39f, 1.0e-6f) << "seed " << seed;
    }

    // Off centre: half a wheel covers half the way to the rim, on the same ray.
    kel::sound::Controls c = sample();
    c.x = 0.5f + 0.6f * 0.078f;
    c.y = 0.5f - 0.8f * 0.078f; // 0.2 of the radius
    c.modRoute = 0;
    const kel::sound::Controls half = kel::sound::applyWheels(c, 0.0f, 0.5f);
    EXPECT_NEAR(radius(half), 0.6f * 0.39f, 1.0e-6f);
    EXPECT_NEAR((half.x - 0.5f) / radius(half), 0.6f, 1.0e-5f);
    EXPECT_NEAR((half.y - 0.5f) / radius(half), -0.8f, 1.0e-5f);
    EXPECT_NEAR(radius(kel::sound::applyWheels(c, 0.0f, 1.0f)), 0.39f, 1.0e-6f);

    // Beyond the rim the point is drawn onto it.
    c.x = 0.98f;
    c.y = 0.5f;
    const kel::sound::Controls out = kel::sound::applyWheels(c, 0.0f, 0.01f);
    EXPECT_NEAR(out.x, 0.89f, 1.0e-6f);
    EXPECT_NEAR(out.y, 0.5f, 1.0e-6f);
}

TEST(ApplyWheels, GalaxyOrbitTurnsThePointAroundTheCentre)
{
    kel::sound::Controls c = sample();
    c.modRoute = 1;
    c.x = 0.5f + 0.3f * 0.39f;
    c.y = 0.5f + 0.4f * 0.39f; // half the radius

    const kel::sound::Controls full = kel::sound::applyWheels(c, 0.0f, 1.0f);
    EXPECT_NEAR(full.x, c.x, 1.0e-6f);
    EXPECT_NEAR(full.y, c.y, 1.0e-6f);

    const kel::sound::Controls half = kel::sound::applyWheels(c, 0.0f, 0.5f);
    EXPECT_NEAR(half.x, 1.0f - c.x, 1.0e-6f);
    EXPECT_NEAR(half.y, 1.0f - c.y, 1.0e-6f);

    const kel::sound::Controls quarter = kel::sound::applyWheels(c, 0.0f, 0.25f);
    EXPECT_NEAR(quarter.x - 0.5f, -(c.y - 0.5f), 1.0e-6f);
    EXPECT_NEAR(quarter.y - 0.5f, c.x - 0.5f, 1.0e-6f);

    // Near the centre the point is carried on a circle of 0.15 of the radius.
    c.x = 0.51f;
    c.y = 0.5f;
    const kel::sound::Controls inner = kel::sound::applyWheels(c, 0.0f, 0.5f);
    EXPECT_NEAR(inner.x, 0.5f - 0.15f * 0.39f, 1.0e-6f);
    EXPECT_NEAR(inner.y, 0.5f, 1.0e-6f);
}
