#pragma once

#include <optional>

#include "Controls.h"
#include "Engine.h"

// The held-note pattern player. It makes no notes of its own: while a pattern
// is selected it gates, transposes, accents and retriggers every held voice of
// the engine, step by step, from a clock that runs free or follows the host.
//
// All functions run on the audio thread, allocate nothing and take no lock.
// The processor calls them at fixed points of its block loop:
//
//   prepareToPlay, full reset, note reset -> Engine::resetSound (which also
//                                               resets the clock; resetPattern
//                                               alone resets only the pattern)
//   every block start, after the bend tables -> setupClock(..., 0, n, ...)
//   after a note reset at sample i           -> setupClock(..., i, n, ...)
//   note on / audition start                 -> restartFreeClockIfIdle,
//                                               before the voice is started
//   every sample, current engine selected    -> advancePattern(engine, w),
//                                               after glide, before render
namespace kel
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

// Sets up the pattern clock for the rest of a block, from sample sampleIndex
// (0 at the block start, the sample of a note reset for a resync) to
// blockLength. hostSampleRate is the rate the host gave prepareToPlay, not the
// engine's clamped rate; c supplies the "sync" and "tempo" controls.
void setupClock(Engine& engine, const HostPosition& host, int sampleIndex, int blockLength,
                double hostSampleRate, const Controls& c) noexcept;

// Starts the free-running figure again from step 0, which triggers at once.
void restartFreeClock(Engine& engine) noexcept;

// True when no voice of the engine is held and the clock is not locked to the
// host: a note starting now restarts the free-running figure.
bool shouldRestartFreeClock(const Engine& engine) noexcept;

// Call before starting a voice for a note on or the audition: restarts the
// free-running clock when nothing is held and the host does not lead.
void restartFreeClockIfIdle(Engine& engine) noexcept;

// One sample of the player: advances the step clock with the wheel-routed
// controls w, writes the engine's step state and applies a step trigger to
// the held voices.
void advancePattern(Engine& engine, const Controls& w) noexcept;

// The two halves of advancePattern, for callers that need them apart.
void advanceStep(Engine& engine, const Controls& w) noexcept;
void applyStepTrigger(Engine& engine) noexcept;

// Puts the clock and the step state back to their reset values: no pattern,
// free clock at step 0, nothing locked. The tempo and the host positions
// taken at the latest block start are kept.
void resetPattern(Engine& engine) noexcept;

} // namespace kel
