#pragma once

#include <cstdint>

namespace kel::midi
{

// A MIDI 1.0 channel message as its three bytes. Channels are counted from 0
// here (0 is the channel musicians call 1, 15 is channel 16).
struct ChannelMessage
{
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    constexpr int type() const noexcept { return status & 0xf0; }
    constexpr int channel() const noexcept { return status & 0x0f; }
    constexpr bool isController() const noexcept { return type() == 0xb0; }
};

inline constexpr int midiChannelCount = 16;

inline constexpr int polyPressure = 0xa0;
inline constexpr int controller = 0xb0;
inline constexpr int channelPressure = 0xd0;
inline constexpr int pitchBend = 0xe0;

// Controller numbers with a meaning of their own in MIDI or MPE.
inline constexpr int dataEntry = 6;
inline constexpr int dataEntryFine = 38;
inline constexpr int timbreController = 74;
inline constexpr int timbreControllerFine = 106;
inline constexpr int nrpnFine = 98;
inline constexpr int nrpnCoarse = 99;
inline constexpr int rpnFine = 100;
inline constexpr int rpnCoarse = 101;
inline constexpr int resetAllControllers = 121;

// A 14-bit controller pair: the coarse controller 0-31, its fine half 32 above.
inline constexpr int pairedCoarseCount = 32;
inline constexpr int pairOffset = 32;

// 14-bit values: the centre of pitch bend and the largest value.
inline constexpr int bendCentre = 8192;
inline constexpr int max14 = 16383;

constexpr ChannelMessage control(int channel, int number, int value) noexcept
{
    return { static_cast<std::uint8_t>(controller | channel), static_cast<std::uint8_t>(number),
             static_cast<std::uint8_t>(value) };
}

constexpr ChannelMessage bend(int channel, int value14) noexcept
{
    return { static_cast<std::uint8_t>(pitchBend | channel), static_cast<std::uint8_t>(value14 & 0x7f),
             static_cast<std::uint8_t>((value14 >> 7) & 0x7f) };
}

constexpr ChannelMessage pressure(int channel, int value) noexcept
{
    return { static_cast<std::uint8_t>(channelPressure | channel), static_cast<std::uint8_t>(value), 0 };
}

constexpr ChannelMessage keyPressure(int channel, int key, int value) noexcept
{
    return { static_cast<std::uint8_t>(polyPressure | channel), static_cast<std::uint8_t>(key),
             static_cast<std::uint8_t>(value) };
}

} // namespace kel::midi
