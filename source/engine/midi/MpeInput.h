#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "ChannelMessage.h"
#include "MpeZones.h"
#include "Rpn.h"

namespace kel::midi
{

// The expression of one MIDI channel: pitch bend (14-bit), channel pressure
// and timbre (controller 74, with controller 106 as its fine half where a
// sender uses it). Values as they arrived, and normalised for the voices.
struct ChannelExpression
{
    int bend = midi::bendCentre; // 0..16383
    int pressure = 0;            // 0..127
    int timbre = 64 << 7;        // 0..16383: controller 74 << 7 | controller 106

    // -1 .. +1, 0 at the centre; both ends reach exactly 1.
    float bendAmount() const noexcept;
    float pressureAmount() const noexcept { return static_cast<float>(pressure) / 127.0f; }
    float timbreAmount() const noexcept { return static_cast<float>(timbre) / static_cast<float>(midi::max14); }
    // -1 .. +1, 0 at the centre (controller 74 at 64); both ends reach exactly 1.
    float timbreOffset() const noexcept;
};

// What a message changed, for the caller to act on.
struct MpeChange
{
    enum class Kind
    {
        nothing,
        zones,     // a configuration message: the layout changed
        bendRange, // registered parameter 0 on a channel of a zone
        bend,
        pressure,
        timbre,
        keyPressure, // poly aftertouch, on a channel that is no member
        reset        // reset all controllers: bend, pressure and poly aftertouch
    };
    Kind kind = Kind::nothing;
    int channel = 0;
};

// Reads the channel messages that carry per-note expression and the zone
// set-up: per-channel registered parameters (the MPE configuration message on
// channel 0 or 15, the bend range on any channel of a zone), pitch bend,
// channel pressure, timbre and poly aftertouch. Notes are the voices'
// business and pass by untouched. Fixed arrays only: the audio thread keeps
// one and feeds it every message.
class MpeInput
{
public:
    MpeChange take(const ChannelMessage& m) noexcept;

    const MpeZones& zones() const noexcept { return zones_; }
    // The zones and bend ranges as given (a restored session's), or as the
    // MPE switch sets them.
    void setZones(const MpeZones& zones) noexcept { zones_ = zones; }
    void switchZones(bool on) noexcept
    {
        if (on)
            zones_.switchOn();
        else
            zones_.switchOff();
    }
    const ChannelExpression& expression(int channel) const noexcept
    {
        return expression_[static_cast<std::size_t>(channel)];
    }
    // How far a note on this channel is bent, in semitones: a member's own
    // bend over the member range plus its master's bend over the master
    // range; a master's bend over the master range for the master's own
    // notes; outside the zones the channel's bend over outsideRange (the
    // instrument's own bend range).
    float bendSemitones(int channel, float outsideRange) const noexcept;

    // The pressure (0..1) a note on this channel (and key) plays with: a
    // member's channel pressure plus its zone master's; for a master's own
    // notes their poly aftertouch plus the master's channel pressure;
    // outside the zones the key's poly aftertouch. At most 1.
    float notePressure(int channel, int key) const noexcept;
    // The timbre (-1..1) a note on this channel plays with: a member's own
    // plus its zone master's; a master's own notes the master's; outside the
    // zones none (controller 74 is an ordinary controller there).
    float noteTimbre(int channel) const noexcept;
    // The master channel of a channel's zone, -1 outside the zones.
    int masterOf(int channel) const noexcept;

    // Poly aftertouch of a key (0..127) on a channel outside the member
    // channels; 0 where none came.
    int keyPressure(int channel, int key) const noexcept
    {
        return keyPressure_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
    }

private:
    MpeChange takeController(int channel, int number, int value) noexcept;
    MpeChange takeRpn(int channel, const RpnWrite& write) noexcept;
    void resetControllers(int channel) noexcept;

    MpeZones zones_;
    std::array<RpnReceiver, midiChannelCount> rpn_ {};
    std::array<ChannelExpression, midiChannelCount> expression_ {};
    std::array<std::array<std::uint8_t, 128>, midiChannelCount> keyPressure_ {};
};

// Kept by value in the synth and copied with it.
static_assert(std::is_trivially_copyable_v<MpeInput>);

} // namespace kel::midi
