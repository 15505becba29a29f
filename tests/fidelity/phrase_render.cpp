// Compiled twice: as is for renderFast, and with KELVATRO_EXACT_MATH and the
// engine's namespace renamed for renderExact, so both engines link into one
// test program.

#include "phrase_render.h"

#include <algorithm>

#include "Engine.h"
#include "PatternPlayer.h"
#include "FactorySounds.h"

namespace fidelity
{

#if KELVATRO_EXACT_MATH
Take renderExact(int sound, float maxWeird)
#else
Take renderFast(int sound, float maxWeird)
#endif
{
    constexpr int segment = 256;
    constexpr int held = static_cast<int>(1.2 * sampleRate);
    constexpr int total = static_cast<int>(1.6 * sampleRate);

    kel::synth::Engine e;
    e.prepare(sampleRate);
    e.prepareEffects(sampleRate);
    e.resetSound();
    kel::sound::Controls c = kel::sound::factorySoundControls(sound);
    c.weird = std::min(c.weird, maxWeird);
    e.snap(c);

    for (const int note : { 48, 55, 60, 64 })
    {
        e.restartFreeClockIfIdle();
        e.startNote(note, 1, 100.0f / 127.0f);
    }

    Take take;
    take.left.resize(total);
    take.right.resize(total);
    for (int start = 0; start < total; start += segment)
    {
        if (start == held)
            for (const int note : { 48, 55, 60, 64 })
                e.releaseNote(note, 1);
        const int n = std::min(segment, total - start);
        e.setupClock(kel::player::HostPosition {}, 0, n, sampleRate, c);
        e.renderSegment(c, take.left.data() + start, take.right.data() + start, n);
    }
    return take;
}

} // namespace fidelity
