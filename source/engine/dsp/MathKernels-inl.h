// The engine's own math kernels, written once for every SIMD target (and for
// one lane, which is what the scalar functions in MathKernels.h use).
//
// Only plain IEEE operations appear here: add, subtract, multiply, divide,
// min/max, rounding to an integer, conversions and bit operations. No fused
// multiply-add (the build also forbids contraction), so every target gives
// the same bits for the same input, and the sound does not depend on the C
// library's version.
//
// With KELVATRO_EXACT_MATH defined, every kernel calls the C library per lane
// instead: a test build of the engine uses that to measure how far the
// kernels move the sound.
//
// Accuracy of the polynomial kernels (measured over their whole domain):
//   SinTurns  abs. error below 2.9e-7 for |t| < 2^22
//   Tanh      rel. error below 3.3e-7
//   TanhNear  rel. error below 2.8e-7 for |x| <= 1.5
//   Exp2      rel. error below 1.1e-7 for x in [-126, 126]
//   OneMinusExpNeg  rel. error below 1.5e-7 for x in [0, 0.8]

// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_MATH_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_MATH_KERNELS_INL_H_
#undef KELVATRO_MATH_KERNELS_INL_H_
#else
#define KELVATRO_MATH_KERNELS_INL_H_
#endif

#include <hwy/highway.h>

#include "MathKernels.h"

#if KELVATRO_EXACT_MATH
#include <cmath>
#endif

HWY_BEFORE_NAMESPACE();
namespace kel::dsp
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr float inverseTwoPi = math::inverseTwoPiF;

#if KELVATRO_EXACT_MATH

// Applies a C library function to every lane.
template <class D, class F>
HWY_INLINE hn::VFromD<D> PerLane(D d, hn::VFromD<D> v, F f)
{
    HWY_ALIGN hn::TFromD<D> lanes[hn::MaxLanes(d)];
    hn::Store(v, d, lanes);
    for (size_t i = 0; i < hn::Lanes(d); ++i)
        lanes[i] = f(lanes[i]);
    return hn::Load(d, lanes);
}

template <class D>
HWY_INLINE hn::VFromD<D> SinTurns(D d, hn::VFromD<D> t)
{
    return PerLane(d, t, [](float x) {
        return static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(x)));
    });
}

template <class D>
HWY_INLINE hn::VFromD<D> Tanh(D d, hn::VFromD<D> x)
{
    return PerLane(d, x, [](float v) { return std::tanh(v); });
}

template <class D>
HWY_INLINE hn::VFromD<D> TanhNear(D d, hn::VFromD<D> x)
{
    return Tanh(d, x);
}

template <class D>
HWY_INLINE hn::VFromD<D> Exp2(D d, hn::VFromD<D> x)
{
    return PerLane(d, x, [](float v) { return std::exp2(v); });
}

template <class D>
HWY_INLINE hn::VFromD<D> OneMinusExpNeg(D d, hn::VFromD<D> x)
{
    return PerLane(d, x, [](float v) { return static_cast<float>(-std::expm1(-static_cast<double>(v))); });
}

#else

// sin(2 pi t) = sin(pi s) with s = 2 r, r = t - round(t) in [-1/2, 1/2],
// written as s (1 - s^2) R(s^2) so that the zeros at 0 and +-1 are exact; R
// has degree 4. Evaluated in r: the powers of two that s = 2 r brings are
// folded into the coefficients, which changes no rounding.
template <class D>
HWY_INLINE hn::VFromD<D> SinTurns(D d, hn::VFromD<D> t)
{
    using V = hn::VFromD<D>;
    const V r = t - hn::Round(t); // exact
    const V r2 = r * r;
    // 8 * 4^k times the coefficients of R in s^2.
    V p = hn::Set(d, 0.0059732916f * 2048.0f);
    p = p * r2 + hn::Set(d, -0.07445937f * 512.0f);
    p = p * r2 + hn::Set(d, 0.52378047f * 128.0f);
    p = p * r2 + hn::Set(d, -2.0260837f * 32.0f);
    p = p * r2 + hn::Set(d, 3.1415913f * 8.0f);
    return r * (hn::Set(d, 0.25f) - r2) * p;
}

// tanh(x) = x P(x^2) / Q(x^2) on |x| <= 7.9053, which is within 2.4e-7 of
// +-1 at the ends; beyond them the ends are kept. Exact for tiny x.
template <class D>
HWY_INLINE hn::VFromD<D> Tanh(D d, hn::VFromD<D> x)
{
    using V = hn::VFromD<D>;
    const V limit = hn::Set(d, 7.90531110763549805f);
    const V xc = hn::Min(hn::Max(x, hn::Neg(limit)), limit);
    // Both polynomials in Estrin's form: shorter chains than Horner's, since
    // the ladder runs five of these one after another.
    const V x2 = xc * xc;
    const V x4 = x2 * x2;
    const V p01 = hn::Set(d, 0.12984619f) * x2 + hn::Set(d, 1.0f);
    const V p23 = hn::Set(d, 9.936058e-06f) * x2 + hn::Set(d, 0.002991777f);
    const V p45 = hn::Set(d, 2.4073658e-11f) * x2 + hn::Set(d, -1.4895692e-08f);
    const V p = p01 + x4 * (p23 + x4 * p45);
    const V q01 = hn::Set(d, 0.46317935f) * x2 + hn::Set(d, 1.0f);
    const V q23 = hn::Set(d, 0.00023804134f) * x2 + hn::Set(d, 0.024051802f);
    const V q = q01 + x4 * q23;
    return (p * xc) / q;
}

// tanh(x) for |x| <= 1.5, where the acid ladder's stages live: a shorter
// rational, x P(x^2) / Q(x^2) with both of degree 2 in x^2 (rel. error below
// 2.8e-7 there, 7e-6 at |x| = 2).
template <class D>
HWY_INLINE hn::VFromD<D> TanhNear(D d, hn::VFromD<D> x)
{
    using V = hn::VFromD<D>;
    const V x2 = x * x;
    const V x4 = x2 * x2;
    const V p = hn::Set(d, 0.11049805f) * x2 + hn::Set(d, 1.0f) + hn::Set(d, 0.0010188295f) * x4;
    const V q = hn::Set(d, 0.44383135f) * x2 + hn::Set(d, 1.0f) + hn::Set(d, 0.015629541f) * x4;
    return (p * x) / q;
}

// 2^x for x in [-126, 126] (limited to it): 2^n by the exponent bits times a
// polynomial of degree 6 for 2^f, f in [-1/2, 1/2].
template <class D>
HWY_INLINE hn::VFromD<D> Exp2(D d, hn::VFromD<D> x)
{
    using V = hn::VFromD<D>;
    const hn::RebindToSigned<D> di;
    x = hn::Min(hn::Max(x, hn::Set(d, -126.0f)), hn::Set(d, 126.0f));
    const V n = hn::Round(x);
    const V f = x - n;
    V p = hn::Set(d, 0.00015353362f);
    p = p * f + hn::Set(d, 0.0013398875f);
    p = p * f + hn::Set(d, 0.0096184369f);
    p = p * f + hn::Set(d, 0.055503324f);
    p = p * f + hn::Set(d, 0.24022648f);
    p = p * f + hn::Set(d, 0.69314718f);
    p = p * f + hn::Set(d, 1.0f);
    const auto exponent = hn::ShiftLeft<23>(hn::ConvertTo(di, n) + hn::Set(di, 127));
    return p * hn::BitCast(d, exponent);
}

// 1 - e^-x for x in [0, 0.8], without the cancellation of computing e^-x
// first: x P(x) with P of degree 6.
template <class D>
HWY_INLINE hn::VFromD<D> OneMinusExpNeg(D d, hn::VFromD<D> x)
{
    using V = hn::VFromD<D>;
    V p = hn::Set(d, 0.00014000038f);
    p = p * x + hn::Set(d, -0.001327854f);
    p = p * x + hn::Set(d, 0.0083005764f);
    p = p * x + hn::Set(d, -0.041657489f);
    p = p * x + hn::Set(d, 0.16666542f);
    p = p * x + hn::Set(d, -0.49999994f);
    p = p * x + hn::Set(d, 1.0f);
    return p * x;
}

#endif // KELVATRO_EXACT_MATH

// sin(x) for x in radians.
template <class D>
HWY_INLINE hn::VFromD<D> Sin(D d, hn::VFromD<D> x)
{
    return SinTurns(d, x * hn::Set(d, inverseTwoPi));
}

} // namespace HWY_NAMESPACE
} // namespace kel::dsp
HWY_AFTER_NAMESPACE();

#endif // include guard
