// The engine's own math kernels against the C library, over the ranges the
// sound uses them in, and the properties the sound relies on.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "MathKernels.h"

namespace
{

struct KernelCase
{
    std::string name;
    std::function<double(double)> kernel;
    std::function<double(double)> reference;
    double from;
    double to;
    double tolerance;
    bool relative;
};

// Largest error over a dense sweep of [from, to] (the float grid near 0 too).
double worstError(const KernelCase& k)
{
    double worst = 0.0;
    constexpr int steps = 400000;
    for (int i = 0; i <= steps; ++i)
    {
        const double x = static_cast<double>(static_cast<float>(k.from + (k.to - k.from) * i / steps));
        const double want = k.reference(x);
        const double got = k.kernel(x);
        const double err = std::abs(got - want) / (k.relative ? std::max(std::abs(want), 1e-30) : 1.0);
        worst = std::max(worst, err);
    }
    return worst;
}

// The lane kernels, to float accuracy.
TEST(MathKernels, LaneKernelsStayCloseToTheExactFunctions)
{
    using namespace kel::dsp::math;
    const KernelCase cases[] = {
        { "sinTurns", [](double x) { return sinTurns(static_cast<float>(x)); },
          [](double x) { return std::sin(6.283185307179586 * x); }, -40.0, 40.0, 3e-7, false },
        { "tanh", [](double x) { return kel::dsp::math::tanh(static_cast<float>(x)); },
          [](double x) { return std::tanh(x); }, -12.0, 12.0, 4e-7, true },
        { "tanh near 0", [](double x) { return kel::dsp::math::tanh(static_cast<float>(x)); },
          [](double x) { return std::tanh(x); }, -1e-3, 1e-3, 2e-7, true },
        { "exp", [](double x) { return kel::dsp::math::exp(x); }, [](double x) { return std::exp(x); }, -700.0, 700.0,
          4e-16, true },
        { "exp2 (double)", [](double x) { return kel::dsp::math::exp2(x); }, [](double x) { return std::exp2(x); },
          -1000.0, 1000.0, 4e-16, true },
    };
    for (const KernelCase& k : cases)
        EXPECT_LE(worstError(k), k.tolerance) << k.name;
}

// The functions frequency ratios and coefficients come from: within one float
// step of the exact value everywhere (they work in double and round once).
TEST(MathKernels, PreciseFunctionsAreWithinOneFloatStep)
{
    struct Case
    {
        const char* name;
        std::function<float(float)> kernel;
        std::function<double(double)> exact;
        float from;
        float to;
    };
    const Case cases[] = {
        { "sin", [](float x) { return kel::dsp::math::sin(x); }, [](double x) { return std::sin(x); }, -300.0f, 300.0f },
        { "cos", [](float x) { return kel::dsp::math::cos(x); }, [](double x) { return std::cos(x); }, -300.0f, 300.0f },
        { "tan", [](float x) { return kel::dsp::math::tan(x); }, [](double x) { return std::tan(x); }, -1.5f, 1.5f },
        { "exp2", [](float x) { return kel::dsp::math::exp2(x); }, [](double x) { return std::exp2(x); }, -100.0f, 100.0f },
        { "pow(240, x)", [](float x) { return kel::dsp::math::pow(240.0f, x); },
          [](double x) { return std::pow(240.0, x); }, 0.0f, 1.0f },
        { "pow(x, 0.72)", [](float x) { return kel::dsp::math::pow(x, 0.72f); },
          [](double x) { return std::pow(x, static_cast<double>(0.72f)); }, 1e-6f, 4.0f },
        { "atan2(x, 1)", [](float x) { return kel::dsp::math::atan2(x, 1.0f); },
          [](double x) { return std::atan2(x, 1.0); }, -50.0f, 50.0f },
        { "atan2(1, x)", [](float x) { return kel::dsp::math::atan2(1.0f, x); },
          [](double x) { return std::atan2(1.0, x); }, -50.0f, 50.0f },
    };
    for (const Case& k : cases)
    {
        constexpr int steps = 200000;
        int worst = 0;
        for (int i = 0; i <= steps; ++i)
        {
            const float x = k.from + (k.to - k.from) * static_cast<float>(i) / steps;
            const float want = static_cast<float>(k.exact(static_cast<double>(x)));
            const float got = k.kernel(x);
            int ulps = 0;
            for (float v = std::min(got, want); v < std::max(got, want) && ulps < 100; ++ulps)
                v = std::nextafter(v, INFINITY);
            worst = std::max(worst, ulps);
        }
        EXPECT_LE(worst, 1) << k.name;
    }
}

TEST(MathKernels, Atan2CoversEveryQuadrant)
{
    double worst = 0.0;
    for (int i = 0; i < 720; ++i)
        for (const double r : { 1e-3, 0.2, 1.0, 7.0 })
        {
            const double a = i * 6.283185307179586 / 720.0;
            const float y = static_cast<float>(r * std::sin(a));
            const float x = static_cast<float>(r * std::cos(a));
            worst = std::max(worst, std::abs(kel::dsp::math::atan2(y, x) - std::atan2(static_cast<double>(y), x)));
        }
    EXPECT_LE(worst, 1.3e-7); // half a float step at pi
    EXPECT_EQ(kel::dsp::math::atan2(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(kel::dsp::math::atan2(0.0f, -1.0f), 3.14159265f);
}

TEST(MathKernels, PropertiesTheSoundReliesOn)
{
    using namespace kel::dsp::math;
    // Silence stays silence and the saturators never exceed full scale.
    EXPECT_EQ(tanh(0.0f), 0.0f);
    EXPECT_EQ(sinTurns(0.0f), 0.0f);
    EXPECT_EQ(sinTurns(0.5f), 0.0f);
    EXPECT_EQ(sinTurns(1.0f), 0.0f);
    for (const float x : { 8.0f, 20.0f, 1e30f, INFINITY })
    {
        EXPECT_LE(tanh(x), 1.0f) << x;
        EXPECT_GE(tanh(-x), -1.0f) << x;
        EXPECT_EQ(tanh(-x), -tanh(x)) << x;
    }
    // Odd symmetry and range of the sine.
    for (float t = -3.0f; t < 3.0f; t += 0.0137f)
    {
        EXPECT_EQ(sinTurns(-t), -sinTurns(t)) << t;
        EXPECT_LE(std::abs(sinTurns(t)), 1.0f) << t;
    }
    // Whole powers of two are exact.
    for (int n = -20; n <= 20; ++n)
    {
        EXPECT_EQ(kel::dsp::math::exp2(static_cast<float>(n)), std::ldexp(1.0f, n)) << n;
        EXPECT_EQ(kel::dsp::math::exp2(static_cast<double>(n)), std::ldexp(1.0, n)) << n;
    }
    EXPECT_EQ(kel::dsp::math::pow(0.0f, 0.72f), 0.0f);
    EXPECT_EQ(kel::dsp::math::exp(0.0), 1.0);
}

} // namespace
