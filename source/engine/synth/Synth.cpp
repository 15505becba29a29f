/*
 * Routes host requests and channel MIDI to two engines kept side by side, the current engine and
 * the legacy one, so bends, sustain, pressure, timbre and tuning stay in step in both, and renders
 * with whichever kind the wheel-routed controls select (kind 0 is the legacy engine). beginBlock
 * must run first in each block: it takes the block's controls and requests, recomputes the wheeled
 * controls and every channel's bend, and sets up the pattern clock from the host position.
 * handleMidi then applies each event at its sample, passing it through MPE tracking before acting
 * on it and recomputing the wheeled controls after it. render fills each segment between events
 * from the wheeled controls.
 */
#include "Synth.h"

#include <algorithm>
#include <tuple>

#include "Expression.h"
#include "MathKernels.h"
#include "MpeZonesState.h"
#include "SampleRate.h"
#include "Wheels.h"

namespace kel::synth
{

namespace
{

// The parts of a channel message.
struct MidiMessage
{
    // Holds the masked byte, so a note on for channel 4 (0x93) gives 0x90.
    int status;  // high nibble of the first byte
    int channel; // 1..16
    int data1;
    int data2;
};

MidiMessage parse(const std::uint8_t* bytes, int size) noexcept
{
    // Missing data bytes stay 0; the caller must pass at least one byte. 0x93 yields status 0x90
    // and channel 4.
    MidiMessage m { bytes[0] & 0xF0, (bytes[0] & 0x0F) + 1, 0, 0 };
    if (size > 1)
        m.data1 = bytes[1];
    if (size > 2)
        m.data2 = bytes[2];
    return m;
}

} // namespace

// The host's rate is kept unlimited for the pattern clock, while both engines run at the limited
// rate. Both engines are reset before they are snapped to c.
void Synth::prepare(double sampleRate, const sound::Controls& c)
{
    hostSampleRate = sampleRate;
    const double sr = dsp::limitSampleRate(sampleRate);

    current.prepare(sr);
    legacyEngine.prepare(sr);
    current.prepareEffects(sr);

    legacyEngine.reset();
    current.resetSound();

    current.snap(c);
    legacyEngine.snap(legacy::fromControls(c));
    blockControls = c;
    wheeled = c;
    host = {};
    auditionCancel = false;
    mpe = midi::MpeInput {};
    mpeSwitch = false;
    // mpeSwitch was just cleared, so the MPE zones are switched on here only when c.mpe is true;
    // the bends are reapplied as part of that.
    followMpeSwitch(c.mpe);
    resetControllers();
}

void Synth::fullReset() noexcept
{
    legacyEngine.reset();
    current.resetSound();
    // Blocks the audition from starting again until a block arrives with no audition request,
    // which is the only place holdAudition clears it.
    auditionCancel = true;
    resetControllers();
}

void Synth::resetControllers() noexcept
{
    // Bends are kept normalised to -1..1 and mod values to 0..1, one entry per channel.
    channelBend.fill(0.0f);
    channelMod.fill(0.0f);
    latestBend = 0;
    latestMod = 0;
}

void Synth::applyWheels() noexcept
{
    // Always rebuilt from the untouched block controls, so the wheel values never pile up across
    // calls.
    wheeled = sound::applyWheels(blockControls, pitchWheel(), modWheel());
}

void Synth::applyChannelBend(int channelIndex) noexcept
{
    const auto k = static_cast<std::size_t>(channelIndex);
    const sound::Controls& c = blockControls;
    // A channel in an MPE zone takes its bend in semitones from the zone's ranges. The legacy
    // engine gets semitones clamped to its own limit, while the current engine gets a frequency
    // ratio 2^(s/12): 12 semitones give a ratio of 2.
    if (mpe.zones().role(channelIndex).kind != midi::MpeRole::none)
    {
        // In a zone every bend bends its notes, over the zone's ranges.
        const float zoneBend = mpe.bendSemitones(channelIndex, 0.0f);
        const float limit = static_cast<float>(2 * midi::maxBendSemitones);
        legacyEngine.setBend(channelIndex, std::min(std::max(zoneBend, -legacy::Engine::maxBend), legacy::Engine::maxBend));
        current.setBend(channelIndex, dsp::math::exp2(std::min(std::max(zoneBend, -limit), limit) / 12.0f));
        return;
    }
    if (c.pitchRoute != 0)
    {
        // Routed elsewhere, the pitch wheel acts only through the wheels.
        legacyEngine.setBend(channelIndex, 0.0f);
        current.setBend(channelIndex, 1.0f);
        return;
    }
    // Semitones are the range times the normalised bend times the depth. With range 2, bend 0.5
    // and depth 1 that is 1 semitone, a ratio of about 1.0595 for the current engine.
    const float s = static_cast<float>(c.bendRange) * channelBend[k] * c.pitchDepth;
    legacyEngine.setBend(channelIndex, std::min(std::max(s, -legacy::Engine::maxBend), legacy::Engine::maxBend));
    current.setBend(channelIndex, dsp::math::exp2(std::min(std::max(s, -48.0f), 48.0f) / 12.0f));
}

void Synth::applyBends() noexcept
{
    for (int k = 0; k < channelCount; ++k)
        applyChannelBend(k);
}

// The zones follow the switch before any reset runs. The wheels and bends are computed only after
// every request, so the screen wheel values count. The clock is set up only after the host
// position is stored, and the audition is handled last.
void Synth::beginBlock(const sound::Controls& c, const BlockRequests& r, const player::HostPosition& position,
                       int length) noexcept
{
    blockControls = c;
    blockLength = length;
    followMpeSwitch(c.mpe);
    if (r.zones)
        setZones(r.zonesFollowSwitch ? midi::zonesOfSwitch(mpeSwitch) : r.zonesValue);

    if (r.panic)
        fullReset();
    if (r.wheelReset)
        resetControllers();
    if (r.snap)
    {
        current.snap(c);
        legacyEngine.snap(legacy::fromControls(c));
    }
    if (r.screenPitch)
    {
        // The screen wheels write channel 0 and mark it as the latest channel for bend and mod.
        channelBend[0] = r.screenPitchValue;
        latestBend = 0;
    }
    if (r.screenMod)
    {
        channelMod[0] = r.screenModValue;
        latestMod = 0;
    }

    applyWheels();
    applyBends();

    host = position;
    current.setupClock(host, 0, length, hostSampleRate, c);

    holdAudition(r.audition);
}

void Synth::setZones(const midi::MpeZones& zones) noexcept
{
    mpe.setZones(zones);
    applyBends();
}

void Synth::followMpeSwitch(bool on) noexcept
{
    // Acts only on a change, so calling this every block neither switches the zones again nor
    // reapplies the bends.
    if (on == mpeSwitch)
        return;
    mpeSwitch = on;
    mpe.switchZones(on);
    applyBends();
}

void Synth::setPressure(int channelIndex, int key, float amount) noexcept
{
    // Channel indices are 0-based here and 1-based in the engines; callers pass key -1 for
    // channel-wide pressure.
    current.setPressure(channelIndex + 1, key, amount);
    legacyEngine.setPressure(channelIndex + 1, key, amount);
}

void Synth::setTimbre(int channelIndex, float amount) noexcept
{
    current.setTimbre(channelIndex + 1, amount);
    legacyEngine.setTimbre(channelIndex + 1, amount);
}

// Visits each channel whose master is the given one. Member channels take one pressure value for
// the whole channel. The master's own held voices each take their own key pressure, in both
// engines.
void Synth::refreshZoneExpression(int master) noexcept
{
    // A master's pressure and timbre reach every note of its zone.
    for (int k = 0; k < channelCount; ++k)
    {
        if (mpe.masterOf(k) != master)
            continue;
        setTimbre(k, mpe.noteTimbre(k));
        if (k != master)
        {
            setPressure(k, -1, mpe.notePressure(k, 0));
            continue;
        }
        // The master's own notes each keep their poly aftertouch.
        for (const Engine::Voice& v : current.voices())
            if (v.gate && v.channel == k + 1)
                current.setPressure(k + 1, v.note, mpe.notePressure(k, v.note));
        for (const legacy::Voice& v : legacyEngine.voices())
            if (v.gate && v.channel == k + 1)
                legacyEngine.setPressure(k + 1, v.note, mpe.notePressure(k, v.note));
    }
}

void Synth::takeExpression(const midi::MpeChange& change, int key) noexcept
{
    const int k = change.channel;
    const bool master = mpe.zones().isMaster(k);
    // Changes to the zones or the bend range reapply every channel's bend. A change on a master
    // spreads to all of its zone, while a change on a member touches only that channel.
    switch (change.kind)
    {
        case midi::MpeChange::Kind::zones:
        case midi::MpeChange::Kind::bendRange:
            applyBends();
            break;
        case midi::MpeChange::Kind::pressure:
            if (master)
                refreshZoneExpression(k);
            else if (mpe.zones().isMember(k))
                setPressure(k, -1, mpe.notePressure(k, 0));
            break;
        case midi::MpeChange::Kind::timbre:
            if (master)
                refreshZoneExpression(k);
            else if (mpe.zones().isMember(k))
                setTimbre(k, mpe.noteTimbre(k));
            break;
        case midi::MpeChange::Kind::keyPressure:
            setPressure(k, key, mpe.notePressure(k, key));
            break;
        // On a channel that is not a master, the reset refreshes pressure only, not timbre.
        case midi::MpeChange::Kind::reset:
            if (master)
                refreshZoneExpression(k);
            else
                setPressure(k, -1, mpe.notePressure(k, 0));
            break;
        default:
            break;
    }
}

void Synth::releaseNote(int note, int channel) noexcept
{
    legacyEngine.noteOff(note, channel);
    // Inside a zone the current engine releases the note but keeps its bend, so a bend arriving
    // during the release still acts on it.
    if (mpe.zones().isMember(channel - 1))
        current.releaseNoteKeepingBend(note, channel);
    else
        current.releaseNote(note, channel);
}

void Synth::holdAudition(bool requested) noexcept
{
    if (!requested)
        auditionCancel = false;
    // Kind 0 has no audition voice, so nothing happens there apart from clearing the cancel flag.
    if (current.kind() == 0)
        return;

    if (!requested || auditionCancel)
    {
        current.releaseAudition();
        return;
    }
    // Starts the audition only while its voice is not gated, so a request held over many blocks
    // starts it once. The clock restart comes first because it must happen before the voice
    // starts.
    if (!current.voices()[Engine::auditionVoice].gate)
    {
        current.restartFreeClockIfIdle();
        current.startAudition();
    }
}

void Synth::noteOn(int note, int channel, int velocity) noexcept
{
    const tuning::TuningTable& t = current.tuningTable();
    // The check comes before the clock restart, so an unmapped key does not restart the figure.
    if (!t.isMapped(note))
        return; // an unmapped key is silent
    current.restartFreeClockIfIdle();
    // Velocity 100 maps to about 0.787.
    const float v = std::min(std::max(static_cast<float>(velocity) / 127.0f, 0.0f), 1.0f);
    // In equal temperament the legacy engine is given 0.0 rather than a frequency from the table.
    legacyEngine.noteOn(note, channel, v, t.equalTemperament ? 0.0 : t.frequency(note));
    const int voice = current.startNote(note, channel, v);
    // Pressure and timbre received before the note on apply from its first sample.
    const float pressure = mpe.notePressure(channel - 1, note);
    const float timbre = mpe.noteTimbre(channel - 1);
    current.startExpression(voice, pressure, timbre);
    legacyEngine.startExpression(note, channel, pressure, timbre);
}

void Synth::handleSysex(const std::uint8_t* bytes, std::size_t size) noexcept
{
    const tuning::TuningChange change = tuning::parseTuningMessage(bytes, size);
    if (change.kind == tuning::TuningChange::Kind::none)
        return;
    // retune reports the keys it changed; the legacy engine is retuned only for those keys that
    // are still mapped.
    const std::bitset<tuning::keyCount> keys = current.retune(change);
    const tuning::TuningTable& t = current.tuningTable();
    for (int key = 0; key < tuning::keyCount; ++key)
        if (keys[static_cast<std::size_t>(key)] && t.isMapped(key))
            legacyEngine.retuneKey(key, t.frequency(key));
}

// Resets both engines, reapplies the bends and resyncs the clock from this sample, using the host
// position taken at the block start.
void Synth::noteReset(int sampleIndex) noexcept
{
    legacyEngine.reset();
    current.resetSound();
    auditionCancel = true;
    applyBends();
    current.setupClock(host, sampleIndex, blockLength, hostSampleRate, blockControls);
}

void Synth::handleMidi(const std::uint8_t* bytes, int size, int sampleIndex) noexcept
{
    // Only status bytes 0x80 to 0xEF get through; data bytes are not range-checked.
    if (size < 1 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return; // running status, system messages
    const MidiMessage m = parse(bytes, size);
    const auto k = static_cast<std::size_t>(m.channel - 1);
    // Every channel message reaches the MPE tracker before it is handled, so any zone or
    // expression change it causes takes effect before it acts.
    const midi::MpeChange expression = mpe.take({ bytes[0], static_cast<std::uint8_t>(m.data1), static_cast<std::uint8_t>(m.data2) });
    takeExpression(expression, m.data1);
    const bool inZone = mpe.zones().role(static_cast<int>(k)).kind != midi::MpeRole::none;

    switch (m.status)
    {
        case 0x90:
            if (m.data2 > 0)
            {
                if (m.data1 <= 127)
                    noteOn(m.data1, m.channel, m.data2);
                break;
            }
            // A note on with velocity 0 counts as a note off.
            [[fallthrough]]; // velocity 0 releases
        case 0x80:
            releaseNote(m.data1, m.channel);
            break;
        case 0xB0:
            switch (m.data1)
            {
                case 120: // all sound off
                case 123: // all notes off
                    noteReset(sampleIndex);
                    break;
                case 64: // sustain pedal
                    // Values 64 to 127 press the pedal.
                    current.setSustain(m.channel - 1, m.data2 > 63);
                    legacyEngine.setSustain(m.channel - 1, m.data2 > 63);
                    break;
                case 121: // reset all controllers
                    current.setSustain(m.channel - 1, false);
                    legacyEngine.setSustain(m.channel - 1, false);
                    channelMod[k] = 0.0f;
                    channelBend[k] = 0.0f;
                    applyBends();
                    break;
                case 1: // mod wheel
                    channelMod[k] = static_cast<float>(m.data2) / 127.0f;
                    latestMod = static_cast<int>(k);
                    break;
                default:
                    break;
            }
            break;
        case 0xE0:
            // A 14-bit value with data1 as the low seven bits, centred on 8192. Bytes 0x7F 0x7F
            // give 8191/8192, and 0x00 0x00 give -1.
            channelBend[k] = static_cast<float>((m.data1 | (m.data2 << 7)) - 8192) / 8192.0f;
            if (inZone) // a zone's bends bend notes (a master's all of them), not the wheels' routes
            {
                applyBends();
                break;
            }
            // Only channels outside a zone become the latest bend channel that the wheels read.
            latestBend = static_cast<int>(k);
            applyChannelBend(static_cast<int>(k));
            break;
        default:
            break;
    }
    // Recomputed after every channel message, whatever its kind.
    applyWheels();
}

void Synth::render(float* left, float* right, int count) noexcept
{
    // The engine kind is chosen again for each segment from the wheeled controls.
    current.useKind(wheeled.engine);
    if (current.kind() == 0)
    {
        // The legacy engine takes only the depths that route pressure and timbre to level.
        const sound::ExpressionDepths x = sound::ExpressionDepths::of(wheeled.pressureRoute, wheeled.pressureDepth,
                                                        wheeled.timbreRoute, wheeled.timbreDepth);
        legacyEngine.setExpressionDepths(x.pressureTo(sound::ExpressionDestination::level),
                                         x.timbreTo(sound::ExpressionDestination::level));
        const legacy::Controls lc = legacy::fromControls(wheeled);
        for (int i = 0; i < count; ++i)
            std::tie(left[i], right[i]) = legacyEngine.tick(lc);
    }
    else
    {
        current.renderSegment(wheeled, left, right, count);
    }
}

int Synth::soundingVoices() const noexcept
{
    if (current.kind() == 0)
        return legacyEngine.activeVoices();

    int count = 0;
    // Counts voices that have a note, within the first playableVoices entries only.
    for (int i = 0; i < Engine::playableVoices; ++i)
        if (current.voices()[static_cast<std::size_t>(i)].note >= 0)
            ++count;
    return count;
}

float Synth::tempoShown() const noexcept
{
    const sound::Controls& c = blockControls;
    // The host tempo is shown whenever sync is on and the tempo is usable, even while the
    // transport is stopped.
    return c.sync && host.tempoUsable ? static_cast<float>(host.bpm) : c.tempo;
}

} // namespace kel::synth
