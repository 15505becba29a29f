#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "VoiceFields.h"

namespace kel::voice
{

class Engine;

// The voices of the current engine side by side, one SIMD lane per voice
// (structure of arrays), while a segment of samples renders. Between
// segments Engine::voices holds the truth: gather() copies it in, scatter()
// copies back what rendering changes.
//
// Lanes past the engine's voices are padding: free (note -1) and never
// rendered.
struct VoiceLanes
{
    static constexpr int capacity = 16;

    template <typename T>
    using Lane = std::array<T, capacity>;

    // One lane per voice for every field a voice carries (VoiceFields.h).
    template <typename T, std::size_t count>
    using Field = typename std::conditional<count == 1, Lane<T>, std::array<Lane<T>, count>>::type;
#define KELVATRO_LANE_FIELD(type, name, count, reset) alignas(64) Field<type, count> name {};
    KELVATRO_VOICE_RENDERED(KELVATRO_LANE_FIELD)
    KELVATRO_VOICE_FIXED(KELVATRO_LANE_FIELD)
#undef KELVATRO_LANE_FIELD

    // A voice's field into lane i, and back.
    template <typename T>
    static void put(Lane<T>& lane, std::size_t i, const T& value) noexcept { lane[i] = value; }
    template <typename T, std::size_t n>
    static void put(std::array<Lane<T>, n>& lanes, std::size_t i, const std::array<T, n>& values) noexcept
    {
        for (std::size_t j = 0; j < n; ++j)
            lanes[j][i] = values[j];
    }
    template <typename T>
    static void take(const Lane<T>& lane, std::size_t i, T& value) noexcept { value = lane[i]; }
    template <typename T, std::size_t n>
    static void take(const std::array<Lane<T>, n>& lanes, std::size_t i, std::array<T, n>& values) noexcept
    {
        for (std::size_t j = 0; j < n; ++j)
            values[j] = lanes[j][i];
    }

    // tanh of ladder stages 0..2 as they stand: the ladder needs the tanh of
    // each stage's old value, which the previous pass computed already.
    alignas(64) std::array<Lane<float>, 3> ladderTanh {};

    // Fixed while a segment renders, worked out from the voice and its channel.
    alignas(64) Lane<double> bend {};    // the channel's bend ratio, 1 off-channel
    alignas(64) Lane<float> noteTurns {}; // the note number in turns, modulo 1
    alignas(64) Lane<std::int32_t> held {}; // -1 when the key or the channel's pedal holds the voice, else 0
    alignas(64) Lane<float> stepTarget {}; // in a tuning: the pitch ratio of the step's key to the voice's
};

// Values that every voice reads in one output sample: the gliding controls,
// the genome's coefficients and the pattern step, worked out once per sample
// outside the lanes.
struct SampleConstants
{
    // Envelope.
    float attackCoef;
    float decayCoef;
    float releaseFactor;
    float sustainLevel;
    bool stepGateClosed; // a pattern plays and its gate is shut: every voice releases

    // Frequency.
    double driftDepth;   // 0.004 * motion
    float driftTurns;    // the drift phase in turns, modulo 1
    double incrementPerHz; // 1 / (2 * sample rate): a phase step at the doubled rate
    bool stepActive;
    bool stepMoves;      // the step's pitch applies to held voices (gate open)
    bool stepSlide;
    float stepTarget;    // 2^(step offset / 12)
    bool stepTuned;      // a tuning is set: each lane's own stepTarget instead
    double vibratoFactor; // 1 without vibrato
    bool weirdOn;        // weirdness above 0: the pitch wobble and the FM feedback
    double weirdDepth;   // 0.14 * weird^2
    double weirdTurns;   // 7 * gene 10 in turns

    // Acid ladder.
    bool acidOn;
    float acidCutoffScale; // Hz at envelope level 0.15
    float acidMaxCutoff;
    float acidDrive;     // 3 * alien + 1.4
    float acidResonance; // 3.75 * gene 9
    float acidOutput;    // 1.8 + gene 9
    float acid;
    float acidCoefficientPerHz; // pi / sample rate

    // Oscillators and shaping.
    double fmRatio;
    double detuneRatio;
    double ringRatio;
    float fmIndex;
    float weirdFeedback;
    float sawDetuneMix;
    float pulseWidth;
    float oscillatorLevel[3]; // FM operator, saws, pulse
    float noiseLevel;
    float inverseMixNorm; // 1 / max(sum of the levels, 0.65)
    int chord;              // 0 off, else 1..3
    double chordRatio[3];
    float chordFm;          // 0.3 * fmIndex
    float subLevel;
    float foldAmount;
    float foldDrive;
    float ringAlien;        // 0.35 + 0.65 * alien
    float ringGene;         // gene 7
    float morph;            // 0 low-pass, 1 band-pass, 2 high-pass
    float formantGene;      // gene 16

    // Level.
    float tremolo;          // 1 - (0.5 tr + 0.5) * depth
    float accent;           // 1 without a pattern
    float pressureCoef;     // the share of the way to a note's pressure and timbre targets each sample

    // A note's own expression: how far its pressure (0..1) and timbre (-1..1)
    // move its level, brightness and drive (ExpressionDepths).
    float pressureLevel, timbreLevel;
    float pressureTone, timbreTone;
    float pressureAlien, timbreAlien;
    bool toneOn;            // pressure or timbre acts on "Tone"
    bool alienOn;           // ... on "Alien"
    float toneLowCoef;      // the corner of the low band "Tone" tilts against, at the doubled rate
};

} // namespace kel::voice
