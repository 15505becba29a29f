#include "Effects.h"

#include <hwy/highway.h>

#include "EffectChain-inl.h"
#include "Clamp.h"
#include "SampleRate.h"

namespace kel::fx
{

void Effects::prepare(double sampleRate)
{
    rate = static_cast<float>(dsp::limitSampleRate(sampleRate));
#define KELVATRO_PREPARE_UNIT(type, name) units.name.prepare(rate);
    KELVATRO_EFFECT_UNITS(KELVATRO_PREPARE_UNIT)
#undef KELVATRO_PREPARE_UNIT
    reset();
}

void Effects::reset() noexcept
{
#define KELVATRO_RESET_UNIT(type, name) units.name.reset();
    KELVATRO_EFFECT_UNITS(KELVATRO_RESET_UNIT)
#undef KELVATRO_RESET_UNIT
}

// Amounts and genes always arrive in range from the engine; the limits only
// keep a stray value from blowing up the feedback.
EffectAmounts EffectAmounts::from(const sound::Controls& c, const sound::Genome& g) noexcept
{
    EffectAmounts a;
#define KELVATRO_TAKE_AMOUNT(name, source) a.name = dsp::clamp01(source);
    KELVATRO_EFFECT_AMOUNTS(KELVATRO_TAKE_AMOUNT)
#undef KELVATRO_TAKE_AMOUNT
    return a;
}

void EffectChunk::set(int i, float l, float r, const EffectAmounts& a) noexcept
{
    const auto k = static_cast<std::size_t>(i);
    left[k] = l;
    right[k] = r;
#define KELVATRO_SET_AMOUNT(name, source) name[k] = a.name;
    KELVATRO_EFFECT_AMOUNTS(KELVATRO_SET_AMOUNT)
#undef KELVATRO_SET_AMOUNT
}

std::pair<float, float> Effects::process(float left, float right, const EffectAmounts& a) noexcept
{
    // The chunk code of the SIMD paths, on one sample: the same bits.
    EffectChunk& c = single;
    c.set(0, left, right, a);
    HWY_NAMESPACE::ProcessEffects(units, c, 1);
    return { c.left[0], c.right[0] };
}

} // namespace kel::fx
