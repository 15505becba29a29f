#include "MidiEvents.h"
#include "RenderLoop.h"

#include <gtest/gtest.h>

using namespace kelrender;

namespace
{

constexpr double rate = 48000.0;

juce::MidiMessage at(juce::MidiMessage m, double tick)
{
    m.setTimeStamp(tick);
    return m;
}

// 480 ticks per quarter; 120 beats per minute until quarter 2 (1 s), then 60.
juce::MidiFile tempoChangeFile()
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(480);

    juce::MidiMessageSequence conductor;
    conductor.addEvent(at(juce::MidiMessage::tempoMetaEvent(500000), 0));
    conductor.addEvent(at(juce::MidiMessage::tempoMetaEvent(1000000), 960));
    file.addTrack(conductor);

    juce::MidiMessageSequence notes;
    notes.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 480));  // 0.5 s
    notes.addEvent(at(juce::MidiMessage::noteOff(1, 60), 960));                    // 1.0 s
    notes.addEvent(at(juce::MidiMessage::noteOn(3, 64, (juce::uint8) 90), 1440));  // 1.0 s + 1 beat at 60 = 2.0 s
    notes.addEvent(at(juce::MidiMessage::noteOff(3, 64), 1680));                   // 2.5 s
    file.addTrack(notes);
    return file;
}

juce::File writeTemporary(const juce::MidiFile& midi, int type)
{
    const auto file = juce::File::createTempFile(".mid");
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk());
    out.setPosition(0);
    out.truncate();
    EXPECT_TRUE(midi.writeTo(out, type));
    return file;
}

// A processor that renders nothing and remembers what reached it: the absolute
// sample of every MIDI event and the transport position at every block start.
class RecordingProcessor : public juce::AudioProcessor
{
public:
    RecordingProcessor()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    struct Received
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<Received> received;
    std::vector<juce::int64> blockStarts;
    std::vector<double> blockPpq;
    juce::int64 position = 0;
    double preparedRate = 0.0;

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "recorder"; }
    void prepareToPlay(double sampleRate, int) override { preparedRate = sampleRate; }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto info = getPlayHead()->getPosition();
        blockStarts.push_back(*info->getTimeInSamples());
        blockPpq.push_back(*info->getPpqPosition());
        for (const auto meta : midi)
            received.push_back({ position + meta.samplePosition, meta.getMessage() });
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear(ch, 0, buffer.getNumSamples());
        position += buffer.getNumSamples();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

} // namespace

TEST(RenderMidi, TempoChangesMoveNotesToTheirSamples)
{
    for (const int type : { 0, 1 })
    {
        juce::MidiFile written = tempoChangeFile();
        juce::MidiFile toWrite;
        if (type == 0)
        {
            // One track holding everything.
            toWrite.setTicksPerQuarterNote(480);
            juce::MidiMessageSequence all;
            for (int t = 0; t < written.getNumTracks(); ++t)
                all.addSequence(*written.getTrack(t), 0.0);
            all.sort();
            toWrite.addTrack(all);
        }
        else
        {
            toWrite = written;
        }

        const auto file = writeTemporary(toWrite, type);
        const auto loaded = loadMidiFile(file, rate);
        file.deleteFile();
        ASSERT_TRUE(loaded.ok()) << loaded.error;

        const auto& e = loaded.music.events;
        ASSERT_EQ(e.size(), 4u) << "type " << type;
        EXPECT_EQ(e[0].sample, 24000) << "type " << type;
        EXPECT_TRUE(e[0].message.isNoteOn());
        EXPECT_EQ(e[1].sample, 48000);
        EXPECT_EQ(e[2].sample, 96000);
        EXPECT_EQ(e[2].message.getChannel(), 3);
        EXPECT_EQ(e[3].sample, 120000);

        // The transport follows the same map: quarter 2 at 1 s, quarter 3 at 2 s.
        EXPECT_DOUBLE_EQ(loaded.music.tempo.ppqAt(1.0), 2.0);
        EXPECT_DOUBLE_EQ(loaded.music.tempo.ppqAt(2.0), 3.0);
        EXPECT_DOUBLE_EQ(loaded.music.tempo.bpmAt(0.5), 120.0);
        EXPECT_DOUBLE_EQ(loaded.music.tempo.bpmAt(1.5), 60.0);

        // Played block by block, each note reaches the processor at its sample.
        RecordingProcessor processor;
        SimulatedTransport transport(loaded.music.tempo, rate);
        renderEvents(processor, transport, e, RenderSettings { rate, 500, 130000 },
                     [](const juce::AudioBuffer<float>&, int) { return true; });
        ASSERT_EQ(processor.received.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(processor.received[i].sample, e[i].sample);
        EXPECT_DOUBLE_EQ(processor.blockPpq[192], 3.0) << "block 192 starts at 2 s, quarter note 3";
    }
}

TEST(RenderMidi, TracksAndChannelsAreMergedWithNoteOffsFirst)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    juce::MidiMessageSequence a, b;
    a.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 96));
    a.addEvent(at(juce::MidiMessage::noteOff(1, 60), 192));
    a.addEvent(at(juce::MidiMessage::textMetaEvent(1, "words"), 10));
    // Track b starts the same note again exactly where track a ends it.
    b.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 80), 192));
    b.addEvent(at(juce::MidiMessage::noteOff(1, 60), 288));
    b.addEvent(at(juce::MidiMessage::controllerEvent(16, 1, 64), 0));
    midi.addTrack(b);
    midi.addTrack(a);

    const auto loaded = musicFromMidiFile(midi, rate);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const auto& e = loaded.music.events;
    ASSERT_EQ(e.size(), 5u); // the text event is dropped
    EXPECT_TRUE(e[0].message.isController());
    EXPECT_EQ(e[0].message.getChannel(), 16);
    EXPECT_TRUE(e[1].message.isNoteOn());
    EXPECT_EQ(e[2].sample, 48000);
    EXPECT_TRUE(e[2].message.isNoteOff()) << "the old note must end before the new one starts";
    EXPECT_TRUE(e[3].message.isNoteOn());
    EXPECT_EQ(e[3].sample, 48000);
    EXPECT_EQ(loaded.music.tempo.bpmAt(0.0), 120.0);
}

// A key struck again while it sounds is released just before, within its own
// track and channel only; a note on of velocity 0 releases a key too.
TEST(RenderMidi, AKeyStruckAgainWhileItSoundsIsReleasedFirst)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    juce::MidiMessageSequence a, b;
    a.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0));
    a.addEvent(at(juce::MidiMessage::noteOn(2, 60, (juce::uint8) 100), 24)); // another channel: no release
    a.addEvent(at(juce::MidiMessage::controllerEvent(1, 60, 1), 36));        // controller 60 is no key
    a.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 48));  // struck again: released first
    a.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0), 60));   // released
    a.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 80), 72));  // struck anew: nothing added
    b.addEvent(at(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 70), 84));  // another track: no release
    midi.addTrack(a);
    midi.addTrack(b);

    const auto loaded = musicFromMidiFile(midi, rate);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    juce::StringArray seen;
    for (const auto& e : loaded.music.events)
        seen.add(juce::String(e.sample) + (e.message.isNoteOn() ? " on " : e.message.isNoteOff() ? " off " : " cc ")
                 + juce::String(e.message.getChannel()));
    EXPECT_EQ(seen.joinIntoString(", "),
              "0 on 1, 6000 on 2, 9000 cc 1, 12000 off 1, 12000 on 1, 15000 off 1, 18000 on 1, 21000 on 1");
}

TEST(RenderMidi, AKeyNumberBeyondTheMidiRangeIsCarriedNotTrusted)
{
    // A note on of key 60, then a note off whose "key" byte is 0xb0.
    const unsigned char file[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 16,
                                   0, 0x90, 0x3c, 0x64, 0, 0x80, 0xb0, 0, 0, 0x90, 0xb0, 0x40, 0, 0xff, 0x2f, 0 };
    const auto loaded = musicFromMidiData(juce::MemoryBlock(file, sizeof file), rate);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.music.events.size(), 3u);
}

TEST(RenderMidi, UnusableFilesAreReportedByName)
{
    const auto garbage = juce::File::createTempFile(".mid");
    garbage.replaceWithText("MThd but not really a MIDI file");
    const auto empty = juce::File::createTempFile(".mid");
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(96);
        juce::MidiMessageSequence s;
        s.addEvent(at(juce::MidiMessage::controllerEvent(1, 7, 100), 0));
        midi.addTrack(s);
        juce::FileOutputStream out(empty);
        midi.writeTo(out, 1);
    }
    const auto missing = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("no-such-file.mid");

    const std::pair<juce::File, const char*> cases[] = {
        { garbage, "not a valid MIDI file" },
        { empty, "contains no notes" },
        { missing, "no such file" },
    };
    for (const auto& [file, expected] : cases)
    {
        const auto loaded = loadMidiFile(file, rate);
        EXPECT_FALSE(loaded.ok());
        EXPECT_TRUE(loaded.error.startsWith(file.getFullPathName())) << loaded.error;
        EXPECT_TRUE(loaded.error.contains(expected)) << loaded.error;
    }
    garbage.deleteFile();
    empty.deleteFile();
}

TEST(RenderLoop, EventsReachTheProcessorAtTheirSamples)
{
    std::vector<TimedEvent> events = {
        { 0, juce::MidiMessage::noteOn(1, 40, (juce::uint8) 100) },
        { 255, juce::MidiMessage::noteOff(1, 40) },
        { 256, juce::MidiMessage::noteOn(2, 41, (juce::uint8) 100) },
        { 24000, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100) },
        { 24000, juce::MidiMessage::controllerEvent(1, 1, 5) },
        { 95999, juce::MidiMessage::noteOff(1, 60) },
        { 96000, juce::MidiMessage::noteOff(2, 41) }, // at the end: not played
    };

    RecordingProcessor processor;
    SimulatedTransport transport(TempoMap(120.0), rate);
    RenderSettings settings { rate, 256, 96000 };
    juce::int64 written = 0;
    const auto stats = renderEvents(processor, transport, events, settings,
                                    [&written](const juce::AudioBuffer<float>&, int n) {
                                        written += n;
                                        return true;
                                    });

    EXPECT_TRUE(stats.completed);
    EXPECT_EQ(stats.samples, 96000);
    EXPECT_EQ(written, 96000);
    EXPECT_EQ(processor.preparedRate, rate);
    ASSERT_EQ(processor.received.size(), 6u);
    for (size_t i = 0; i < processor.received.size(); ++i)
    {
        EXPECT_EQ(processor.received[i].sample, events[i].sample) << "event " << i;
        EXPECT_EQ(processor.received[i].message.getDescription(), events[i].message.getDescription());
    }

    // 375 blocks of 256; the transport sits at each block's first sample.
    ASSERT_EQ(processor.blockStarts.size(), 375u);
    EXPECT_EQ(processor.blockStarts[93], 93 * 256);
    EXPECT_DOUBLE_EQ(processor.blockPpq[93], 93 * 256 / rate * 2.0);
}

TEST(RenderLoop, LastBlockIsShortAndAFailingSinkStopsTheRender)
{
    RecordingProcessor processor;
    SimulatedTransport transport(TempoMap(100.0), rate);
    std::vector<int> blockLengths;
    renderEvents(processor, transport, {}, RenderSettings { rate, 100, 250 },
                 [&blockLengths](const juce::AudioBuffer<float>&, int n) {
                     blockLengths.push_back(n);
                     return true;
                 });
    EXPECT_EQ(blockLengths, (std::vector<int> { 100, 100, 50 }));

    int calls = 0;
    const auto stats = renderEvents(processor, transport, {}, RenderSettings { rate, 100, 1000 },
                                    [&calls](const juce::AudioBuffer<float>&, int) { return ++calls < 2; });
    EXPECT_FALSE(stats.completed);
    EXPECT_EQ(calls, 2);

    std::atomic<bool> cancel { true };
    const auto cancelled = renderEvents(processor, transport, {}, RenderSettings { rate, 100, 1000 },
                                        [](const juce::AudioBuffer<float>&, int) { return true; }, {}, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.samples, 0);
}

TEST(RenderMidi, DemoPhraseFollowsTheTempoAndEndsEveryNote)
{
    const auto slow = demoPhrase(60.0, rate);
    const auto fast = demoPhrase(120.0, rate);
    EXPECT_EQ(lastEventSample(slow), 2 * lastEventSample(fast));
    // 16 beats: the held chord ends at beat 16.
    EXPECT_EQ(lastEventSample(fast), 8 * 48000);

    int held = 0;
    for (const auto& e : slow)
        held += e.message.isNoteOn() ? 1 : e.message.isNoteOff() ? -1 : 0;
    EXPECT_EQ(held, 0);
}
