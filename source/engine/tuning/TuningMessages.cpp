#include "TuningMessages.h"

namespace kel::tuning
{

namespace
{

constexpr std::uint8_t sysexStart = 0xF0;
constexpr std::uint8_t sysexEnd = 0xF7;
constexpr std::uint8_t universalRealTime = 0x7F;
constexpr std::uint8_t tuningStandard = 0x08;
constexpr std::uint8_t singleNoteChange = 0x02;
constexpr std::uint8_t singleNoteChangeWithBank = 0x07;
constexpr std::uint8_t octaveOneByte = 0x08;
constexpr std::uint8_t octaveTwoByte = 0x09;
constexpr std::size_t headerSize = 4; // 7F, device, 08, form

// Keys are 7 bits, so a message lists at most 127 of them.
TuningChange singleNotes(const std::uint8_t* body, std::size_t size) noexcept
{
    TuningChange change;
    if (size < 2)
        return change;
    const std::size_t count = body[1]; // body[0] is the tuning program, not used
    if (count == 0 || size != 2 + 4 * count)
        return change;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* entry = body + 2 + 4 * i;
        if (entry[1] == 0x7F && entry[2] == 0x7F && entry[3] == 0x7F)
            continue;
        const int fraction = (entry[2] << 7) | entry[3];
        change.notes[static_cast<std::size_t>(change.noteCount++)]
            = { entry[0], static_cast<double>(entry[1]) + static_cast<double>(fraction) / 16384.0 };
    }
    change.kind = TuningChange::Kind::singleNotes;
    return change;
}

TuningChange octave(const std::uint8_t* body, std::size_t size, int bytesPerClass) noexcept
{
    TuningChange change;
    if (size != 3 + 12 * static_cast<std::size_t>(bytesPerClass))
        return change;
    change.channels = static_cast<std::uint16_t>(body[2] | (body[1] << 7) | ((body[0] & 0x03) << 14));
    for (std::size_t pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        const std::uint8_t* value = body + 3 + bytesPerClass * pitchClass;
        change.cents[pitchClass] = bytesPerClass == 1
                                       ? static_cast<double>(value[0]) - 64.0
                                       : static_cast<double>(((value[0] << 7) | value[1]) - 8192) * (100.0 / 8192.0);
    }
    change.kind = TuningChange::Kind::octave;
    return change;
}

} // namespace

TuningChange parseTuningMessage(const std::uint8_t* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return {};
    if (size > 0 && data[0] == sysexStart)
    {
        ++data;
        --size;
    }
    if (size > 0 && data[size - 1] == sysexEnd)
        --size;
    if (size < headerSize || data[0] != universalRealTime || data[2] != tuningStandard)
        return {};
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] > 0x7F)
            return {};
    const std::uint8_t* body = data + headerSize;
    const std::size_t bodySize = size - headerSize;
    switch (data[3])
    {
    case singleNoteChange:
        return singleNotes(body, bodySize);
    case singleNoteChangeWithBank: // the bank byte first, then as above
        return bodySize > 0 ? singleNotes(body + 1, bodySize - 1) : TuningChange {};
    case octaveOneByte:
        return octave(body, bodySize, 1);
    case octaveTwoByte:
        return octave(body, bodySize, 2);
    default:
        return {};
    }
}

std::bitset<keyCount> applyTuningChange(TuningTable& table, const TuningChange& change) noexcept
{
    std::bitset<keyCount> changed;
    if (change.kind == TuningChange::Kind::singleNotes)
    {
        for (int i = 0; i < change.noteCount; ++i)
        {
            const TuningChange::KeyPitch& note = change.notes[static_cast<std::size_t>(i)];
            table.hz[note.key] = equalTemperamentHz(note.semitones);
            table.mapped[note.key] = true;
            changed.set(note.key);
        }
    }
    else if (change.kind == TuningChange::Kind::octave && change.channels != 0)
    {
        for (int key = 0; key < keyCount; ++key)
        {
            const std::size_t k = static_cast<std::size_t>(key);
            table.hz[k] = equalTemperamentHz(static_cast<double>(key) + change.cents[k % 12] / 100.0);
            table.mapped[k] = true;
        }
        changed.set();
    }
    if (changed.any())
        table.equalTemperament = false;
    return changed;
}

} // namespace kel::tuning
