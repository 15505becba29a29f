#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "Controls.h"
#include "Engine.h"
#include "LegacyEngine.h"
#include "ParameterTable.h"
#include "Parameters.h"
#include "PatternPlayer.h"
#include "Synth.h"

// The instrument as the host and the standalone shell see it: the parameter
// tree, block processing with MIDI and voice handling, the held-note player and
// the sound operations. The audio thread and the message thread share only the
// parameters' atomic values and the single-value atomics below.
class KelvatroProcessor : public juce::AudioProcessor,
                         private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int programCount = kel::presetCount;
    static constexpr int startupSound = 48;
    static constexpr int scopeSize = 128;
    static constexpr int channelCount = 16;

    KelvatroProcessor();
    ~KelvatroProcessor() override;

    // --- Audio -------------------------------------------------------------
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // --- Identity ----------------------------------------------------------
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 60.0; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // --- Program list: the factory sounds ----------------------------------
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    // --- State -------------------------------------------------------------
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // --- Sound operations --------------------------------------------------
    // Writes one factory sound's values (everything but "gain") without
    // gestures; the engine glides to them.
    void loadFactoryPreset(int index, bool notifyHost);
    juce::String soundName() const;
    void setPhysical(const juce::String& id, float value, bool gesture);
    void newBranches();
    bool captureSound();
    bool restorePatch(const juce::ValueTree& sound, bool notifyHost);
    bool savePatchFile(const juce::File& file);
    bool loadPatchFile(const juce::File& file);

    // The current parameter values as a record; any thread, lock-free.
    kel::Controls controls() const noexcept;
    // controls() as the wheels last bent it on the audio thread.
    kel::Controls visualControls() const noexcept;

    // Controller state back to rest (audio thread).
    void resetControllers() noexcept;

    // --- Owned objects -----------------------------------------------------
    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree defaultState;
    juce::MidiKeyboardState keyboardState;
    // The instrument itself; its engines by the names the window and tests use.
    kel::Synth synth;
    kel::Engine& engine = synth.engine;
    kellegacy::Engine& legacy = synth.legacy;

    // --- Requests from the message thread (consumed at block start) --------
    std::atomic<bool> panicRequest { false };
    std::atomic<bool> wheelResetRequest { false };
    std::atomic<bool> snapRequest { false };
    std::atomic<float> screenPitch { 0.0f };
    std::atomic<bool> screenPitchChanged { false };
    std::atomic<float> screenMod { 0.0f };
    std::atomic<bool> screenModChanged { false };
    std::atomic<bool> auditionRequest { false };
    std::atomic<bool> soundModified { false };
    // Raised when the host restored a state: at the next block start every
    // parameter reports its current value to the host again.
    std::atomic<bool> announceRequest { false };

    // --- Values published by the audio thread ------------------------------
    std::atomic<float> pitchShown { 0.0f };
    std::atomic<float> modShown { 0.0f };
    std::atomic<float> tempoShown { 145.0f };
    std::atomic<bool> hostTempoShown { false };
    std::atomic<bool> hostLockShown { false };
    std::atomic<int> stepShown { -1 };
    std::atomic<float> meterPeak { 0.0f };
    std::atomic<int> voicesShown { 0 };
    std::array<std::atomic<float>, scopeSize> scope {};
    std::atomic<int> scopeWrite { 0 };

    // --- Controller state (audio thread only), kept by the synth -----------
    std::array<float, channelCount>& channelBend = synth.channelBend;
    std::array<float, channelCount>& channelMod = synth.channelMod;
    int& latestBendChannel = synth.latestBendChannel;
    int& latestModChannel = synth.latestModChannel;

private:
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Writes a value in real units through the parameter (clamped, snapped,
    // host notified); unknown ids are skipped. Allocates nothing.
    void writeParameter(juce::StringRef id, float value, bool gesture);
    // The same for the parameter in row `row` of the parameter table.
    void writeParameterAt(std::size_t row, float value, bool gesture);
    // Every parameter's current value to the host again (audio thread).
    void announceParameters() noexcept;

    kel::HostPosition readHost() noexcept;
    // The window's requests for this block, taken from their flags.
    kel::BlockRequests takeRequests() noexcept;
    // What the window shows of the block just played.
    void publish(float peak, int scopeCursor) noexcept;

    // The parameter objects and their raw values, in table order, taken once
    // at construction.
    std::array<juce::RangedAudioParameter*, kel::parameterCount> parameterObjects {};
    std::array<std::atomic<float>*, kel::parameterCount> raw {};

    bool prepared = false;

    // One segment of the block loop: the samples between two MIDI events.
    static constexpr int segmentLimit = 128;
    std::array<float, segmentLimit> segmentLeft {};
    std::array<float, segmentLimit> segmentRight {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvatroProcessor)
};
