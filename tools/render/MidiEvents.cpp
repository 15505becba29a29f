#include "MidiEvents.h"

#include "InputFile.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

namespace kelrender
{

namespace
{

// MIDI files this large are not music for a synthesizer.
constexpr juce::int64 maximumMidiFileBytes = 64 * 1024 * 1024;

juce::int64 sampleAt(double seconds, double sampleRate)
{
    return std::max<juce::int64>(0, (juce::int64) std::llround(seconds * sampleRate));
}

juce::String positionText(int track, double tick)
{
    return "track " + juce::String(track + 1) + ", tick " + juce::String((juce::int64) tick);
}

// How a file counts its ticks: in quarter notes through its tempo map, or in
// fractions of SMPTE frames at a fixed rate.
struct FileTiming
{
    TempoMap tempo { 120.0 };
    double ticksPerQuarter = 0.0; // musical timing when positive
    double ticksPerSecond = 0.0;  // SMPTE timing when positive

    double secondsAt(double tick) const
    {
        return ticksPerQuarter > 0.0 ? tempo.secondsAt(tick / ticksPerQuarter) : tick / ticksPerSecond;
    }
};

// The header's division; an error when it cannot time anything.
juce::String readDivision(short timeFormat, FileTiming& timing)
{
    if (timeFormat == 0)
        return "the header gives 0 ticks per quarter note, so no event has a time";
    if (timeFormat > 0)
    {
        timing.ticksPerQuarter = timeFormat;
        return {};
    }

    const int frames = -(int) (signed char) ((timeFormat >> 8) & 0xff);
    const int ticksPerFrame = timeFormat & 0xff;
    if (frames != 24 && frames != 25 && frames != 29 && frames != 30)
        return "the header asks for SMPTE timing at " + juce::String(frames)
               + " frames per second (only 24, 25, 29 and 30 exist)";
    if (ticksPerFrame == 0)
        return "the header gives 0 ticks per SMPTE frame, so no event has a time";

    // 29 stands for 30-frame drop-frame time code, which runs at 29.97 frames per second.
    timing.ticksPerSecond = (frames == 29 ? 30000.0 / 1001.0 : frames) * ticksPerFrame;
    return {};
}

// The file's tempo changes, each checked, as a map over quarter notes. A
// tempo event tells the time of every later event, so one that is broken or
// zero (which would stop time) makes the whole file unusable.
juce::String readTempoMap(const juce::MidiFile& midi, FileTiming& timing)
{
    struct Change
    {
        double tick;
        double secondsPerQuarter;
    };
    std::vector<Change> changes;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* holder : *midi.getTrack(t))
        {
            const auto& m = holder->message;
            if (!m.isTempoMetaEvent())
                continue;
            const auto where = positionText(t, m.getTimeStamp());
            if (m.getMetaEventLength() != 3)
                return where + ": tempo event with " + juce::String(m.getMetaEventLength())
                       + " data bytes (a tempo has 3)";
            const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
            if (secondsPerQuarter <= 0.0)
                return where + ": tempo of 0 microseconds per quarter note (a tempo must be positive)";
            changes.push_back({ m.getTimeStamp(), secondsPerQuarter });
        }
    }

    // Only musical timing has quarter notes; SMPTE time runs at a fixed rate.
    if (timing.ticksPerQuarter <= 0.0)
        return {};

    // In time order; of changes at the same tick the last track's holds.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.tick < b.tick; });
    for (const auto& c : changes)
        timing.tempo.addChange(c.tick / timing.ticksPerQuarter, 60.0 / c.secondsPerQuarter);
    return {};
}

} // namespace

void sortEvents(std::vector<TimedEvent>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.message.isNoteOff() && !b.message.isNoteOff();
    });
}

MidiLoadResult musicFromMidiFile(const juce::MidiFile& midi, double sampleRate, double maximumSeconds)
{
    MidiLoadResult result;
    FileTiming timing;
    if (result.error = readDivision(midi.getTimeFormat(), timing); result.error.isNotEmpty())
        return result;
    if (result.error = readTempoMap(midi, timing); result.error.isNotEmpty())
        return result;

    // Room for every message and a release before every note, made once: a
    // file of millions of events would otherwise need half as much again.
    size_t room = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack(t))
            room += holder->message.isNoteOn() ? 2u : 1u;
    result.music.events.reserve(room);

    bool hasNotes = false;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // A key struck again while it still sounds in the same track is
        // released just before it is struck again.
        // (A file may hold any byte where the key belongs.)
        std::array<std::bitset<256>, 16> sounding;
        for (const auto* holder : *midi.getTrack(t))
        {
            const auto& m = holder->message;
            if (m.getChannel() == 0 && !m.isSysEx()) // meta events and other system messages
                continue;
            const double seconds = timing.secondsAt(m.getTimeStamp());
            if (!(seconds <= maximumSeconds))
            {
                result.error = positionText(t, m.getTimeStamp()) + ": an event " + durationText(seconds)
                               + " into the music, " + beyondLimitText(maximumSeconds);
                return result;
            }
            const auto sample = sampleAt(seconds, sampleRate);
            if (m.isSysEx()) // tuning changes
            {
                result.music.events.push_back({ sample, m });
                continue;
            }
            auto& key = sounding[(size_t) m.getChannel() - 1];
            if (m.isNoteOn())
            {
                hasNotes = true;
                if (key.test((size_t) m.getNoteNumber()))
                    result.music.events.push_back(
                        { sample, juce::MidiMessage::noteOff(m.getChannel(), m.getNoteNumber()) });
                key.set((size_t) m.getNoteNumber());
            }
            else if (m.isNoteOff())
            {
                key.reset((size_t) m.getNoteNumber());
            }
            result.music.events.push_back({ sample, m });
        }
    }

    if (!hasNotes)
        result.error = "contains no notes";

    result.music.tempo = timing.tempo;
    sortEvents(result.music.events);
    return result;
}

MidiLoadResult musicFromMidiData(const juce::MemoryBlock& bytes, double sampleRate, double maximumSeconds)
{
    // Notes are paired while the events are collected, in one pass: the
    // reader's own pairing takes time with the square of the notes left sounding.
    juce::MemoryInputStream stream(bytes, false);
    juce::MidiFile midi;
    int fileType = -1;
    MidiLoadResult result;
    if (!midi.readFrom(stream, false, &fileType) || midi.getNumTracks() == 0)
        result.error = "not a valid MIDI file";
    else if (fileType != 0 && fileType != 1)
        result.error = "MIDI file type " + juce::String(fileType) + " is not supported (only types 0 and 1)";
    else
        result = musicFromMidiFile(midi, sampleRate, maximumSeconds);
    return result;
}

MidiLoadResult loadMidiFile(const juce::File& file, double sampleRate, double maximumSeconds)
{
    const auto input = readInputFile(file, maximumMidiFileBytes, "too large for a MIDI file (at most 64 MiB)");
    if (!input.ok())
    {
        MidiLoadResult result;
        result.error = input.error;
        return result;
    }

    auto result = musicFromMidiData(input.bytes, sampleRate, maximumSeconds);
    if (!result.ok())
        result.error = file.getFullPathName() + ": " + result.error;
    return result;
}

std::vector<TimedEvent> demoPhrase(double bpm, double sampleRate)
{
    std::vector<TimedEvent> events;
    const double secondsPerBeat = 60.0 / bpm;
    auto at = [&](double beat) { return sampleAt(beat * secondsPerBeat, sampleRate); };

    auto note = [&](int number, double startBeat, double lengthBeats, juce::uint8 velocity) {
        events.push_back({ at(startBeat), juce::MidiMessage::noteOn(1, number, velocity) });
        events.push_back({ at(startBeat + lengthBeats), juce::MidiMessage::noteOff(1, number) });
    };

    // Two bars of one held root: a held-note pattern plays its whole figure
    // twice, and the mod wheel sweeps up during the second bar.
    note(45, 0.0, 8.0, 100);
    for (int k = 0; k <= 16; ++k)
        events.push_back({ at(4.0 + k * 0.25), juce::MidiMessage::controllerEvent(1, 1, k * 6) });
    events.push_back({ at(8.0), juce::MidiMessage::controllerEvent(1, 1, 0) });

    // A short phrase of single notes.
    const int phrase[] = { 52, 57, 55, 52, 50, 48, 50, 45 };
    for (int k = 0; k < 8; ++k)
        note(phrase[k], 8.0 + k * 0.5, 0.4, (juce::uint8) (k % 2 == 0 ? 110 : 80));

    // A held chord to end on.
    for (const int n : { 45, 52, 57, 60 })
        note(n, 12.0, 4.0, 90);

    sortEvents(events);
    return events;
}

juce::int64 lastEventSample(const std::vector<TimedEvent>& events)
{
    juce::int64 last = 0;
    for (const auto& e : events)
        last = std::max(last, e.sample);
    return last;
}

} // namespace kelrender
