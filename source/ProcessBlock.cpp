#include "PluginProcessor.h"

#include "Lv2ValueReport.h"
#include "Wheels.h"

#include <algorithm>
#include <cmath>

// The audio side: preparation, resets and the block loop. Nothing below
// prepareToPlay allocates, locks (the keyboard state's own lock aside) or logs.

namespace
{

constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 192000.0;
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
    hostSampleRate = sampleRate;
    const double sr = juce::jlimit(minSampleRate, maxSampleRate, sampleRate);

    engine.prepare(sr);
    legacy.prepare(sr);
    engine.effects.prepare(sr);

    legacy.reset();
    engine.resetSound();

    const kel::Controls c = controls();
    engine.snap(c);
    legacy.snap(kellegacy::fromControls(c));
    wheeled = c;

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

void KelvatroProcessor::fullReset() noexcept
{
    legacy.reset();
    engine.resetSound();
    keyboardState.reset();
    auditionRequest.store(false);
    resetControllers();
}

void KelvatroProcessor::noteReset(const kel::Controls& c, int sampleIndex, int blockLength) noexcept
{
    legacy.reset();
    engine.resetSound();
    auditionRequest.store(false);
    applyBends(c);
    kel::setupClock(engine, host, sampleIndex, blockLength, hostSampleRate, c);
}

void KelvatroProcessor::publishWheels() noexcept
{
    pitchShown.exchange(channelBend[static_cast<size_t>(latestBendChannel)]);
    modShown.exchange(channelMod[static_cast<size_t>(latestModChannel)]);
}

void KelvatroProcessor::readHost() noexcept
{
    host = {};
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            host = kel::readHostPosition(toStd(position->getBpm()), toStd(position->getPpqPosition()),
                                         position->getIsPlaying());
}

void KelvatroProcessor::noteOn(int note, int channel, int velocity) noexcept
{
    kel::restartFreeClockIfIdle(engine);
    const float v = juce::jlimit(0.0f, 1.0f, static_cast<float>(velocity) / 127.0f);
    legacy.noteOn(note, channel, v);
    engine.startNote(note, channel, v);
}

void KelvatroProcessor::handleMidiEvent(const juce::MidiMessage& m, const kel::Controls& c, int sampleIndex,
                                        int blockLength) noexcept
{
    const int channel = m.getChannel();
    const bool channelOk = channel >= 1 && channel <= channelCount;
    const auto k = static_cast<size_t>(juce::jlimit(1, channelCount, channel) - 1);

    if (m.isNoteOn(false))
    {
        const int note = m.getNoteNumber();
        if (channelOk && note >= 0 && note <= 127)
            noteOn(note, channel, m.getVelocity());
    }
    else if (m.isNoteOff(true))
    {
        legacy.noteOff(m.getNoteNumber(), channel);
        engine.releaseNote(m.getNoteNumber(), channel);
    }
    else if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        noteReset(c, sampleIndex, blockLength);
    }
    else if (!channelOk)
    {
        return;
    }
    else if (m.isController() && m.getControllerNumber() == 64)
    {
        const bool down = m.getControllerValue() > 63;
        engine.sustain[k] = down;
        legacy.sustain[k] = down;
    }
    else if (m.isResetAllControllers())
    {
        engine.sustain[k] = false;
        legacy.sustain[k] = false;
        channelMod[k] = 0.0f;
        channelBend[k] = 0.0f;
        applyBends(c);
    }
    else if (m.isController() && m.getControllerNumber() == 1)
    {
        channelMod[k] = static_cast<float>(m.getControllerValue()) / 127.0f;
        latestModChannel = static_cast<int>(k);
    }
    else if (m.isPitchWheel())
    {
        channelBend[k] = static_cast<float>(m.getPitchWheelValue() - 8192) / 8192.0f;
        latestBendChannel = static_cast<int>(k);
        applyChannelBend(c, static_cast<int>(k));
    }
}

void KelvatroProcessor::handleAudition() noexcept
{
    if (engine.engineKind == 0)
        return;

    auto& voice = engine.voices[kel::Engine::auditionVoice];
    if (!auditionRequest.load())
    {
        voice.gate = false;
        return;
    }
    if (!voice.gate)
    {
        kel::restartFreeClockIfIdle(engine);
        engine.startAudition();
    }
}

int KelvatroProcessor::countSoundingVoices() const noexcept
{
    if (engine.engineKind == 0)
        return legacy.activeVoices();

    int count = 0;
    for (int i = 0; i < kel::Engine::playableVoices; ++i)
        if (engine.voices[static_cast<size_t>(i)].note >= 0)
            ++count;
    return count;
}

void KelvatroProcessor::renderSegment(int count) noexcept
{
    engine.engineKind = wheeled.engine;
    if (engine.engineKind == 0)
    {
        const kellegacy::Controls lc = kellegacy::fromControls(wheeled);
        for (size_t j = 0; j < static_cast<size_t>(count); ++j)
            std::tie(segmentLeft[j], segmentRight[j]) = legacy.tick(lc);
    }
    else
    {
        engine.renderSegment(wheeled, segmentLeft.data(), segmentRight.data(), count);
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

    if (panicRequest.exchange(false))
        fullReset();
    if (wheelResetRequest.exchange(false))
        resetControllers();
    if (announceRequest.exchange(false))
        announceParameters();

    const kel::Controls c = controls();

    if (snapRequest.exchange(false))
    {
        engine.snap(c);
        legacy.snap(kellegacy::fromControls(c));
    }

    if (screenPitchChanged.exchange(false))
    {
        channelBend[0] = screenPitch.load();
        latestBendChannel = 0;
    }
    if (screenModChanged.exchange(false))
    {
        channelMod[0] = screenMod.load();
        latestModChannel = 0;
    }

    publishWheels();
    wheeled = kel::applyWheels(c, pitchShown.load(), modShown.load());
    applyBends(c);

    readHost();
    kel::setupClock(engine, host, 0, n, hostSampleRate, c);

    handleAudition();

    tempoShown.exchange(c.sync && host.tempoUsable ? static_cast<float>(host.bpm) : c.tempo);
    hostTempoShown.exchange(host.tempoUsable);
    hostLockShown.exchange(kel::hostCanLock(host, c.sync));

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
        for (; event != lastEvent && (*event).samplePosition <= i; ++event)
        {
            // Every message we act on is at most three bytes long; longer ones
            // (system exclusive) are ignored without copying them into a
            // juce::MidiMessage, which would allocate.
            const auto metadata = *event;
            if (metadata.numBytes <= 3)
                handleMidiEvent(metadata.getMessage(), c, i, n);
            publishWheels();
            wheeled = kel::applyWheels(c, pitchShown.load(), modShown.load());
        }

        int end = std::min(n, i + segmentLimit);
        if (event != lastEvent)
            end = std::min(end, (*event).samplePosition);

        const int count = end - i;
        renderSegment(count);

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

    stepShown.exchange(engine.stepIndex);
    scopeWrite.exchange(scopeCursor % scopeSize);
    meterPeak.exchange(peak);
    voicesShown.exchange(countSoundingVoices());

    midi.clear();
}
