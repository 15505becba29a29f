#pragma once

#include "Engine.h"

namespace kel::synth
{

// What the SIMD kernels of Engine::renderSegment and Engine::render reach of
// the engine's private state: the rendering steps in their order, the lanes,
// the filters, the effects chain and the output stage. Only EngineVoice.cpp
// uses it.
struct Engine::Steps
{
    static void advanceStep(Engine& e, const sound::Controls& w) noexcept { e.advanceStep(w); }
    static void retriggerLanes(Engine& e) noexcept { e.retriggerLanes(); }
    static bool anyLaneSounds(const Engine& e) noexcept { return e.anyLaneSounds(); }
    static const voice::SampleConstants& sampleConstants(Engine& e, bool liveMoved = true) noexcept
    {
        return e.sampleConstants(liveMoved);
    }
    static voice::VoiceLanes& lanes(Engine& e) noexcept { return e.lanes; }
    static std::pair<float, float> mixVoices(Engine& e, const float* samples) noexcept { return e.mixVoices(samples); }
    static void gatherLanes(Engine& e) noexcept { e.gatherLanes(); }
    static void scatterLanes(Engine& e) noexcept { e.scatterLanes(); }
    static void loadSingleLane(Engine& e, const Voice& v) noexcept { e.loadSingleLane(v); }
    static void storeLane(const Engine& e, int lane, Voice& v) noexcept { e.storeLane(lane, v); }
    static const FilterCoefficients& toneFilter(const Engine& e) noexcept { return e.coef.toneFilter; }
    static const FilterCoefficients& formantLow(const Engine& e) noexcept { return e.coef.formantLow; }
    static const FilterCoefficients& formantHigh(const Engine& e) noexcept { return e.coef.formantHigh; }
    static fx::Effects& effects(Engine& e) noexcept { return e.effectChain; }
    static bool dcBlocking(const Engine& e) noexcept { return e.dcBlockingOn; }
    static std::array<dsp::DcBlocker, 2>& dcBlockers(Engine& e) noexcept { return e.dcBlockerPair; }
};

} // namespace kel::synth
