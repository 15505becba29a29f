#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{

struct TimedEvent
{
    juce::MidiMessage message;
    int sample;
};

// A phrase with chords, a repeated note, pedal, bends, mod wheel and an
// all-notes-off, placed at absolute sample positions.
std::vector<TimedEvent> phrase()
{
    return {
        { on(45), 0 },          { on(57, 2), 37 },      { bend(12000), 300 },   { on(60), 301 },
        { cc(1, 90), 777 },     { off(45), 2000 },      { cc(64, 127), 2100 },  { on(64), 2100 },
        { off(64), 2600 },      { on(64), 2601 },       { bend(2000, 2), 4099 }, { off(57, 2), 5000 },
        { cc(64, 0), 6000 },    { cc(123, 0), 7000 },   { on(50), 7000 },       { on(62, 3, 30), 7513 },
        { cc(1, 0), 9000 },     { off(50), 11000 },     { on(38), 12288 },      { off(62, 3), 15000 },
    };
}

// Renders `total` samples in blocks whose sizes come from `nextSize`.
template <typename NextSize>
std::vector<float> render(int sound, int pattern, int total, NextSize nextSize)
{
    PlayedProcessor pp;
    pp.processor->loadFactorySound(sound, false);
    pp.set("pattern", static_cast<float>(pattern));
    pp.processor->prepareToPlay(48000.0, 512);

    const auto events = phrase();
    std::vector<float> out;
    int start = 0;
    while (start < total)
    {
        const int n = std::min(nextSize(), total - start);
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent(e.message, e.sample - start);
        const auto b = pp.block(n, midi);
        for (int i = 0; i < n; ++i)
        {
            out.push_back(b.getSample(0, i));
            out.push_back(b.getSample(1, i));
        }
        start += n;
    }
    return out;
}

} // namespace

TEST(ProcessorBlockSize, IrregularBlocksRenderBitIdenticalToFixedBlocks)
{
    struct Case
    {
        int sound;
        int pattern;
    };
    for (const Case c : { Case { 48, 0 }, Case { 48, 1 }, Case { 85, 7 }, Case { 3, 0 } })
    {
        SCOPED_TRACE("sound " + std::to_string(c.sound) + ", pattern " + std::to_string(c.pattern));
        constexpr int total = 16384;
        const auto fixed = render(c.sound, c.pattern, total, [] { return 256; });

        juce::Random r(c.sound + 17);
        const auto irregular = render(c.sound, c.pattern, total, [&r] { return 1 + r.nextInt(512); });

        ASSERT_EQ(fixed.size(), irregular.size());
        int firstDiff = -1;
        for (size_t i = 0; i < fixed.size() && firstDiff < 0; ++i)
            if (fixed[i] != irregular[i])
                firstDiff = static_cast<int>(i / 2);
        EXPECT_EQ(firstDiff, -1);
    }
}
