// The orbit echo's step on a group of samples (see OrbitEcho.h).
// Per-target include guard (the file is included once for every target).
#if defined(KELVATRO_ORBIT_ECHO_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_ORBIT_ECHO_INL_H_
#undef KELVATRO_ORBIT_ECHO_INL_H_
#else
#define KELVATRO_ORBIT_ECHO_INL_H_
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
HWY_INLINE void Step(OrbitEcho& fx, const EffectChunk& c, size_t at, size_t n, const GroupSignal& in, GroupSignal& out)
{
    const DE d;
    HWY_ALIGN float turns[groupCapacity] = {};
    HWY_ALIGN float delays[groupCapacity] = {};
    GroupSignal position; // where each side reads
    GroupSignal echo;     // what it reads
    GroupSignal written;  // what goes into the lines

    // The phase turns and the delay glides toward the echo length, sample by sample.
    for (size_t j = 0; j < n; ++j)
    {
        const size_t i = at + j;
        fx.phase += (0.00003f + 0.00004f * c.echoDrift[i]) * (48000.0f / fx.sampleRate);
        if (fx.phase > dsp::math::twoPiF)
            fx.phase -= dsp::math::twoPiF;
        const float target = (0.14f + 0.32f * c.echoLength[i]) * fx.sampleRate;
        fx.delay += (target - fx.delay) * 0.0005f;
        turns[j] = fx.phase * dsp::math::inverseTwoPiF;
        delays[j] = fx.delay;
    }

    // The read positions circle slowly.
    const auto t = hn::Load(d, turns);
    const auto wobble = F(fx.sampleRate);
    hn::Store(hn::Load(d, delays) + dsp::HWY_NAMESPACE::SinTurns(d, t) * wobble * F(0.002f), d, position.left);
    hn::Store(hn::Load(d, delays) * F(1.37f) + dsp::HWY_NAMESPACE::SinTurns(d, t + F(0.25f)) * wobble * F(0.002f), d, position.right);
    for (size_t j = 0; j < n; ++j)
    {
        echo.left[j] = fx.lines[0].read(position.left[j], static_cast<std::uint32_t>(j));
        echo.right[j] = fx.lines[1].read(position.right[j], static_cast<std::uint32_t>(j));
    }

    // Crossed feedback.
    const auto oL = hn::Load(d, in.left);
    const auto oR = hn::Load(d, in.right);
    const auto veL = hn::Load(d, echo.left);
    const auto veR = hn::Load(d, echo.right);
    const auto length = L(c.echoLength.data() + at);
    const auto fe = F(0.25f) + F(0.37f) * length;
    hn::Store(dsp::HWY_NAMESPACE::Tanh(d, veR) * fe + oL, d, written.left);
    hn::Store(dsp::HWY_NAMESPACE::Tanh(d, veL) * fe + oR, d, written.right);
    for (size_t j = 0; j < n; ++j)
    {
        fx.lines[0].write(written.left[j]);
        fx.lines[1].write(written.right[j]);
    }
    const auto me = (F(0.3f) + F(0.7f) * length) * L(c.space.data() + at);
    hn::Store(oL + veL * me * F(0.72f), d, out.left);
    hn::Store(oR + veR * me * F(0.72f), d, out.right);
}

} // namespace effects_detail
} // namespace HWY_NAMESPACE
} // namespace kel::fx
HWY_AFTER_NAMESPACE();

#endif // include guard
