#include "Effects.h"

#include <hwy/highway.h>

#include "EffectChain-inl.h"
#include "Clamp.h"
#include "SampleRate.h"

namespace kel
{

void Effects::prepare(double sampleRate)
{
    rate = static_cast<float>(limitSampleRate(sampleRate));
    units.resonator.prepare(rate);
    units.echo.prepare(rate);
    units.halo.prepare(rate);
    reset();
}

void Effects::reset() noexcept
{
    units.shatter.reset();
    units.resonator.reset();
    units.echo.reset();
    units.halo.reset();
}

// Amounts and genes always arrive in range from the engine; the limits only
// keep a stray value from blowing up the feedback.
EffectAmounts EffectAmounts::from(const Controls& c, const Genome& g) noexcept
{
    EffectAmounts a;
    a.shatter = clamp01(c.shatter);
    a.crushDepth = clamp01(g[gene::crush]);
    a.resonator = clamp01(c.resonator);
    a.combLength = clamp01(g[gene::comb]);
    a.combFeedback = clamp01(g[gene::resonance]);
    a.space = clamp01(c.space);
    a.echoLength = clamp01(g[gene::echo]);
    a.echoDrift = clamp01(c.motion);
    a.halo = clamp01(c.halo);
    a.haloSize = clamp01(g[gene::halo]);
    a.haloBrightness = clamp01(g[gene::toneCutoff]);
    return a;
}

void EffectChunk::set(int i, float l, float r, const EffectAmounts& a) noexcept
{
    const auto k = static_cast<std::size_t>(i);
    left[k] = l;
    right[k] = r;
    shatter[k] = a.shatter;
    crushDepth[k] = a.crushDepth;
    resonator[k] = a.resonator;
    combLength[k] = a.combLength;
    combFeedback[k] = a.combFeedback;
    space[k] = a.space;
    echoLength[k] = a.echoLength;
    echoDrift[k] = a.echoDrift;
    halo[k] = a.halo;
    haloSize[k] = a.haloSize;
    haloBrightness[k] = a.haloBrightness;
}

std::pair<float, float> Effects::process(float left, float right, const EffectAmounts& a) noexcept
{
    // The chunk code of the SIMD paths, on one sample: the same bits.
    EffectChunk& c = single;
    c.set(0, left, right, a);
    HWY_NAMESPACE::ProcessEffects(units, c, 1);
    return { c.left[0], c.right[0] };
}

} // namespace kel
