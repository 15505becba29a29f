// The processor's side of the host transport: what it reads from the play
// head at each block start, what it publishes for the rhythm page, and where
// it sets up the pattern clock (block start, and again after a note reset).

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    juce::Optional<double> bpm;
    juce::Optional<double> ppq;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setIsPlaying(playing);
        return info;
    }
};

} // namespace

TEST(ProcessorHost, BlockStartPublishesTheTransportAndSetsTheClockMode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        bool sync;
        bool hasPosition;
        juce::Optional<double> bpm;
        juce::Optional<double> ppq;
        bool playing;
        float tempoShown; // the "tempo" parameter is 133
        bool hostTempo;
        bool hostLock;
        double clockTempo;
    };
    const Case cases[] = {
        { "locked, tempo shown unclamped", true, true, 400.0, 3.0, true, 400.0f, true, true, 300.0 },
        { "locked at 90", true, true, 90.0, 3.0, true, 90.0f, true, true, 90.0 },
        { "stopped: free at the host tempo", true, true, 90.0, 3.0, false, 90.0f, true, false, 90.0 },
        { "no position: free at the host tempo", true, true, 90.0, {}, true, 90.0f, true, false, 90.0 },
        { "sync off", false, true, 90.0, 3.0, true, 133.0f, true, false, 133.0 },
        { "tempo not finite", true, true, nan, 3.0, true, 133.0f, false, false, 133.0 },
        { "tempo zero", true, true, 0.0, 3.0, true, 133.0f, false, false, 133.0 },
        { "play head without position", true, false, 90.0, 3.0, true, 133.0f, false, false, 133.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayedProcessor pp;
        pp.set("tempo", 133.0f);
        pp.set("sync", c.sync ? 1.0f : 0.0f);
        FakePlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        head.playing = c.playing;
        pp.processor->setPlayHead(&head);
        pp.block(64);

        EXPECT_FLOAT_EQ(pp.processor->tempoShown.load(), c.tempoShown);
        EXPECT_EQ(pp.processor->hostTempoShown.load(), c.hostTempo);
        EXPECT_EQ(pp.processor->hostLockShown.load(), c.hostLock);
        EXPECT_EQ(pp.engine().clock().hostLocked, c.hostLock);
        EXPECT_NEAR(pp.engine().clock().clockTempo, c.clockTempo, 1e-4);
        if (c.hostLock)
        {
            EXPECT_EQ(pp.engine().clock().blockPpq, *c.ppq);
        }
        pp.processor->setPlayHead(nullptr);
    }
}

// After an all-notes-off inside a locked block the clock takes the host
// position again at that sample, converted with the host's own sample rate
// (here below the engine's lowest rate, which the engine runs at instead).
TEST(ProcessorHost, NoteResetResyncsTheLockedClockAtItsSample)
{
    constexpr double hostRate = 4000.0;
    constexpr int n = 400;
    constexpr int resetAt = 100;
    PlayedProcessor pp(hostRate, n);
    ASSERT_EQ(pp.engine().sampleRate(), 8000.0);
    pp.set("pattern", 1.0f);

    FakePlayHead head;
    head.bpm = 120.0;
    head.ppq = 2.0;
    head.playing = true;
    pp.processor->setPlayHead(&head);

    pp.block(n, events({ { on(48), 0 } }));
    EXPECT_EQ(pp.engine().clock().blockPpq, 2.0);
    EXPECT_EQ(pp.engine().clock().samplesIntoBlock, static_cast<std::uint64_t>(n));

    head.ppq = 2.0 + n * 120.0 / (60.0 * hostRate);
    pp.block(n, events({ { cc(123, 0), resetAt } }));
    const double ppqAtReset = *head.ppq + resetAt * 120.0 / (60.0 * hostRate);
    EXPECT_TRUE(pp.engine().clock().hostLocked);
    EXPECT_DOUBLE_EQ(pp.engine().clock().blockPpq, ppqAtReset);
    EXPECT_EQ(pp.engine().clock().samplesIntoBlock, static_cast<std::uint64_t>(n - resetAt));
    EXPECT_DOUBLE_EQ(pp.engine().clock().nextBlockPpq, ppqAtReset + (n - resetAt) * 120.0 / (60.0 * hostRate));
    pp.processor->setPlayHead(nullptr);
}
