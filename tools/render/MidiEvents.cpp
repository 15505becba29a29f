#include "MidiEvents.h"

#include <algorithm>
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

// The file's tempo changes as a map over quarter notes; only files timed in
// ticks per quarter note have musical positions.
TempoMap tempoMapOf(const juce::MidiFile& midi)
{
    TempoMap map(120.0);
    const int ticksPerQuarter = midi.getTimeFormat();
    if (ticksPerQuarter <= 0)
        return map;

    juce::MidiMessageSequence tempi;
    midi.findAllTempoEvents(tempi);
    tempi.sort();
    for (const auto* holder : tempi)
    {
        const auto& m = holder->message;
        const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter > 0.0)
            map.addChange(m.getTimeStamp() / ticksPerQuarter, 60.0 / secondsPerQuarter);
    }
    return map;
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

MidiLoadResult musicFromMidiFile(juce::MidiFile midi, double sampleRate)
{
    MidiLoadResult result;
    result.music.tempo = tempoMapOf(midi);
    midi.convertTimestampTicksToSeconds();

    bool hasNotes = false;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* holder : *midi.getTrack(t))
        {
            const auto& m = holder->message;
            if (m.getChannel() == 0) // meta events and system messages
                continue;
            hasNotes = hasNotes || m.isNoteOn();
            result.music.events.push_back({ sampleAt(m.getTimeStamp(), sampleRate), m });
        }
    }

    if (!hasNotes)
        result.error = "contains no notes";

    sortEvents(result.music.events);
    return result;
}

MidiLoadResult loadMidiFile(const juce::File& file, double sampleRate)
{
    MidiLoadResult result;
    const auto name = file.getFullPathName();

    if (!file.existsAsFile())
    {
        result.error = name + ": no such file";
        return result;
    }
    if (file.getSize() > maximumMidiFileBytes)
    {
        result.error = name + ": too large for a MIDI file";
        return result;
    }

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        result.error = name + ": cannot be read (" + stream.getStatus().getErrorMessage() + ")";
        return result;
    }

    juce::MidiFile midi;
    int fileType = -1;
    if (!midi.readFrom(stream, true, &fileType) || midi.getNumTracks() == 0)
    {
        result.error = name + ": not a valid MIDI file";
        return result;
    }
    if (fileType != 0 && fileType != 1)
    {
        result.error = name + ": MIDI file type " + juce::String(fileType) + " is not supported (only types 0 and 1)";
        return result;
    }

    result = musicFromMidiFile(std::move(midi), sampleRate);
    if (!result.ok())
        result.error = name + ": " + result.error;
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
