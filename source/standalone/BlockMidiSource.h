#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelstandalone
{

// A device that hands the callback the MIDI of the block it is processing,
// each event at its frame offset within the block. Valid only inside the
// device's audio callback.
class BlockMidiSource
{
public:
    virtual ~BlockMidiSource() = default;
    virtual const juce::MidiBuffer& blockMidi() const noexcept = 0;
};

} // namespace kelstandalone
