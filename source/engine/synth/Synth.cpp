#include "Synth.h"

#include <algorithm>
#include <tuple>

#include "MathKernels.h"
#include "SampleRate.h"
#include "Wheels.h"

namespace kel
{

namespace
{

// The parts of a channel message.
struct MidiMessage
{
    int status;  // high nibble of the first byte
    int channel; // 1..16
    int data1;
    int data2;
};

MidiMessage parse(const std::uint8_t* bytes, int size) noexcept
{
    MidiMessage m { bytes[0] & 0xF0, (bytes[0] & 0x0F) + 1, 0, 0 };
    if (size > 1)
        m.data1 = bytes[1];
    if (size > 2)
        m.data2 = bytes[2];
    return m;
}

} // namespace

void Synth::prepare(double sampleRate, const Controls& c)
{
    hostSampleRate = sampleRate;
    const double sr = limitSampleRate(sampleRate);

    engine.prepare(sr);
    legacy.prepare(sr);
    engine.prepareEffects(sr);

    legacy.reset();
    engine.resetSound();

    engine.snap(c);
    legacy.snap(kellegacy::fromControls(c));
    blockControls = c;
    wheeled = c;
    host = {};
    auditionCancel = false;
    resetControllers();
}

void Synth::fullReset() noexcept
{
    legacy.reset();
    engine.resetSound();
    auditionCancel = true;
    resetControllers();
}

void Synth::resetControllers() noexcept
{
    channelBend.fill(0.0f);
    channelMod.fill(0.0f);
    latestBendChannel = 0;
    latestModChannel = 0;
}

void Synth::applyWheels() noexcept
{
    wheeled = kel::applyWheels(blockControls, pitchWheel(), modWheel());
}

void Synth::applyChannelBend(int channelIndex) noexcept
{
    const auto k = static_cast<std::size_t>(channelIndex);
    const Controls& c = blockControls;
    if (c.pitchRoute != 0)
    {
        // Routed elsewhere, the pitch wheel acts only through the wheels.
        legacy.bend[k] = 0.0f;
        engine.setBend(channelIndex, 1.0f);
        return;
    }
    const float s = static_cast<float>(c.bendRange) * channelBend[k] * c.pitchDepth;
    legacy.bend[k] = std::min(std::max(s, -kellegacy::Engine::maxBend), kellegacy::Engine::maxBend);
    engine.setBend(channelIndex, math::exp2(std::min(std::max(s, -48.0f), 48.0f) / 12.0f));
}

void Synth::applyBends() noexcept
{
    for (int k = 0; k < channelCount; ++k)
        applyChannelBend(k);
}

void Synth::beginBlock(const Controls& c, const BlockRequests& r, const HostPosition& position,
                       int length) noexcept
{
    blockControls = c;
    blockLength = length;

    if (r.panic)
        fullReset();
    if (r.wheelReset)
        resetControllers();
    if (r.snap)
    {
        engine.snap(c);
        legacy.snap(kellegacy::fromControls(c));
    }
    if (r.screenPitch)
    {
        channelBend[0] = r.screenPitchValue;
        latestBendChannel = 0;
    }
    if (r.screenMod)
    {
        channelMod[0] = r.screenModValue;
        latestModChannel = 0;
    }

    applyWheels();
    applyBends();

    host = position;
    engine.setupClock(host, 0, length, hostSampleRate, c);

    holdAudition(r.audition);
}

void Synth::holdAudition(bool requested) noexcept
{
    if (!requested)
        auditionCancel = false;
    if (engine.kind() == 0)
        return;

    if (!requested || auditionCancel)
    {
        engine.releaseAudition();
        return;
    }
    if (!engine.voices()[Engine::auditionVoice].gate)
    {
        engine.restartFreeClockIfIdle();
        engine.startAudition();
    }
}

void Synth::noteOn(int note, int channel, int velocity) noexcept
{
    engine.restartFreeClockIfIdle();
    const float v = std::min(std::max(static_cast<float>(velocity) / 127.0f, 0.0f), 1.0f);
    legacy.noteOn(note, channel, v);
    engine.startNote(note, channel, v);
}

void Synth::noteReset(int sampleIndex) noexcept
{
    legacy.reset();
    engine.resetSound();
    auditionCancel = true;
    applyBends();
    engine.setupClock(host, sampleIndex, blockLength, hostSampleRate, blockControls);
}

void Synth::handleMidi(const std::uint8_t* bytes, int size, int sampleIndex) noexcept
{
    if (size < 1 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return; // running status, system messages
    const MidiMessage m = parse(bytes, size);
    const auto k = static_cast<std::size_t>(m.channel - 1);

    switch (m.status)
    {
        case 0x90:
            if (m.data2 > 0)
            {
                if (m.data1 <= 127)
                    noteOn(m.data1, m.channel, m.data2);
                break;
            }
            [[fallthrough]]; // velocity 0 releases
        case 0x80:
            legacy.noteOff(m.data1, m.channel);
            engine.releaseNote(m.data1, m.channel);
            break;
        case 0xB0:
            switch (m.data1)
            {
                case 120: // all sound off
                case 123: // all notes off
                    noteReset(sampleIndex);
                    break;
                case 64: // sustain pedal
                    engine.setSustain(m.channel - 1, m.data2 > 63);
                    legacy.sustain[k] = m.data2 > 63;
                    break;
                case 121: // reset all controllers
                    engine.setSustain(m.channel - 1, false);
                    legacy.sustain[k] = false;
                    channelMod[k] = 0.0f;
                    channelBend[k] = 0.0f;
                    applyBends();
                    break;
                case 1: // mod wheel
                    channelMod[k] = static_cast<float>(m.data2) / 127.0f;
                    latestModChannel = static_cast<int>(k);
                    break;
                default:
                    break;
            }
            break;
        case 0xE0:
            channelBend[k] = static_cast<float>((m.data1 | (m.data2 << 7)) - 8192) / 8192.0f;
            latestBendChannel = static_cast<int>(k);
            applyChannelBend(static_cast<int>(k));
            break;
        default:
            break;
    }
    applyWheels();
}

void Synth::render(float* left, float* right, int count) noexcept
{
    engine.useKind(wheeled.engine);
    if (engine.kind() == 0)
    {
        const kellegacy::Controls lc = kellegacy::fromControls(wheeled);
        for (int i = 0; i < count; ++i)
            std::tie(left[i], right[i]) = legacy.tick(lc);
    }
    else
    {
        engine.renderSegment(wheeled, left, right, count);
    }
}

int Synth::soundingVoices() const noexcept
{
    if (engine.kind() == 0)
        return legacy.activeVoices();

    int count = 0;
    for (int i = 0; i < Engine::playableVoices; ++i)
        if (engine.voices()[static_cast<std::size_t>(i)].note >= 0)
            ++count;
    return count;
}

float Synth::tempoShown() const noexcept
{
    const Controls& c = blockControls;
    return c.sync && host.tempoUsable ? static_cast<float>(host.bpm) : c.tempo;
}

} // namespace kel
