// The standalone program's audio callback: device MIDI plays at its frame
// within the block, also when a device block is longer than the processor was
// prepared for, and the callback allocates nothing. This program replaces the
// heap functions with counting versions (realtime_counters.h).

#include "../processor_fixture.h"
#include "../realtime_counters.h"

#include "ProcessorRunner.h"

#include <gtest/gtest.h>

namespace
{
using kelstandalone::BlockMidiSource;
using kelstandalone::ProcessorRunner;

// A device's MIDI for the block being processed, as the JACK client holds it.
struct FakeDeviceMidi : BlockMidiSource
{
    juce::MidiBuffer midi;
    const juce::MidiBuffer& blockMidi() const noexcept override { return midi; }
};

constexpr int totalFrames = 2048;

// The processor fed directly in blocks of 512 with the events at their
// absolute frames: the reference the runner must reproduce bit for bit.
std::vector<float> direct(const std::vector<std::pair<juce::MidiMessage, int>>& played)
{
    PlayedProcessor p(48000.0, 512);
    std::vector<float> left;
    for (int start = 0; start < totalFrames; start += 512)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, frame] : played)
            if (frame >= start && frame < start + 512)
                midi.addEvent(message, frame - start);
        const auto b = p.block(512, midi);
        left.insert(left.end(), b.getReadPointer(0), b.getReadPointer(0) + 512);
    }
    return left;
}

// The same through the runner: device blocks of `deviceBlock` frames, the
// processor prepared for `preparedBlock`.
std::vector<float> throughRunner(const std::vector<std::pair<juce::MidiMessage, int>>& played, int deviceBlock,
                                 int preparedBlock)
{
    PlayedProcessor p(48000.0, 512);
    ProcessorRunner runner(*p.processor);
    FakeDeviceMidi device;
    runner.prepare(48000.0, preparedBlock, &device);

    std::vector<float> left(totalFrames), right(totalFrames);
    const juce::AudioIODeviceCallbackContext context {};
    for (int start = 0; start < totalFrames; start += deviceBlock)
    {
        device.midi.clear();
        for (const auto& [message, frame] : played)
            if (frame >= start && frame < start + deviceBlock)
                device.midi.addEvent(message, frame - start);
        float* outputs[] = { left.data() + start, right.data() + start };
        runner.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, deviceBlock, context);
    }
    return left;
}

float peak(const std::vector<float>& v, int from, int to)
{
    float p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max(p, std::abs(v[(size_t) i]));
    return p;
}
} // namespace

TEST(StandaloneRunner, DeviceMidiPlaysAtItsFrameWhateverTheBlocks)
{
    const std::vector<std::pair<juce::MidiMessage, int>> played = { { on(57), 300 }, { on(64), 777 }, { off(57), 1500 } };
    const auto reference = direct(played);
    ASSERT_EQ(peak(reference, 0, 300), 0.0f) << "the reference must be silent before the first note";
    ASSERT_GT(peak(reference, 300, totalFrames), 1e-4f);

    struct Case
    {
        int deviceBlock, preparedBlock;
    };
    for (const auto c : { Case { 512, 512 }, Case { 256, 256 }, Case { 1024, 128 }, Case { 64, 512 } })
    {
        SCOPED_TRACE("device block " + std::to_string(c.deviceBlock) + ", prepared " + std::to_string(c.preparedBlock));
        const auto played_ = throughRunner(played, c.deviceBlock, c.preparedBlock);
        int firstDifference = -1;
        for (int i = 0; i < totalFrames && firstDifference < 0; ++i)
            if (played_[(size_t) i] != reference[(size_t) i])
                firstDifference = i;
        EXPECT_EQ(firstDifference, -1);
    }
}

TEST(StandaloneRunner, CollectedMidiPlaysToo)
{
    PlayedProcessor p(48000.0, 256);
    ProcessorRunner runner(*p.processor);
    runner.prepare(48000.0, 256, nullptr);
    auto note = on(60);
    note.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    runner.collector().addMessageToQueue(note);

    std::vector<float> left(256), right(256);
    float p_ = 0.0f;
    const juce::AudioIODeviceCallbackContext context {};
    for (int block = 0; block < 20; ++block)
    {
        float* outputs[] = { left.data(), right.data() };
        runner.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, 256, context);
        p_ = std::max(p_, peak(left, 0, 256));
    }
    EXPECT_GT(p_, 1e-4f);
}

TEST(StandaloneRunner, CallbackAllocatesNothing)
{
    PlayedProcessor p(48000.0, 128);
    ProcessorRunner runner(*p.processor);
    FakeDeviceMidi device;
    device.midi.ensureSize(4096);
    runner.prepare(48000.0, 128, &device);

    std::vector<float> left(1024), right(1024), mono(1024);
    const juce::AudioIODeviceCallbackContext context {};
    for (int block = 0; block < 50; ++block)
    {
        device.midi.clear();
        for (int e = 0; e < 16; ++e)
            device.midi.addEvent(e % 2 == 0 ? on(40 + (block + e) % 40) : off(40 + (block + e - 1) % 40), (e * 61 + block) % 1024);
        // Three outputs: the third, which the instrument does not have, is silenced.
        float* outputs[] = { left.data(), right.data(), mono.data() };
        Watch w;
        w.run([&] { runner.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 3, 1024, context); });
        ASSERT_EQ(heapCalls.load(), 0) << "block " << block;
    }
    EXPECT_EQ(peak(mono, 0, 1024), 0.0f);
    EXPECT_GT(peak(left, 0, 1024), 0.0f);
}
