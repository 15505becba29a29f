// The effects chain over a chunk of samples, vectorised across time: each
// unit's step on a group of samples (EffectGroup-inl.h), the units in their
// order. Gives the same bits as processing one sample at a time, which is
// what Effects::process does with this very code on one lane.
//
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_EFFECT_CHAIN_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_EFFECT_CHAIN_INL_H_
#undef KELVATRO_EFFECT_CHAIN_INL_H_
#else
#define KELVATRO_EFFECT_CHAIN_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>

#include "EffectGroup-inl.h"
#include "Effects.h"
#include "Halo-inl.h"
#include "OrbitEcho-inl.h"
#include "Resonator-inl.h"
#include "Shatter-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kel::fx
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

// Samples at..at + n - 1 of the chunk (n <= groupCapacity) through every
// unit in turn, each from the signal the one before it left.
HWY_INLINE void ProcessGroup(EffectUnits& fx, EffectChunk& c, size_t at, size_t n)
{
    GroupSignal signal[2];
    for (size_t j = 0; j < n; ++j)
    {
        signal[0].left[j] = c.left[at + j];
        signal[0].right[j] = c.right[at + j];
    }
    size_t now = 0;
#define KELVATRO_RUN_UNIT(type, name)                           \
    Step(fx.name, c, at, n, signal[now], signal[1 - now]); \
    now = 1 - now;
    KELVATRO_EFFECT_UNITS(KELVATRO_RUN_UNIT)
#undef KELVATRO_RUN_UNIT
    for (size_t j = 0; j < n; ++j)
    {
        c.left[at + j] = signal[now].left[j];
        c.right[at + j] = signal[now].right[j];
    }
}

} // namespace effects_detail

// The first n samples of the chunk through the effects chain, in place.
HWY_INLINE void ProcessEffects(EffectUnits& fx, EffectChunk& c, size_t n)
{
    const size_t group = hwy::HWY_NAMESPACE::Lanes(effects_detail::DE());
    for (size_t at = 0; at < n; at += group)
        effects_detail::ProcessGroup(fx, c, at, std::min(group, n - at));
}

} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
