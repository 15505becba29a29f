#pragma once

#include <optional>

#include "Controls.h"
#include "PatternClock.h"

// The held-note pattern player. It makes no notes of its own: while a pattern
// is selected it gates, transposes, accents and retriggers every held voice of
// the engine, step by step, from a clock that runs free or follows the host.
// It owns its clock and answers each sample with the step the voices play.
//
// All functions run on the audio thread, allocate nothing and take no lock.
// The engine calls them at fixed points of its block loop:
//
//   prepareToPlay, full reset, note reset -> reset
//   every block start, after the bend tables -> setupClock(..., 0, n, ...)
//   after a note reset at sample i           -> setupClock(..., i, n, ...)
//   note on / audition start                 -> restartFreeClock when nothing
//                                               is held and the clock is free,
//                                               before the voice is started
//   every sample, current engine selected    -> advance(w, rate), after glide,
//                                               before the voices render
namespace kel::player
{

// What the host's play head told us at the block start, already checked.
// A default-constructed value means "no play head" or "no position": nothing
// usable, transport stopped.
struct HostPosition
{
    bool tempoUsable = false;    // tempo present, finite and above 0
    double bpm = 0.0;            // meaningful only when tempoUsable
    bool positionUsable = false; // PPQ position present and finite
    double ppq = 0.0;            // meaningful only when positionUsable
    bool playing = false;
};

// Turns the raw values of a play-head position into a HostPosition. Pass
// std::nullopt for whatever the position does not carry.
HostPosition readHostPosition(std::optional<double> bpm, std::optional<double> ppq, bool playing) noexcept;

// True when "sync" is on and the host gives a playing transport, a usable
// tempo and a usable position: the clock follows the host in that case (as
// long as the position at the block start works out finite).
bool hostCanLock(const HostPosition& host, bool sync) noexcept;

// The step of the pattern in one sample, as the voices read it. The default
// value is "no pattern".
struct StepState
{
    bool active = false;   // a pattern is selected
    bool gateOpen = true;  // the step's gate is open (a rest closes it)
    bool trigger = false;  // the step began with this sample
    bool slide = false;    // glide into the step's pitch, keep the envelope
    int offset = 0;        // semitones
    float accent = 1.0f;   // level, 1 or the unaccented level
    int index = -1;        // 0..15, -1 without a pattern

    bool operator==(const StepState& o) const noexcept
    {
        return active == o.active && gateOpen == o.gateOpen && trigger == o.trigger && slide == o.slide
               && offset == o.offset && accent == o.accent && index == o.index;
    }
};

class PatternPlayer
{
public:
    // Sets up the clock for the rest of a block, from sample sampleIndex (0
    // at the block start, the sample of a note reset for a resync) to
    // blockLength. hostSampleRate is the rate the host gave prepareToPlay,
    // not the engine's clamped rate; c supplies the "sync" and "tempo" controls.
    void setupClock(const HostPosition& host, int sampleIndex, int blockLength, double hostSampleRate,
                    const sound::Controls& c) noexcept;

    // Starts the free-running figure again from step 0, which triggers at once.
    void restartFreeClock() noexcept;

    // One sample: advances the clock with the wheel-routed controls w at the
    // engine's rate and returns the step for this sample.
    StepState advance(const sound::Controls& w, double sampleRate) noexcept;

    // The clock back to its reset values: free clock at step 0, nothing
    // locked. The tempo and the host positions taken at the latest block
    // start are kept.
    void reset() noexcept { clockState.reset(); }

    const PatternClock& clock() const noexcept { return clockState; }

private:
    PatternClock clockState {};
};

} // namespace kel::player
