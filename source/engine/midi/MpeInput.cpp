#include "MpeInput.h"

#include <algorithm>

#include "Clamp.h"

namespace kel::midi
{

namespace
{

// A 14-bit value around its centre as -1 .. +1: both ends reach exactly 1.
float centred(int value) noexcept
{
    const int offset = value - midi::bendCentre;
    return static_cast<float>(offset) / static_cast<float>(offset > 0 ? midi::max14 - midi::bendCentre : midi::bendCentre);
}

} // namespace

float ChannelExpression::bendAmount() const noexcept
{
    return centred(bend);
}

float ChannelExpression::timbreOffset() const noexcept
{
    return centred(timbre);
}

int MpeInput::masterOf(int channel) const noexcept
{
    const MpeRole r = zones_.role(channel);
    if (r.kind == MpeRole::none)
        return -1;
    return r.side == MpeSide::lower ? 0 : midiChannelCount - 1;
}

float MpeInput::notePressure(int channel, int key) const noexcept
{
    const int master = masterOf(channel);
    const float own = zones_.isMember(channel) ? expression(channel).pressureAmount()
                                               : static_cast<float>(keyPressure(channel, key & 0x7f)) / 127.0f;
    if (master < 0)
        return own;
    return std::min(own + expression(master).pressureAmount(), 1.0f);
}

float MpeInput::noteTimbre(int channel) const noexcept
{
    const int master = masterOf(channel);
    if (master < 0)
        return 0.0f;
    const float zone = expression(master).timbreOffset();
    if (channel == master)
        return zone;
    return dsp::clampSigned(expression(channel).timbreOffset() + zone);
}

float MpeInput::bendSemitones(int channel, float outsideRange) const noexcept
{
    const MpeRole r = zones_.role(channel);
    const float own = expression(channel).bendAmount();
    if (r.kind == MpeRole::none)
        return own * outsideRange;
    const MpeZone& z = zones_.zone(r.side);
    const int master = r.side == MpeSide::lower ? 0 : midiChannelCount - 1;
    const float zoneBend = expression(master).bendAmount() * z.masterBend.inSemitones();
    return r.kind == MpeRole::master ? zoneBend : own * z.memberBend.inSemitones() + zoneBend;
}

MpeChange MpeInput::take(const ChannelMessage& m) noexcept
{
    const int channel = m.channel();
    ChannelExpression& e = expression_[static_cast<std::size_t>(channel)];
    switch (m.type())
    {
    case midi::pitchBend:
        e.bend = m.data1 | (m.data2 << 7);
        return { MpeChange::Kind::bend, channel };
    case midi::channelPressure:
        e.pressure = m.data1;
        return { MpeChange::Kind::pressure, channel };
    case midi::polyPressure:
        // Members carry pressure as channel pressure; poly aftertouch is
        // for the notes of other channels (and of master channels).
        if (zones_.isMember(channel))
            return {};
        keyPressure_[static_cast<std::size_t>(channel)][m.data1 & 0x7f] = m.data2;
        return { MpeChange::Kind::keyPressure, channel };
    case midi::controller:
        return takeController(channel, m.data1, m.data2);
    default:
        return {};
    }
}

MpeChange MpeInput::takeController(int channel, int number, int value) noexcept
{
    ChannelExpression& e = expression_[static_cast<std::size_t>(channel)];
    switch (number)
    {
    case midi::timbreController:
        // A coarse value on its own means a fine half of 0.
        e.timbre = value << 7;
        return { MpeChange::Kind::timbre, channel };
    case midi::timbreControllerFine:
        e.timbre = (e.timbre & ~0x7f) | value;
        return { MpeChange::Kind::timbre, channel };
    case midi::resetAllControllers:
        resetControllers(channel);
        return { MpeChange::Kind::reset, channel };
    default:
        break;
    }
    RpnWrite write;
    if (rpn_[static_cast<std::size_t>(channel)].take(number, value, write))
        return takeRpn(channel, write);
    return {};
}

MpeChange MpeInput::takeRpn(int channel, const RpnWrite& write) noexcept
{
    if (write.number == rpn::mpeConfiguration)
    {
        // Only the coarse half counts, and only on a master's channel.
        const bool lowerMaster = channel == 0;
        const bool upperMaster = channel == midiChannelCount - 1;
        if (write.fine || !(lowerMaster || upperMaster))
            return {};
        zones_.configure(lowerMaster ? MpeSide::lower : MpeSide::upper, write.value);
        return { MpeChange::Kind::zones, channel };
    }
    if (write.number == rpn::bendRange)
    {
        BendRange range;
        if (!zones_.bendRange(channel, range))
            return {};
        // A coarse value on its own means 0 cents.
        if (write.fine)
            range.cents = write.value;
        else
            range = { write.value, 0 };
        zones_.setBendRange(channel, range);
        return { MpeChange::Kind::bendRange, channel };
    }
    return {};
}

void MpeInput::resetControllers(int channel) noexcept
{
    const auto c = static_cast<std::size_t>(channel);
    // Bend to the centre, no pressure, the registered parameter back to
    // null; timbre and the bend range are not controllers a reset touches.
    expression_[c].bend = midi::bendCentre;
    expression_[c].pressure = 0;
    keyPressure_[c].fill(0);
    rpn_[c].reset();
}

} // namespace kel::midi
