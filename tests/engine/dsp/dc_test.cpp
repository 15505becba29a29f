// No DC offset at the output: every factory sound's chord comes out centred,
// the blocker leaves everything above 40 Hz as it was, settles quickly and
// turns silence into exact silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "DcBlocker.h"
#include "fft.h"
#include "Engine.h"
#include "PatternPlayer.h"
#include "FactorySounds.h"

namespace
{

constexpr double rate = 48000.0;

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
};

// A four-note chord held for 2 s, then released for 1 s.
Take chord(int sound, bool blocking)
{
    kel::synth::Engine e;
    e.prepare(rate);
    e.prepareEffects(rate);
    e.resetSound();
    e.setDcBlocking(blocking);
    const kel::sound::Controls c = kel::sound::factorySoundControls(sound);
    e.snap(c);
    for (const int note : { 48, 55, 60, 64 })
    {
        e.restartFreeClockIfIdle();
        e.startNote(note, 1, 100.0f / 127.0f);
    }
    constexpr int held = static_cast<int>(2.0 * rate);
    constexpr int total = static_cast<int>(3.0 * rate);
    Take t;
    t.left.resize(total);
    t.right.resize(total);
    for (int start = 0; start < total; start += 256)
    {
        if (start == held)
            for (const int note : { 48, 55, 60, 64 })
                e.releaseNote(note, 1);
        const int n = std::min(256, total - start);
        e.setupClock(kel::player::HostPosition {}, 0, n, rate, c);
        e.renderSegment(c, t.left.data() + start, t.right.data() + start, n);
    }
    return t;
}

double mean(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += v;
    return sum / static_cast<double>(s.size());
}

double rms(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// Energy in third-octave bands from 40 Hz up to 20 kHz over the whole take,
// Hann-windowed so that the offset does not leak into the bands.
std::vector<double> bandEnergies(const std::vector<float>& s)
{
    std::size_t n = 1;
    while (n < s.size())
        n <<= 1;
    std::vector<std::complex<double>> bins(n);
    for (std::size_t i = 0; i < s.size(); ++i)
        bins[i] = s[i] * (0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i) / static_cast<double>(s.size())));
    fft(bins);
    std::vector<double> bands;
    for (double low = 40.0; low < 20000.0; low *= std::cbrt(2.0))
    {
        const double high = low * std::cbrt(2.0);
        double energy = 0.0;
        for (std::size_t k = 1; k < n / 2; ++k)
        {
            const double f = static_cast<double>(k) * rate / static_cast<double>(n);
            if (f >= low && f < high)
                energy += std::norm(bins[k]);
        }
        bands.push_back(energy);
    }
    return bands;
}

class FactoryChord : public ::testing::TestWithParam<int>
{
};

TEST_P(FactoryChord, CentredAndUnchangedAbove40Hz)
{
    const int sound = GetParam();
    SCOPED_TRACE(kel::sound::factorySounds[static_cast<std::size_t>(sound)].name);
    const Take blocked = chord(sound, true);
    const Take open = chord(sound, false);
    for (const auto channel : { &Take::left, &Take::right })
    {
        const auto& out = blocked.*channel;
        ASSERT_GT(rms(out), 1e-4) << "the chord sounds";
        EXPECT_LT(std::abs(mean(out)), 0.05 * rms(out)) << "offset " << mean(out) << " against an RMS of " << rms(out);

        const std::vector<double> with = bandEnergies(out);
        const std::vector<double> without = bandEnergies(open.*channel);
        const double total = *std::max_element(without.begin(), without.end());
        for (std::size_t b = 0; b < with.size(); ++b)
        {
            if (without[b] > 1e-9 * total) // bands with something in them
            {
                EXPECT_NEAR(10.0 * std::log10(with[b] / without[b]), 0.0, 0.1) << "band " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DcBlocker, FactoryChord, ::testing::Range(0, kel::sound::factorySoundCount));

TEST(DcBlockerAlone, StepSettlesWithinAFifthOfASecond)
{
    for (const double sr : { 44100.0, 48000.0, 96000.0 })
    {
        kel::dsp::DcBlocker b;
        b.prepare(sr);
        float y = 0.0f;
        const int fifth = static_cast<int>(0.2 * sr);
        for (int i = 0; i < fifth; ++i)
            y = b.process(1.0f);
        EXPECT_LT(std::abs(y), 0.01f) << sr;
    }
}

TEST(DcBlockerAlone, SilenceBecomesExactSilenceWithoutSubnormals)
{
    kel::dsp::DcBlocker b;
    b.prepare(48000.0);
    for (int i = 0; i < 1000; ++i)
        b.process(std::sin(0.05f * static_cast<float>(i)) + 0.3f);
    bool silent = false;
    for (int i = 0; i < 48000 * 5; ++i)
    {
        const float y = b.process(0.0f);
        ASSERT_TRUE(y == 0.0f || std::isnormal(y)) << "sample " << i;
        silent = y == 0.0f;
    }
    EXPECT_TRUE(silent);
    b.reset();
    EXPECT_EQ(b.process(0.0f), 0.0f);
}

TEST(DcBlockerAlone, ClearedWithTheEngineSound)
{
    kel::synth::Engine e;
    e.prepare(48000.0);
    e.prepareEffects(48000.0);
    e.resetSound();
    const kel::sound::Controls c = kel::sound::factorySoundControls(0);
    e.snap(c);
    e.startNote(48, 1, 1.0f);
    std::vector<float> left(2048);
    std::vector<float> right(2048);
    e.renderSegment(c, left.data(), right.data(), 2048);
    e.resetSound();
    // Nothing sounds and every tail is cleared: only a blocker that kept its
    // state could still put anything out.
    e.renderSegment(c, left.data(), right.data(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(left[static_cast<std::size_t>(i)] == 0.0f && right[static_cast<std::size_t>(i)] == 0.0f) << i;
}

} // namespace
