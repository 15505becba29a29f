#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "Controls.h"
#include "Effects.h"
#include "Genome.h"
#include "Hash.h"

namespace
{

kel::sound::Genome filled(float v)
{
    kel::sound::Genome g;
    g.fill(v);
    return g;
}

kel::sound::Genome hashed(std::uint32_t seed)
{
    kel::sound::Genome g;
    for (int i = 0; i < kel::sound::geneCount; ++i)
        g[i] = kel::dsp::unitHash(seed, 99, static_cast<std::uint32_t>(i + 1));
    return g;
}

// A record with every effect amount at zero.
kel::sound::Controls dry()
{
    kel::sound::Controls c;
    c.shatter = 0.0f;
    c.resonator = 0.0f;
    c.space = 0.0f;
    c.halo = 0.0f;
    return c;
}

kel::sound::Controls allUp()
{
    kel::sound::Controls c;
    c.shatter = 1.0f;
    c.resonator = 1.0f;
    c.space = 1.0f;
    c.halo = 1.0f;
    c.motion = 1.0f;
    return c;
}

// Deterministic noise in [-1, 1].
float noise(std::uint32_t n)
{
    return kel::dsp::unitHash(7, 3, n) * 2.0f - 1.0f;
}

// First index from `from` on whose sample is not zero, or -1.
int firstNonZero(const std::vector<float>& v, int from)
{
    for (int i = from; i < static_cast<int>(v.size()); ++i)
        if (v[static_cast<std::size_t>(i)] != 0.0f)
            return i;
    return -1;
}

class EffectsChain : public ::testing::Test
{
protected:
    void SetUp() override { fx.prepare(48000.0); }

    // Runs `n` samples of noise through the chain with the given settings.
    void runNoise(const kel::sound::Controls& c, const kel::sound::Genome& g, int n)
    {
        for (int i = 0; i < n; ++i)
            fx.process(noise(static_cast<std::uint32_t>(2 * i)), noise(static_cast<std::uint32_t>(2 * i + 1)), c, g);
    }

    kel::fx::Effects fx;
};

} // namespace

TEST_F(EffectsChain, AllAmountsZeroPassesInputThroughExactly)
{
    const kel::sound::Genome genomes[] = { filled(0.0f), filled(1.0f), kel::sound::makeCore(7, 3), hashed(11), hashed(12345) };
    const float inputs[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.3f, 1.0e-30f, -7.25f, 123.456f, 0.70710677f };

    for (const auto& g : genomes)
    {
        fx.reset();
        // A history with every stage busy and every line full of tail.
        runNoise(allUp(), g, 30000);

        const kel::sound::Controls c = dry();
        for (int round = 0; round < 200; ++round)
            for (std::size_t i = 0; i < std::size(inputs); ++i)
            {
                const float l = inputs[i];
                const float r = inputs[(i + 3) % std::size(inputs)];
                const auto [outL, outR] = fx.process(l, r, c, g);
                // == rather than bits: a negative zero comes back as +0.
                ASSERT_EQ(outL, l) << "round " << round;
                ASSERT_EQ(outR, r) << "round " << round;
            }
    }
}

TEST_F(EffectsChain, FullShatterQuantisesToSixteenths)
{
    kel::sound::Controls c = dry();
    c.shatter = 1.0f;
    kel::sound::Genome g = hashed(5);
    g[20] = 1.0f;
    for (int i = 0; i < 400; ++i)
    {
        const auto [l, r] = fx.process(0.3f, -0.3f, c, g);
        ASSERT_EQ(l, 0.3125f) << i;
        ASSERT_EQ(r, -0.3125f) << i;
    }
}

TEST_F(EffectsChain, ShatterRenewsTheHeldSampleOncePerPeriod)
{
    struct Case
    {
        float shatter;
        float gene20;
        int firstRenewal;
        int period;
    };
    // The counter starts full, so the first call after a reset takes a sample
    // and keeps the increment as its phase. At full shatter the increment is
    // 1/186 and the float sum first reaches 1 after 186 more calls. For s = 1/4
    // and g = 1/170 it is exactly 1/2: the phase reaches 1.0 exactly on the
    // second call, which must count as a renewal, and then every two calls.
    const Case cases[] = { { 1.0f, 1.0f, 186, 186 }, { 0.25f, 1.0f / 170.0f, 1, 2 } };
    for (const auto& tc : cases)
    {
        fx.reset();
        kel::sound::Controls c = dry();
        c.shatter = tc.shatter;
        kel::sound::Genome g = hashed(5);
        g[20] = tc.gene20;
        const float levels = std::exp2(15.0f - (4.0f * tc.gene20 + 7.0f) * tc.shatter);

        // A ramp: the output follows the quantised input of the sample where
        // the held sample was last renewed.
        float held = 0.0f;
        for (int i = 0; i < tc.firstRenewal + tc.period * 6; ++i)
        {
            const float in = static_cast<float>(i) * 0.0005f;
            const float out = fx.process(in, -in, c, g).first;
            if (i == 0 || (i >= tc.firstRenewal && (i - tc.firstRenewal) % tc.period == 0))
                held = std::round(in * levels) / levels;
            ASSERT_EQ(out, in + (held - in) * tc.shatter) << "period " << tc.period << " sample " << i;
        }
    }
}

TEST_F(EffectsChain, PartialShatterMixesHeldAndDrySamples)
{
    kel::sound::Controls c = dry();
    c.shatter = 0.5f;
    kel::sound::Genome g = filled(0.0f);
    // inc = 1 / (15 * 0.25 + 1): a new sample every 4.75 samples on average.
    // levels = 2^(15 - 3.5). The first call takes the sample at once.
    const float in = 0.123456f;
    const float levels = std::exp2(11.5f);
    const float held = std::round(in * levels) / levels;
    const float out = fx.process(in, in, c, g).first;
    EXPECT_EQ(out, in + (held - in) * 0.5f);
    // The next call still holds the first sample although the input moved.
    EXPECT_EQ(fx.process(0.9f, 0.9f, c, g).first, 0.9f + (held - 0.9f) * 0.5f);
}

TEST_F(EffectsChain, ResetTakesANewHeldSampleOnTheFirstCall)
{
    kel::sound::Controls c = dry();
    c.shatter = 1.0f;
    const kel::sound::Genome g = filled(1.0f);

    for (int i = 0; i < 50; ++i)
        fx.process(0.5f, 0.5f, c, g);
    // Mid-hold the old sample stays...
    EXPECT_EQ(fx.process(-0.25f, -0.25f, c, g).first, 0.5f);
    // ...but right after a reset the new one is taken at once.
    fx.reset();
    EXPECT_EQ(fx.process(-0.25f, 0.75f, c, g), std::make_pair(-0.25f, 0.75f));
}

TEST_F(EffectsChain, ResetClearsTailsSoSilenceStaysSilent)
{
    const kel::sound::Genome g = hashed(77);
    runNoise(allUp(), g, 20000);
    fx.reset();

    EXPECT_EQ(fx.state().echo.phase, 0.0f);
    EXPECT_EQ(fx.state().shatter.phase, 1.0f);
    EXPECT_EQ(fx.state().resonator.delay, 0.008f * 48000.0f);
    EXPECT_EQ(fx.state().echo.delay, 0.27f * 48000.0f);
    for (float d : fx.state().halo.damp)
        EXPECT_EQ(d, 0.0f);

    for (int i = 0; i < 48000; ++i)
    {
        const auto [l, r] = fx.process(0.0f, 0.0f, allUp(), g);
        ASSERT_EQ(l, 0.0f) << i;
        ASSERT_EQ(r, 0.0f) << i;
    }
}

TEST_F(EffectsChain, OrbitEchoReturnsLeftAfterEchoDelayAndRightAfter137Times)
{
    // Gene 22 = 13/32 puts the echo's target at the 0.27 s it starts from, so
    // the delay stays put and only the +-2 ms wobble moves it.
    struct Case
    {
        float motion;
    };
    for (const Case tc : { Case { 0.0f }, Case { 1.0f } })
    {
        fx.reset();
        kel::sound::Controls c = dry();
        c.space = 1.0f;
        c.motion = tc.motion;
        kel::sound::Genome g = hashed(3);
        g[22] = 0.40625f;

        const int n = 32000;
        std::vector<float> left(n), right(n);
        for (int i = 0; i < n; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            std::tie(left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]) = fx.process(in, in, c, g);
        }

        const float delay = 0.27f * 48000.0f;
        const float wobble = 0.002f * 48000.0f;
        const int firstLeft = firstNonZero(left, 1);
        const int firstRight = firstNonZero(right, 1);
        EXPECT_GE(firstLeft, static_cast<int>(delay - wobble) - 1) << "motion " << tc.motion;
        EXPECT_LE(firstLeft, static_cast<int>(delay + wobble) + 1) << "motion " << tc.motion;
        EXPECT_GE(firstRight, static_cast<int>(delay * 1.37f - wobble) - 1) << "motion " << tc.motion;
        EXPECT_LE(firstRight, static_cast<int>(delay * 1.37f + wobble) + 1) << "motion " << tc.motion;
        // The wobble is a sine of the circling phase on the left and a cosine
        // on the right; find where each return lands given the phase then.
        const double rate = 0.00003 + 0.00004 * tc.motion;
        double landL = delay, landR = delay * 1.37;
        for (int k = 0; k < 8; ++k)
        {
            landL = delay + std::sin(landL * rate) * wobble;
            landR = delay * 1.37 + std::cos(landR * rate) * wobble;
        }
        EXPECT_NEAR(firstLeft, landL, 2.0) << "motion " << tc.motion;
        EXPECT_NEAR(firstRight, landR, 2.0) << "motion " << tc.motion;

        // The return is mixed at (0.3 + 0.7 g22) x 0.72, spread over a few
        // samples by the interpolation.
        float sum = 0.0f;
        for (int i = firstLeft; i < firstLeft + 3; ++i)
            sum += left[static_cast<std::size_t>(i)];
        EXPECT_NEAR(sum, (0.3f + 0.7f * g[22]) * 0.72f, 0.01f) << "motion " << tc.motion;

        // The feedback is crossed: the left line next hears the right
        // side's return, after the right delay plus its own.
        EXPECT_NEAR(firstNonZero(left, firstLeft + 3), landR + delay, 2.0 * wobble) << "motion " << tc.motion;
    }
}

TEST_F(EffectsChain, DelaysGlideTowardsTheirGeneTargets)
{
    struct Case
    {
        float (*delay)(const kel::fx::Effects&);
        std::size_t gene;
        float start, target, rate;
    };
    // From the reset value towards (a + b g) x rate, by a fixed fraction per sample.
    const Case cases[] = {
        { [](const kel::fx::Effects& e) { return e.state().echo.delay; }, 22, 0.27f * 48000.0f, 0.46f * 48000.0f, 0.0005f },
        { [](const kel::fx::Effects& e) { return e.state().resonator.delay; }, 19, 0.008f * 48000.0f, 0.0227f * 48000.0f, 0.0015f },
    };
    for (const auto& tc : cases)
    {
        fx.reset();
        kel::sound::Genome g = hashed(3);
        g[tc.gene] = 1.0f;
        // One time constant in, the delay has covered 1 - 1/e of the way.
        const int tau = static_cast<int>(1.0f / tc.rate);
        for (int i = 0; i < tau; ++i)
            fx.process(0.0f, 0.0f, dry(), g);
        const float expected = tc.target + (tc.start - tc.target) * std::exp(-1.0f);
        EXPECT_NEAR(tc.delay(fx), expected, 1.0f) << "gene " << tc.gene;
        for (int i = 0; i < 30 * tau; ++i)
            fx.process(0.0f, 0.0f, dry(), g);
        // Single precision: the step falls below half a unit of the delay a
        // couple of samples short of the target, where it settles.
        EXPECT_NEAR(tc.delay(fx), tc.target, 3.0f) << "gene " << tc.gene;
    }
}

TEST(EffectsEcho, CirclingRunsAtTheSameSpeedAtAnyRateAndStaysWithinATurn)
{
    struct Case
    {
        double rate;
        float motion;
        float radiansPerSecond;
    };
    // 0.00003 + 0.00004 x motion radians per sample at 48 kHz.
    const Case cases[] = { { 48000.0, 0.0f, 1.44f }, { 96000.0, 0.0f, 1.44f }, { 44100.0, 1.0f, 3.36f } };
    const kel::sound::Genome g = hashed(6);
    for (const auto& tc : cases)
    {
        kel::fx::Effects fx;
        fx.prepare(tc.rate);
        kel::sound::Controls c = dry();
        c.motion = tc.motion;
        const int second = static_cast<int>(tc.rate);
        for (int i = 0; i < second; ++i)
            fx.process(0.0f, 0.0f, c, g);
        EXPECT_NEAR(fx.state().echo.phase, tc.radiansPerSecond, 0.002f) << tc.rate;
        // Several turns later the phase is still a single turn.
        for (int i = 0; i < 5 * second; ++i)
        {
            fx.process(0.0f, 0.0f, c, g);
            ASSERT_GE(fx.state().echo.phase, 0.0f);
            ASSERT_LE(fx.state().echo.phase, 6.2831855f);
        }
    }
}

TEST_F(EffectsChain, ResonatorFeedsEachSideFromTheOther)
{
    kel::sound::Controls c = dry();
    c.resonator = 1.0f;
    kel::sound::Genome g = hashed(9);
    g[19] = 0.3f; // target 8 ms, where the comb delay starts

    const int n = 2000;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i)
        std::tie(left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)])
            = fx.process(i == 0 ? 1.0f : 0.0f, 0.0f, c, g);

    // The impulse goes into the left comb and comes out on the left after
    // 8 ms, spread over two samples by the interpolation, at 0.9 x mix.
    const float d = 0.008f * 48000.0f;
    const int firstLeft = firstNonZero(left, 1);
    EXPECT_NEAR(firstLeft, d, 2.0);
    const float mix = (0.25f + 0.75f * 0.3f) * 0.85f;
    float sum = 0.0f;
    for (int i = firstLeft; i < firstLeft + 3; ++i)
        sum += left[static_cast<std::size_t>(i)];
    EXPECT_NEAR(sum, 0.9f * std::tanh(1.0f) * mix, 1.0e-5f);

    // Only then does it reach the right comb, which is 1.021 times longer,
    // and from there the left comb again.
    const int firstRight = firstNonZero(right, 0);
    EXPECT_NEAR(firstRight, d + d * 1.021f, 3.0);
    // The right comb took tanh(fb x rL) with fb = 0.28 + 0.53 g9, and gives it
    // back at the same mix.
    const float fb = 0.28f + 0.53f * g[9];
    float fed = 0.0f;
    for (int i = firstLeft; i < firstLeft + 3; ++i)
        fed += std::tanh(fb * left[static_cast<std::size_t>(i)] / (0.9f * mix)) * 0.9f * mix;
    float heard = 0.0f;
    for (int i = firstRight; i < firstRight + 4; ++i)
        heard += right[static_cast<std::size_t>(i)];
    EXPECT_NEAR(heard, fed, 1.0e-4f);
    EXPECT_NEAR(firstNonZero(left, firstLeft + 3), d + d * 1.021f + d, 4.0);
}

TEST_F(EffectsChain, HaloFirstReturnsShowWhichLinesFeedWhichSide)
{
    struct Case
    {
        bool impulseLeft;
        int firstLeft, firstRight;
    };
    // A left impulse enters lines 0, 2 and 3, a right one lines 1, 2 and 3.
    // The left side listens to lines 0 and 2 (1492 and 2078 samples), the
    // right side to lines 1 and 3 (1809 and 2539 samples).
    const Case cases[] = { { true, 1492, 2539 }, { false, 2078, 1809 } };
    kel::sound::Controls c = dry();
    c.halo = 1.0f;
    const kel::sound::Genome g = hashed(21);
    for (const auto& tc : cases)
    {
        fx.reset();
        const int n = 3000;
        std::vector<float> left(n), right(n);
        for (int i = 0; i < n; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            std::tie(left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)])
                = fx.process(tc.impulseLeft ? in : 0.0f, tc.impulseLeft ? 0.0f : in, c, g);
        }
        EXPECT_EQ(firstNonZero(left, 1), tc.firstLeft);
        EXPECT_EQ(firstNonZero(right, 1), tc.firstRight);
        if (tc.impulseLeft)
        {
            // Line 0 returns 0.32 through the damping and the diffuser's direct path.
            const float k = 0.14f + 0.48f * g[8];
            const float mh = 0.25f + 0.75f * g[21];
            EXPECT_NEAR(left[1492], -0.55f * (0.32f * k * 0.5f) * mh * 1.8f, 1.0e-7f);
        }
    }
}

TEST_F(EffectsChain, HaloFeedbackIsAScaledHadamardMatrix)
{
    // With the strongest damping (gene 8 = 1) a line's return dies out within
    // a few hundred samples, so at each moment below exactly one line is
    // returning and the next write into each line shows that matrix column.
    struct Case
    {
        bool impulseLeft;
        int at;          // sample at which line `column` returns
        float input;     // what the impulse put into that line
        int signs[4];    // column of the matrix
    };
    const Case cases[] = {
        { true, 1492, 0.32f, { 1, 1, 1, 1 } },
        { false, 1809, 0.32f, { 1, -1, 1, -1 } },
        { true, 2078, 0.23f, { 1, 1, -1, -1 } },
        { true, 2539, 0.23f, { 1, -1, -1, 1 } },
    };
    kel::sound::Controls c = dry();
    c.halo = 1.0f;
    kel::sound::Genome g = hashed(33);
    g[8] = 1.0f;
    const float k = 0.62f;
    const float gd = 0.69f + 0.19f * g[21];
    for (const auto& tc : cases)
    {
        fx.reset();
        for (int i = 0; i <= tc.at; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            fx.process(tc.impulseLeft ? in : 0.0f, tc.impulseLeft ? 0.0f : in, c, g);
        }
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(fx.state().halo.lines[static_cast<std::size_t>(j)].read(1.0f), tc.signs[j] * tc.input * k * 0.5f * gd, 1.0e-9f)
                << "sample " << tc.at << " line " << j;
        // The next sample the line returns nothing and the one-pole damping
        // lets (1 - k) of the return through.
        fx.process(0.0f, 0.0f, c, g);
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(fx.state().halo.lines[static_cast<std::size_t>(j)].read(1.0f),
                        tc.signs[j] * tc.input * k * (1.0f - k) * 0.5f * gd, 1.0e-9f)
                << "sample " << tc.at + 1 << " line " << j;
    }
}

TEST_F(EffectsChain, TailsRunWhileAStageIsOff)
{
    const kel::sound::Genome g = hashed(4);
    fx.process(1.0f, 1.0f, dry(), g);
    for (int i = 0; i < 3000; ++i)
        fx.process(0.0f, 0.0f, dry(), g);

    kel::sound::Controls c = dry();
    c.halo = 1.0f;
    float energy = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const auto [l, r] = fx.process(0.0f, 0.0f, c, g);
        energy += l * l + r * r;
    }
    EXPECT_GT(energy, 0.0f);
}

TEST(EffectsPrepare, SizesEveryLineForTheClampedRate)
{
    struct Case
    {
        double rate;
        float stored;
        std::size_t echo, comb, halo0, halo1, halo2, halo3, diffL, diffR;
    };
    const Case cases[] = {
        { 48000.0, 48000.0f, 40800, 1920, 1492, 1809, 2078, 2539, 321, 436 },
        { 44100.0, 44100.0f, 37485, 1764, 1371, 1662, 1909, 2332, 295, 401 },
        { 8000.0, 8000.0f, 6800, 320, 248, 301, 346, 423, 53, 72 },
        { 4000.0, 8000.0f, 6800, 320, 248, 301, 346, 423, 53, 72 },
        { 192000.0, 192000.0f, 163200, 7680, 5971, 7238, 8313, 10156, 1286, 1747 },
        { 384000.0, 192000.0f, 163200, 7680, 5971, 7238, 8313, 10156, 1286, 1747 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0f, 40800, 1920, 1492, 1809, 2078, 2539, 321, 436 },
    };
    for (const auto& tc : cases)
    {
        kel::fx::Effects fx;
        fx.prepare(tc.rate);
        SCOPED_TRACE(tc.rate);
        EXPECT_EQ(fx.sampleRate(), tc.stored);
        for (const auto& line : fx.state().echo.lines)
            EXPECT_EQ(line.size(), tc.echo);
        for (const auto& line : fx.state().resonator.lines)
            EXPECT_EQ(line.size(), tc.comb);
        EXPECT_EQ(fx.state().halo.lines[0].size(), tc.halo0);
        EXPECT_EQ(fx.state().halo.lines[1].size(), tc.halo1);
        EXPECT_EQ(fx.state().halo.lines[2].size(), tc.halo2);
        EXPECT_EQ(fx.state().halo.lines[3].size(), tc.halo3);
        EXPECT_EQ(fx.state().halo.diffusers[0].size(), tc.diffL);
        EXPECT_EQ(fx.state().halo.diffusers[1].size(), tc.diffR);
        EXPECT_EQ(fx.state().resonator.delay, 0.008f * tc.stored);
        EXPECT_EQ(fx.state().echo.delay, 0.27f * tc.stored);
    }
}

TEST(EffectsPrepare, PreparingAgainClearsTheTails)
{
    kel::fx::Effects fx;
    fx.prepare(48000.0);
    const kel::sound::Genome g = hashed(8);
    for (int i = 0; i < 5000; ++i)
        fx.process(noise(static_cast<std::uint32_t>(i)), 0.5f, allUp(), g);
    fx.prepare(44100.0);
    for (int i = 0; i < 44100; ++i)
        ASSERT_EQ(fx.process(0.0f, 0.0f, allUp(), g), std::make_pair(0.0f, 0.0f)) << i;
}

TEST(EffectsUnprepared, ReturnsFiniteValuesAndWritesNothing)
{
    kel::fx::Effects fx;
    const kel::sound::Genome g = hashed(2);
    for (int i = 0; i < 5000; ++i)
    {
        const auto [l, r] = fx.process(noise(static_cast<std::uint32_t>(i)), -0.8f, allUp(), g);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
    }
    fx.reset();
    for (const auto* lines : { fx.state().echo.lines.data(), fx.state().resonator.lines.data(), fx.state().halo.diffusers.data() })
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(lines[k].size(), 0u);
            EXPECT_EQ(lines[k].position(), 0u);
        }
    for (const auto& line : fx.state().halo.lines)
    {
        EXPECT_EQ(line.size(), 0u);
        EXPECT_EQ(line.position(), 0u);
    }
}

TEST(EffectsExtremes, OutputStaysFiniteForExtremeControlsAndGenomes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float amounts[] = { 0.0f, 1.0f, -3.0f, 40.0f, nan };
    const kel::sound::Genome genomes[] = { filled(0.0f), filled(1.0f), filled(-10.0f), filled(1.0e6f), filled(nan),
                                    filled(inf) };

    kel::fx::Effects fx;
    fx.prepare(44100.0);
    for (const float a : amounts)
        for (const auto& g : genomes)
        {
            fx.reset();
            kel::sound::Controls c;
            c.shatter = a;
            c.resonator = a;
            c.space = a;
            c.halo = a;
            c.motion = a;
            // Full-scale square wave, the loudest ordinary input, for two seconds.
            for (int i = 0; i < 88200; ++i)
            {
                const float in = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
                const auto [l, r] = fx.process(in, -in, c, g);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(r))
                    << "amount " << a << " gene " << g[0] << " sample " << i;
                ASSERT_LT(std::fabs(l), 100.0f);
                ASSERT_LT(std::fabs(r), 100.0f);
            }
        }
}

TEST(DelayLineRead, InterpolatesAndLimitsTheDelay)
{
    kel::dsp::DelayLine line;
    line.resize(10);
    for (int i = 0; i < 10; ++i)
        line.write(static_cast<float>(i)); // index wrapped to 0; sample k holds k
    for (int i = 0; i < 3; ++i)
        line.write(static_cast<float>(10 + i)); // indices 0..2 now hold 10..12, write index 3

    EXPECT_EQ(line.oldest(), 3.0f);
    EXPECT_EQ(line.read(1.0f), 12.0f);
    EXPECT_EQ(line.read(2.5f), 10.5f);
    EXPECT_EQ(line.read(3.25f), 9.75f);            // wraps: between sample 9 and 10
    EXPECT_EQ(line.read(0.2f), 12.0f);                // below 1 reads as 1
    EXPECT_EQ(line.read(100.0f), line.read(8.0f));    // above length - 2
    EXPECT_EQ(line.read(std::numeric_limits<float>::quiet_NaN()), 12.0f);
    EXPECT_EQ(line.read(std::numeric_limits<float>::infinity()), line.read(8.0f));

    kel::dsp::DelayLine empty;
    empty.write(1.0f);
    EXPECT_EQ(empty.read(3.0f), 0.0f);
    EXPECT_EQ(empty.oldest(), 0.0f);
    EXPECT_EQ(empty.size(), 0u);
}
