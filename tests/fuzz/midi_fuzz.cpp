// libFuzzer target for the renderer's MIDI reader: the bytes of a MIDI file
// become music, which is then played through the processor.
//
// Whatever the input, the process must not crash or hang. Music that is read
// must be in playing order within the time limit, and the processor's output
// for it finite.
//
// With KELVATRO_FUZZ_SEEDS set to a folder, start-up writes a few MIDI files
// there to start the corpus from.

#include "MidiEvents.h"
#include "PluginProcessor.h"
#include "RenderLoop.h"
#include "SimulatedTransport.h"
#include "fuzz_harness.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

// Short and at a low rate, so that each input costs little to play.
constexpr double sampleRate = 8000.0;
constexpr double maximumSeconds = 0.1;
constexpr int blockSize = 64;

using fuzzcheck::harness;

void writeFile(const juce::File& folder, const char* name, const juce::MidiFile& midi, int type)
{
    juce::MemoryOutputStream out;
    midi.writeTo(out, type);
    fuzzcheck::writeSeed(folder, name, out.getData(), out.getDataSize());
}

juce::MidiMessage at(juce::MidiMessage m, double tick)
{
    m.setTimeStamp(tick);
    return m;
}

void writeSeeds(const juce::File& folder)
{
    juce::MidiMessageSequence notes;
    notes.addEvent(at(juce::MidiMessage::tempoMetaEvent(250000), 0));
    notes.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0));
    notes.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 24));
    notes.addEvent(at(juce::MidiMessage::controllerEvent(1, 1, 64), 30));
    notes.addEvent(at(juce::MidiMessage::pitchWheel(2, 12000), 40));
    notes.addEvent(at(juce::MidiMessage::noteOff(1, 60), 96));

    juce::MidiFile single;
    single.setTicksPerQuarterNote(96);
    single.addTrack(notes);
    writeFile(folder, "type0", single, 0);

    // The same notes after tuning changes (real-time single-note and 1-byte
    // scale/octave), which reach the instrument as system exclusive.
    juce::MidiMessageSequence tuned(notes);
    const juce::uint8 singleNote[] = { 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x20, 0x00 };
    const juce::uint8 scaleOctave[] = { 0x7F, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F,
                                        0x40, 0x50, 0x30, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40 };
    tuned.addEvent(at(juce::MidiMessage::createSysExMessage(singleNote, (int) sizeof(singleNote)), 0));
    tuned.addEvent(at(juce::MidiMessage::createSysExMessage(scaleOctave, (int) sizeof(scaleOctave)), 12));
    tuned.sort();
    juce::MidiFile tunedFile;
    tunedFile.setTicksPerQuarterNote(96);
    tunedFile.addTrack(tuned);
    writeFile(folder, "tuned", tunedFile, 0);

    juce::MidiMessageSequence tempo;
    tempo.addEvent(at(juce::MidiMessage::tempoMetaEvent(600000), 0));
    tempo.addEvent(at(juce::MidiMessage::tempoMetaEvent(300000), 48));
    juce::MidiFile tracks;
    tracks.setTicksPerQuarterNote(96);
    tracks.addTrack(tempo);
    tracks.addTrack(notes);
    writeFile(folder, "type1", tracks, 1);

    // SMPTE timing, 25 frames per second of 40 ticks: the division word 0xe728
    // (the framework's own setter shifts a negative number).
    juce::MidiFile smpte;
    smpte.setTicksPerQuarterNote((int) (short) 0xe728);
    smpte.addTrack(notes);
    writeFile(folder, "smpte", smpte, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzcheck::initialise(writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto loaded = kelrender::musicFromMidiData(juce::MemoryBlock(data, size), sampleRate, maximumSeconds);
    if (!loaded.ok())
        return 0;

    const auto& events = loaded.music.events;
    const auto limit = (juce::int64) std::llround(maximumSeconds * sampleRate);
    for (size_t i = 0; i < events.size(); ++i)
    {
        fuzzcheck::require(events[i].sample >= 0 && events[i].sample <= limit, "an event outside the time limit");
        fuzzcheck::require(i == 0 || events[i - 1].sample <= events[i].sample, "events out of playing order");
        // Channel messages, and system exclusive (the tuning changes a file may carry).
        fuzzcheck::require(events[i].message.getChannel() >= 1 || events[i].message.isSysEx(),
                           "a message that is neither a channel message nor system exclusive");
    }
    const double bpm = loaded.music.tempo.bpmAt(0.0);
    fuzzcheck::require(std::isfinite(bpm) && bpm > 0.0, "a tempo that is not a positive number");

    auto& p = harness().processor;
    kelrender::SimulatedTransport transport(loaded.music.tempo, sampleRate);
    kelrender::RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.totalSamples = kelrender::lastEventSample(events) + blockSize;
    kelrender::renderEvents(p, transport, events, settings, [](const juce::AudioBuffer<float>& block, int n) {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                fuzzcheck::require(std::isfinite(block.getSample(ch, i)), "output that is not a finite number");
        return true;
    });
    return 0;
}
