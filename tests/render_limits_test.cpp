// MIDI files that parse but make no sense, renders too long for their limit
// and renders too large for the disk: refused before any sound is computed.

#include "MidiEvents.h"
#include "Renderer.h"
#include "render_program.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kelrender;
using namespace rendertest;

namespace
{

using Bytes = std::vector<juce::uint8>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A delta time as the file format writes it.
Bytes delta(juce::uint32 ticks)
{
    Bytes b { (juce::uint8) (ticks & 0x7f) };
    while ((ticks >>= 7) != 0)
        b.insert(b.begin(), (juce::uint8) ((ticks & 0x7f) | 0x80));
    return b;
}

Bytes tempo(juce::uint32 ticks, juce::uint32 microsecondsPerQuarter)
{
    return delta(ticks)
           + Bytes { 0xff, 0x51, 0x03, (juce::uint8) (microsecondsPerQuarter >> 16),
                     (juce::uint8) (microsecondsPerQuarter >> 8), (juce::uint8) microsecondsPerQuarter };
}

// Middle C for `length` ticks, `wait` ticks after the previous event.
Bytes note(juce::uint32 wait, juce::uint32 length)
{
    return delta(wait) + Bytes { 0x90, 60, 100 } + delta(length) + Bytes { 0x80, 60, 0 };
}

const Bytes endOfTrack { 0x00, 0xff, 0x2f, 0x00 };

// A standard MIDI file: the header with its division word, then the tracks
// (type 0 for one track, else type 1).
juce::MemoryBlock midiFile(juce::uint16 division, std::initializer_list<Bytes> tracks)
{
    juce::MemoryOutputStream out;
    out.write("MThd", 4);
    out.writeIntBigEndian(6);
    out.writeShortBigEndian(tracks.size() == 1 ? 0 : 1);
    out.writeShortBigEndian((short) tracks.size());
    out.writeShortBigEndian((short) division);
    for (const auto& t : tracks)
    {
        const auto body = t + endOfTrack;
        out.write("MTrk", 4);
        out.writeIntBigEndian((int) body.size());
        out.write(body.data(), body.size());
    }
    return out.getMemoryBlock();
}

struct Refusal
{
    int exitCode = -1;
    juce::String message;
};

// The whole command in this process, with a stated amount of free space.
Refusal render(const juce::StringArray& args, juce::int64 bytesFree, juce::File* askedAbout = nullptr)
{
    std::ostringstream out, err;
    Refusal r;
    r.exitCode = runRenderer(args, out, err, nullptr, [&](const juce::File& directory) {
        if (askedAbout != nullptr)
            *askedAbout = directory;
        return bytesFree;
    });
    r.message = juce::String(err.str()).trimEnd();
    return r;
}

juce::MemoryBlock contentsOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data;
}

} // namespace

TEST(RenderLimits, AbsurdMidiFilesAreRefusedNamingWhereAndNothingIsWritten)
{
    Scratch s;
    const auto target = s.dir.getChildFile("render.wav");
    ASSERT_TRUE(target.replaceWithText("an earlier render"));
    const auto before = contentsOf(target);

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        juce::StringArray extra; // further arguments
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        { "zero tempo", midiFile(480, { tempo(0, 0) + note(0, 480) }), {}, 3,
          "track 1, tick 0: tempo of 0 microseconds per quarter note (a tempo must be positive)" },
        { "zero tempo later in another track",
          midiFile(480, { tempo(0, 500000), note(0, 480), tempo(960, 0) }), {}, 3,
          "track 3, tick 960: tempo of 0 microseconds per quarter note" },
        { "tempo event of two bytes", midiFile(480, { Bytes { 0x00, 0xff, 0x51, 0x02, 0x07, 0xa1 } + note(0, 480) }),
          {}, 3, "track 1, tick 0: tempo event with 2 data bytes (a tempo has 3)" },
        { "division of zero", midiFile(0, { note(0, 480) }), {}, 3, "the header gives 0 ticks per quarter note" },
        { "SMPTE rate that does not exist", midiFile(0xec28, { note(0, 480) }), {}, 3,
          "SMPTE timing at 20 frames per second (only 24, 25, 29 and 30 exist)" },
        { "SMPTE frame without ticks", midiFile(0xe700, { note(0, 480) }), {}, 3, "the header gives 0 ticks per SMPTE frame" },
        // The largest delta time the format holds, at 120 beats per minute.
        { "last event days away", midiFile(480, { note(0, 0x0fffffff) }), {}, 3,
          "track 1, tick 268435455: an event 3 days 5 h into the music, beyond the 6 h a render may last "
          "(raise the limit with --max-minutes)" },
        { "events within the limit, the tail beyond it", midiFile(480, { note(0, 4800) }),
          { "--max-minutes", "0.1" }, 3,
          "the render would last 8.0 s with its 3.0 s tail, beyond the 6.0 s a render may last" },
    };

    for (const auto& c : cases)
    {
        const auto midi = s.dir.getChildFile("song.mid");
        ASSERT_TRUE(midi.replaceWithData(c.file.getData(), c.file.getSize()));
        juce::StringArray args { "--midi", midi.getFullPathName(), "-o", target.getFullPathName() };
        args.addArray(c.extra);

        // Ample space, but not enough for days of sound: should a length check
        // fail, the render is still refused instead of filling the disk.
        const auto r = render(args, juce::int64 { 1 } << 30);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.message;
        EXPECT_TRUE(r.message.startsWith("kelvatro-render: ")) << r.message;
        EXPECT_TRUE(r.message.contains(c.message)) << c.name << " gave: " << r.message;
        EXPECT_FALSE(r.message.containsChar('\n')) << r.message;
        EXPECT_TRUE(contentsOf(target) == before) << c.name << " changed the earlier render";
        EXPECT_EQ(s.dir.getNumberOfChildFiles(juce::File::findFiles), 2) << c.name << ": a file was left behind";
    }

    // The same file plays once its limit is raised on purpose.
    const auto midi = s.dir.getChildFile("song.mid");
    EXPECT_EQ(render({ "--midi", midi.getFullPathName(), "--max-minutes", "0.2", "--quiet", "-o",
                       target.getFullPathName() },
                     juce::int64 { 1 } << 30)
                  .exitCode,
              0);
    EXPECT_EQ(readWav(target).getNumSamples(), 8 * 48000);
}

TEST(RenderLimits, ARenderThatWouldNotFitInTheFreeSpaceIsRefused)
{
    Scratch s;
    const auto midi = s.dir.getChildFile("note.mid");
    const auto file = midiFile(480, { tempo(0, 500000) + note(480, 240) }); // 0.5 s to 0.75 s
    ASSERT_TRUE(midi.replaceWithData(file.getData(), file.getSize()));
    const auto fresh = s.dir.getChildFile("fresh.wav");
    const auto target = s.dir.getChildFile("render.wav");
    ASSERT_TRUE(target.replaceWithText("an earlier render"));
    const auto before = contentsOf(target);

    // 36005 frames: the odd data of 24-bit mono needs a pad byte.
    for (const auto& format : { juce::StringArray { "--bits", "16", "--mono" },
                               juce::StringArray { "--bits", "24", "--mono" },
                               juce::StringArray { "--bits", "32" } })
    {
        const auto name = format.joinIntoString(" ");
        auto argsFor = [&](const juce::File& output) {
            juce::StringArray args { "--midi", midi.getFullPathName(), "--tail", "0.0001", "--quiet", "-o",
                                     output.getFullPathName() };
            args.addArray(format);
            return args;
        };

        // The size the check expects is the size the render writes: one byte
        // less free space is refused, exactly enough is not.
        juce::File asked;
        ASSERT_EQ(render(argsFor(fresh), juce::int64 { 1 } << 30, &asked).exitCode, 0) << name;
        EXPECT_EQ(asked, s.dir) << "the free space of the output's folder";
        const auto size = fresh.getSize();

        const auto refused = render(argsFor(target), size - 1);
        EXPECT_EQ(refused.exitCode, 1) << name;
        EXPECT_TRUE(refused.message.contains(target.getFullPathName() + ": the render needs "))
            << name << " gave: " << refused.message;
        EXPECT_TRUE(refused.message.contains(" is free in " + s.dir.getFullPathName())) << refused.message;
        EXPECT_TRUE(contentsOf(target) == before) << name << " changed the earlier render";
        EXPECT_EQ(s.dir.getNumberOfChildFiles(juce::File::findFiles), 3) << name << ": a file was left behind";

        EXPECT_EQ(render(argsFor(fresh), size).exitCode, 0) << name;
    }
}

TEST(RenderLimits, SmpteTimedFilesPlayAtTheirFrameRate)
{
    struct Case
    {
        juce::uint16 division;
        double ticksPerSecond;
    };
    // 25 frames of 40 ticks; 29 is drop-frame time code at 29.97 frames per second.
    for (const auto& c : { Case { 0xe728, 1000.0 }, Case { 0xe350, 80 * 30000.0 / 1001.0 } })
    {
        juce::MemoryInputStream in(midiFile(c.division, { note(1000, 2000) }), true);
        juce::MidiFile midi;
        ASSERT_TRUE(midi.readFrom(in, true));
        const auto loaded = musicFromMidiFile(midi, 48000.0);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        ASSERT_EQ(loaded.music.events.size(), 2u);
        EXPECT_EQ(loaded.music.events[0].sample, std::llround(1000 / c.ticksPerSecond * 48000.0)) << c.division;
        EXPECT_EQ(loaded.music.events[1].sample, std::llround(3000 / c.ticksPerSecond * 48000.0)) << c.division;
    }
}

TEST(RenderLimits, DurationsReadAsAPersonWritesThem)
{
    const std::pair<double, const char*> cases[] = {
        { 8.0, "8.0 s" },         { 59.99, "1 min" },       { 185.0, "3 min 05 s" },   { 21600.0, "6 h" },
        { 21780.0, "6 h 03 min" }, { 86400.0, "1 day" },     { 277200.0, "3 days 5 h" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), text) << seconds;
}
