#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "ControllerLearning.h"
#include "Controls.h"
#include "Engine.h"
#include "LegacyEngine.h"
#include "MpeZonesExchange.h"
#include "ParameterTable.h"
#include "Parameters.h"
#include "PatternPlayer.h"
#include "SoundParameters.h"
#include "Synth.h"
#include "TuningExchange.h"
#include "WindowBridge.h"

// The instrument as the host and the standalone shell see it: the parameter
// tree and the saved state, the host's transport and program list, the sound
// operations, and the block loop that hands MIDI and controls to the
// instrument core (kel::synth::Synth). The audio thread and the message thread share
// only the parameters' atomic values, the window bridge's atomics and the
// sound-modified flag.
class KelvatroProcessor : public juce::AudioProcessor,
                         private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int startupSound = 48;
    static constexpr int scopeSize = WindowBridge::scopeSize;
    static constexpr int channelCount = kel::synth::Synth::channelCount;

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
    void loadFactorySound(int index, bool notifyHost);
    // The sound's name: the user's file it was last loaded from or saved to,
    // else the factory sound's, "Captured constellation" or "Legacy
    // constellation".
    juce::String soundName() const;
    void setPhysical(const juce::String& id, float value, bool gesture);
    void newBranches();
    bool captureSound();
    // Restores a stored sound: its values and, when the tree carries them
    // (undo slots and host states do, sound files do not), the user's name
    // for it and the values it had when last loaded or saved.
    bool restoreSound(const juce::ValueTree& stored, bool notifyHost);
    // The current sound as restoreSound takes it back, name and loaded values
    // included (for the undo slot and the host state).
    juce::ValueTree soundSnapshot();
    // Saving and loading a file makes its name the sound's name.
    bool saveSoundFile(const juce::File& file);
    bool loadSoundFile(const juce::File& file);
    // The same for a path in the file system's own bytes (which need not be
    // UTF-8) and the name the sound goes by.
    bool loadSoundFile(const std::string& path, const juce::String& name);
    // The user's name of the sound, empty for none.
    juce::String userSoundName() const;
    // The user's file of the sound now goes by another name: the sound takes
    // it, and the host shows it as the program's name.
    void renameUserSound(const juce::String& newName);
    // The user's file of the sound is gone: it plays on under its name,
    // marked as unsaved until it is saved or another sound is loaded.
    void userSoundFileGone();

    // The tuning the instrument plays (both files' texts with it), kept in the
    // host's state and across sound changes. Not for the audio thread; the
    // audio thread takes the new table at its next block start.
    kel::tuning::Tuning tuning() const { return tuningExchange.current(); }
    void setTuning(kel::tuning::Tuning t) { tuningExchange.set(std::move(t)); }
    unsigned tuningRevision() const noexcept { return tuningExchange.revision(); }
    // Reads a .scl (scale) or .kbm (keyboard mapping) file and plays it with
    // the other file of the tuning; a refused file leaves the tuning as it
    // was. Empty on success, else one line: file, line, what is wrong.
    std::string loadTuningFile(const std::string& path, const std::string& shownName, bool mapping);

    // The current parameter values as a record; any thread, lock-free.
    kel::sound::Controls controls() const noexcept;
    // controls() as the wheels the window shows bend it.
    kel::sound::Controls visualControls() const noexcept;

    // Controller state back to rest (audio thread).
    void resetControllers() noexcept;

    // --- Owned objects -----------------------------------------------------
    juce::AudioProcessorValueTreeState parameters;
    SoundParameters sound { parameters };
    juce::ValueTree defaultState;
    juce::MidiKeyboardState keyboardState;
    // The instrument itself; its engines by the names the window and tests use.
    kel::synth::Synth synth;
    const kel::synth::Engine& engine = synth.engine();
    const kel::legacy::Engine& legacy = synth.legacy();

    // What the window and the audio thread pass each other.
    WindowBridge bridge;

    // The hardware controllers learned for parameters: they belong to the
    // instrument (host state, map files), not to a sound.
    ControllerLearning midiLearning;

    // The sound differs from the last one loaded or saved: every write of a
    // parameter, by the window or the host, compares all values with those
    // it had then; loading and saving lower it. The window shows it.
    std::atomic<bool> soundModified { false };
    // The window's zoom as the player last chose it (1 = 100 %), kept in the
    // host's state (not in sound files); 0 until the player chooses one.
    std::atomic<float> windowZoom { 0.0f };
    // The MPE zones and bend ranges as played, and a session's to restore;
    // kept in the host's state when the controller's messages set them.
    MpeZonesExchange mpeZones;
    // Raised when the host restored a state: at the next block start every
    // parameter reports its current value to the host again.
    std::atomic<bool> announceRequest { false };

    // --- The bridge's fields under the processor's own names ---------------
    std::atomic<bool>& panicRequest = bridge.requests.panic;
    std::atomic<bool>& wheelResetRequest = bridge.requests.wheelReset;
    std::atomic<bool>& snapRequest = bridge.requests.snap;
    std::atomic<float>& screenPitch = bridge.requests.screenPitch;
    std::atomic<bool>& screenPitchChanged = bridge.requests.screenPitchChanged;
    std::atomic<float>& screenMod = bridge.requests.screenMod;
    std::atomic<bool>& screenModChanged = bridge.requests.screenModChanged;
    std::atomic<bool>& auditionRequest = bridge.requests.audition;
    std::atomic<float>& pitchShown = bridge.published.pitch;
    std::atomic<float>& modShown = bridge.published.mod;
    std::atomic<float>& tempoShown = bridge.published.tempo;
    std::atomic<bool>& hostTempoShown = bridge.published.hostTempo;
    std::atomic<bool>& hostLockShown = bridge.published.hostLock;
    std::atomic<int>& stepShown = bridge.published.step;
    std::atomic<float>& meterPeak = bridge.published.meterPeak;
    std::atomic<int>& voicesShown = bridge.published.voices;
    std::atomic<bool>& mpeShown = bridge.published.mpe;
    std::array<std::atomic<float>, scopeSize>& scope = bridge.published.scope;
    std::atomic<int>& scopeWrite = bridge.published.scopeWrite;

    // --- Controller state (audio thread only), kept by the synth -----------
    const std::array<float, channelCount>& channelBend = synth.channelBends();
    const std::array<float, channelCount>& channelMod = synth.channelMods();

private:
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Loads, restores and captures write "factory" themselves; any other write
    // of it (a host's generic view, an LV2 host's property) chooses that factory
    // sound, as a program change does. Counts the sound writes in progress.
    struct OwnSoundWrite
    {
        explicit OwnSoundWrite(std::atomic<int>& c) noexcept : count(c) { ++count; }
        ~OwnSoundWrite() { --count; }
        std::atomic<int>& count;
    };
    std::atomic<int> ownSoundWrites { 0 };
    void hostChoseFactorySound(float index) noexcept;

    // What the sound is known by. The name is the user's file's (empty for a
    // factory, captured or legacy sound); the values are those of the last
    // load or save, which soundModified compares against. Clearing the name
    // and the values are lock-free and allocate nothing (program changes may
    // come on the audio thread).
    void setUserSoundName(const juce::String& name);
    void markLoaded() noexcept;
    bool differsFromLoaded() const noexcept;
    mutable std::mutex nameLock; // the name: message thread and host restores
    juce::String userName;
    std::atomic<bool> userNameSet { false };
    std::array<std::atomic<float>, kel::sound::parameterCount> loadedValues {};
    // No file holds the loaded values any more (it was deleted).
    std::atomic<bool> loadedFileGone { false };

    // Every parameter's current value to the host again, nothing changed (any
    // thread; allocates nothing).
    void announceParameters() noexcept;

    // A controller message through the learned map: every parameter it moves
    // is set and announced to the host as its own automation (audio thread).
    void applyController(const kel::midi::ChannelMessage& m) noexcept;
    // The row the audio thread is writing for a controller, else -1: that
    // write keeps its soft takeover, every other write loses it.
    std::atomic<int> controllerWrite { -1 };

    bool mpeSwitchOn() const noexcept { return parameters.getRawParameterValue("mpe")->load() >= 0.5f; }
    kel::player::HostPosition readHost() noexcept;
    // The window's requests for this block, taken from their flags.
    kel::synth::BlockRequests takeRequests() noexcept;
    // What the window shows of the block just played.
    void publish(float peak, int scopeCursor) noexcept;


    bool prepared = false;
    TuningExchange tuningExchange;

    // One segment of the block loop: the samples between two MIDI events.
    static constexpr int segmentLimit = 128;
    std::array<float, segmentLimit> segmentLeft {};
    std::array<float, segmentLimit> segmentRight {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvatroProcessor)
};
