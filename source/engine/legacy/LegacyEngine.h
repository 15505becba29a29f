#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Controls.h"

// The engine of the instrument's first version, kept so that sounds made with
// it still play exactly as they did: twelve FM voices with wave folding and a
// one-pole low-pass each, a stereo cross-fed delay and tanh saturation.
namespace kel::legacy
{

// The first nine fields of sound::Controls, same types and defaults.
struct Controls
{
    float x = 0.5f;
    float y = 0.5f;
    float matter = 0.45f;
    float alien = 0.3f;
    float motion = 0.25f;
    float bloom = 0.45f;
    float space = 0.35f;
    float gain = 0.65f;
    int seed = 1;
};

Controls fromControls(const sound::Controls& c) noexcept;

using Traits = std::array<float, 6>;

// Six traits blended from the eight stars around the galaxy centre, each star
// weighted by its inverse squared (softened) distance to (x, y).
Traits galaxyTraits(float x, float y, int seed) noexcept;

// Pitch bend of one channel in semitones: range x wheel (-1..1) x depth,
// limited to the engine's fixed +/-2 semitones.
float bendSemitones(int bendRange, float wheel, float pitchDepth) noexcept;

struct Voice
{
    int note = -1; // -1: free
    int channel = 1; // 1..16
    double carrierPhase = 0.0;
    double modPhase = 0.0;
    float env = 0.0f;
    float velocity = 0.0f;
    float filter = 0.0f;
    bool gate = false;
    std::uint64_t age = 0;
    double tunedHz = 0.0; // the key's frequency in a tuning; 0: 440 * 2^((note - 69) / 12)
    // The note's own pressure (0..1) and timbre (-1..1), and as smoothed toward them.
    float pressure = 0.0f;
    float timbre = 0.0f;
    float pressureNow = 0.0f;
    float timbreNow = 0.0f;
};

class Engine
{
public:
    static constexpr int voiceCount = 12;
    static constexpr int channelCount = 16;
    static constexpr float maxBend = 2.0f;

    Engine();

    // Sets the sample rate (limited to 8000..192000) and sizes and clears the
    // delay lines. The only call that allocates.
    void prepare(double newSampleRate);

    // tunedHz: the key's frequency in a tuning, 0 for twelve-tone equal
    // temperament (the bend is a ratio on top of either).
    void noteOn(int note, int channel, float velocity, double tunedHz = 0.0) noexcept;
    // Sounding voices on this key play at tunedHz from now on.
    void retuneKey(int note, double tunedHz) noexcept;
    void noteOff(int note, int channel) noexcept;

    // Frees every voice, clears sustain, bend and the delay lines.
    void reset() noexcept;

    // Takes the record at once: no glide, traits set directly.
    void snap(const Controls& c) noexcept;

    // One stereo output sample. Before prepare() the voices still advance but
    // the output is silent.
    std::pair<float, float> tick(const Controls& c) noexcept;

    int activeVoices() const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }
    std::size_t delayLength() const noexcept { return leftDelay.size(); }

    // Per-note expression: the pressure (0..1) of the held voices of a
    // channel (one key of it where note >= 0) and their timbre (-1..1); the
    // voices glide to them. A note started just now takes them at once.
    void setPressure(int channel, int note, float amount) noexcept;
    void setTimbre(int channel, float amount) noexcept;
    void startExpression(int note, int channel, float pressure, float timbre) noexcept;
    // How far pressure and timbre move a note's level (1 + depth x amount);
    // this engine has no other destination.
    void setExpressionDepths(float pressureLevel, float timbreLevel) noexcept
    {
        pressureDepth = pressureLevel;
        timbreDepth = timbreLevel;
    }

    // Sustain pedal and pitch bend (semitones) of channel index 0..15.
    void setSustain(int channelIndex, bool down) noexcept { sustainDown[static_cast<std::size_t>(channelIndex)] = down; }
    void setBend(int channelIndex, float semitones) noexcept { bends[static_cast<std::size_t>(channelIndex)] = semitones; }

    // Read-only views.
    const std::array<Voice, voiceCount>& voices() const noexcept { return voiceTable; }
    bool sustained(int channelIndex) const noexcept { return sustainDown[static_cast<std::size_t>(channelIndex)]; }
    float bend(int channelIndex) const noexcept { return bends[static_cast<std::size_t>(channelIndex)]; }
    const Controls& smooth() const noexcept { return smoothed; }
    const Traits& traits() const noexcept { return traitsNow; }

private:
    std::array<Voice, voiceCount> voiceTable {};
    std::array<bool, channelCount> sustainDown {}; // per MIDI channel 1..16
    std::array<float, channelCount> bends {};      // semitones per channel
    Controls smoothed {};
    Traits traitsNow {};

    void setCoefficients() noexcept;
    // Steps of tick(), defined inline next to it so that they are inlined into
    // it: the library is position-independent, where an ordinary member
    // function may be replaced at link time and so is called every sample.
    // Glides the controls one sample towards c, the traits every 32nd sample
    // towards c's, and turns the pitch wobble.
    inline void advanceControls(const Controls& c) noexcept;
    // The stereo cross-fed delay over the voices' sum, then the output stage.
    inline std::pair<float, float> echo(float sumL, float sumR) noexcept;

    std::vector<float> leftDelay;
    std::vector<float> rightDelay;
    std::size_t writeIndex = 0;
    std::size_t leftTap = 0;
    std::size_t rightTap = 0;
    double sampleRate = 48000.0;
    float sampleRateF = 48000.0f;
    float glideCoefficient = 0.0f;
    float expressionCoefficient = 0.0f; // the share of the way to a note's expression each sample
    float pressureDepth = 0.0f;
    float timbreDepth = 0.0f;
    double wobblePhase = 0.0;
    std::uint64_t noteCounter = 0;
    // Wraps at 2^32, a multiple of 32, so the trait refresh keeps its cadence.
    std::uint32_t tickCount = 0;
};

} // namespace kel::legacy
