// The voices of the current engine, side by side in SIMD lanes: envelope,
// pitch, two oversampled passes of oscillators, shaping and filters, then the
// level. Compiled once for every SIMD target; the best one the machine has is
// chosen at run time. All targets, and the one-voice path, give the same bits.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EngineVoice.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <tuple>

#include "Engine.h"
#include "EngineSteps.h"
#include "EffectChain-inl.h"
#include "MathKernels-inl.h"
#include "MathKernels.h"

HWY_BEFORE_NAMESPACE();
namespace kel::synth
{
namespace HWY_NAMESPACE
{

using dsp::HWY_NAMESPACE::Exp2;
using dsp::HWY_NAMESPACE::OneMinusExpNeg;
using dsp::HWY_NAMESPACE::Sin;
using dsp::HWY_NAMESPACE::SinTurns;
using dsp::HWY_NAMESPACE::Tanh;
using dsp::HWY_NAMESPACE::TanhNear;
using dsp::HWY_NAMESPACE::inverseTwoPi;
using fx::HWY_NAMESPACE::ProcessEffects;

namespace
{

namespace hn = hwy::HWY_NAMESPACE;

// One group of voices: as many float lanes as the target holds, at most 16.
using S = Engine::Steps;

using DF = hn::CappedTag<float, voice::VoiceLanes::capacity>;
using VF = hn::Vec<DF>;
using MF = hn::Mask<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;
using DU = hn::RebindToUnsigned<DF>;
using VU = hn::Vec<DU>;
// Doubles in two halves of the group (one on the single-lane target).
#if HWY_TARGET == HWY_SCALAR
constexpr size_t halves = 1;
using DFH = DF;
#else
constexpr size_t halves = 2;
using DFH = hn::Half<DF>;
#endif
using DD = hn::Rebind<double, DFH>;
using VD = hn::Vec<DD>;

constexpr DF df;
constexpr DFH dfh;
constexpr DD dd;
constexpr DI di;
constexpr DU du;

constexpr float freeThreshold = 0.000025f;

// A group's worth of doubles.
struct Doubles
{
    VD half[halves];
};

HWY_INLINE VF F(float v) { return hn::Set(df, v); }
HWY_INLINE VD D(double v) { return hn::Set(dd, v); }

// Applies op to each half, with further Doubles or VD arguments.
template <class Op>
HWY_INLINE Doubles Each(Op op)
{
    Doubles r;
    for (size_t h = 0; h < halves; ++h)
        r.half[h] = op(h);
    return r;
}

HWY_INLINE Doubles LoadDoubles(const double* p)
{
    return Each([p](size_t h) { return hn::Load(dd, p + h * hn::Lanes(dd)); });
}

HWY_INLINE void StoreDoubles(const Doubles& v, double* p)
{
    for (size_t h = 0; h < halves; ++h)
        hn::Store(v.half[h], dd, p + h * hn::Lanes(dd));
}

HWY_INLINE VF ToFloat(const Doubles& v)
{
#if HWY_TARGET == HWY_SCALAR
    return hn::DemoteTo(df, v.half[0]);
#else
    return hn::Combine(df, hn::DemoteTo(dfh, v.half[1]), hn::DemoteTo(dfh, v.half[0]));
#endif
}

HWY_INLINE Doubles ToDouble(VF v)
{
#if HWY_TARGET == HWY_SCALAR
    return Doubles { { hn::PromoteTo(dd, v) } };
#else
    return Doubles { { hn::PromoteTo(dd, hn::LowerHalf(dfh, v)), hn::PromoteTo(dd, hn::UpperHalf(dfh, v)) } };
#endif
}

HWY_INLINE Doubles operator*(const Doubles& a, const Doubles& b)
{
    return Each([&](size_t h) { return a.half[h] * b.half[h]; });
}

HWY_INLINE Doubles Scale(const Doubles& a, double s)
{
    return Each([&](size_t h) { return a.half[h] * D(s); });
}

HWY_INLINE Doubles MinWith(const Doubles& a, double limit)
{
    return Each([&](size_t h) { return hn::Min(D(limit), a.half[h]); });
}

HWY_INLINE VD Wrap(VD p)
{
    return p - hn::Floor(p);
}

HWY_INLINE Doubles Advance(const Doubles& phase, const Doubles& inc)
{
    return Each([&](size_t h) { return Wrap(phase.half[h] + inc.half[h]); });
}

// Advances the phases in memory by two steps (one per pass; free lanes step
// by 0 and stay put) and gives both new values in float.
HWY_INLINE void AdvanceTwice(double* phase, const Doubles& inc, VF (&out)[2])
{
    const Doubles first = Advance(LoadDoubles(phase), inc);
    const Doubles second = Advance(first, inc);
    StoreDoubles(second, phase);
    out[0] = ToFloat(first);
    out[1] = ToFloat(second);
}

// sin(2 pi t) for a double t of any size: reduced to [-1/2, 1/2] in double.
HWY_INLINE VF SinTurnsOf(const Doubles& t)
{
    const Doubles r = Each([&](size_t h) { return t.half[h] - hn::Round(t.half[h]); });
    return SinTurns(df, ToFloat(r));
}

// An oscillator's increment in float, with what its PolyBLEP needs.
struct Increment
{
    VF dt;
    VF inverse;     // 1 / dt
    VF oneMinusDt;  // 1 - dt
};

HWY_INLINE Increment IncrementOf(const Doubles& inc)
{
    const VF dt = ToFloat(inc);
    return { dt, F(1.0f) / dt, F(1.0f) - dt };
}

// PolyBLEP residual of a unit step at phase 0 for phase t and increment dt.
HWY_INLINE VF Blep(VF t, const Increment& inc)
{
    const MF rising = t < inc.dt;
    const MF falling = t > inc.oneMinusDt;
    const VF u = hn::IfThenElse(rising, t, t - F(1.0f)) * inc.inverse;
    const VF u2 = u * u;
    const VF early = F(2.0f) * u - u2 - F(1.0f);
    const VF late = u2 + F(2.0f) * u + F(1.0f);
    return hn::IfThenElse(rising, early, hn::IfThenElseZero(falling, late));
}

struct Svf
{
    VF low;
    VF band;
    VF high;
};

// A filter's two state values for every lane of the group.
struct SvfState
{
    VF s0;
    VF s1;
};

HWY_INLINE SvfState LoadSvf(const std::array<voice::VoiceLanes::Lane<float>, 2>& s, size_t o)
{
    return { hn::Load(df, s[0].data() + o), hn::Load(df, s[1].data() + o) };
}

HWY_INLINE Svf SvfStep(VF x, const FilterCoefficients& c, SvfState& s)
{
    const VF q3 = x - s.s1;
    const VF q1 = F(c.a1) * s.s0 + F(c.a2) * q3;
    const VF q2 = s.s1 + F(c.a2) * s.s0 + F(c.a3) * q3;
    s.s0 = F(2.0f) * q1 - s.s0;
    s.s1 = F(2.0f) * q2 - s.s1;
    return { q2, q1, x - F(c.k) * q1 - q2 };
}

// Keeps lanes outside `keep` as they were.
HWY_INLINE void StoreWhere(MF keep, VF v, float* p)
{
    hn::Store(hn::IfThenElse(keep, v, hn::Load(df, p)), df, p);
}

HWY_INLINE void StoreSvf(MF keep, const SvfState& v, std::array<voice::VoiceLanes::Lane<float>, 2>& s, size_t o)
{
    StoreWhere(keep, v.s0, s[0].data() + o);
    StoreWhere(keep, v.s1, s[1].data() + o);
}

// The envelope step of every voice in the group. Returns the lanes that still
// sound afterwards; lanes whose released level fell below the end threshold
// become free and are left out.
HWY_INLINE MF Envelope(voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, MF active, MF held, VF& env)
{
    const VF env0 = hn::Load(df, L.env.data() + o);
    const VI stage0 = hn::Load(di, L.stage.data() + o);
    const VF released = env0 * F(k.releaseFactor);

    VF next;
    VI stage;
    MF dies;
    if (k.stepGateClosed)
    {
        // Released, but a held voice stays allocated until the next trigger.
        next = released;
        stage = hn::Set(di, Engine::release);
        dies = hn::AndNot(held, released < F(freeThreshold));
    }
    else
    {
        const VF attack = env0 + (F(1.0f) - env0) * F(k.attackCoef);
        const VF decay = env0 + (F(k.sustainLevel) - env0) * F(k.decayCoef);
        const VF sustainDown = env0 + (F(k.sustainLevel) - env0) * F(0.003f);
        const MF inAttack = hn::RebindMask(df, stage0 == hn::Set(di, Engine::attack));
        const MF inDecay = hn::RebindMask(df, stage0 == hn::Set(di, Engine::decay));
        const MF inSustain = hn::RebindMask(df, stage0 == hn::Set(di, Engine::sustainStage));

        const VF heldEnv = hn::IfThenElse(inAttack, attack,
                                          hn::IfThenElse(inDecay, decay, hn::IfThenElse(inSustain, sustainDown, released)));
        next = hn::IfThenElse(held, heldEnv, released);

        const MF toDecay = hn::And(inAttack, attack > F(0.992f));
        const MF toSustain = hn::And(inDecay, hn::Abs(decay - F(k.sustainLevel)) < F(0.0001f));
        VI heldStage = hn::IfThenElse(hn::RebindMask(di, toDecay), hn::Set(di, Engine::decay), stage0);
        heldStage = hn::IfThenElse(hn::RebindMask(di, toSustain), hn::Set(di, Engine::sustainStage), heldStage);
        stage = hn::IfThenElse(hn::RebindMask(di, held), heldStage, hn::Set(di, Engine::release));
        dies = hn::AndNot(held, released < F(freeThreshold));
    }
    dies = hn::And(dies, active);

    StoreWhere(active, next, L.env.data() + o);
    hn::Store(hn::IfThenElse(hn::RebindMask(di, active), stage, stage0), di, L.stage.data() + o);
    const VI note = hn::Load(di, L.note.data() + o);
    hn::Store(hn::IfThenElse(hn::RebindMask(di, dies), hn::Set(di, -1), note), di, L.note.data() + o);

    env = next;
    return hn::AndNot(dies, active);
}

// The frequency of every voice in the group for this sample, in Hz.
HWY_INLINE Doubles Frequency(voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, MF held, MF live)
{
    const VF driftTurns = hn::Load(df, L.noteTurns.data() + o) + F(k.driftTurns);
    const Doubles drift = ToDouble(SinTurns(df, driftTurns));
    const Doubles bend = LoadDoubles(L.bend.data() + o);
    const Doubles base = LoadDoubles(L.frequency.data() + o);
    Doubles f = Each([&](size_t h) { return (D(1.0) + D(k.driftDepth) * drift.half[h]) * bend.half[h] * base.half[h]; });

    if (k.stepActive)
    {
        float* stepRatio = L.stepRatio.data() + o;
        VF ratio = hn::Load(df, stepRatio);
        if (k.stepMoves)
        {
            const VF target = k.stepTuned ? hn::Load(df, L.stepTarget.data() + o) : F(k.stepTarget);
            const VF moved = k.stepSlide ? ratio + (target - ratio) * F(0.003f) : target;
            ratio = hn::IfThenElse(hn::And(held, live), moved, ratio);
            hn::Store(ratio, df, stepRatio);
        }
        f = f * ToDouble(ratio);
    }
    if (k.vibratoFactor != 1.0)
        f = Scale(f, k.vibratoFactor);
    if (k.weirdOn)
    {
        const Doubles mod = LoadDoubles(L.modPhase.data() + o);
        const Doubles turns = Each([&](size_t h) { return D(1.618) * mod.half[h] + D(k.weirdTurns); });
        const Doubles wobble = ToDouble(SinTurnsOf(turns));
        f = Each([&](size_t h) { return f.half[h] * (D(1.0) + D(k.weirdDepth) * wobble.half[h]); });
    }
    return f;
}

// The acid ladder's cutoff coefficient: follows the envelope, opened further
// by accents.
HWY_INLINE VF AcidCutoff(const voice::SampleConstants& k, VF env)
{
    VF fa = Exp2(df, (env - F(0.15f)) * F(4.5f)) * F(k.acidCutoffScale);
    fa = hn::Min(hn::Max(fa, F(45.0f)), F(k.acidMaxCutoff));
    return OneMinusExpNeg(df, fa * F(k.acidCoefficientPerHz));
}

// Every oscillator's phase increment for this sample, shared by both passes.
struct Increments
{
    Doubles main;
    Doubles detune;
    Doubles mod;
    Doubles sub;
    Doubles ring;
    Increment mainF;
    Increment detuneF;
    Doubles chord[3];
    Increment chordF[3];
};

// Free lanes get no increments (their frequency counts as 0), so their phases
// stay where they are.
HWY_INLINE Increments IncrementsOf(const Doubles& f, MF live, const voice::SampleConstants& k)
{
    const Doubles liveScale = ToDouble(hn::IfThenElseZero(live, F(1.0f)));
    const Doubles inc = MinWith(Scale(f * liveScale, k.incrementPerHz), 0.22);
    const Doubles none = Each([](size_t) { return D(0.0); });
    const Increment noneF { F(0.0f), F(0.0f), F(0.0f) };
    Increments i { inc,
                   MinWith(Scale(inc, k.detuneRatio), 0.24),
                   MinWith(Scale(inc, k.fmRatio), 0.3),
                   Scale(inc, 0.5),
                   MinWith(Scale(inc, k.ringRatio), 0.3),
                   IncrementOf(inc),
                   noneF,
                   { none, none, none },
                   { noneF, noneF, noneF } };
    i.detuneF = IncrementOf(i.detune);
    for (size_t j = 0; j < 3 && k.chord > 0; ++j)
    {
        i.chord[j] = MinWith(Scale(inc, k.chordRatio[j]), 0.3);
        i.chordF[j] = IncrementOf(i.chord[j]);
    }
    return i;
}

// The oscillators of one pass mixed: the FM operator (whose output feeds back
// with weirdness), the saw pair, the pulse and the noise.
struct OscillatorState
{
    VF fmAmount;
    VF feedback;
    VU random;
};

HWY_INLINE VF Oscillators(const voice::SampleConstants& k, const Increments& inc, MF live, VF p, VF q, VF modPhase,
                          OscillatorState& s, VF& m)
{
    // FM operator.
    m = SinTurns(df, modPhase);
    VF a = s.fmAmount * m;
    if (k.weirdOn)
        a = a + F(k.weirdFeedback) * s.feedback;
    const VF op = SinTurns(df, p + a * F(inverseTwoPi));
    s.feedback = hn::IfThenElse(live, op, s.feedback);

    // Saws.
    const VF blepP = Blep(p, inc.mainF);
    const VF saw1 = F(2.0f) * p - F(1.0f) - blepP;
    const VF saw2 = F(2.0f) * q - F(1.0f) - Blep(q, inc.detuneF);
    const VF sawMix = saw1 + F(k.sawDetuneMix) * (saw2 - saw1);

    // Pulse.
    VF r = p + F(1.0f) - F(k.pulseWidth);
    r = hn::IfThenElse(r >= F(1.0f), r - F(1.0f), r);
    const VF pulse = hn::IfThenElse(p >= F(k.pulseWidth), F(-1.0f), F(1.0f)) + blepP - Blep(r, inc.mainF);

    // Noise.
    VU& random = s.random;
    random = hn::Xor(random, hn::ShiftLeft<13>(random));
    random = hn::Xor(random, hn::ShiftRight<17>(random));
    random = hn::Xor(random, hn::ShiftLeft<5>(random));
    const VF n = hn::ConvertTo(df, hn::BitCast(di, hn::And(random, hn::Set(du, 0xFFFFFFu)))) * F(1.0f / 8388607.5f)
                 - F(1.0f);

    return (F(k.oscillatorLevel[0]) * op + F(k.oscillatorLevel[1]) * sawMix + F(k.oscillatorLevel[2]) * pulse
            + F(k.noiseLevel) * n)
           * F(k.inverseMixNorm);
}

// The chord oscillators of both passes (advancing their phases twice) over
// each pass's mix x, the two passes side by side.
HWY_INLINE void WithChord(voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, const Increments& inc,
                          const VF (&m)[2], VF (&x)[2])
{
    VF sum[2] = { hn::Zero(df), hn::Zero(df) };
    VF chordFm[2];
    for (size_t pass = 0; pass < 2; ++pass)
        chordFm[pass] = F(k.chordFm) * m[pass] * F(inverseTwoPi);
    for (size_t j = 0; j < 3; ++j)
    {
        VF c[2];
        AdvanceTwice(L.chordPhase[j].data() + o, inc.chord[j], c);
        for (size_t pass = 0; pass < 2; ++pass)
        {
            const VF cs = F(2.0f) * c[pass] - F(1.0f) - Blep(c[pass], inc.chordF[j]);
            const VF cx = SinTurns(df, c[pass] + chordFm[pass]);
            sum[pass] = sum[pass] + (F(0.35f) * cx + F(0.65f) * cs) * F(1.0f / 3.0f);
        }
    }
    for (size_t pass = 0; pass < 2; ++pass)
        x[pass] = F(0.48f) * x[pass] + F(0.52f) * sum[pass];
}

// Sub oscillator, wavefolder and ring modulator over the mix x.
HWY_INLINE VF Shaped(const voice::SampleConstants& k, VF x, VF subPhase, VF ringPhase)
{
    x = x + F(k.subLevel) * SinTurns(df, subPhase);
    x = x + F(k.foldAmount) * (Sin(df, F(k.foldDrive) * x) - x);
    return x + (SinTurns(df, ringPhase) * x - x) * F(k.ringAlien) * F(k.ringGene);
}

// The three filters of a voice.
struct FilterStates
{
    SvfState tone;
    SvfState formantLow;
    SvfState formantHigh;
};

// The morphing tone filter (low-pass -> band-pass -> high-pass) and the two
// formants, all fed x.
HWY_INLINE VF Filtered(const Engine& e, const voice::SampleConstants& k, VF x, FilterStates& s)
{
    const Svf tone = SvfStep(x, S::toneFilter(e), s.tone);
    VF y;
    if (k.morph < 1.0f)
        y = tone.low + (F(1.5f) * tone.band - tone.low) * F(k.morph);
    else
        y = F(1.5f) * tone.band + (F(0.7f) * tone.high - F(1.5f) * tone.band) * F(k.morph - 1.0f);

    const VF b1 = SvfStep(x, S::formantLow(e), s.formantLow).band;
    const VF b2 = SvfStep(x, S::formantHigh(e), s.formantHigh).band;
    return y + (F(1.4f) * b1 + F(0.9f) * b2 - y) * F(0.88f) * F(k.formantGene);
}

// The acid ladders of G groups: each lane's four stages and the tanh of
// stages 0..2 as they stand.
template <size_t G>
struct Ladders
{
    VF l0[G], l1[G], l2[G], l3[G];
    VF t0[G], t1[G], t2[G];

    void Load(const voice::VoiceLanes& L, const size_t (&o)[G])
    {
        for (size_t g = 0; g < G; ++g)
        {
            l0[g] = hn::Load(df, L.ladder[0].data() + o[g]);
            l1[g] = hn::Load(df, L.ladder[1].data() + o[g]);
            l2[g] = hn::Load(df, L.ladder[2].data() + o[g]);
            l3[g] = hn::Load(df, L.ladder[3].data() + o[g]);
            t0[g] = hn::Load(df, L.ladderTanh[0].data() + o[g]);
            t1[g] = hn::Load(df, L.ladderTanh[1].data() + o[g]);
            t2[g] = hn::Load(df, L.ladderTanh[2].data() + o[g]);
        }
    }

    void Store(size_t g, MF live, voice::VoiceLanes& L, size_t o) const
    {
        StoreWhere(live, l0[g], L.ladder[0].data() + o);
        StoreWhere(live, l1[g], L.ladder[1].data() + o);
        StoreWhere(live, l2[g], L.ladder[2].data() + o);
        StoreWhere(live, l3[g], L.ladder[3].data() + o);
        StoreWhere(live, t0[g], L.ladderTanh[0].data() + o);
        StoreWhere(live, t1[g], L.ladderTanh[1].data() + o);
        StoreWhere(live, t2[g], L.ladderTanh[2].data() + o);
    }

    // One pass fed from the unfiltered signal x over the filtered y (replaced
    // by the ladder's output). Each stage reads the new value of the stage
    // before it; the stages stay within [-1, 1], as each moves toward a value
    // in it by less than the whole distance. The groups' chains are
    // independent: stepping them statement by statement lets them overlap.
    void Step(const voice::SampleConstants& k, const VF (&ca)[G], const VF (&x)[G], VF (&y)[G])
    {
        VF t[G];
        for (size_t g = 0; g < G; ++g)
            t[g] = Tanh(df, F(k.acidDrive) * x[g] - F(k.acidResonance) * l3[g]);
        for (size_t g = 0; g < G; ++g)
            l0[g] = l0[g] + ca[g] * (TanhNear(df, t[g]) - t0[g]);
        for (size_t g = 0; g < G; ++g)
            t0[g] = TanhNear(df, l0[g]);
        for (size_t g = 0; g < G; ++g)
            l1[g] = l1[g] + ca[g] * (t0[g] - t1[g]);
        for (size_t g = 0; g < G; ++g)
            t1[g] = TanhNear(df, l1[g]);
        for (size_t g = 0; g < G; ++g)
            l2[g] = l2[g] + ca[g] * (t1[g] - t2[g]);
        for (size_t g = 0; g < G; ++g)
            t2[g] = TanhNear(df, l2[g]);
        for (size_t g = 0; g < G; ++g)
            l3[g] = l3[g] + ca[g] * (t2[g] - TanhNear(df, l3[g]));
        for (size_t g = 0; g < G; ++g)
            y[g] = y[g] + (F(k.acidOutput) * l3[g] - y[g]) * F(k.acid);
    }
};

// A note's pressure (0..1) and timbre (-1..1) this sample, each a step of the
// way toward the value its channel sent.
struct Expression
{
    VF pressure;
    VF timbre;

    static Expression Glide(voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, MF live)
    {
        const VF pressureNow = hn::Load(df, L.pressureNow.data() + o);
        const VF timbreNow = hn::Load(df, L.timbreNow.data() + o);
        const Expression x { pressureNow + (hn::Load(df, L.pressure.data() + o) - pressureNow) * F(k.pressureCoef),
                             timbreNow + (hn::Load(df, L.timbre.data() + o) - timbreNow) * F(k.pressureCoef) };
        StoreWhere(live, x.pressure, L.pressureNow.data() + o);
        StoreWhere(live, x.timbre, L.timbreNow.data() + o);
        return x;
    }

    // No note has had any expression: every lane at rest, nothing to glide.
    static Expression Rest() { return { hn::Zero(df), hn::Zero(df) }; }

    // The level: 1 at rest, up to twice at full depth.
    VF Level(const voice::SampleConstants& k) const
    {
        return F(1.0f) + (F(k.pressureLevel) * pressure + F(k.timbreLevel) * timbre);
    }

    // What the expression routed to one destination comes to.
    VF Amount(float pressureDepth, float timbreDepth) const
    {
        return F(pressureDepth) * pressure + F(timbreDepth) * timbre;
    }
};

// "Tone": the voice's signal tilted around a low band, brighter (up to three
// times above the corner) or darker (down to the low band alone). At rest the
// signal passes exactly as it came.
struct ExpressionTilt
{
    VF low;
    VF amount; // -1 .. 2

    static ExpressionTilt Of(const voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, const Expression& x)
    {
        const VF a = F(2.0f) * x.Amount(k.pressureTone, k.timbreTone);
        return { hn::Load(df, L.toneLow.data() + o), hn::Min(hn::Max(a, F(-1.0f)), F(2.0f)) };
    }

    VF Step(const voice::SampleConstants& k, VF y)
    {
        low = low + (y - low) * F(k.toneLowCoef);
        return hn::IfThenElse(amount == hn::Zero(df), y, y + amount * (y - low));
    }
};

// "Alien": the voice driven harder (or softer) into its saturation, the level
// held about where it was. At rest exactly the plain saturation.
struct ExpressionDrive
{
    VF gain;    // 0.25 .. 4
    VF makeUp;  // 1 / (0.75 + 0.25 gain)

    static ExpressionDrive Of(const voice::SampleConstants& k, const Expression& x)
    {
        const VF g = hn::Min(hn::Max(F(1.0f) + F(3.0f) * x.Amount(k.pressureAlien, k.timbreAlien), F(0.25f)), F(4.0f));
        return { g, hn::Div(F(1.0f), F(0.75f) + F(0.25f) * g) };
    }

    VF Saturate(VF y) const { return F(0.5f) * Tanh(df, F(1.6f) * y * gain) * makeUp; }
};

// What the first half of a sample (up to the filters) hands the second (the
// ladder onward), for every lane. Lanes that do not sound after the envelope
// are marked 0 in `live` and render nothing further; what else they hold is
// an earlier sample's values (or the zeros the record starts with), which the
// second half may compute with but never keeps.
struct Handoff
{
    static constexpr size_t lanes = voice::VoiceLanes::capacity;
    HWY_ALIGN float x[2][lanes]; // each pass's shaped signal, the ladder's input
    HWY_ALIGN float y[2][lanes]; // ... and the filters' output
    HWY_ALIGN float ca[lanes];   // the ladder's coefficient
    HWY_ALIGN float env[lanes];
    HWY_ALIGN float pressure[lanes];
    HWY_ALIGN float timbre[lanes];
    HWY_ALIGN std::int32_t live[lanes]; // -1 or 0
};

// The first half of one output sample of the voices in lanes o .. o + N - 1:
// envelope, frequency, the oscillators, shaping and filters of both passes.
HWY_INLINE void RenderFront(const Engine& e, voice::VoiceLanes& L, size_t o, const voice::SampleConstants& k, Handoff& h)
{
    const MF active = hn::RebindMask(df, hn::Load(di, L.note.data() + o) > hn::Set(di, -1));
    if (hn::AllFalse(df, active))
    {
        hn::Store(hn::Zero(di), di, h.live + o);
        return;
    }
    const MF held = hn::And(active, hn::RebindMask(df, hn::Load(di, L.held.data() + o) != hn::Zero(di)));

    // 1. Hold and envelope, 2. frequency, 3. the acid cutoff, 4. increments.
    VF env;
    const MF live = Envelope(L, o, k, active, held, env);
    const Doubles f = Frequency(L, o, k, held, live);
    const VF ca = k.acidOn ? AcidCutoff(k, env) : hn::Zero(df);
    const Increments inc = IncrementsOf(f, live, k);

    // The phases of both passes, worked out in double and used in float.
    VF p2[2], q2[2], mod2[2], sub2[2], ring2[2];
    AdvanceTwice(L.phase.data() + o, inc.main, p2);
    AdvanceTwice(L.detunePhase.data() + o, inc.detune, q2);
    AdvanceTwice(L.modPhase.data() + o, inc.mod, mod2);
    AdvanceTwice(L.subPhase.data() + o, inc.sub, sub2);
    AdvanceTwice(L.ringPhase.data() + o, inc.ring, ring2);

    OscillatorState osc { (F(0.8f) * env + F(0.2f)) * F(k.fmIndex), hn::Load(df, L.feedback.data() + o),
                          hn::Load(du, L.random.data() + o) };
    FilterStates filters { LoadSvf(L.toneState, o), LoadSvf(L.formantLowState, o), LoadSvf(L.formantHighState, o) };

    // The note's own pressure and timbre, smoothed. Until some note has had
    // any, all of it is at rest and left out.
    const Expression expression = k.expressionOn ? Expression::Glide(L, o, k, live) : Expression::Rest();

    // 5. Two passes at the doubled rate, up to the filters, a step of both
    // at a time: the passes' chains of dependent operations (the FM operator,
    // the wavefolder's sine) are independent until the filters, and side by
    // side the processor overlaps them.
    VF m[2], x[2];
    for (int pass = 0; pass < 2; ++pass)
        x[pass] = Oscillators(k, inc, live, p2[pass], q2[pass], mod2[pass], osc, m[pass]);
    if (k.chord > 0)
        WithChord(L, o, k, inc, m, x);
    for (int pass = 0; pass < 2; ++pass)
    {
        x[pass] = Shaped(k, x[pass], sub2[pass], ring2[pass]);
        hn::Store(x[pass], df, h.x[pass] + o);
    }
    for (int pass = 0; pass < 2; ++pass)
        hn::Store(Filtered(e, k, x[pass], filters), df, h.y[pass] + o);

    StoreSvf(live, filters.tone, L.toneState, o);
    StoreSvf(live, filters.formantLow, L.formantLowState, o);
    StoreSvf(live, filters.formantHigh, L.formantHighState, o);
    StoreWhere(live, osc.feedback, L.feedback.data() + o);
    hn::Store(hn::IfThenElse(hn::RebindMask(du, live), osc.random, hn::Load(du, L.random.data() + o)), du,
              L.random.data() + o);

    hn::Store(env, df, h.env + o);
    hn::Store(ca, df, h.ca + o);
    hn::Store(expression.pressure, df, h.pressure + o);
    hn::Store(expression.timbre, df, h.timbre + o);
    hn::Store(hn::VecFromMask(di, hn::RebindMask(di, live)), di, h.live + o);
}

// The second half for G groups at once, at lane offsets o[0 .. G-1]: the
// acid ladder, the expression's tilt and drive, the saturation and the level
// of both passes; writes the voices' mono samples (0 for lanes that do not
// sound) to out. Lanes that do not sound keep their state.
template <size_t G>
HWY_INLINE void RenderBack(voice::VoiceLanes& L, const size_t (&o)[G], const voice::SampleConstants& k, const Handoff& h,
                           float* out)
{
    const auto liveIn = [&h, &o](size_t g) { return hn::RebindMask(df, hn::Load(di, h.live + o[g]) != hn::Zero(di)); };
    bool any = false;
    for (size_t g = 0; g < G; ++g)
        any = any || !hn::AllFalse(df, liveIn(g));
    if (!any)
    {
        for (size_t g = 0; g < G; ++g)
            hn::Store(hn::Zero(df), df, out + o[g]);
        return;
    }

    // Until some note has had pressure or timbre, the tilt passes the signal
    // as it is and the drive is the plain saturation.
    const bool toneOn = k.expressionOn && k.toneOn;
    const bool alienOn = k.expressionOn && k.alienOn;
    VF ca[G];
    Expression expression[G];
    ExpressionTilt tilt[G];
    ExpressionDrive drive[G];
    Ladders<G> ladder;
    ladder.Load(L, o);
    for (size_t g = 0; g < G; ++g)
    {
        ca[g] = hn::Load(df, h.ca + o[g]);
        expression[g] = { hn::Load(df, h.pressure + o[g]), hn::Load(df, h.timbre + o[g]) };
        tilt[g] = toneOn ? ExpressionTilt::Of(L, o[g], k, expression[g]) : ExpressionTilt { hn::Zero(df), hn::Zero(df) };
        drive[g] = alienOn ? ExpressionDrive::Of(k, expression[g]) : ExpressionDrive { F(1.0f), F(1.0f) };
    }

    VF acc[G];
    for (size_t g = 0; g < G; ++g)
        acc[g] = hn::Zero(df);
    for (int pass = 0; pass < 2; ++pass)
    {
        VF x[G], y[G];
        for (size_t g = 0; g < G; ++g)
        {
            x[g] = hn::Load(df, h.x[pass] + o[g]);
            y[g] = hn::Load(df, h.y[pass] + o[g]);
        }
        if (k.acidOn)
            ladder.Step(k, ca, x, y);
        for (size_t g = 0; g < G; ++g)
        {
            if (toneOn)
                y[g] = tilt[g].Step(k, y[g]);
            acc[g] = acc[g] + (alienOn ? drive[g].Saturate(y[g]) : F(0.5f) * Tanh(df, F(1.6f) * y[g]));
        }
    }

    for (size_t g = 0; g < G; ++g)
    {
        const MF live = liveIn(g);
        if (toneOn)
            StoreWhere(live, tilt[g].low, L.toneLow.data() + o[g]);
        if (k.acidOn)
            ladder.Store(g, live, L, o[g]);

        // 6. Level.
        const VF env = hn::Load(df, h.env + o[g]);
        const VF velocity = hn::Load(df, L.velocity.data() + o[g]);
        const VF level = F(k.tremolo) * acc[g] * env * velocity * F(0.15f) * F(k.accent) * expression[g].Level(k);
        hn::Store(hn::IfThenElseZero(live, level), df, out + o[g]);
    }
}

} // namespace
} // namespace HWY_NAMESPACE
} // namespace kel::synth
HWY_AFTER_NAMESPACE();

HWY_BEFORE_NAMESPACE();
namespace kel::synth
{
namespace HWY_NAMESPACE
{

// The output saturation of a chunk, with the samples in the lanes.
void Saturate(const float* drive, const float* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; i += hn::Lanes(df))
        hn::Store(Tanh(df, hn::Load(df, drive + i) * hn::Load(df, in + i)), df, out + i);
}

// The second halves of every group for one sample. Groups of eight lanes go
// two at a time, so that their long recursions (the ladders) overlap; the
// narrower targets have four or more groups, which the CPU overlaps already,
// and pairing them only adds spilled registers.
HWY_INLINE void RenderBacks(voice::VoiceLanes& L, const voice::SampleConstants& k, const Handoff& h, float* out)
{
    const size_t groupSize = hn::Lanes(df);
    const size_t voices = static_cast<size_t>(Engine::voiceCount);
    size_t o = 0;
    if (groupSize >= 8)
        for (; o + groupSize < voices; o += 2 * groupSize)
            RenderBack(L, { o, o + groupSize }, k, h, out);
    for (; o < voices; o += groupSize)
        RenderBack(L, { o }, k, h, out);
}

// `count` output samples of the current engine into left and right, in
// chunks: the voices and their mix for every sample of a chunk (the first
// halves of every group, then the second halves), then the effects chain over
// the chunk (samples side by side), the output saturation and the DC blockers.
void RenderSegment(Engine& e, const sound::Controls& w, float* left, float* right, int count)
{
    constexpr int chunkSize = fx::EffectChunk::capacity; // a multiple of every target's lane count
    HWY_ALIGN float voiceOut[voice::VoiceLanes::capacity];
    HWY_ALIGN float drive[chunkSize];
    HWY_ALIGN float outLeft[chunkSize];
    HWY_ALIGN float outRight[chunkSize];
    fx::EffectChunk chunk;
    Handoff h {};
    const size_t groupSize = hn::Lanes(df);
    voice::VoiceLanes& L = S::lanes(e);

    // Once the live controls come to rest at w, their glide is left out; the
    // effect amounts stand until the controls or the genome move, and the
    // sample constants' inputs are compared in full only then (or when the
    // pattern step changes).
    bool settled = false;
    bool liveMoved = true; // since the sample constants were last asked for
    fx::EffectAmounts amounts;
    S::gatherLanes(e);
    for (int start = 0; start < count; start += chunkSize)
    {
        const int n = std::min(chunkSize, count - start);
        for (int i = 0; i < n; ++i)
        {
            if (e.glide(w, settled))
            {
                amounts = fx::EffectAmounts::from(e.liveControls(), e.liveGenome());
                liveMoved = true;
            }
            e.advanceStep(w);
            S::retriggerLanes(e);

            std::pair<float, float> mix { 0.0f, 0.0f };
            if (S::anyLaneSounds(e))
            {
                const voice::SampleConstants& k = S::sampleConstants(e, liveMoved);
                liveMoved = false;
                for (size_t o = 0; o < static_cast<size_t>(Engine::voiceCount); o += groupSize)
                    RenderFront(e, L, o, k, h);
                RenderBacks(L, k, h, voiceOut);
                mix = S::mixVoices(e, voiceOut);
            }
            chunk.set(i, mix.first, mix.second, amounts);
            drive[i] = 1.25f * e.liveControls().gain;
        }
        S::effects(e).processChunk([](fx::EffectUnits& units, fx::EffectChunk& c, int k) { ProcessEffects(units, c, static_cast<size_t>(k)); },
                               chunk, n);
        for (int i = n; i < chunkSize; ++i)
            chunk.left[static_cast<size_t>(i)] = chunk.right[static_cast<size_t>(i)] = drive[i] = 0.0f;

        const size_t lanes = (static_cast<size_t>(n) + groupSize - 1) / groupSize * groupSize;
        Saturate(drive, chunk.left.data(), outLeft, lanes);
        Saturate(drive, chunk.right.data(), outRight, lanes);
        if (S::dcBlocking(e))
            for (int i = 0; i < n; ++i)
            {
                outLeft[i] = S::dcBlockers(e)[0].process(outLeft[i]);
                outRight[i] = S::dcBlockers(e)[1].process(outRight[i]);
            }
        std::copy(outLeft, outLeft + n, left + start);
        std::copy(outRight, outRight + n, right + start);
    }
    S::scatterLanes(e);
}

// One output sample of one voice: the voice alone in the first lane.
float RenderVoice(Engine& e, Engine::Voice& v)
{
    HWY_ALIGN float voiceOut[voice::VoiceLanes::capacity];
    Handoff h {};
    S::loadSingleLane(e, v);
    const voice::SampleConstants& k = S::sampleConstants(e);
    RenderFront(e, S::lanes(e), 0, k, h);
    RenderBack(S::lanes(e), { size_t { 0 } }, k, h, voiceOut);
    S::storeLane(e, 0, v);
    return voiceOut[0];
}

} // namespace HWY_NAMESPACE
} // namespace kel::synth
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kel::synth
{

namespace
{

struct VoiceKernels
{
    void (*segment)(Engine&, const sound::Controls&, float*, float*, int);
    float (*voice)(Engine&, Engine::Voice&);
};

#define KELVATRO_KERNELS(target) VoiceKernels { &target::RenderSegment, &target::RenderVoice }

// The kernels compiled for each path, indexed by SimdPath; a path this
// compiler did not build is empty.
constexpr VoiceKernels kernels[] = {
    // The baseline: one lane at a time with GCC, portable emulated lanes with clang.
    VoiceKernels { &HWY_STATIC_DISPATCH(RenderSegment), &HWY_STATIC_DISPATCH(RenderVoice) },
#if HWY_TARGETS & HWY_SSSE3
    KELVATRO_KERNELS(N_SSSE3),
#else
    VoiceKernels {},
#endif
#if HWY_TARGETS & HWY_SSE4
    KELVATRO_KERNELS(N_SSE4),
#else
    VoiceKernels {},
#endif
#if HWY_TARGETS & HWY_AVX2
    KELVATRO_KERNELS(N_AVX2),
#else
    VoiceKernels {},
#endif
#if HWY_TARGETS & HWY_AVX3
    KELVATRO_KERNELS(N_AVX3),
#else
    VoiceKernels {},
#endif
};

#undef KELVATRO_KERNELS

const VoiceKernels& kernelsFor(dsp::SimdPath path) noexcept
{
    return kernels[static_cast<int>(path)];
}

} // namespace

dsp::SimdPath Engine::useSimdPath(dsp::SimdPath path) noexcept
{
    int p = static_cast<int>(path);
    while (p > 0 && (kernelsFor(static_cast<dsp::SimdPath>(p)).segment == nullptr || !dsp::cpuSupports(static_cast<dsp::SimdPath>(p))))
        --p;
    simd = static_cast<dsp::SimdPath>(p);
    return simd;
}

void Engine::renderSegment(const sound::Controls& w, float* left, float* right, int count) noexcept
{
    kernelsFor(simd).segment(*this, w, left, right, count);
}

float Engine::render(Voice& v) noexcept
{
    return kernelsFor(simd).voice(*this, v);
}

} // namespace kel::synth
#endif // HWY_ONCE
