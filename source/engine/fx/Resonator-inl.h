// The resonator's step on a group of samples (see Resonator.h).
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_RESONATOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_RESONATOR_INL_H_
#undef KELVATRO_RESONATOR_INL_H_
#else
#define KELVATRO_RESONATOR_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "EffectGroup-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kel::fx
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

// Samples at..at + n - 1 of the chunk, from in to out.
HWY_INLINE void Step(Resonator& fx, const EffectChunk& c, size_t at, size_t n, const GroupSignal& in, GroupSignal& out)
{
    const DE d;
    GroupSignal comb;   // what the combs give
    GroupSignal written; // what goes into them

    // The delay glides toward the comb length, sample by sample.
    for (size_t j = 0; j < n; ++j)
    {
        const float target = (0.0017f + 0.021f * c.combLength[at + j]) * fx.sampleRate;
        fx.delay += (target - fx.delay) * 0.0015f;
        comb.left[j] = fx.lines[0].read(fx.delay, static_cast<std::uint32_t>(j));
        comb.right[j] = fx.lines[1].read(fx.delay * 1.021f, static_cast<std::uint32_t>(j));
    }

    const auto vsL = hn::Load(d, in.left);
    const auto vsR = hn::Load(d, in.right);
    const auto vrL = hn::Load(d, comb.left);
    const auto vrR = hn::Load(d, comb.right);
    const auto fb = F(0.28f) + F(0.53f) * L(c.combFeedback.data() + at);
    hn::Store(dsp::HWY_NAMESPACE::Tanh(d, fb * vrR + vsL), d, written.left);
    hn::Store(dsp::HWY_NAMESPACE::Tanh(d, fb * vrL + vsR), d, written.right);
    const auto m = (F(0.25f) + F(0.75f) * L(c.combLength.data() + at)) * L(c.resonator.data() + at) * F(0.85f);
    hn::Store(vsL + (F(0.9f) * vrL - vsL) * m, d, out.left);
    hn::Store(vsR + (F(0.9f) * vrR - vsR) * m, d, out.right);
    for (size_t j = 0; j < n; ++j)
    {
        fx.lines[0].write(written.left[j]);
        fx.lines[1].write(written.right[j]);
    }
}

} // namespace effects_detail
} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
