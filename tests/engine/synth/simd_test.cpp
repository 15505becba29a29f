// The voices render side by side in SIMD lanes with whatever instruction set
// the processor has. The sound must not depend on it: every path gives the
// same bits, and so does the one-voice path that tests drive step by step.

#include <gtest/gtest.h>

#include <vector>

#include "Engine.h"
#include "engine/same_bits.h"
#include "PatternPlayer.h"
#include "FactorySounds.h"

namespace
{

using kel::synth::Engine;
using kel::dsp::SimdPath;

constexpr SimdPath allPaths[] = { SimdPath::scalar, SimdPath::ssse3, SimdPath::sse4, SimdPath::avx2,
                                  SimdPath::avx512 };

std::vector<SimdPath> availablePaths()
{
    std::vector<SimdPath> paths;
    Engine probe;
    for (SimdPath p : allPaths)
        if (probe.useSimdPath(p) == p)
            paths.push_back(p);
    return paths;
}

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    std::array<Engine::Voice, Engine::voiceCount> voices;
};

// A phrase that reaches every branch of the voices: thirteen notes (one
// stolen), the audition voice, a sustain pedal, a bend, releases that run
// out, segments of every length, and the sound's own pattern and chords.
Take play(int sound, SimdPath path, float vibrato)
{
    Engine e;
    e.useSimdPath(path);
    e.prepare(48000.0);
    e.prepareEffects(48000.0);
    e.resetSound();
    kel::sound::Controls c = kel::sound::factorySoundControls(sound);
    c.vibrato = vibrato;
    e.snap(c);

    Take take;
    const int lengths[] = { 1, 7, 64, 129, 256, 3, 200, 31, 33, 512 };
    for (int segment = 0; segment < 60; ++segment)
    {
        const int n = lengths[segment % 10];
        switch (segment)
        {
            case 0:
                for (int i = 0; i < 13; ++i)
                    e.startNote(36 + 3 * i, 1 + i % 2, 0.3f + 0.05f * static_cast<float>(i));
                break;
            case 5: e.startAudition(); break;
            case 9: e.setSustain(1, true); break;
            case 12: e.setBend(0, 1.06f); break;
            case 15:
                for (int i = 0; i < 13; ++i)
                    e.releaseNote(36 + 3 * i, 1 + i % 2);
                e.releaseAudition();
                break;
            case 30: e.setSustain(1, false); break;
            case 40: e.startNote(60, 3, 0.9f); break;
            default: break;
        }
        e.setupClock(kel::player::HostPosition {}, 0, n, 48000.0, c);
        std::vector<float> l(static_cast<std::size_t>(n));
        std::vector<float> r(static_cast<std::size_t>(n));
        e.renderSegment(c, l.data(), r.data(), n);
        take.left.insert(take.left.end(), l.begin(), l.end());
        take.right.insert(take.right.end(), r.begin(), r.end());
    }
    take.voices = e.voices();
    return take;
}

bool sameVoice(const Engine::Voice& a, const Engine::Voice& b)
{
    return a.note == b.note && a.stage == b.stage && a.phase == b.phase && a.detunePhase == b.detunePhase
           && a.modPhase == b.modPhase && a.subPhase == b.subPhase && a.ringPhase == b.ringPhase
           && a.chordPhase == b.chordPhase && a.env == b.env && a.feedback == b.feedback
           && a.stepRatio == b.stepRatio && a.ladder == b.ladder && a.random == b.random
           && a.toneState == b.toneState && a.formantLowState == b.formantLowState
           && a.formantHighState == b.formantHighState;
}

TEST(SimdPaths, ScalarIsAlwaysThereAndTheFastestIsChosen)
{
    Engine e;
    EXPECT_EQ(e.simdPath(), kel::dsp::fastestSimdPath());
    EXPECT_EQ(e.useSimdPath(SimdPath::scalar), SimdPath::scalar);
    EXPECT_TRUE(kel::dsp::cpuSupports(SimdPath::scalar));
}

TEST(SimdPaths, EveryPathRendersTheSameBits)
{
    const std::vector<SimdPath> paths = availablePaths();
    ASSERT_GE(paths.size(), 2u) << "a SIMD path besides the scalar one";

    struct Case
    {
        int sound;
        float vibrato;
    };
    // Plain, acid, acid with weirdness, chords with weirdness, a pattern with
    // chords and acid, and vibrato.
    const Case cases[] = { { 0, 0.0f }, { 48, 0.0f }, { 55, 0.0f }, { 66, 0.0f }, { 83, 0.0f }, { 20, 0.8f } };
    for (const Case& k : cases)
    {
        const Take reference = play(k.sound, SimdPath::scalar, k.vibrato);
        ASSERT_GT(*std::max_element(reference.left.begin(), reference.left.end()), 0.001f) << k.sound;
        for (SimdPath p : paths)
        {
            const Take take = play(k.sound, p, k.vibrato);
            EXPECT_TRUE(sameBits(take.left, reference.left)) << "sound " << k.sound << ", " << kel::dsp::simdPathName(p);
            EXPECT_TRUE(sameBits(take.right, reference.right)) << "sound " << k.sound << ", " << kel::dsp::simdPathName(p);
            for (std::size_t v = 0; v < take.voices.size(); ++v)
                EXPECT_TRUE(sameVoice(take.voices[v], reference.voices[v]))
                    << "sound " << k.sound << ", voice " << v << ", " << kel::dsp::simdPathName(p);
        }
    }
}

// One voice stepped by hand (glide, pattern, render) ends exactly where the
// same voice ends when segments render it in the lanes, on every path.
TEST(SimdPaths, OneVoicePathMatchesTheLanes)
{
    for (const int sound : { 48, 83 })
        for (SimdPath p : availablePaths())
        {
            Engine lanes;
            Engine single;
            for (Engine* e : { &lanes, &single })
            {
                e->useSimdPath(p);
                e->prepare(48000.0);
                e->prepareEffects(48000.0);
                e->resetSound();
                e->snap(kel::sound::factorySoundControls(sound));
                e->startNote(45, 1, 0.8f);
            }
            const kel::sound::Controls w = lanes.liveControls();
            std::vector<float> l(100);
            std::vector<float> r(100);
            for (int block = 0; block < 30; ++block)
            {
                lanes.setupClock(kel::player::HostPosition {}, 0, 100, 48000.0, w);
                single.setupClock(kel::player::HostPosition {}, 0, 100, 48000.0, w);
                lanes.renderSegment(w, l.data(), r.data(), 100);
                for (int i = 0; i < 100; ++i)
                {
                    single.glide(w);
                    single.advancePattern(w);
                    single.renderVoice(0);
                }
            }
            EXPECT_TRUE(sameVoice(lanes.voices()[0], single.voices()[0])) << sound << ", " << kel::dsp::simdPathName(p);
            EXPECT_EQ(lanes.voices()[0].note, 45);
        }
}

} // namespace
