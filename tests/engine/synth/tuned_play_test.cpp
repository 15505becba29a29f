// Both engines playing in a tuning: the pitch each key sounds at (read from
// the spectrum), keys the mapping leaves out, the pattern's steps counted in
// keys, and MIDI Tuning Standard messages on sounding and next notes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Synth.h"
#include "Tuning.h"
#include "fft.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;
constexpr double rate = 48000.0;

const char* const nineteenEqual = "! 19 equal divisions of the octave\n"
                                  "19-EDO\n 19\n"
                                  "63.157895\n126.315789\n189.473684\n252.631579\n315.789474\n378.947368\n"
                                  "442.105263\n505.263158\n568.421053\n631.578947\n694.736842\n757.894737\n"
                                  "821.052632\n884.210526\n947.368421\n1010.526316\n1073.684211\n1136.842105\n2/1\n";
const char* const justMajor = "just major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2\n";
// Seven white keys of each octave on the seven degrees, black keys silent;
// A (key 69) at 440 Hz.
const char* const whiteKeys = "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

kel::tuning::TuningTable tableOf(const char* scale, const char* mapping = nullptr)
{
    const auto t = kel::tuning::makeTuning(std::string_view(scale),
                                   mapping != nullptr ? std::optional<std::string_view>(mapping) : std::nullopt);
    EXPECT_TRUE(t) << t.error.what;
    return t ? t.value->table : kel::tuning::TuningTable {};
}

// A plain sound: no drift, vibrato, pattern, chord or effects to move the pitch.
kel::sound::Controls plainControls(int engine)
{
    kel::sound::Controls c;
    c.engine = engine;
    c.motion = 0.0f;
    c.resonator = 0.0f;
    c.halo = 0.0f;
    c.space = 0.0f;
    return c;
}

struct Player
{
    kel::synth::Synth synth;
    kel::sound::Controls controls;

    Player(const kel::sound::Controls& c, const kel::tuning::TuningTable& table) : controls(c)
    {
        synth.prepare(rate, controls);
        synth.setTuning(table);
        synth.beginBlock(controls, {}, kel::player::HostPosition {}, 1 << 20);
    }
    void midi(const Bytes& b) { synth.handleMidi(b.data(), static_cast<int>(b.size()), 0); }
    void sysex(const Bytes& b) { synth.handleSysex(b.data(), b.size()); }
    std::vector<float> render(int n)
    {
        std::vector<float> l(static_cast<std::size_t>(n));
        std::vector<float> r(static_cast<std::size_t>(n));
        synth.render(l.data(), r.data(), n);
        return l;
    }
};

double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

struct PitchCase
{
    const char* what;
    int engine;
    const char* scale;
    const char* mapping;
    int key;
    double hz; // worked out by hand
};

class TunedPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(TunedPitch, SpectrumPeaksAtTheKeysFrequency)
{
    const PitchCase& p = GetParam();
    Player player(plainControls(p.engine), tableOf(p.scale, p.mapping));
    player.midi({ 0x90, static_cast<std::uint8_t>(p.key), 100 });
    player.render(12000); // past the attack
    const double f = partialNear(player.render(1 << 16), rate, p.hz);
    EXPECT_NEAR(cents(f, p.hz), 0.0, 0.5) << p.what << ": " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    BothEngines, TunedPitch,
    ::testing::Values(
        // 261.6256 * 2^(5/19)
        PitchCase { "19-EDO, five keys above 60", 1, nineteenEqual, nullptr, 65, 313.9776 },
        PitchCase { "19-EDO on the legacy engine", 0, nineteenEqual, nullptr, 65, 313.9776 },
        // 261.6256 * 2^(-7/19)
        PitchCase { "19-EDO below 60", 1, nineteenEqual, nullptr, 53, 202.6630 },
        // A = 440, C = 440 * 3/5 = 264, E = 264 * 5/4 = 330, G = 396
        PitchCase { "just major: E", 1, justMajor, whiteKeys, 64, 330.0 },
        PitchCase { "just major: G", 0, justMajor, whiteKeys, 67, 396.0 },
        PitchCase { "just major: C above", 1, justMajor, whiteKeys, 72, 528.0 }),
    [](const ::testing::TestParamInfo<PitchCase>& i) { return "case" + std::to_string(i.index); });

TEST(TunedKeys, AnUnmappedKeyStartsNoVoiceInEitherEngine)
{
    for (int engine : { 0, 1 })
    {
        Player player(plainControls(engine), tableOf(justMajor, whiteKeys));
        player.midi({ 0x90, 61, 100 }); // C sharp: left out
        EXPECT_EQ(player.synth.soundingVoices(), 0);
        EXPECT_EQ(player.synth.legacy().activeVoices(), 0);
        const std::vector<float> out = player.render(4800);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; })) << "engine " << engine;

        player.midi({ 0x90, 60, 100 }); // a mapped key still plays
        EXPECT_EQ(player.synth.legacy().activeVoices(), 1);
    }
}

// The step's pitch ratio in the synth's tuning as it stands: 1 when either
// key is unmapped.
float tunedStep(const kel::tuning::TuningTable& t, int note, int offset)
{
    if (!t.isMapped(note) || !t.isMapped(note + offset))
        return 1.0f;
    return static_cast<float>(t.frequency(note + offset) / t.frequency(note));
}

// Every held voice steps by keys of the tuning as it is now, also after the
// tuning, the voice's note or the step changed while the pattern plays.
TEST(TunedKeys, PatternStepsMoveByKeysOfTheTuning)
{
    kel::sound::Controls c = plainControls(1);
    c.pattern = 1;
    Player player(c, tableOf(nineteenEqual));
    const struct
    {
        const char* what;
        std::function<void(Player&)> change;
    } phases[] = {
        { "19 equal", [](Player& p) { p.midi({ 0x90, 60, 100 }); } },
        { "a new table", [](Player& p) { p.synth.setTuning(tableOf(justMajor)); } },
        { "a tuning message moving the held key",
          [](Player& p) { p.sysex({ 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x40, 0x00, 0xF7 }); } },
        { "a second note", [](Player& p) { p.midi({ 0x90, 64, 100 }); } },
        { "unmapped keys around the note",
          [](Player& p) { p.synth.setTuning(tableOf(justMajor, whiteKeys)); } },
    };
    const auto stepMoves = [&player] {
        const kel::player::StepState& step = player.synth.engine().step();
        return step.active && step.gateOpen && !step.slide && step.offset != 0;
    };
    for (const auto& phase : phases)
    {
        // The change lands inside a step that moves the pitch.
        for (int i = 0; i < 48000 && !stepMoves(); ++i)
            player.render(1);
        phase.change(player);
        std::set<int> offsetsSeen;
        for (int i = 0; i < 24000; ++i)
        {
            player.render(1);
            if (!stepMoves())
                continue;
            const kel::player::StepState& step = player.synth.engine().step();
            for (const auto& v : player.synth.engine().voices())
                if (v.note >= 0 && v.gate)
                {
                    ASSERT_EQ(v.stepRatio, tunedStep(player.synth.tuning(), v.note, step.offset))
                        << phase.what << ", note " << v.note << ", offset " << step.offset;
                    offsetsSeen.insert(step.offset);
                }
        }
        EXPECT_FALSE(offsetsSeen.empty()) << phase.what << ": the pattern moved the pitch";
    }
}

TEST(TuningMessages, RetuneSoundingAndNextNotesOfBothEngines)
{
    Player player(plainControls(1), kel::tuning::TuningTable {});
    player.midi({ 0x90, 60, 100 });
    // Real-time single-note change: key 60 to 61 semitones and a half.
    const Bytes change { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x40, 0x00, 0xF7 };
    const double want = kel::tuning::equalTemperamentHz(61.5);

    player.sysex({ 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x05, 60, 61, 0x40, 0xF7 }); // too short
    EXPECT_TRUE(player.synth.tuning().equalTemperament) << "a malformed message changes nothing";

    player.sysex(change);
    EXPECT_DOUBLE_EQ(player.synth.engine().voices()[0].frequency, want) << "the sounding note";
    EXPECT_DOUBLE_EQ(player.synth.legacy().voices()[0].tunedHz, want);
    player.midi({ 0x80, 60, 0 });
    player.midi({ 0x90, 60, 100 });
    EXPECT_DOUBLE_EQ(player.synth.engine().voices()[1].frequency, want) << "the next note";
    EXPECT_DOUBLE_EQ(player.synth.legacy().voices()[1].tunedHz, want);
}

} // namespace
