#include "PluginProcessor.h"

#include "Lv2ValueReport.h"

#include <algorithm>
#include <cmath>

// The audio side: preparation, resets and the block loop. Nothing below
// prepareToPlay allocates, locks (the keyboard state's own lock aside) or logs.

namespace
{

constexpr int scopeInterval = 32;

std::optional<double> toStd(const juce::Optional<double>& v)
{
    if (v.hasValue())
        return *v;
    return std::nullopt;
}

} // namespace

void KelvatroProcessor::prepareToPlay(double sampleRate, int)
{
    synth.prepare(sampleRate, controls());
    // Preparing starts the zones from the switch; those the controller set
    // play on.
    if (kel::midi::MpeZones zones; mpeZones.setByController(zones))
        mpeZones.restore(zones, mpeSwitchOn());

    keyboardState.reset();
    resetControllers();
    wheelResetRequest.store(false);
    stepShown.exchange(-1);
    auditionRequest.store(false);
    meterPeak.exchange(0.0f);
    voicesShown.exchange(0);
    scopeWrite.exchange(0);
    for (auto& s : scope)
        s.store(0.0f, std::memory_order_relaxed);

    prepared = true;
    reportValuesToLv2Host(*this);
}

kel::player::HostPosition KelvatroProcessor::readHost() noexcept
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            return kel::player::readHostPosition(toStd(position->getBpm()), toStd(position->getPpqPosition()),
                                         position->getIsPlaying());
    return {};
}

kel::synth::BlockRequests KelvatroProcessor::takeRequests() noexcept
{
    kel::synth::BlockRequests r;
    r.panic = panicRequest.exchange(false);
    if (r.panic)
        keyboardState.reset();
    r.wheelReset = wheelResetRequest.exchange(false);
    if (r.panic || r.wheelReset)
    {
        // Wheel values sent from the window before the reset are dropped.
        screenPitchChanged.store(false);
        screenModChanged.store(false);
    }
    if (announceRequest.exchange(false))
        announceParameters();
    r.snap = snapRequest.exchange(false);
    r.screenPitch = screenPitchChanged.exchange(false);
    r.screenPitchValue = screenPitch.load();
    r.screenMod = screenModChanged.exchange(false);
    r.screenModValue = screenMod.load();
    r.audition = auditionRequest.load();
    r.zones = mpeZones.take(r.zonesValue, r.zonesFollowSwitch);
    return r;
}

void KelvatroProcessor::publish(float peak, int scopeCursor) noexcept
{
    pitchShown.exchange(synth.pitchWheel());
    modShown.exchange(synth.modWheel());
    tempoShown.exchange(synth.tempoShown());
    hostTempoShown.exchange(synth.hostTempoUsed());
    hostLockShown.exchange(synth.hostLocked());
    stepShown.exchange(engine.step().index);
    scopeWrite.exchange(scopeCursor % scopeSize);
    meterPeak.exchange(peak);
    voicesShown.exchange(synth.soundingVoices());
    mpeShown.exchange(synth.mpeInput().zones().on());
    mpeZones.played(synth.mpeInput().zones(), synth.mpeSwitchFollowed());
}

void KelvatroProcessor::applyController(const kel::midi::ChannelMessage& m) noexcept
{
    const auto moves = midiLearning.hear(m, synth.mpeInput().zones().on(), [this](int row) {
        return sound.parameter(static_cast<std::size_t>(row))->getValue();
    });
    for (const kel::midi::ParameterMove& move : moves)
    {
        controllerWrite.store(move.parameter);
        sound.parameter(static_cast<std::size_t>(move.parameter))->setValueNotifyingHost(move.value);
        controllerWrite.store(-1);
    }
}

void KelvatroProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (!buffer.hasBeenCleared())
        buffer.clear();

    if (!prepared)
    {
        // Nothing is sized before prepareToPlay: stay silent and drop the MIDI.
        midi.clear();
        meterPeak.exchange(0.0f);
        return;
    }

    // The on-screen keyboard's pending events join this block's MIDI. An empty
    // block leaves them pending: the keyboard state would place them at sample
    // -1 of a block that plays nothing, and a lost key-up would hang its note.
    if (n > 0)
        keyboardState.processNextMidiBuffer(midi, 0, n, true);

    if (const kel::tuning::TuningTable* table = tuningExchange.take())
        synth.setTuning(*table);
    midiLearning.beginBlock();
    const kel::synth::BlockRequests requests = takeRequests();
    synth.beginBlock(controls(), requests, readHost(), n);

    const int channels = buffer.getNumChannels();
    float* const left = channels > 0 && n > 0 ? buffer.getWritePointer(0) : nullptr;
    float* const right = channels > 1 && n > 0 ? buffer.getWritePointer(1) : nullptr;

    int scopeCursor = scopeWrite.load();
    float peak = 0.0f;
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();

    // The block in segments split at MIDI events, so every event lands on its
    // sample; each segment renders in one call.
    for (int i = 0; i < n;)
    {
        // Channel messages are at most three bytes long; longer ones are
        // system exclusive (tuning changes).
        for (; event != lastEvent && (*event).samplePosition <= i; ++event)
            if ((*event).numBytes <= 3)
            {
                if ((*event).numBytes == 3)
                    applyController({ (*event).data[0], (*event).data[1], (*event).data[2] });
                synth.handleMidi((*event).data, (*event).numBytes, i);
            }
            else
                synth.handleSysex((*event).data, static_cast<std::size_t>((*event).numBytes));

        int end = std::min(n, i + segmentLimit);
        if (event != lastEvent)
            end = std::min(end, (*event).samplePosition);

        const int count = end - i;
        synth.render(segmentLeft.data(), segmentRight.data(), count);

        for (int j = 0; j < count; ++j, ++i)
        {
            const float l = segmentLeft[static_cast<size_t>(j)];
            const float r = segmentRight[static_cast<size_t>(j)];
            if (right != nullptr)
            {
                left[i] = l;
                right[i] = r;
            }
            else if (left != nullptr)
            {
                left[i] = (l + r) / 2.0f;
            }

            peak = std::max(peak, std::max(std::abs(l), std::abs(r)));

            if (i % scopeInterval == 0)
            {
                scope[static_cast<size_t>(scopeCursor % scopeSize)].store((l + r) / 2.0f, std::memory_order_relaxed);
                scopeCursor = (scopeCursor + 1) % scopeSize;
            }
        }
    }

    publish(peak, scopeCursor);
    midi.clear();
}
