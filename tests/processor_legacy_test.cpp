// The legacy engine inside the block loop: what a legacy sound plays, how the
// two engines share the held notes when "engine" is switched between blocks,
// the legacy engine's narrow pitch bend and its published voice count.

#include "processor_fixture.h"

#include "Wheels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// A processor whose parameters are set before it is prepared again, so that
// both engines start snapped to them rather than gliding towards them.
PlayedProcessor preparedWith(std::initializer_list<std::pair<const char*, float>> values)
{
    PlayedProcessor pp;
    for (const auto& [id, value] : values)
        pp.set(id, value);
    pp.processor->prepareToPlay(rate, 512);
    return pp;
}

bool silent(const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample(ch, i) != 0.0f)
                return false;
    return true;
}

int allocated(const kel::synth::Engine& e)
{
    int count = 0;
    for (int i = 0; i < kel::synth::Engine::playableVoices; ++i)
        count += e.voices()[static_cast<size_t>(i)].note >= 0 ? 1 : 0;
    return count;
}

} // namespace

TEST(ProcessorLegacy, LegacySoundIsSilentWithoutNotes)
{
    auto pp = preparedWith({ { "engine", 0.0f }, { "space", 1.0f }, { "gain", 1.0f } });
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(silent(pp.block(512)));
    EXPECT_EQ(pp.processor->meterPeak.load(), 0.0f);
    EXPECT_EQ(pp.processor->voicesShown.load(), 0);
}

// A legacy sound plays its notes through the legacy engine alone, sample for
// sample what the engine makes of the wheel-routed record; the current
// engine's voices are started too but not rendered.
TEST(ProcessorLegacy, NotesPlayThroughTheLegacyEngineBitForBit)
{
    auto pp = preparedWith({ { "engine", 0.0f } });
    const kel::sound::Controls c = pp.processor->controls();

    kel::legacy::Engine reference;
    reference.prepare(rate);
    reference.reset();
    reference.snap(kel::legacy::fromControls(c));
    const kel::legacy::Controls input = kel::legacy::fromControls(kel::sound::applyWheels(c, 0.0f, 0.0f));

    std::vector<float> left, right;
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi = events({ { on(60, 1, 100), 10 }, { on(67, 2, 64), 300 } });
        if (b == 5)
            midi = events({ { off(60), 7 } });
        const auto out = pp.block(512, midi);
        for (int i = 0; i < 512; ++i)
        {
            if (b == 0 && i == 10)
                reference.noteOn(60, 1, 100.0f / 127.0f);
            if (b == 0 && i == 300)
                reference.noteOn(67, 2, 64.0f / 127.0f);
            if (b == 5 && i == 7)
                reference.noteOff(60, 1);
            const auto [l, r] = reference.tick(input);
            left.push_back(l);
            right.push_back(r);
        }
        ASSERT_EQ(channelOf(out, 0), std::vector<float>(left.end() - 512, left.end())) << "block " << b;
        ASSERT_EQ(channelOf(out, 1), std::vector<float>(right.end() - 512, right.end())) << "block " << b;
    }
    float peak = 0.0f;
    for (float s : left)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.001f);

    EXPECT_EQ(allocated(pp.engine()), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(pp.engine().voices()[static_cast<size_t>(i)].env, 0.0f);
        EXPECT_EQ(pp.engine().voices()[static_cast<size_t>(i)].phase, 0.0);
    }
}

// Both engines start every note, but only the selected one renders. Switched
// away, an engine's voices stay exactly where they were, also when their key
// is released meanwhile; selected again, that voice releases from the level it
// was left at and ends, while the still-held note plays on.
TEST(ProcessorLegacy, SwitchingEnginesFreezesTheDeselectedVoices)
{
    struct Frozen
    {
        float env;
        double phase;
        int note;
        bool operator==(const Frozen& o) const { return env == o.env && phase == o.phase && note == o.note; }
    };
    struct Case
    {
        const char* what;
        int first; // the engine that plays first, is deselected, then selected again
    };
    const Case cases[] = {
        { "current engine frozen", 1 },
        { "legacy engine frozen", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto pp = preparedWith({ { "engine", static_cast<float>(c.first) }, { "bloom", 0.0f } });
        auto& legacy = pp.processor->legacy;
        auto& engine = pp.engine();
        const auto frozen = [&](int i) {
            const auto k = static_cast<size_t>(i);
            return c.first == 1 ? Frozen { engine.voices()[k].env, engine.voices()[k].phase, engine.voices()[k].note }
                                : Frozen { legacy.voices()[k].env, legacy.voices()[k].carrierPhase, legacy.voices()[k].note };
        };

        pp.block(512, events({ { on(60), 0 }, { on(64), 0 } }));
        for (int b = 0; b < 8; ++b)
            pp.block(512);
        const Frozen held = frozen(0);
        const Frozen released = frozen(1);
        ASSERT_GT(released.env, 0.01f);

        pp.set("engine", static_cast<float>(1 - c.first));
        EXPECT_FALSE(silent(pp.block(512)));
        pp.block(512, events({ { off(64), 100 } }));
        for (int b = 0; b < 8; ++b)
            pp.block(512);
        EXPECT_TRUE(frozen(0) == held);
        EXPECT_TRUE(frozen(1) == released);
        EXPECT_FALSE(c.first == 1 ? engine.voices()[1].gate : legacy.voices()[1].gate);

        pp.set("engine", static_cast<float>(c.first));
        pp.block(1);
        EXPECT_LT(frozen(1).env, released.env);
        EXPECT_GT(frozen(1).env, 0.9f * released.env);
        if (c.first == 1)
        {
            EXPECT_EQ(engine.voices()[1].stage, kel::synth::Engine::release);
            EXPECT_EQ(frozen(1).env, released.env * engine.releaseFactor());
        }
        EXPECT_NE(frozen(0).phase, held.phase);

        int blocks = 0;
        while (frozen(1).note >= 0 && blocks < 400)
        {
            pp.block(512);
            ++blocks;
        }
        EXPECT_EQ(frozen(1).note, -1) << "the released voice never ended";
        EXPECT_EQ(frozen(0).note, 60);
    }
}

// With a 24-semitone bend range and the wheel fully up, the current engine
// plays two octaves up; the legacy engine stops at its own 2 semitones. Motion,
// vibrato and weirdness are 0 so that only the bend moves the pitch; the first
// sample's phase advance then gives each engine's frequency.
TEST(ProcessorLegacy, LegacyEngineBendsTwoSemitonesWhereTheCurrentBendsTwoOctaves)
{
    auto pp = preparedWith({ { "engine", 0.0f },
                             { "pitchRoute", 0.0f },
                             { "bendRange", 24.0f },
                             { "pitchDepth", 1.0f },
                             { "motion", 0.0f },
                             { "vibrato", 0.0f },
                             { "weird", 0.0f } });
    pp.processor->screenPitch = 1.0f;
    pp.processor->screenPitchChanged = true;
    pp.block(1, events({ { on(69), 0 } }));
    EXPECT_NEAR(pp.processor->legacy.voices()[0].carrierPhase, twoPi * 440.0 * std::exp2(2.0 / 12.0) / rate, 1e-12);

    pp.set("engine", 1.0f);
    pp.block(1);
    // Two passes at the doubled rate: 2 x (f / (2 x rate)).
    EXPECT_NEAR(pp.engine().voices()[0].phase, 4.0 * 440.0 / rate, 1e-9);
}

// The published voice count follows the selected engine: with a legacy sound
// it counts the legacy voices, which end on their own release while the
// current engine's copies, not rendered, stay allocated.
TEST(ProcessorLegacy, VoicesShownCountsTheLegacyVoices)
{
    auto pp = preparedWith({ { "engine", 0.0f }, { "bloom", 0.0f } });
    pp.block(512, events({ { on(60), 0 }, { on(64), 5 }, { on(67), 9 } }));
    EXPECT_EQ(pp.processor->voicesShown.load(), 3);

    pp.block(512, events({ { off(64), 0 } }));
    int blocks = 0;
    while (pp.processor->voicesShown.load() == 3 && blocks < 200)
    {
        pp.block(512);
        ++blocks;
    }
    EXPECT_EQ(pp.processor->voicesShown.load(), 2);
    EXPECT_EQ(pp.processor->legacy.activeVoices(), 2);
    EXPECT_EQ(allocated(pp.engine()), 3);

    pp.set("engine", 1.0f);
    pp.block(64);
    EXPECT_EQ(pp.processor->voicesShown.load(), 2) << "the current engine ends its never-sounded released copy";
}
