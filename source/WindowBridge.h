#pragma once

#include <array>
#include <atomic>

#include "Controls.h"

// What passes between the window and the audio thread, in one place.
//
// Requests go one way: the window raises them at any time and the audio
// thread takes each at its next block start; the audio thread never raises
// one. Published values go the other way: only the audio side writes them
// (processBlock, and prepareToPlay while no block runs), and the window reads
// them. Everything is a lock-free atomic.
class WindowBridge
{
public:
    static constexpr int scopeSize = 128;

    struct Requests
    {
        std::atomic<bool> panic { false };      // everything back to rest
        std::atomic<bool> wheelReset { false }; // both wheels back to rest
        std::atomic<bool> snap { false };       // take the controls at once instead of gliding
        std::atomic<float> screenPitch { 0.0f }; // the on-screen pitch wheel, -1..1 ...
        std::atomic<bool> screenPitchChanged { false }; // ... when it moved since the last block
        std::atomic<float> screenMod { 0.0f };   // the on-screen mod wheel, 0..1 ...
        std::atomic<bool> screenModChanged { false };   // ... when it moved since the last block
        std::atomic<bool> audition { false };    // held while the window wants the audition voice
    };

    struct Published
    {
        std::atomic<float> pitch { 0.0f };  // the pitch wheel that plays, -1..1
        std::atomic<float> mod { 0.0f };    // the mod wheel that plays, 0..1
        std::atomic<float> tempo { 145.0f }; // what the pattern clock runs at
        std::atomic<bool> hostTempo { false }; // the tempo is the host's
        std::atomic<bool> hostLock { false };  // the clock follows the host's position
        std::atomic<int> step { -1 };       // the pattern step playing, -1 for none
        std::atomic<float> meterPeak { 0.0f }; // the last block's output peak
        std::atomic<int> voices { 0 };      // voices sounding
        std::atomic<bool> mpe { false };    // an MPE zone is set (switch or configuration message)
        std::array<std::atomic<float>, scopeSize> scope {}; // every 32nd output sample, a ring ...
        std::atomic<int> scopeWrite { 0 };  // ... whose next entry is this one
    };

    Requests requests;
    Published published;

    // The wheels as the window shows them: a reset or a value the window sent
    // that the audio thread has not taken yet (with no audio device running it
    // never does), otherwise what plays.
    float pitchWheelShown() const noexcept
    {
        if (requests.wheelReset.load())
            return 0.0f;
        return requests.screenPitchChanged.load() ? requests.screenPitch.load() : published.pitch.load();
    }

    float modWheelShown() const noexcept
    {
        if (requests.wheelReset.load())
            return 0.0f;
        return requests.screenModChanged.load() ? requests.screenMod.load() : published.mod.load();
    }

    // c as the shown wheels bend it.
    kel::sound::Controls withWheelsShown(const kel::sound::Controls& c) const noexcept;
};
