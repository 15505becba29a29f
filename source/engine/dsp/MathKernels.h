#pragma once

// The engine's math functions for single values. They give the same bits on
// every machine and with every C library; thread-safe, no allocation.
//
// Two kinds:
// - tanh, tanhNear and sinTurns are the kernels the voices run on SIMD lanes
//   (MathKernels-inl.h), to float accuracy (a few units in the last place);
//   a value worked out here equals the same value worked out in a lane.
// - The others work in double and round once, so they are within one unit in
//   the last place (almost always the correctly rounded float). Frequency
//   ratios come from them: a phase driven by a ratio one float step off would
//   drift away from the intended pitch within seconds.
namespace kel::dsp::math
{

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double halfPi = 1.5707963267948966;
constexpr float piF = 3.14159265f;
constexpr float twoPiF = 6.2831855f;
constexpr float inverseTwoPiF = 1.0f / twoPiF;

float tanh(float x) noexcept;
float tanhNear(float x) noexcept;     // for |x| <= 1.5
float sinTurns(float turns) noexcept; // sin(2 pi turns)

float sin(float radians) noexcept;
float cos(float radians) noexcept;
float tan(float radians) noexcept;    // for |radians| < pi / 2
float exp2(float x) noexcept;         // correctly rounded but for rare double roundings
float pow(float base, float exponent) noexcept; // base >= 0; pow(0, e) = 0 for e > 0
float atan2(float y, float x) noexcept;

double exp(double x) noexcept;        // x limited to [-708, 708]
double exp2(double x) noexcept;       // x limited to [-1022, 1022]

} // namespace kel::dsp::math
