#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <string>

#include "Controls.h"
#include "engine/records.h"
#include "Patterns.h"
#include "FactorySounds.h"

namespace
{

bool inUnit(float v) { return v >= 0.0f && v <= 1.0f; }

} // namespace

TEST(FactoryTable, NamesSeedsAndCategoriesInProgramOrder)
{
    const char* categoryNames[] = { "Atmospheres", "Glass & Keys", "Bass & Growls", "Vocal & Organic",
                                    "Textures", "Pulses", "Plucks", "Alien FX", "Acid", "Stabs",
                                    "Psytrance Loops" };
    ASSERT_EQ(kel::sound::categories.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_STREQ(kel::sound::categories[i], categoryNames[i]);

    // The program list hosts show and sessions refer to by index: each
    // sound's name and the seed its record grows from.
    struct Entry
    {
        int index;
        const char* name;
        int seed;
    };
    const Entry table[] = {
        { 0, "Born Of Light", 31 },
        { 1, "Unremembered Home", 127 },
        { 2, "Hydrogen Sea", 239 },
        { 3, "Before The Sun", 367 },
        { 4, "Opal Horizon", 503 },
        { 5, "Aurora Entity", 691 },
        { 6, "Quartz Heartbeat", 811 },
        { 7, "Glass Language", 1013 },
        { 8, "Ion Rain", 1231 },
        { 9, "Satellite Chimes", 1451 },
        { 10, "Celestial Music Box", 1663 },
        { 11, "Fractured Halo", 1877 },
        { 12, "Gravity Teeth", 2081 },
        { 13, "Subterranean", 2293 },
        { 14, "Chrome Predator", 2503 },
        { 15, "Pulse Organism", 2711 },
        { 16, "Magnetic Spine", 2927 },
        { 17, "Event Horizon", 3137 },
        { 18, "The Unspoken", 3347 },
        { 19, "Mycelium Dream", 3559 },
        { 20, "Alien Lullaby", 3769 },
        { 21, "Breathing Stone", 3989 },
        { 22, "Seraphim Signal", 4201 },
        { 23, "Unknown Mother", 4421 },
        { 24, "Interstellar Dust", 4637 },
        { 25, "Vacuum Fossils", 4847 },
        { 26, "Meteor Skin", 5059 },
        { 27, "Quantum Pollen", 5273 },
        { 28, "Nebula Weather", 5483 },
        { 29, "Broken Atmosphere", 5693 },
        { 30, "Pulsar Messenger", 5903 },
        { 31, "Dark Matter Clock", 6113 },
        { 32, "Photonic Circuit", 6323 },
        { 33, "Synaptic Spark", 6539 },
        { 34, "Binary Garden", 6751 },
        { 35, "Hyperdrive Organ", 6967 },
        { 36, "Relic Strings", 7187 },
        { 37, "Moonbone", 7393 },
        { 38, "Starlight Harp", 7603 },
        { 39, "Microcosm", 7823 },
        { 40, "Orbit Zither", 8039 },
        { 41, "Alien Koto", 8243 },
        { 42, "First Contact", 8461 },
        { 43, "Black Star Nursery", 8669 },
        { 44, "Unstable Portal", 8887 },
        { 45, "Particle Collision", 9103 },
        { 46, "Wormhole Memory", 9323 },
        { 47, "Something Is Listening", 9539 },
        { 48, "Neural Acid", 10009 },
        { 49, "Chrome Spiral", 10181 },
        { 50, "Venom 303", 10343 },
        { 51, "Liquid Synapse", 10513 },
        { 52, "Alien Squelch", 10687 },
        { 53, "Goa Razor", 10853 },
        { 54, "Rubber Prophet", 11027 },
        { 55, "Psychic Corrosion", 11197 },
        { 56, "Chrome 303 Loop", 11369 },
        { 57, "Goa Slide Loop", 11549 },
        { 58, "Octave Razor Loop", 11717 },
        { 59, "Spiral Acid Loop", 11887 },
        { 60, "Rubber Neuron Loop", 12049 },
        { 61, "Venom Steps Loop", 12211 },
        { 62, "Liquid Triplets Loop", 12391 },
        { 63, "Mind Coil Loop", 12553 },
        { 64, "Neon Stab", 12721 },
        { 65, "Alien Brass", 12899 },
        { 66, "Glass Jaw", 13063 },
        { 67, "Hyperdrive Chord", 13229 },
        { 68, "Dark Forest Hit", 13411 },
        { 69, "Orbit Minor", 13577 },
        { 70, "Stellar Suspense", 13751 },
        { 71, "Psy Chord Blade", 13921 },
        { 72, "Chrome Organ Hit", 14087 },
        { 73, "Quantum Brass", 14251 },
        { 74, "Fractal Stab", 14431 },
        { 75, "Neural Pressure", 14591 },
        { 76, "Acidic Chord", 14759 },
        { 77, "Binary Punch", 14929 },
        { 78, "Retro Future Hit", 15101 },
        { 79, "Wormhole Stab", 15277 },
        { 80, "Rolling Entity", 15443 },
        { 81, "Forest Ticks", 15619 },
        { 82, "Quantum Gallop", 15791 },
        { 83, "Psy Circuit", 15959 },
        { 84, "Triplet Prism", 16127 },
        { 85, "Insect Language", 16301 },
        { 86, "Fractal Engine", 16477 },
        { 87, "Darkprog Pulse", 16649 },
        { 88, "Alien Morse", 16811 },
        { 89, "Hyperdimensional", 16993 },
        { 90, "Synaptic Cascade", 17159 },
        { 91, "Warp Drive", 17327 },
        { 92, "Bioluminescent", 17509 },
        { 93, "Broken Euclid", 17669 },
        { 94, "Clockwork Shaman", 17839 },
        { 95, "Event Spiral", 18013 },
    };
    ASSERT_EQ(kel::sound::factorySounds.size(), 96u);
    ASSERT_EQ(sizeof table / sizeof table[0], 96u);
    for (const Entry& e : table)
    {
        const kel::sound::FactorySound& p = kel::sound::factorySounds[static_cast<std::size_t>(e.index)];
        EXPECT_STREQ(p.name, e.name) << "sound " << e.index;
        EXPECT_EQ(p.seed, e.seed) << "sound " << e.index;
        // The table is ordered by category: six sounds each, then sixteen each.
        const int category = e.index < 48 ? e.index / 6 : 8 + (e.index - 48) / 16;
        EXPECT_STREQ(p.category, kel::sound::categories[static_cast<std::size_t>(category)]) << "sound " << e.index;
        EXPECT_EQ(kel::sound::factorySoundControls(e.index).seed, e.seed) << "sound " << e.index;
    }
}

// Sounds are found by name (case-insensitive) and told apart by their
// descriptions in the browser.
TEST(FactoryTable, NamesAndDescriptionsAreDistinctSentences)
{
    std::set<std::string> names;
    std::set<std::string> descriptions;
    for (const kel::sound::FactorySound& p : kel::sound::factorySounds)
    {
        SCOPED_TRACE(p.name);
        std::string name = p.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(names.insert(name).second) << "name used twice";
        const std::string d = p.description;
        EXPECT_TRUE(descriptions.insert(d).second) << "description used twice";
        ASSERT_GE(d.size(), 2u);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(d.front())));
        EXPECT_EQ(d.back(), '.');
    }
}

TEST(FactoryTable, IndicesOutsideTheTableClampToItsEnds)
{
    expectSameRecord(kel::sound::factorySoundControls(-5), kel::sound::factorySoundControls(0), "-5");
    expectSameRecord(kel::sound::factorySoundControls(INT_MIN), kel::sound::factorySoundControls(0), "INT_MIN");
    expectSameRecord(kel::sound::factorySoundControls(96), kel::sound::factorySoundControls(95), "96");
    expectSameRecord(kel::sound::factorySoundControls(200), kel::sound::factorySoundControls(95), "200");
    expectSameRecord(kel::sound::factorySoundControls(INT_MAX), kel::sound::factorySoundControls(95), "INT_MAX");
}

TEST(FactoryTable, EveryRecordStaysWithinItsRanges)
{
    for (int i = 0; i < 96; ++i)
    {
        const kel::sound::Controls c = kel::sound::factorySoundControls(i);
        SCOPED_TRACE("sound " + std::to_string(i));
        for (float v : { c.matter, c.alien, c.motion, c.bloom, c.space, c.resonator, c.shatter, c.halo, c.weird,
                         c.acid, c.modDepth })
            EXPECT_TRUE(inUnit(v)) << v;
        for (int g = 0; g < 24; ++g)
            EXPECT_TRUE(inUnit(c.genes[g])) << "gene " << g << " = " << c.genes[g];
        EXPECT_GE(c.stepGate, 0.35f);
        EXPECT_LE(c.stepGate, 0.63f);
        EXPECT_GE(c.tempo, 144.0f);
        EXPECT_LE(c.tempo, 152.0f);
        EXPECT_GE(c.pattern, 0);
        EXPECT_LE(c.pattern, 24);
        EXPECT_GE(c.chord, 0);
        EXPECT_LE(c.chord, 3);
        EXPECT_GE(c.modRoute, 0);
        EXPECT_LE(c.modRoute, 6);
        EXPECT_TRUE(c.bendRange == 2 || c.bendRange == 12);
        // Every sound starts at the galaxy centre on the current engine.
        EXPECT_EQ(c.x, 0.5f);
        EXPECT_EQ(c.y, 0.5f);
        EXPECT_EQ(c.gain, 0.65f);
        EXPECT_EQ(c.depth, 1.0f);
        EXPECT_EQ(c.engine, 1);
        EXPECT_TRUE(c.sync);
        EXPECT_EQ(c.pitchDepth, 1.0f);
        EXPECT_EQ(c.vibrato, 0.0f);
        EXPECT_EQ(c.pitchRoute, 0);
    }
}

TEST(FactoryTable, LoopSoundsPlayTheirNamesakePatterns)
{
    for (int i = 0; i < 96; ++i)
    {
        const kel::sound::Controls c = kel::sound::factorySoundControls(i);
        const std::string name = kel::sound::factorySounds[static_cast<std::size_t>(i)].name;
        if ((i >= 56 && i < 64) || i >= 80)
        {
            ASSERT_GE(c.pattern, 1) << name;
            ASSERT_LE(c.pattern, 24) << name;
            std::string expected = name;
            if (i < 64)
                expected = name.substr(0, name.size() - std::string(" Loop").size());
            EXPECT_EQ(kel::sound::patterns[static_cast<std::size_t>(c.pattern - 1)].name, expected) << name;
        }
        else
            EXPECT_EQ(c.pattern, 0) << name;
    }
}

TEST(FactoryTable, FirstSoundIsTheDefaultCoreAtAtmosphereSettings)
{
    kel::sound::Controls expected;
    expected.matter = 0.55f;
    expected.alien = 0.22f;
    expected.motion = 0.2f;
    expected.bloom = 0.72f;
    expected.space = 0.32f;
    expected.resonator = 0.2f;
    expected.shatter = 0.0f;
    expected.halo = 0.6f;
    expected.seed = 31;
    expectSameRecord(kel::sound::factorySoundControls(0), expected, "sound 0");
    EXPECT_EQ(kel::sound::factorySoundControls(0).genes, kel::sound::Controls {}.genes);
}

TEST(FactoryTable, CategoryVariantsKnownValues)
{
    const kel::sound::Controls glass = kel::sound::factorySoundControls(7); // variant 1 of Glass & Keys
    EXPECT_FLOAT_EQ(glass.matter, 0.403f);
    EXPECT_EQ(glass.halo, 0.27f * 0.6f);
    EXPECT_GT(glass.halo, 0.162f); // the single-precision product, not the nearest float to 0.162
    EXPECT_EQ(glass.genes[8], kel::sound::makeCore(1, 1013)[8] * 0.72f);
    EXPECT_EQ(glass.genes[23], kel::sound::makeCore(1, 1013)[23] * 0.65f);

    const kel::sound::Controls broken = kel::sound::factorySoundControls(29); // variant 5 of Textures
    EXPECT_EQ(broken.shatter, 0.48f);
    EXPECT_EQ(broken.alien, 0.87f);
    EXPECT_EQ(broken.resonator, 0.61f);
    EXPECT_EQ(kel::sound::factorySoundControls(5).shatter, 0.14f); // variant 5 in the first half

    const kel::sound::Controls close = kel::sound::factorySoundControls(21); // variant 3 of Vocal & Organic
    EXPECT_EQ(close.genes[11], 0.0f);
    EXPECT_EQ(close.genes[12], 0.14f);
    EXPECT_EQ(close.genes[13], 0.015f);
    EXPECT_EQ(close.genes[14], 0.13f);
    EXPECT_EQ(close.bloom, 0.04f);
}

TEST(FactoryTable, NeuralAcid)
{
    const kel::sound::Controls c = kel::sound::factorySoundControls(48);
    const struct { const char* field; float actual, expected; } fields[] = {
        { "matter", c.matter, 0.3f }, { "alien", c.alien, 0.3f },   { "motion", c.motion, 0.15f },
        { "bloom", c.bloom, 0.055f }, { "space", c.space, 0.15f },  { "resonator", c.resonator, 0.18f },
        { "shatter", c.shatter, 0.0f }, { "halo", c.halo, 0.12f }, { "weird", c.weird, 0.2f },
        { "acid", c.acid, 1.0f },     { "modDepth", c.modDepth, 0.9f },
    };
    for (const auto& f : fields)
        EXPECT_FLOAT_EQ(f.actual, f.expected) << f.field;
    EXPECT_EQ(c.modRoute, 3);
    EXPECT_EQ(c.bendRange, 12);
    EXPECT_EQ(c.pattern, 0);
    EXPECT_EQ(c.chord, 0);
    EXPECT_EQ(c.seed, 10009);

    const float genes[24] = { 0.080000f, 0.900000f, 0.250000f, 0.008000f, 0.040562f, 0.100000f,
                              0.180000f, 0.060000f, 0.400000f, 0.680000f, 0.183821f, 0.000000f,
                              0.140000f, 0.025000f, 0.130000f, 0.189776f, 0.030000f, 0.071536f,
                              0.445237f, 0.223858f, 0.000000f, 0.000000f, 0.031058f, 0.020000f };
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(c.genes[i], genes[i], 5.0e-7) << "gene " << i;
}

TEST(FactoryTable, StabAndLoopKnownValues)
{
    const kel::sound::Controls jaw = kel::sound::factorySoundControls(66); // "Glass Jaw"
    EXPECT_EQ(jaw.chord, 3);
    EXPECT_FLOAT_EQ(jaw.matter, 0.64f);
    EXPECT_FLOAT_EQ(jaw.alien, 0.354f);
    EXPECT_FLOAT_EQ(jaw.weird, 0.276f);
    EXPECT_EQ(jaw.modRoute, 1);
    EXPECT_EQ(jaw.bendRange, 2);
    EXPECT_EQ(jaw.acid, 0.0f);
    EXPECT_EQ(kel::sound::factorySoundControls(72).acid, 0.18f); // second half of the stabs

    const kel::sound::Controls circuit = kel::sound::factorySoundControls(83); // "Psy Circuit"
    EXPECT_EQ(circuit.pattern, 12);
    EXPECT_EQ(circuit.tempo, 150.0f);
    EXPECT_FLOAT_EQ(circuit.stepGate, 0.47f);
    EXPECT_FLOAT_EQ(circuit.shatter, 0.3f);
    EXPECT_FLOAT_EQ(circuit.weird, 0.54f);
    EXPECT_EQ(circuit.acid, 0.65f);
    EXPECT_EQ(circuit.chord, 2);
    EXPECT_EQ(circuit.modRoute, 4);
    EXPECT_EQ(circuit.bendRange, 12);
    EXPECT_EQ(kel::sound::factorySoundControls(81).acid, 0.0f);
    EXPECT_EQ(kel::sound::factorySoundControls(81).chord, 0);
}
