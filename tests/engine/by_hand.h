#pragma once

#include <stdexcept>

#include "Engine.h"

// For tests that drive the engine by hand, step by step.

// The engine's state that tests put in place directly: a voice, the step the
// voices play under, the sample counter of glide().
struct kel::synth::Engine::ByHand
{
    static void setVoice(Engine& e, int i, const Voice& v) noexcept { e.voiceTable[static_cast<std::size_t>(i)] = v; }
    static void setStep(Engine& e, const player::StepState& s) noexcept { e.stepState = s; }
    static void setGlideCounter(Engine& e, int count) noexcept { e.glideCount = count; }
};

// The engine's step with some fields changed, as if the pattern player had
// left it there, for tests that play the voices under a given step.
template <typename Change>
void changeStep(kel::synth::Engine& engine, Change change)
{
    kel::player::StepState s = engine.step();
    change(s);
    kel::synth::Engine::ByHand::setStep(engine, s);
}

// Where a voice of the engine (as its read-only view gives it) sits.
inline int voiceIndex(const kel::synth::Engine& engine, const kel::synth::Engine::Voice& own)
{
    const auto* first = engine.voices().data();
    if (&own < first || &own >= first + kel::synth::Engine::voiceCount)
        throw std::logic_error("not a voice of this engine");
    return static_cast<int>(&own - first);
}

// The engine's voice i, or the voice `own` of the engine, with some fields changed.
template <typename Change>
void changeVoice(kel::synth::Engine& engine, int i, Change change)
{
    kel::synth::Engine::Voice v = engine.voices()[static_cast<std::size_t>(i)];
    change(v);
    kel::synth::Engine::ByHand::setVoice(engine, i, v);
}
template <typename Change>
void changeVoice(kel::synth::Engine& engine, const kel::synth::Engine::Voice& own, Change change)
{
    changeVoice(engine, voiceIndex(engine, own), change);
}

// One sample of one voice on the one-voice path: a voice of the engine (as
// its read-only view gives it) or a voice of the test's own.
inline float renderOne(kel::synth::Engine& engine, const kel::synth::Engine::Voice& own)
{
    return engine.renderVoice(voiceIndex(engine, own));
}
inline float renderOne(kel::synth::Engine& engine, kel::synth::Engine::Voice& local)
{
    return engine.render(local);
}
