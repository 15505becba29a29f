#include "MathKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <hwy/highway.h>

#include "MathKernels-inl.h"

namespace kel::dsp::math
{

#if KELVATRO_EXACT_MATH

float sinTurns(float turns) noexcept { return static_cast<float>(std::sin(twoPi * static_cast<double>(turns))); }
float sin(float radians) noexcept { return std::sin(radians); }
float cos(float radians) noexcept { return std::cos(radians); }
float tan(float radians) noexcept { return std::tan(radians); }
float tanh(float x) noexcept { return std::tanh(x); }
float tanhNear(float x) noexcept { return std::tanh(x); }
float exp2(float x) noexcept { return std::exp2(x); }
float pow(float base, float exponent) noexcept { return std::pow(base, exponent); }
float atan2(float y, float x) noexcept { return std::atan2(y, x); }
double exp(double x) noexcept { return std::exp(x); }
double exp2(double x) noexcept { return std::exp2(x); }

#else

namespace
{

namespace hn = hwy::HWY_NAMESPACE;
namespace kernels = kel::dsp::HWY_NAMESPACE;

constexpr double log2e = 1.4426950408889634;

// One lane of the static target: the lane kernels applied to a single value.
const hn::CappedTag<float, 1> one;

template <class Kernel>
float single(float x, Kernel kernel) noexcept
{
    return hn::GetLane(kernel(one, hn::Set(one, x)));
}

// 2^n for an integer n in [-1022, 1023], built from its exponent bits.
double powerOfTwo(std::int64_t n) noexcept
{
    const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52;
    double r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

// e^r for |r| <= ln(2) / 2: Taylor series to degree 13 (error below 1e-17).
double expReduced(double r) noexcept
{
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    return p * r + 1.0;
}

// sin and cos of |r| <= pi / 4 by their Taylor series (error below 1e-19).
double sinReduced(double r) noexcept
{
    const double r2 = r * r;
    double p = 1.0 / 355687428096000.0;     // 1 / 17!
    p = -p * r2 + 1.0 / 1307674368000.0;    // 1 / 15!
    p = -p * r2 + 1.0 / 6227020800.0;       // 1 / 13!
    p = -p * r2 + 1.0 / 39916800.0;         // 1 / 11!
    p = -p * r2 + 1.0 / 362880.0;
    p = -p * r2 + 1.0 / 5040.0;
    p = -p * r2 + 1.0 / 120.0;
    p = -p * r2 + 1.0 / 6.0;
    p = -p * r2 + 1.0;
    return p * r;
}

double cosReduced(double r) noexcept
{
    const double r2 = r * r;
    double p = 1.0 / 6402373705728000.0;    // 1 / 18!
    p = -p * r2 + 1.0 / 20922789888000.0;   // 1 / 16!
    p = -p * r2 + 1.0 / 87178291200.0;      // 1 / 14!
    p = -p * r2 + 1.0 / 479001600.0;        // 1 / 12!
    p = -p * r2 + 1.0 / 3628800.0;
    p = -p * r2 + 1.0 / 40320.0;
    p = -p * r2 + 1.0 / 720.0;
    p = -p * r2 + 1.0 / 24.0;
    p = -p * r2 + 0.5;
    return -p * r2 + 1.0;
}

// sin (quarterTurn 0) or cos (quarterTurn 1) of x, for |x| up to about 1e5:
// x reduced by multiples of pi / 2 split in two parts (Cody and Waite).
double sinCos(double x, int quarterTurn) noexcept
{
    if (!std::isfinite(x))
        return std::nan("");
    constexpr double twoOverPi = 0.6366197723675814;
    constexpr double halfPiHigh = 1.5707963267341256;   // 33 bits
    constexpr double halfPiLow = 6.077100506506192e-11;
    const double n = std::round(x * twoOverPi);
    const double r = (x - n * halfPiHigh) - n * halfPiLow;
    // n modulo 4 (with n's sign): in integers while n is one exactly, as
    // fmod is many times slower.
    constexpr double exactIntegers = 4503599627370496.0; // 2^52
    const int nModFour = std::fabs(n) < exactIntegers ? static_cast<int>(static_cast<std::int64_t>(n) % 4)
                                                      : static_cast<int>(std::fmod(n, 4.0));
    const int q = (nModFour + 4 + quarterTurn) % 4;
    switch (q)
    {
        case 0: return sinReduced(r);
        case 1: return cosReduced(r);
        case 2: return -sinReduced(r);
        default: return -cosReduced(r);
    }
}

// atan(z) for z in [0, 1]: reduced to |w| <= tan(pi / 8) by the addition
// formula, halved twice by atan(w) = 2 atan(w / (1 + sqrt(1 + w^2))), then
// its Taylor series (error below 1e-19).
double atanUnit(double z) noexcept
{
    constexpr double quarterPi = 0.7853981633974483;
    double base = 0.0;
    double w = z;
    if (z > 0.41421356237309503)
    {
        base = quarterPi;
        w = (z - 1.0) / (z + 1.0);
    }
    for (int i = 0; i < 2; ++i)
        w = w / (1.0 + std::sqrt(1.0 + w * w));
    const double w2 = w * w;
    double p = 1.0 / 19.0;
    for (int k = 17; k >= 1; k -= 2)
        p = -p * w2 + 1.0 / k;
    return base + 4.0 * (p * w);
}

// log2(x) for a normal x > 0: x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1) by its series.
double log2Positive(double x) noexcept
{
    int e = 0;
    double m = std::frexp(x, &e); // exact
    if (m < 0.7071067811865476)
    {
        m *= 2.0;
        e -= 1;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 25.0;
    for (int k = 23; k >= 1; k -= 2)
        p = p * s2 + 1.0 / k;
    return static_cast<double>(e) + 2.0 * (p * s) * log2e;
}

} // namespace

float sinTurns(float turns) noexcept
{
    return single(turns, [](auto d, auto v) { return kernels::SinTurns(d, v); });
}

float sin(float radians) noexcept
{
    return static_cast<float>(sinCos(static_cast<double>(radians), 0));
}

float cos(float radians) noexcept
{
    return static_cast<float>(sinCos(static_cast<double>(radians), 1));
}

float tan(float radians) noexcept
{
    const double x = radians;
    return static_cast<float>(sinCos(x, 0) / sinCos(x, 1));
}

float tanh(float x) noexcept
{
    return single(x, [](auto d, auto v) { return kernels::Tanh(d, v); });
}

float tanhNear(float x) noexcept
{
    return single(x, [](auto d, auto v) { return kernels::TanhNear(d, v); });
}

float exp2(float x) noexcept
{
    // Through double: frequency ratios come from here, and a phase driven by
    // a ratio that is one float step off drifts audibly within seconds.
    return static_cast<float>(exp2(static_cast<double>(x)));
}

float pow(float base, float exponent) noexcept
{
    if (!(base > 0.0f))
        return base == 0.0f && exponent > 0.0f ? 0.0f : std::nanf("");
    return static_cast<float>(exp2(static_cast<double>(exponent) * log2Positive(static_cast<double>(base))));
}

float atan2(float y, float x) noexcept
{
    const double ax = std::abs(static_cast<double>(x));
    const double ay = std::abs(static_cast<double>(y));
    if (ax == 0.0 && ay == 0.0)
        return std::signbit(x) ? std::copysign(static_cast<float>(pi), y) : std::copysign(0.0f, y);
    double a = ay > ax ? halfPi - atanUnit(ax / ay) : atanUnit(ay / ax);
    if (x < 0.0f)
        a = pi - a;
    return std::copysign(static_cast<float>(a), y);
}

double exp(double x) noexcept
{
    // ln 2 split so that n * ln2High is exact for |n| < 2^11.
    constexpr double ln2High = 0.6931471803691238;
    constexpr double ln2Low = 1.9082149292705877e-10;
    x = std::fmin(std::fmax(x, -708.0), 708.0);
    const double n = std::round(x * log2e);
    const double r = (x - n * ln2High) - n * ln2Low;
    return expReduced(r) * powerOfTwo(static_cast<std::int64_t>(n));
}

double exp2(double x) noexcept
{
    constexpr double ln2 = 0.6931471805599453;
    x = std::fmin(std::fmax(x, -1022.0), 1022.0);
    const double n = std::round(x);
    return expReduced((x - n) * ln2) * powerOfTwo(static_cast<std::int64_t>(n));
}

#endif // KELVATRO_EXACT_MATH

} // namespace kel::dsp::math
