#pragma once

#include "RenderLimits.h"
#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kelrender
{

// A MIDI message at an absolute sample position of the render.
struct TimedEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// The music of a render: its events in playing order and the tempo of the
// simulated transport.
struct Music
{
    std::vector<TimedEvent> events;
    TempoMap tempo;
};

struct MidiLoadResult
{
    Music music;
    juce::String error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Reads a standard MIDI file (type 0 or 1): the channel messages of all
// tracks and channels, timed by the file's tempo map (or its SMPTE frame
// rate) and merged into one list. The tempo map becomes the transport's tempo
// (120 beats per minute where the file sets none, and for SMPTE timing).
// Refused, with the track and tick where it matters: a division of zero, an
// SMPTE rate that does not exist, a tempo event that is broken or zero, and a
// channel message later than maximumSeconds; a path that is not a regular
// file (a named pipe, a device), without waiting for it.
MidiLoadResult loadMidiFile(const juce::File& file, double sampleRate,
                            double maximumSeconds = defaultMaximumMinutes * 60.0);

// The same for the bytes of a MIDI file; errors do not name a file.
MidiLoadResult musicFromMidiData(const juce::MemoryBlock& bytes, double sampleRate,
                                 double maximumSeconds = defaultMaximumMinutes * 60.0);

// The channel messages of a MIDI file whose timestamps are in ticks. A key
// struck again in the same track and channel while it still sounds gets a
// note off just before (the way MIDI files are read everywhere); the time this
// takes grows with the number of events only.
MidiLoadResult musicFromMidiFile(const juce::MidiFile& midi, double sampleRate,
                                 double maximumSeconds = defaultMaximumMinutes * 60.0);

// Merges events and puts them in playing order: by sample, a note off before
// any other message at the same sample, otherwise in the order given.
void sortEvents(std::vector<TimedEvent>& events);

// A short phrase that shows a sound: a long held root note (long enough for a
// pattern to run and the mod wheel to sweep), a few short notes, a held chord,
// all at the given tempo on MIDI channel 1.
std::vector<TimedEvent> demoPhrase(double bpm, double sampleRate);

// The sample of the last event, 0 when there is none.
juce::int64 lastEventSample(const std::vector<TimedEvent>& events);

} // namespace kelrender
