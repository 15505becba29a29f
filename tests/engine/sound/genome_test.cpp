#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Controls.h"
#include "Genome.h"
#include "Hash.h"

TEST(MakeCore, ProfileZeroSeed31MatchesPublishedValues)
{
    const float expected[24] = { 0.914110f, 0.175905f, 0.002335f, 0.000432f, 0.209338f, 0.133617f,
                                 0.000000f, 0.055597f, 0.669956f, 0.126170f, 0.112330f, 0.537284f,
                                 0.607938f, 0.843308f, 0.626723f, 0.596658f, 0.229557f, 0.065025f,
                                 0.199293f, 0.000000f, 0.000000f, 0.846974f, 0.551806f, 0.147697f };
    const kel::sound::Genome core = kel::sound::makeCore(0, 31);
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(core[i], expected[i], 5.0e-7) << "gene " << i;
}

namespace
{

constexpr float floatStep = std::numeric_limits<float>::epsilon();

// A record with recognisable genes that differ from every core.
kel::sound::Controls recordAt(float x, float y, int seed = 4242)
{
    kel::sound::Controls c;
    c.x = x;
    c.y = y;
    c.seed = seed;
    for (int i = 0; i < 24; ++i)
        c.genes[i] = 0.03f + 0.04f * static_cast<float>(i);
    return c;
}

// The galaxy's core for one sector as the played genome sees it at full mutation.
kel::sound::Genome sectorCoreReference(int sector, int seed)
{
    kel::sound::Genome core = kel::sound::makeCore(sector, seed);
    for (int i = 0; i < 24; ++i)
    {
        const float u = kel::dsp::unitHash(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(sector + 20),
                                      static_cast<std::uint32_t>(i + 1));
        core[i] = std::min(std::max(core[i] + (u - 0.5f) * 0.4f, 0.0f), 1.0f);
    }
    return core;
}

float maxDifference(const kel::sound::Genome& a, const kel::sound::Genome& b)
{
    float d = 0.0f;
    for (int i = 0; i < 24; ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

} // namespace

TEST(MakeCore, StaysInRangeAndClampsTheProfileIndex)
{
    for (int profile = 0; profile < 8; ++profile)
        for (int seed : { 1, 2, 31, 777, 65535 })
            for (float v : kel::sound::makeCore(profile, seed))
                EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "profile " << profile << " seed " << seed;
    EXPECT_EQ(kel::sound::makeCore(-3, 31), kel::sound::makeCore(0, 31));
    EXPECT_EQ(kel::sound::makeCore(12, 31), kel::sound::makeCore(7, 31));
}

TEST(Genome, WithoutMutationTheGenesComeBackExactly)
{
    struct Case { float x, y, depth, weird; int seed; };
    const Case cases[] = {
        { 0.5f, 0.5f, 1.0f, 0.0f, 1 },     // centre
        { 0.5f, 0.5f, 1.0f, 1.0f, 65535 }, // centre, full weirdness
        { 0.5f, 0.5f, 0.3f, 0.7f, 999 },
        { 0.9f, 0.1f, 0.0f, 1.0f, 4242 },  // depth 0 anywhere
        { 0.0f, 1.0f, 0.0f, 0.5f, 17 },
        { 0.51f, 0.2f, 0.0f, 0.0f, 3 },
        { 0.5f, 0.0f, -0.4f, 1.0f, 8 },    // negative depth acts as 0
    };
    for (const Case& k : cases)
    {
        kel::sound::Controls c = recordAt(k.x, k.y, k.seed);
        c.depth = k.depth;
        c.weird = k.weird;
        EXPECT_EQ(kel::sound::genome(c), c.genes) << "x " << k.x << " y " << k.y << " depth " << k.depth;
    }
}

TEST(Genome, AtTheRimTheRecordGenesAreReplacedByTheCores)
{
    // Straight above the centre lies the start of sector 0 (blend 0): the played
    // genome is sector 0's core alone, whatever genes the record holds.
    for (int seed : { 1, 31, 4242, 65535 })
    {
        const kel::sound::Genome core = sectorCoreReference(0, seed);
        kel::sound::Controls c = recordAt(0.5f, 0.0f, seed);
        c.genes.fill(0.0f);
        EXPECT_EQ(kel::sound::genome(c), core) << "seed " << seed;
        c.genes.fill(1.0f);
        EXPECT_LE(maxDifference(kel::sound::genome(c), core), floatStep) << "seed " << seed;
        c = recordAt(0.5f, 0.0f, seed);
        EXPECT_LE(maxDifference(kel::sound::genome(c), core), floatStep) << "seed " << seed;
    }

    // Anywhere at or beyond the usable radius the record's genes no longer matter.
    const float points[][2] = { { 0.89f, 0.5f }, { 0.95f, 0.83f }, { 0.2f, 0.1f }, { 0.0f, 0.6f }, { 1.0f, 1.0f } };
    for (const auto& pt : points)
    {
        kel::sound::Controls low = recordAt(pt[0], pt[1]);
        low.genes.fill(0.0f);
        kel::sound::Controls high = low;
        high.genes.fill(1.0f);
        EXPECT_LE(maxDifference(kel::sound::genome(low), kel::sound::genome(high)), floatStep) << pt[0] << ", " << pt[1];
    }
}

TEST(Genome, WeirdnessLeavesTheEnvelopeGenesAlone)
{
    const float points[][2] = { { 0.5f, 0.0f }, { 0.95f, 0.83f }, { 0.2f, 0.1f }, { 0.7f, 0.6f } };
    for (const auto& pt : points)
    {
        kel::sound::Controls plain = recordAt(pt[0], pt[1]);
        kel::sound::Controls weird = plain;
        weird.weird = 1.0f;
        const kel::sound::Genome a = kel::sound::genome(plain);
        const kel::sound::Genome b = kel::sound::genome(weird);
        for (int i = 11; i <= 14; ++i)
            EXPECT_EQ(a[i], b[i]) << "gene " << i;
        EXPECT_GT(maxDifference(a, b), 0.01f) << "weirdness had no effect at " << pt[0] << ", " << pt[1];
        for (float v : b)
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
    }
}

TEST(Genome, WeirdnessOutsideItsRangeActsAsItsNearestEnd)
{
    const float points[][2] = { { 0.5f, 0.0f }, { 0.95f, 0.83f }, { 0.6f, 0.55f }, { 0.3f, 0.9f } };
    for (const auto& pt : points)
    {
        kel::sound::Controls c = recordAt(pt[0], pt[1]);
        c.weird = 0.0f;
        const kel::sound::Genome none = kel::sound::genome(c);
        c.weird = -0.5f;
        EXPECT_EQ(kel::sound::genome(c), none);
        c.weird = 1.0f;
        const kel::sound::Genome full = kel::sound::genome(c);
        c.weird = 3.5f;
        EXPECT_EQ(kel::sound::genome(c), full);
    }
}

TEST(Genome, CrossingASectorBorderIsSmooth)
{
    // x = 0.5 above the centre is the border between sectors 7 and 0 (the wrap),
    // below the centre the border between sectors 3 and 4.
    for (float y : { 0.05f, 0.2f, 0.8f, 0.97f })
        for (int seed : { 1, 31, 4242 })
        {
            const kel::sound::Genome on = kel::sound::genome(recordAt(0.5f, y, seed));
            for (float nudge : { -1.0e-4f, 1.0e-4f })
                EXPECT_LT(maxDifference(kel::sound::genome(recordAt(0.5f + nudge, y, seed)), on), 1.0e-4f)
                    << "y " << y << " seed " << seed << " nudge " << nudge;
        }
}

TEST(Genome, TheSeedChoosesTheCoresOnly)
{
    for (int seed : { 1, 2, 31, 65535 })
        EXPECT_EQ(kel::sound::genome(recordAt(0.5f, 0.5f, seed)), recordAt(0.5f, 0.5f, seed).genes);
    EXPECT_GT(maxDifference(kel::sound::genome(recordAt(0.8f, 0.3f, 1)), kel::sound::genome(recordAt(0.8f, 0.3f, 2))), 0.01f);
}

TEST(Genome, StaysInRangeAllOverTheGalaxy)
{
    for (float weird : { 0.0f, 0.5f, 1.0f })
        for (int xi = 0; xi <= 20; ++xi)
            for (int yi = 0; yi <= 20; ++yi)
            {
                kel::sound::Controls c = recordAt(0.05f * static_cast<float>(xi), 0.05f * static_cast<float>(yi), 77);
                c.genes[0] = 0.0f;
                c.genes[1] = 1.0f;
                c.weird = weird;
                for (float v : kel::sound::genome(c))
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << "x " << c.x << " y " << c.y << " weird " << weird;
            }
}

TEST(Genome, NaNGalaxyPositionStaysDefined)
{
    // A NaN position has no sector; the sector index must still come out of a
    // defined conversion. Meant for a sanitizer build, which flags the
    // float-to-int cast; the genome's values are not checked here.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& pt : { std::pair<float, float> { nan, 0.3f }, { 0.3f, nan }, { nan, nan } })
    {
        kel::sound::Controls c = recordAt(pt.first, pt.second);
        c.weird = 0.5f;
        const kel::sound::Genome g = kel::sound::genome(c);
        EXPECT_EQ(g.size(), 24u);
    }
}
