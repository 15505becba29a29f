#pragma once

#include "Controls.h"
#include "Genome.h"
#include "InputFields.h"
#include "PatternPlayer.h"
#include "VoiceLanes.h"

// What the engine works out from its controls and keeps until they change.
// Each cache is a pure function of one inputs record and nothing else, so
// reading one more value means adding it to the record, and the record is
// the cache's key: an input cannot be left out of the key.
namespace kel::synth
{

// Coefficients of one state-variable filter, shared by every voice.
struct FilterCoefficients
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 2.0f;
};

// The fields of the live record the coefficients read, listed once.
#define KELVATRO_COEFFICIENT_CONTROLS(X) X(float, alien) X(float, bloom) X(float, motion) X(float, matter)

struct CoefficientInputs
{
    KELVATRO_COEFFICIENT_CONTROLS(KELVATRO_INPUT_FIELD)
    sound::Genome genome {};  // the live (gliding) genome
    double rate = 0.0; // the engine's sample rate

    static CoefficientInputs of(const sound::Controls& live, const sound::Genome& genome, double rate) noexcept;
    bool operator==(const CoefficientInputs& o) const noexcept;
};

// What the voices' envelopes, oscillators and filters use, worked out from
// the genome every 32 samples while it glides.
struct Coefficients
{
    float fmRatio = 1.0f;
    float fmIndex = 0.0f;
    float foldDrive = 1.0f;
    float attack = 0.0f;  // envelope coefficients per sample
    float decay = 0.0f;
    float release = 0.0f; // release factor per sample
    float tremoloDepth = 0.0f;
    float detuneRatio = 1.0f;
    FilterCoefficients toneFilter {};
    FilterCoefficients formantLow {};
    FilterCoefficients formantHigh {};
};

Coefficients workOutCoefficients(const CoefficientInputs& in) noexcept;

// The fields of the live record the sample constants read, listed once.
#define KELVATRO_SAMPLE_CONTROLS(X) \
    X(float, motion) X(float, weird) X(float, acid) X(float, matter) X(float, alien) X(int, chord) \
    X(int, pressureRoute) X(float, pressureDepth) X(int, timbreRoute) X(float, timbreDepth)

// What the per-sample constants are worked out from. The genome and the
// coefficients change only with a refresh, which counts up `revision`.
struct SampleInputs
{
    KELVATRO_SAMPLE_CONTROLS(KELVATRO_INPUT_FIELD)
    player::StepState step {};     // the pattern step of this sample
    double rate = 0.0;     // the engine's sample rate
    unsigned revision = ~0u; // which refresh the genome and coefficients come from

    static SampleInputs of(const sound::Controls& live, const player::StepState& step, double rate, unsigned revision) noexcept;
    bool operator==(const SampleInputs& o) const noexcept;
};

// The constants every voice reads in a sample, but for those that move every
// sample (drift, vibrato, tremolo), from the inputs and the genome and
// coefficients of their revision.
void workOutSampleConstants(const SampleInputs& in, const sound::Genome& g, const Coefficients& co,
                            voice::SampleConstants& k) noexcept;

} // namespace kel::synth
