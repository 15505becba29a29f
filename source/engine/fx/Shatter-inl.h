// Shatter's step on a group of samples (see Shatter.h).
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_SHATTER_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_SHATTER_INL_H_
#undef KELVATRO_SHATTER_INL_H_
#else
#define KELVATRO_SHATTER_INL_H_
#endif

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "EffectGroup-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kel::fx
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

// std::round (halfway cases away from zero) without a library call.
HWY_INLINE float RoundHalfAway(float x)
{
    if (!(x < 8388608.0f && x > -8388608.0f))
        return x; // already whole, or not a number
    const float t = std::copysign(static_cast<float>(static_cast<std::int32_t>(x)), x);
    const float rest = x - t; // exact
    if (rest >= 0.5f)
        return t + 1.0f;
    if (rest <= -0.5f)
        return t - 1.0f;
    return t;
}

// Samples at..at + n - 1 of the chunk, from in to out: hold a reduced
// sample for a while, mixed in parallel.
HWY_INLINE void Step(Shatter& fx, const EffectChunk& c, size_t at, size_t n, const GroupSignal& in, GroupSignal& out)
{
    for (size_t j = 0; j < n; ++j)
    {
        const size_t i = at + j;
        const float left = in.left[j];
        const float right = in.right[j];
        const float s = c.shatter[i];
        const float depth = c.crushDepth[i];
        const float inc = 1.0f / ((170.0f * depth + 15.0f) * (s * s) + 1.0f);
        const float dd = fx.phase + inc;
        if (dd >= 1.0f)
        {
            fx.phase = dd - static_cast<float>(static_cast<std::int32_t>(dd)); // dd is in [0, 2]
            if (s != fx.levelsAmount || depth != fx.levelsDepth)
            {
                fx.levelsAmount = s;
                fx.levelsDepth = depth;
                fx.levels = dsp::math::exp2(15.0f - (4.0f * depth + 7.0f) * s);
            }
            fx.heldLeft = RoundHalfAway(left * fx.levels) / fx.levels;
            fx.heldRight = RoundHalfAway(right * fx.levels) / fx.levels;
        }
        else
        {
            fx.phase = dd;
        }
        out.left[j] = left + (fx.heldLeft - left) * s;
        out.right[j] = right + (fx.heldRight - right) * s;
    }
}

} // namespace effects_detail
} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
