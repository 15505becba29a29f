// What every effect's step works with: a group of at most eight samples of a
// chunk, side by side in lanes. Every line's shortest delay is longer than a
// group, so a step reads all its delayed samples first, works them out side
// by side and then writes. Short recurrences (shatter's hold, the smoothed
// delay times, the echo phase, the halo's damping) stay sample by sample.
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_EFFECT_GROUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_EFFECT_GROUP_INL_H_
#undef KELVATRO_EFFECT_GROUP_INL_H_
#else
#define KELVATRO_EFFECT_GROUP_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>

#include "Effects.h"
#include "MathKernels-inl.h"
#include "MathKernels.h"

HWY_BEFORE_NAMESPACE();
namespace kel::fx
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

namespace hn = hwy::HWY_NAMESPACE;

// At most eight samples at a time: shorter than every line's delay.
using DE = hn::CappedTag<float, 8>;
constexpr size_t groupCapacity = 8;

// A value in every lane, and the lanes of a chunk's row from p on.
HWY_INLINE hn::Vec<DE> F(float v) { return hn::Set(DE(), v); }
HWY_INLINE hn::Vec<DE> L(const float* p) { return hn::LoadU(DE(), p); }

// One signal of a group: a lane per sample.
struct GroupSignal
{
    HWY_ALIGN float left[groupCapacity] = {};
    HWY_ALIGN float right[groupCapacity] = {};
};

} // namespace effects_detail
} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
