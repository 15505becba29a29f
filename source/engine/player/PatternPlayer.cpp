#include "PatternPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Patterns.h"

namespace kel::player
{

namespace
{

constexpr double minTempo = 30.0;
constexpr double maxTempo = 300.0;
constexpr double jumpTolerance = 0.000001; // quarter notes
constexpr double stepEpsilon = 0.000000001;
constexpr float unaccentedLevel = 0.67f;

double limitTempo(double bpm) noexcept
{
    return std::clamp(bpm, minTempo, maxTempo);
}

// floor(pos + epsilon) as a step number. Positions too large for a 64-bit step
// number (only a host reporting an absurd PPQ gets there) are pinned to the
// end of the range instead of overflowing the conversion.
std::int64_t stepNumber(double pos) noexcept
{
    constexpr double limit = 4.0e18;
    const double f = std::floor(pos + stepEpsilon);
    if (!(f > -limit))
        return -static_cast<std::int64_t>(limit);
    if (!(f < limit))
        return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(f);
}

} // namespace

HostPosition readHostPosition(std::optional<double> bpm, std::optional<double> ppq, bool playing) noexcept
{
    HostPosition host;
    if (bpm && std::isfinite(*bpm) && *bpm > 0.0)
    {
        host.tempoUsable = true;
        host.bpm = *bpm;
    }
    if (ppq && std::isfinite(*ppq))
    {
        host.positionUsable = true;
        host.ppq = *ppq;
    }
    host.playing = playing;
    return host;
}

bool hostCanLock(const HostPosition& host, bool sync) noexcept
{
    return sync && host.playing && host.tempoUsable && host.positionUsable;
}

void PatternPlayer::setupClock(const HostPosition& host, int sampleIndex, int blockLength, double hostSampleRate,
                               const sound::Controls& c) noexcept
{
    PatternClock& clock = clockState;

    double ppqNow = host.ppq;
    if (host.tempoUsable && host.positionUsable)
        ppqNow = host.ppq + static_cast<double>(sampleIndex) * host.bpm / (60.0 * hostSampleRate);

    clock.wasHostLocked = clock.hostLocked;

    if (!c.sync)
    {
        clock.hostLocked = false;
        clock.hostTempoUsed = false;
        clock.clockTempo = limitTempo(c.tempo);
        return;
    }

    if (hostCanLock(host, c.sync) && std::isfinite(ppqNow))
    {
        clock.hostLocked = true;
        clock.hostTempoUsed = true;
        clock.clockTempo = limitTempo(host.bpm);
        if (!clock.wasHostLocked || std::abs(ppqNow - clock.nextBlockPpq) > jumpTolerance)
            clock.previousStep = PatternClock::noStep; // jumped, looped or just locked: retrigger
        clock.blockPpq = ppqNow;
        clock.samplesIntoBlock = 0;
        // Where the host will be at the next block start: it moves at its own
        // tempo and sample rate, whatever the clock's limits make of them.
        clock.nextBlockPpq = ppqNow + static_cast<double>(blockLength - sampleIndex) * host.bpm
                                          / (60.0 * hostSampleRate);
        return;
    }

    clock.hostLocked = false;
    if (host.tempoUsable)
    {
        clock.hostTempoUsed = true;
        clock.clockTempo = limitTempo(host.bpm);
    }
    else
    {
        clock.hostTempoUsed = false;
        clock.clockTempo = limitTempo(c.tempo);
    }
}

void PatternPlayer::restartFreeClock() noexcept
{
    clockState.freeStepPosition = 0.0;
    clockState.previousStep = PatternClock::noStep;
}

StepState PatternPlayer::advance(const sound::Controls& w, double sampleRate) noexcept
{
    PatternClock& clock = clockState;
    const int p = w.pattern;
    const sound::Pattern* pattern = sound::findPattern(p);
    if (pattern == nullptr)
    {
        clock.previousPattern = 0;
        clock.samplesIntoBlock += 1;
        return StepState {};
    }

    if (p != clock.previousPattern && !clock.hostLocked)
        clock.freeStepPosition = 0.0;

    const double d = static_cast<double>(pattern->stepsPerBeat);
    const double tempo = clock.hostTempoUsed ? clock.clockTempo
                                             : static_cast<double>(std::clamp(w.tempo, 30.0f, 300.0f));
    const double rate = tempo * d / (60.0 * sampleRate);

    double pos;
    if (clock.hostLocked)
    {
        pos = d * clock.blockPpq + rate * static_cast<double>(clock.samplesIntoBlock);
    }
    else
    {
        pos = clock.freeStepPosition;
        clock.freeStepPosition += rate;
    }
    clock.samplesIntoBlock += 1;

    const std::int64_t step = stepNumber(pos);
    const int k = static_cast<int>(step & 15);

    int offset = pattern->steps[static_cast<std::size_t>(k)];
    const bool slide = ((pattern->slides >> k) & 1u) != 0;
    const float accent = ((pattern->accents >> k) & 1u) != 0 ? 1.0f : unaccentedLevel;

    // Gate length as a fraction of the step, compared with the step's phase.
    const double length = slide ? 0.985 : 0.75 * static_cast<double>(w.stepGate) + 0.2;
    bool gateOpen;
    if (offset == sound::restStep)
    {
        gateOpen = false;
        offset = 0;
    }
    else
    {
        gateOpen = (length - stepEpsilon) > std::max(pos - static_cast<double>(step), 0.0);
    }

    const bool trigger = step != clock.previousStep || p != clock.previousPattern;
    clock.previousPattern = p;
    clock.previousStep = step;

    StepState state;
    state.active = true;
    state.index = k;
    state.offset = offset;
    state.accent = accent;
    state.gateOpen = gateOpen;
    state.slide = slide;
    state.trigger = trigger;
    return state;
}

} // namespace kel::player
