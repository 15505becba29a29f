// The halo's step on a group of samples (see Halo.h).
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_HALO_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_HALO_INL_H_
#undef KELVATRO_HALO_INL_H_
#else
#define KELVATRO_HALO_INL_H_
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
HWY_INLINE void Step(Halo& fx, const EffectChunk& c, size_t at, size_t n, const GroupSignal& in, GroupSignal& out)
{
    const DE d;
    HWY_ALIGN float tmp[4][groupCapacity] = {};
    HWY_ALIGN float h[4][groupCapacity] = {};

    // Four damped lines through a scaled Hadamard matrix.
    for (size_t line = 0; line < 4; ++line)
        for (size_t j = 0; j < n; ++j)
        {
            const float x = fx.lines[line].oldest(static_cast<std::uint32_t>(j));
            fx.damp[line] += (x - fx.damp[line]) * (0.14f + 0.48f * c.haloBrightness[at + j]);
            h[line][j] = fx.damp[line];
        }
    const auto pL = hn::Load(d, in.left);
    const auto pR = hn::Load(d, in.right);
    const auto h0 = hn::Load(d, h[0]);
    const auto h1 = hn::Load(d, h[1]);
    const auto h2 = hn::Load(d, h[2]);
    const auto h3 = hn::Load(d, h[3]);
    const auto size = L(c.haloSize.data() + at);
    const auto gd = F(0.69f) + F(0.19f) * size;
    hn::Store((h0 + h1 + h2 + h3) * F(0.5f) * gd + F(0.32f) * pL, d, tmp[0]);
    hn::Store((h0 - h1 + h2 - h3) * F(0.5f) * gd + F(0.32f) * pR, d, tmp[1]);
    hn::Store((h0 + h1 - h2 - h3) * F(0.5f) * gd + F(0.23f) * (pL + pR), d, tmp[2]);
    hn::Store((h0 - h1 - h2 + h3) * F(0.5f) * gd + F(0.23f) * (pL - pR), d, tmp[3]);
    for (size_t j = 0; j < n; ++j)
        for (size_t line = 0; line < 4; ++line)
            fx.lines[line].write(tmp[line][j]);
    const auto wL = (h0 + h2) * F(0.5f);
    const auto wR = (h1 + h3) * F(0.5f);

    // One allpass diffuser per side.
    for (size_t j = 0; j < n; ++j)
    {
        tmp[0][j] = fx.diffusers[0].oldest(static_cast<std::uint32_t>(j));
        tmp[1][j] = fx.diffusers[1].oldest(static_cast<std::uint32_t>(j));
    }
    const auto yL = hn::Load(d, tmp[0]) - F(0.55f) * wL;
    const auto yR = hn::Load(d, tmp[1]) - F(0.55f) * wR;
    hn::Store(F(0.55f) * yL + wL, d, tmp[2]);
    hn::Store(F(0.55f) * yR + wR, d, tmp[3]);
    for (size_t j = 0; j < n; ++j)
    {
        fx.diffusers[0].write(tmp[2][j]);
        fx.diffusers[1].write(tmp[3][j]);
    }

    const auto mh = (F(0.25f) + F(0.75f) * size) * L(c.halo.data() + at);
    hn::Store(pL + yL * mh * F(1.8f), d, out.left);
    hn::Store(pR + yR * mh * F(1.8f), d, out.right);
}

} // namespace effects_detail
} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
