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
namespace kel
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

// Samples at..at + n - 1 of the chunk (n <= groupCapacity) through every unit.
HWY_INLINE void ProcessGroup(EffectUnits& fx, EffectChunk& c, size_t at, size_t n)
{
    GroupSignal shattered;
    GroupSignal resonated;
    GroupSignal echoed;
    ShatterGroup(fx.shatter, c, at, n, shattered);
    ResonatorGroup(fx.resonator, c, at, n, shattered, resonated);
    OrbitEchoGroup(fx.echo, c, at, n, resonated, echoed);
    HaloGroup(fx.halo, c, at, n, echoed);
}

} // namespace effects_detail

// The first n samples of the chunk through the effects chain, in place.
HWY_INLINE void ProcessEffects(EffectUnits& fx, EffectChunk& c, size_t n)
{
    const size_t group = hn::Lanes(effects_detail::DE());
    for (size_t at = 0; at < n; at += group)
        effects_detail::ProcessGroup(fx, c, at, std::min(group, n - at));
}

} // namespace HWY_NAMESPACE
} // namespace kel
HWY_AFTER_NAMESPACE();

#endif // include guard
