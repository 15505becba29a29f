#pragma once

#include <array>
#include <cstdint>

#include "Controls.h"
#include "Engine.h"
#include "LegacyEngine.h"
#include "MpeInput.h"

namespace kel::synth
{

// What the window asked for since the last block, taken at a block start.
struct BlockRequests
{
    bool panic = false;       // everything back to rest
    bool wheelReset = false;  // both wheels back to rest
    bool snap = false;        // take the controls at once instead of gliding
    bool screenPitch = false; // the on-screen pitch wheel moved to screenPitchValue
    float screenPitchValue = 0.0f;
    bool screenMod = false;   // the on-screen mod wheel moved to screenModValue
    float screenModValue = 0.0f;
    bool audition = false;    // the audition voice is held
    bool zones = false;       // the MPE zones and bend ranges become zonesValue (a restored session's)
    midi::MpeZones zonesValue {};
    bool zonesFollowSwitch = false; // ... or those of the MPE switch as the block finds it
};

// The instrument without its framework: both engines, the pattern player,
// the effects and the output stage, played by MIDI bytes and the controls.
// A block is beginBlock(), then for every run of samples between MIDI events
// handleMidi() for the events at its start and render() for the run, so that
// every event lands on its sample.
//
// Audio thread only (prepare aside). Nothing here allocates, locks or logs.
class Synth
{
public:
    static constexpr int channelCount = Engine::channelCount;

    // Prepares both engines for the host's rate (limited to 8000..192000 Hz
    // for the sound; the pattern clock follows the host's own) and puts every
    // piece of sound and controller state back to rest with the controls c
    // taken at once. Allocates.
    void prepare(double hostSampleRate, const sound::Controls& c);

    // The start of a block of blockLength samples: the window's requests, the
    // controls, the wheels, the bends, the pattern clock for the host's
    // position and the audition voice.
    void beginBlock(const sound::Controls& c, const BlockRequests& requests, const player::HostPosition& host,
                    int blockLength) noexcept;

    // One MIDI message of up to three bytes at sample sampleIndex of the
    // block. Longer messages (system exclusive) are not for here.
    void handleMidi(const std::uint8_t* bytes, int size, int sampleIndex) noexcept;

    // One system-exclusive message (with or without F0/F7): a MIDI Tuning
    // Standard change retunes the next and the sounding notes of both
    // engines; anything else, or a malformed change, is ignored.
    void handleSysex(const std::uint8_t* bytes, std::size_t size) noexcept;
    // Both engines play this tuning's keys from the next note on (an unmapped
    // key starts no voice).
    void setTuning(const tuning::TuningTable& table) noexcept { current.setTuning(table); }
    const tuning::TuningTable& tuning() const noexcept { return current.tuningTable(); }
    // The next count samples of the selected engine into left and right.
    void render(float* left, float* right, int count) noexcept;

    // Everything back to rest: both engines' sound and the controllers.
    void fullReset() noexcept;
    // Both wheels and every channel's bend and mod back to rest.
    void resetControllers() noexcept;
    // The MPE zones and bend ranges as given, whatever set them before; the
    // switch is still followed when it changes.
    void setZones(const midi::MpeZones& zones) noexcept;

    // True once a note reset (all notes off) has cancelled the audition
    // request the window holds; cleared when the request is let go.
    bool auditionCancelled() const noexcept { return auditionCancel; }

    // --- What the window shows, as of the last block ----------------------
    float pitchWheel() const noexcept { return channelBend[static_cast<std::size_t>(latestBend)]; }
    float modWheel() const noexcept { return channelMod[static_cast<std::size_t>(latestMod)]; }
    int soundingVoices() const noexcept;
    float tempoShown() const noexcept;
    bool hostTempoUsed() const noexcept { return host.tempoUsable; }
    bool hostLocked() const noexcept { return player::hostCanLock(host, blockControls.sync); }

    // --- For tests and tools -----------------------------------------------
    // The current engine renders with `path` (see Engine::useSimdPath).
    dsp::SimdPath useSimdPath(dsp::SimdPath path) noexcept { return current.useSimdPath(path); }
    // The current engine's DC blockers on or off (see Engine::setDcBlocking).
    void setDcBlocking(bool on) noexcept { current.setDcBlocking(on); }

    // --- Read-only views -------------------------------------------------------
    const Engine& engine() const noexcept { return current; }
    const legacy::Engine& legacy() const noexcept { return legacyEngine; }
    // Controller state of each MIDI channel index 0..15: pitch wheel -1..1,
    // mod wheel 0..1, and the channels that moved each wheel last.
    const std::array<float, channelCount>& channelBends() const noexcept { return channelBend; }
    const std::array<float, channelCount>& channelMods() const noexcept { return channelMod; }
    int latestBendChannel() const noexcept { return latestBend; }
    int latestModChannel() const noexcept { return latestMod; }
    // The MPE zones and each channel's expression as received.
    const midi::MpeInput& mpeInput() const noexcept { return mpe; }
    // The MPE switch as the zones last followed it.
    bool mpeSwitchFollowed() const noexcept { return mpeSwitch; }

private:
    Engine current;
    legacy::Engine legacyEngine;
    std::array<float, channelCount> channelBend {};
    std::array<float, channelCount> channelMod {};
    int latestBend = 0;
    int latestMod = 0;

    void noteOn(int note, int channel, int velocity) noexcept;
    void noteReset(int sampleIndex) noexcept;
    void applyBends() noexcept;
    void applyChannelBend(int channelIndex) noexcept;
    void applyWheels() noexcept;
    void holdAudition(bool requested) noexcept;
    void followMpeSwitch(bool on) noexcept;
    void takeExpression(const midi::MpeChange& change, int key) noexcept;
    void releaseNote(int note, int channel) noexcept;
    // The pressure and timbre of every note of the zone whose master is
    // channel index `master`, after the master's changed.
    void refreshZoneExpression(int master) noexcept;
    // A note's expression into both engines (channel index 0..15, key -1 for
    // every note of the channel).
    void setPressure(int channelIndex, int key, float amount) noexcept;
    void setTimbre(int channelIndex, float amount) noexcept;

    sound::Controls blockControls {}; // the controls at the block start
    sound::Controls wheeled {};       // and as the wheels bend them: what the engines glide toward
    player::HostPosition host {};
    double hostSampleRate = 48000.0;
    int blockLength = 0;
    bool auditionCancel = false;
    midi::MpeInput mpe {};
    bool mpeSwitch = false; // the switch as last followed
};

} // namespace kel::synth
