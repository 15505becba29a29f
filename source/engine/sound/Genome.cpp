#include "Genome.h"

#include <algorithm>
#include <cmath>

#include "Clamp.h"
#include "Controls.h"
#include "Hash.h"
#include "MathKernels.h"

namespace kel::sound
{

const std::array<Genome, 8> profiles {{
    { 0.85f, 0.16f, 0.04f, 0.01f, 0.22f, 0.12f, 0.04f, 0.02f, 0.67f, 0.12f, 0.20f, 0.54f,
      0.60f, 0.83f, 0.65f, 0.56f, 0.16f, 0.04f, 0.22f, 0.05f, 0.00f, 0.78f, 0.62f, 0.12f },
    { 1.00f, 0.02f, 0.00f, 0.00f, 0.64f, 0.73f, 0.03f, 0.12f, 0.91f, 0.10f, 0.42f, 0.00f,
      0.70f, 0.03f, 0.67f, 0.05f, 0.04f, 0.00f, 0.42f, 0.25f, 0.03f, 0.58f, 0.37f, 0.08f },
    { 0.16f, 0.93f, 0.56f, 0.00f, 0.11f, 0.20f, 0.66f, 0.10f, 0.35f, 0.68f, 0.12f, 0.00f,
      0.22f, 0.72f, 0.05f, 0.15f, 0.02f, 0.10f, 0.38f, 0.16f, 0.05f, 0.04f, 0.10f, 0.12f },
    { 0.44f, 0.72f, 0.12f, 0.10f, 0.33f, 0.10f, 0.05f, 0.00f, 0.77f, 0.36f, 0.54f, 0.38f,
      0.55f, 0.87f, 0.65f, 0.72f, 0.92f, 0.04f, 0.20f, 0.16f, 0.00f, 0.83f, 0.43f, 0.28f },
    { 0.18f, 0.16f, 0.11f, 0.83f, 0.79f, 0.42f, 0.18f, 0.22f, 0.63f, 0.57f, 0.74f, 0.48f,
      0.63f, 0.81f, 0.76f, 0.62f, 0.64f, 0.20f, 0.39f, 0.77f, 0.72f, 0.72f, 0.54f, 0.64f },
    { 0.24f, 0.65f, 0.74f, 0.03f, 0.42f, 0.31f, 0.34f, 0.32f, 0.74f, 0.43f, 0.38f, 0.02f,
      0.32f, 0.68f, 0.18f, 0.27f, 0.12f, 0.93f, 0.74f, 0.43f, 0.25f, 0.20f, 0.82f, 0.20f },
    { 0.54f, 0.78f, 0.08f, 0.07f, 0.31f, 0.24f, 0.08f, 0.02f, 0.69f, 0.46f, 0.26f, 0.00f,
      0.29f, 0.02f, 0.34f, 0.25f, 0.16f, 0.03f, 0.48f, 0.67f, 0.05f, 0.39f, 0.48f, 0.10f },
    { 0.15f, 0.47f, 0.34f, 0.26f, 0.90f, 0.91f, 0.77f, 0.88f, 0.85f, 0.77f, 0.83f, 0.07f,
      0.48f, 0.47f, 0.45f, 0.75f, 0.60f, 0.67f, 0.85f, 0.88f, 0.83f, 0.56f, 0.76f, 0.80f },
}};

namespace
{

constexpr unsigned narrowAmplitudeGenes = 0x2808u; // genes 3, 11 and 13

// A sector's core with its extra per-sector mutation, as the galaxy plays it.
Genome sectorCore(int sector, std::uint32_t seed) noexcept
{
    Genome core = makeCore(sector, static_cast<int>(seed));
    for (int i = 0; i < geneCount; ++i)
    {
        const float u = dsp::unitHash(seed, static_cast<std::uint32_t>(sector + 20), static_cast<std::uint32_t>(i + 1));
        core[i] = dsp::clamp01(core[i] + (u - 0.5f) * 0.4f);
    }
    return core;
}

} // namespace

Genome makeCore(int profile, int seed) noexcept
{
    const int p = std::min(std::max(profile, 0), 7);
    Genome core = profiles[static_cast<std::size_t>(p)];
    const auto s = static_cast<std::uint32_t>(seed);
    for (int i = 0; i < geneCount; ++i)
    {
        const float amplitude = ((narrowAmplitudeGenes >> i) & 1u) != 0 ? 0.075f : 0.18f;
        const float u = dsp::unitHash(s, static_cast<std::uint32_t>(p + 1), static_cast<std::uint32_t>(i + 1));
        const float offset = (u - 0.5f) * amplitude;
        core[i] = dsp::clamp01(offset + core[i]);
    }
    return core;
}

float mutationAmount(float dx, float dy, float depth) noexcept
{
    return dsp::math::pow(std::min(std::sqrt(dx * dx + dy * dy) / galaxyRim, 1.0f), 0.72f) * dsp::clamp01(depth);
}

GenomeInputs GenomeInputs::of(const Controls& from) noexcept
{
    GenomeInputs in;
    KELVATRO_GENOME_INPUTS(KELVATRO_TAKE_INPUT)
    return in;
}

bool GenomeInputs::operator==(const GenomeInputs& o) const noexcept
{
    return KELVATRO_GENOME_INPUTS(KELVATRO_SAME_INPUT) true;
}

Genome genome(const Controls& c) noexcept
{
    return genome(GenomeInputs::of(c));
}

SectorCores SectorCores::of(std::uint32_t seed) noexcept
{
    SectorCores s;
    s.seed = seed;
    for (int sector = 0; sector < 8; ++sector)
        s.cores[static_cast<std::size_t>(sector)] = sectorCore(sector, seed);
    return s;
}

Genome genome(const GenomeInputs& c) noexcept
{
    return genome(c, SectorCores::of(static_cast<std::uint32_t>(c.seed)));
}

Genome genome(const GenomeInputs& c, const SectorCores& cores) noexcept
{
    constexpr float eighthsPerRadian = 1.2732395f;

    const float dx = c.x - 0.5f;
    const float dy = c.y - 0.5f;

    float theta = dsp::math::atan2(dy, dx) + static_cast<float>(dsp::math::halfPi);
    if (theta < 0.0f)
        theta += dsp::math::twoPiF;
    const float p = theta * eighthsPerRadian;

    // p lies in [0, 8] for every real position; a NaN one (only a broken
    // parameter value gets here) must not reach the float-to-int conversion.
    const int a = std::isnan(p) ? 0 : static_cast<int>(p) % 8;
    const int b = (a + 1) % 8;
    const float f = p - std::floor(p);
    const float s = f * f * (3.0f - 2.0f * f);

    const auto seed = static_cast<std::uint32_t>(c.seed);
    const Genome& coreA = cores.cores[static_cast<std::size_t>(a)];
    const Genome& coreB = cores.cores[static_cast<std::size_t>(b)];

    const float m = mutationAmount(dx, dy, c.depth);

    Genome g;
    for (int i = 0; i < geneCount; ++i)
    {
        const float blend = coreA[i] + (coreB[i] - coreA[i]) * s;
        g[i] = c.genes[i] + (blend - c.genes[i]) * m;
    }

    if (c.weird > 0.0f)
    {
        const float w = std::min(c.weird, 1.0f) * m;
        for (int i = 0; i < geneCount; ++i)
        {
            if (i >= 11 && i <= 14)
                continue;
            const float u = dsp::unitHash(seed, static_cast<std::uint32_t>(a + 48), static_cast<std::uint32_t>(i + 1));
            const float j = (u - 0.5f) * 1.2f
                            + dsp::math::sin(static_cast<float>(i + 1) * 1.71f + p * 2.3f + m * 7.1f) * 0.22f;
            g[i] = dsp::clamp01(g[i] + j * w);
        }
        g[gene::ring] = dsp::clamp01(g[gene::ring] + 0.35f * w);
        g[gene::fmIndex] = dsp::clamp01(g[gene::fmIndex] + 0.4f * w);
        g[gene::fold] = dsp::clamp01(g[gene::fold] + 0.3f * w);
        g[gene::formantAmount] = dsp::clamp01(g[gene::formantAmount] + 0.25f * w);
    }
    return g;
}

} // namespace kel::sound
