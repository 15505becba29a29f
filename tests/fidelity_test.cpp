// How far the engine's own math kernels move the sound from the C library's
// functions, for every factory sound: at every sample within 1e-3 of the exact
// render's peak. Weirdness above 0.25 makes the FM feedback chaotic (a one-bit
// difference grows to full scale within milliseconds), so such sounds are
// compared sample by sample with weirdness lowered, and as they are by level
// and spectrum. Lowered to 0.1, not 0.2: with their patterns some of them are
// still chaotic at 0.2, where a change of the weirdness by one float step
// moves the exact render itself by up to 8e-3 of its peak.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "FactorySounds.h"
#include "fft.h"
#include "fidelity/phrase_render.h"

namespace
{

using fidelity::Take;

constexpr float chaoticWeird = 0.25f;

float peakOf(const Take& t)
{
    float peak = 0.0f;
    for (const auto* ch : { &t.left, &t.right })
        for (float s : *ch)
            peak = std::max(peak, std::abs(s));
    return peak;
}

struct Difference
{
    float largest = 0.0f;
    std::size_t at = 0;
};

Difference compare(const Take& a, const Take& b)
{
    Difference d;
    for (const auto channel : { &Take::left, &Take::right })
        for (std::size_t i = 0; i < (a.*channel).size(); ++i)
        {
            const float e = std::abs((a.*channel)[i] - (b.*channel)[i]);
            if (e > d.largest)
                d = { e, i };
        }
    return d;
}

double rmsDb(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(s.size()) + 1e-30);
}

// Spectral centroid in Hz, power-weighted over Hann-windowed frames.
double centroid(const std::vector<float>& s)
{
    constexpr std::size_t frame = 4096;
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t start = 0; start + frame <= s.size(); start += frame / 2)
    {
        std::vector<std::complex<double>> bins(frame);
        for (std::size_t i = 0; i < frame; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i) / frame);
            bins[i] = hann * s[start + i];
        }
        fft(bins);
        for (std::size_t k = 1; k < frame / 2; ++k)
        {
            const double power = std::norm(bins[k]);
            weighted += power * static_cast<double>(k) * fidelity::sampleRate / frame;
            total += power;
        }
    }
    return weighted / std::max(total, 1e-30);
}

class FactorySound : public ::testing::TestWithParam<int>
{
};

TEST_P(FactorySound, KernelsKeepTheSound)
{
    const int sound = GetParam();
    const float weird = kel::sound::factorySoundControls(sound).weird;
    SCOPED_TRACE(kel::sound::factorySounds[static_cast<std::size_t>(sound)].name);

    // Sample by sample, with weirdness below the chaotic range.
    const float limit = weird > chaoticWeird ? 0.1f : 1.0f;
    const Take exact = fidelity::renderExact(sound, limit);
    const Take fast = fidelity::renderFast(sound, limit);
    const float peak = peakOf(exact);
    ASSERT_GT(peak, 1e-3f) << "the phrase sounds";
    const Difference d = compare(fast, exact);
    EXPECT_LE(d.largest, 1e-3f * peak) << "largest difference " << d.largest << " at sample " << d.at
                                       << " against a peak of " << peak;

    // The sound as it is: same level and brightness.
    if (weird > chaoticWeird)
    {
        const Take exactWild = fidelity::renderExact(sound, 1.0f);
        const Take fastWild = fidelity::renderFast(sound, 1.0f);
        for (const auto channel : { &Take::left, &Take::right })
        {
            EXPECT_NEAR(rmsDb(fastWild.*channel), rmsDb(exactWild.*channel), 0.5);
            const double want = centroid(exactWild.*channel);
            EXPECT_NEAR(centroid(fastWild.*channel), want, 0.05 * want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fidelity, FactorySound, ::testing::Range(0, kel::sound::factorySoundCount));

} // namespace
