// The engine works out the sectors' cores once per constellation seed and
// the genome from them while the galaxy moves: the target it glides to must
// be the genome of the controls it glides to, through seed changes and back,
// and on every side of the galaxy (every sector and its neighbour).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine.h"
#include "Genome.h"
#include "FactorySounds.h"

namespace
{

TEST(GenomeGlide, TheTargetIsTheGenomeOfTheControlsThroughSeedChangesAndAMovingGalaxy)
{
    kel::synth::Engine engine;
    engine.prepare(48000.0);
    kel::sound::Controls c = kel::sound::factorySoundControls(48);
    engine.snap(c);
    c.weird = 0.6f; // the weird mutation reads the sector too
    const int seeds[] = { c.seed, 7, 12345, 7, c.seed };
    for (int seed : seeds)
    {
        c.seed = seed;
        for (int step = 0; step < 16; ++step)
        {
            const float turn = 6.2831853f * static_cast<float>(step) / 16.0f;
            c.x = 0.5f + 0.4f * std::cos(turn);
            c.y = 0.5f + 0.4f * std::sin(turn);
            for (int i = 0; i < 32; ++i)
                engine.glide(c);
            ASSERT_EQ(engine.genomeTarget(), kel::sound::genome(c)) << "seed " << seed << ", step " << step;
        }
    }
}

TEST(GenomeGlide, CoresWorkedOutOnceGiveTheSameGenomeAsWorkedOutEachTime)
{
    kel::sound::GenomeInputs in = kel::sound::GenomeInputs::of(kel::sound::factorySoundControls(83));
    const kel::sound::SectorCores cores = kel::sound::SectorCores::of(static_cast<std::uint32_t>(in.seed));
    const float positions[][2] = { { 0.5f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 0.5f }, { 0.0f, 1.0f },
                                   { 0.13f, 0.71f }, { NAN, 0.5f }, { 2.0f, -1.0f } };
    for (const auto& xy : positions)
    {
        in.x = xy[0];
        in.y = xy[1];
        const kel::sound::Genome once = kel::sound::genome(in, cores);
        const kel::sound::Genome each = kel::sound::genome(in);
        EXPECT_EQ(std::memcmp(once.data(), each.data(), sizeof once), 0) << xy[0] << ", " << xy[1]; // same bits, NaN too
    }
}

} // namespace
