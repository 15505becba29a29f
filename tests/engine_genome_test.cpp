#include <gtest/gtest.h>

#include "Controls.h"
#include "Genome.h"
#include "Hash.h"

TEST(MakeCore, ProfileZeroSeed31MatchesPublishedValues)
{
    const float expected[24] = { 0.914110f, 0.175905f, 0.002335f, 0.000432f, 0.209338f, 0.133617f,
                                 0.000000f, 0.055597f, 0.669956f, 0.126170f, 0.112330f, 0.537284f,
                                 0.607938f, 0.843308f, 0.626723f, 0.596658f, 0.229557f, 0.065025f,
                                 0.199293f, 0.000000f, 0.000000f, 0.846974f, 0.551806f, 0.147697f };
    const kel::Genome core = kel::makeCore(0, 31);
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(core[i], expected[i], 5.0e-7) << "gene " << i;
}
