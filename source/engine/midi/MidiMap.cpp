#include "MidiMap.h"

#include <cmath>

#include "ReservedControllers.h"

namespace kel::midi
{

namespace
{

constexpr bool inUnitRange(float v) noexcept
{
    return v >= 0.0f && v <= 1.0f; // false for NaN
}

std::size_t row(int parameter) noexcept
{
    return static_cast<std::size_t>(parameter);
}

} // namespace

bool isMappableController(const MidiController& c) noexcept
{
    if (c.fine && c.number >= midi::pairedCoarseCount)
        return false;
    return isLearnable(c.number, false);
}

bool MidiMapping::operator==(const MidiMapping& o) const noexcept
{
    return controller == o.controller && minimum == o.minimum && maximum == o.maximum && inverted == o.inverted
        && softTakeover == o.softTakeover;
}

bool MidiMap::canMap(int parameter) noexcept
{
    return parameter >= 0 && parameter < static_cast<int>(sound::parameterCount) && sound::parameterTable[row(parameter)].automatable;
}

bool MidiMap::assign(int parameter, const MidiMapping& mapping) noexcept
{
    if (!canMap(parameter) || !isMappableController(mapping.controller) || !inUnitRange(mapping.minimum)
        || !inUnitRange(mapping.maximum))
        return false;
    mappings_[row(parameter)] = mapping;
    engaged_[row(parameter)] = false;
    heard_[row(parameter)] = false;
    return true;
}

void MidiMap::forget(int parameter) noexcept
{
    if (canMap(parameter))
        mappings_[row(parameter)] = MidiMapping {};
}

const MidiMapping& MidiMap::mapping(int parameter) const noexcept
{
    static constexpr MidiMapping none {};
    return parameter >= 0 && parameter < static_cast<int>(sound::parameterCount) ? mappings_[row(parameter)] : none;
}

bool MidiMap::empty() const noexcept
{
    for (const MidiMapping& m : mappings_)
        if (m.mapped())
            return false;
    return true;
}

void MidiMap::loseTakeover(int parameter) noexcept
{
    if (parameter >= 0 && parameter < static_cast<int>(sound::parameterCount))
        engaged_[row(parameter)] = false;
}

bool MidiMap::read(const ChannelMessage& m, bool mpeOn, Reading& r) noexcept
{
    if (!m.isController())
        return false;
    const int number = m.data1 & 0x7f;
    const int value = m.data2 & 0x7f;
    if (!isLearnable(number, mpeOn))
        return false;
    auto& coarse = coarse_[static_cast<std::size_t>(m.channel())];
    r.number = number;
    r.seven = static_cast<float>(value) / 127.0f;
    if (number < midi::pairedCoarseCount)
    {
        // A coarse half on its own means a fine half of 0.
        coarse[static_cast<std::size_t>(number)] = value;
        r.pair = number;
        r.fourteen = static_cast<float>(value << 7) / static_cast<float>(midi::max14);
    }
    else if (number < midi::pairedCoarseCount + midi::pairOffset)
    {
        r.pair = number - midi::pairOffset;
        r.fourteen = static_cast<float>((coarse[static_cast<std::size_t>(r.pair)] << 7) | value)
                   / static_cast<float>(midi::max14);
    }
    return true;
}

bool MidiMap::target(int parameter, const Reading& r, float& value) const noexcept
{
    const MidiMapping& m = mappings_[row(parameter)];
    float x = 0.0f;
    if (m.controller.fine && m.controller.number == r.pair)
        x = r.fourteen;
    else if (!m.controller.fine && m.controller.number == r.number)
        x = r.seven;
    else
        return false;
    if (m.inverted)
        x = 1.0f - x;
    value = m.minimum + (m.maximum - m.minimum) * x;
    return true;
}

bool MidiMap::waiting(int parameter) const noexcept
{
    return mappings_[row(parameter)].softTakeover && !engaged_[row(parameter)];
}

bool MidiMap::takesOver(int parameter, float value, float now) noexcept
{
    const MidiMapping& m = mappings_[row(parameter)];
    // Close enough: within one step of a 7-bit controller over the range.
    const float near = std::fabs(m.maximum - m.minimum) / 127.0f + 1.0e-6f;
    // Or passed over it since the controller's last value.
    const float last = last_[row(parameter)];
    const bool crossed = heard_[row(parameter)] && (last - now) * (value - now) <= 0.0f;
    engaged_[row(parameter)] = crossed || std::fabs(value - now) <= near;
    return engaged_[row(parameter)];
}

void MidiMap::remember(int parameter, float value) noexcept
{
    last_[row(parameter)] = value;
    heard_[row(parameter)] = true;
}

} // namespace kel::midi
