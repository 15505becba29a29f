#pragma once

// Running the kelvatro-render program from the tests, and reading what it wrote.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace rendertest
{

struct Run
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

// Runs the program with the arguments in the given directory and waits for it.
inline Run runProgram(const juce::StringArray& args, const juce::File& workingDirectory)
{
    juce::StringArray command;
    command.add(KELVATRO_RENDER_PROGRAM);
    command.addArray(args);

    // A child process starts in this process's directory.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workingDirectory.setAsCurrentWorkingDirectory();
    juce::ChildProcess process;
    const bool started = process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    previous.setAsCurrentWorkingDirectory();

    Run run;
    if (!started)
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// The samples of a WAV file; an empty buffer when it cannot be read.
inline juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

// One note, 60, from 0.5 s to 0.75 s at 120 beats per minute (at the given
// tempo in microseconds per quarter note), after the given messages (their
// time stamps in ticks, 480 a quarter note); or another key, released at
// another tick.
inline void writeOneNote(const juce::File& file, int microsecondsPerQuarter = 500000,
                         const juce::MidiMessageSequence& before = {}, int key = 60, int offTick = 720)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(480);
    juce::MidiMessageSequence track(before);
    auto tempo = juce::MidiMessage::tempoMetaEvent(microsecondsPerQuarter);
    tempo.setTimeStamp(0);
    track.addEvent(tempo);
    auto on = juce::MidiMessage::noteOn(1, key, (juce::uint8) 110);
    on.setTimeStamp(480);
    track.addEvent(on);
    auto off = juce::MidiMessage::noteOff(1, key);
    off.setTimeStamp(offTick);
    track.addEvent(off);
    midi.addTrack(track);
    file.deleteFile();
    juce::FileOutputStream out(file);
    midi.writeTo(out, 0);
}

// A fresh directory of its own (tests may run in parallel processes), removed with everything in it afterwards.
struct Scratch
{
    explicit Scratch(const char* name = "kelvatro-render-test")
        : dir(juce::File::getSpecialLocation(juce::File::tempDirectory)
                  .getChildFile(juce::String(name) + "-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    ~Scratch() { dir.deleteRecursively(); }

    juce::File dir;
};

} // namespace rendertest
