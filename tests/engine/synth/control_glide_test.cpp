// Within a run of samples toward one set of controls, the engine stops
// gliding the live controls once a step leaves them as they were, keeps the
// effect amounts until the controls or the genome move, and compares only the
// pattern step for the sample constants in between. Leaving that work out
// must not change a bit: a long run plays exactly what the same samples play
// one at a time (where all of it is done), while the controls glide, come to
// rest and start again from a new target, with and without a pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Engine.h"
#include "engine/same_bits.h"
#include "FactorySounds.h"
#include "PatternPlayer.h"

namespace
{

using kel::synth::Engine;

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    kel::sound::Genome genome;
};

// Renders the runs in segments of at most `segment` samples; run r moves
// toward targets[r].
Take play(int sound, const std::vector<kel::sound::Controls>& targets, int runLength, int segment)
{
    Engine e;
    e.prepare(48000.0);
    e.prepareEffects(48000.0);
    e.resetSound();
    e.snap(kel::sound::factorySoundControls(sound));
    for (int i = 0; i < 6; ++i)
        e.startNote(40 + 5 * i, 1, 0.8f);

    Take take;
    std::vector<float> l(static_cast<std::size_t>(segment));
    std::vector<float> r(static_cast<std::size_t>(segment));
    for (const kel::sound::Controls& w : targets)
        for (int done = 0; done < runLength; done += segment)
        {
            const int n = std::min(segment, runLength - done);
            e.setupClock(kel::player::HostPosition {}, 0, n, 48000.0, w);
            e.renderSegment(w, l.data(), r.data(), n);
            take.left.insert(take.left.end(), l.begin(), l.begin() + n);
            take.right.insert(take.right.end(), r.begin(), r.begin() + n);
        }
    take.genome = e.liveGenome();
    return take;
}

TEST(ControlGlide, LongRunsPlayWhatSingleSamplesPlayWhileControlsGlideAndRest)
{
    for (const int sound : { 48, 83 })
    {
        // The sound as stored, then the effects, the alien and acid amounts
        // and the galaxy moved (a glide of a few thousand samples that comes
        // to rest within the run), then moved back, and a gain change alone.
        kel::sound::Controls w = kel::sound::factorySoundControls(sound);
        std::vector<kel::sound::Controls> targets { w };
        w.space = 0.9f;
        w.halo = 0.8f;
        w.shatter = 0.4f;
        w.alien = 0.9f;
        w.acid = 0.7f;
        w.x = 0.8f;
        w.y = 0.3f;
        targets.push_back(w);
        targets.push_back(targets.front());
        w = targets.front();
        w.gain = 0.3f;
        targets.push_back(w);

        constexpr int runLength = 24000; // long enough for a change of 0.5 to come to rest
        const Take reference = play(sound, targets, runLength, 1);
        ASSERT_GT(*std::max_element(reference.left.begin(), reference.left.end()), 0.001f) << sound;
        for (const int segment : { 4096, 333 })
        {
            const Take take = play(sound, targets, runLength, segment);
            EXPECT_TRUE(sameBits(take.left, reference.left)) << "sound " << sound << ", segments of " << segment;
            EXPECT_TRUE(sameBits(take.right, reference.right)) << "sound " << sound << ", segments of " << segment;
            EXPECT_EQ(std::memcmp(take.genome.data(), reference.genome.data(), sizeof take.genome), 0) << sound;
        }
    }
}

} // namespace
