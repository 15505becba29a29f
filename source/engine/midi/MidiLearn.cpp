#include "MidiLearn.h"

#include "ReservedControllers.h"

namespace kel::midi
{

bool MidiLearn::arm(int parameter) noexcept
{
    if (!MidiMap::canMap(parameter))
        return false;
    armed_ = parameter;
    return true;
}

int MidiLearn::take(const ChannelMessage& m, bool mpeOn, MidiMap& map) noexcept
{
    if (!m.isController())
        return -1;
    const int channel = m.channel();
    const int number = m.data1 & 0x7f;
    const int previous = lastController_[static_cast<std::size_t>(channel)];
    lastController_[static_cast<std::size_t>(channel)] = number;

    if (pending_.parameter >= 0 && pending_.channel == channel)
    {
        const Pending pending = pending_;
        pending_ = {};
        if (upgrade(pending, number, map) >= 0)
            return pending.parameter;
    }
    if (armed_ < 0 || !isLearnable(number, mpeOn))
        return -1;
    // The fine half of a pair whose coarse half came before learning began:
    // the next coarse half is the controller to learn, not this.
    const bool fineHalf = number >= midi::pairOffset && number < midi::pairOffset + midi::pairedCoarseCount;
    if (fineHalf && previous == number - midi::pairOffset)
        return -1;

    MidiMapping mapping = map.mapping(armed_);
    mapping.controller = { number, false };
    const int parameter = armed_;
    armed_ = -1;
    if (!map.assign(parameter, mapping))
        return -1;
    if (number < midi::pairedCoarseCount)
        pending_ = { parameter, channel, number };
    return parameter;
}

int MidiLearn::upgrade(const Pending& pending, int number, MidiMap& map) noexcept
{
    MidiMapping mapping = map.mapping(pending.parameter);
    // Only what this learn made, and only by its own fine half.
    if (number != pending.coarse + midi::pairOffset || mapping.controller != MidiController { pending.coarse, false })
        return -1;
    mapping.controller.fine = true;
    return map.assign(pending.parameter, mapping) ? pending.parameter : -1;
}

} // namespace kel::midi
