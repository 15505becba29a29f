#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The state a voice of the current engine carries, listed once. The voice
// record (Engine::Voice), its lanes while a segment renders (VoiceLanes) and
// the copies between them are all made from these lists, so a voice feature
// that keeps state from sample to sample adds one line here.
//
// X(type, name, count, reset value): count 1 is a single value, more an array
// of that many, each element starting at the reset value.

// Carried from sample to sample and changed by rendering: into the lanes at a
// segment's start, back out at its end.
#define KELVATRO_VOICE_RENDERED(X)                                                                                   \
    X(std::int32_t, note, 1, -1)       /* MIDI note 0..127, -1 marks a free voice */                                 \
    X(std::int32_t, stage, 1, 0)       /* 0 attack, 1 decay, 2 sustain, 3 release */                                 \
    X(double, phase, 1, 0.0)                                                                                          \
    X(double, detunePhase, 1, 0.0)                                                                                    \
    X(double, modPhase, 1, 0.0)                                                                                       \
    X(double, subPhase, 1, 0.0)                                                                                       \
    X(double, ringPhase, 1, 0.0)                                                                                      \
    X(double, chordPhase, 3, 0.0)                                                                                     \
    X(float, env, 1, 0.0f)                                                                                            \
    X(float, feedback, 1, 0.0f)        /* previous FM operator output */                                             \
    X(float, stepRatio, 1, 1.0f)       /* pitch multiplier of the pattern step */                                    \
    X(float, ladder, 4, 0.0f)                                                                                         \
    X(float, toneState, 2, 0.0f)                                                                                      \
    X(float, formantLowState, 2, 0.0f)                                                                                \
    X(float, formantHighState, 2, 0.0f)                                                                               \
    X(std::uint32_t, random, 1, 1u)    /* xorshift noise state, never 0 */                                           \
    X(float, pressureNow, 1, 0.0f)     /* the note's pressure 0..1 as smoothed toward `pressure` */           \
    X(float, timbreNow, 1, 0.0f)       /* the note's timbre -1..1 as smoothed toward `timbre` */             \
    X(float, toneLow, 1, 0.0f)         /* the low band that timbre or pressure on "Tone" tilts against */

// Fixed while a segment renders (MIDI events fall between segments): into
// the lanes only.
#define KELVATRO_VOICE_FIXED(X)                                                                                      \
    X(double, frequency, 1, 440.0)                                                                                    \
    X(float, velocity, 1, 0.0f)                                                                                       \
    X(float, pressure, 1, 0.0f)        /* the note's own pressure 0..1 */                                    \
    X(float, timbre, 1, 0.0f)          /* the note's own timbre -1..1, 0 at the centre */

namespace kel::voice
{

// A field of `count` values of T in the voice record.
template <typename T, std::size_t count>
struct VoiceFieldType
{
    using type = std::array<T, count>;
};
template <typename T>
struct VoiceFieldType<T, 1>
{
    using type = T;
};
template <typename T, std::size_t count>
using VoiceField = typename VoiceFieldType<T, count>::type;

// Its reset value: the value, or an array of it.
template <typename T, std::size_t count>
constexpr VoiceField<T, count> voiceFieldReset(T value) noexcept
{
    if constexpr (count == 1)
        return value;
    else
    {
        std::array<T, count> a {};
        for (auto& x : a)
            x = value;
        return a;
    }
}

} // namespace kel::voice
