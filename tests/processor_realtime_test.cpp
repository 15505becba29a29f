// Real-time safety of the block loop: this program replaces the heap
// functions and the mutex lock with counting versions (realtime_counters.h),
// and counts only while the audio-thread call under test runs on the calling
// thread.

#include "processor_fixture.h"
#include "realtime_counters.h"

#include "FactorySounds.h"
#include "ExpressionRamp.h"
#include "MidiLearn.h"
#include "Expression.h"
#include "MpeInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <set>

namespace
{

// Dense playing for one block: notes starting and ending inside the block,
// controllers and bends, deterministic per block number.
juce::MidiBuffer denseMidi(int blockNumber, int n)
{
    juce::MidiBuffer midi;
    juce::Random r(blockNumber * 7919 + 11);
    for (int e = 0; e < 6; ++e)
    {
        const int pos = r.nextInt(n);
        const int channel = 1 + r.nextInt(3);
        const int note = 24 + r.nextInt(84);
        if (r.nextBool())
            midi.addEvent(on(note, channel, 1 + r.nextInt(127)), pos);
        else
            midi.addEvent(off(note, channel), pos);
    }
    midi.addEvent(bend(r.nextInt(16384), 1 + r.nextInt(2)), r.nextInt(n));
    midi.addEvent(cc(1, r.nextInt(128), 1), r.nextInt(n));
    if (blockNumber % 5 == 0)
        midi.addEvent(cc(64, blockNumber % 10 == 0 ? 127 : 0, 1), r.nextInt(n));
    if (blockNumber % 23 == 22)
        midi.addEvent(cc(123, 0, 1), r.nextInt(n));
    return midi;
}

// Dense MPE playing for one block: notes on the member channels, each with
// its bend, pressure (a storm of it), timbre and poly aftertouch, master
// bends and now and then a configuration message or a half-sent RPN.
juce::MidiBuffer denseMpeMidi(int blockNumber, int n)
{
    juce::MidiBuffer midi;
    juce::Random r(blockNumber * 104729 + 3);
    for (int e = 0; e < 8; ++e)
    {
        const int channel = 2 + r.nextInt(15);
        const int note = 36 + r.nextInt(60);
        midi.addEvent(juce::MidiMessage::pitchWheel(channel, r.nextInt(16384)), r.nextInt(n));
        midi.addEvent(r.nextBool() ? on(note, channel, 1 + r.nextInt(127)) : off(note, channel), r.nextInt(n));
        for (int p = 0; p < 16; ++p)
            midi.addEvent(juce::MidiMessage::channelPressureChange(channel, r.nextInt(128)), r.nextInt(n));
        midi.addEvent(cc(74, r.nextInt(128), channel), r.nextInt(n));
        midi.addEvent(juce::MidiMessage::aftertouchChange(channel, note, r.nextInt(128)), r.nextInt(n));
    }
    midi.addEvent(bend(r.nextInt(16384), 1), r.nextInt(n));
    // The masters' pressure and timbre (coarse and fine), which reach every
    // note of their zone.
    for (const int master : { 1, 16 })
        for (int p = 0; p < 8; ++p)
        {
            midi.addEvent(juce::MidiMessage::channelPressureChange(master, r.nextInt(128)), r.nextInt(n));
            midi.addEvent(cc(74, r.nextInt(128), master), r.nextInt(n));
            midi.addEvent(cc(106, r.nextInt(128), master), r.nextInt(n));
        }
    if (blockNumber % 7 == 3)
    {
        const int master = r.nextBool() ? 1 : 16;
        midi.addEvent(cc(101, 0, master), 0);
        midi.addEvent(cc(100, r.nextBool() ? 6 : 0, master), 0);
        if (blockNumber % 14 == 3) // else left half-sent
            midi.addEvent(cc(6, r.nextInt(20), master), 0);
    }
    return midi;
}

// A host that listens to every parameter announcement and does nothing.
struct SilentHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

struct OutputCheck
{
    int nonFinite = 0;
    int subnormal = 0;
    int outOfRange = 0;
    float peak = 0.0f;

    void add(const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float x = b.getSample(ch, i);
                nonFinite += std::isfinite(x) ? 0 : 1;
                subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
                outOfRange += std::abs(x) <= 1.0f ? 0 : 1;
                peak = std::max(peak, std::abs(x));
            }
    }
};

} // namespace

TEST(ProcessorRealtime, CountersSeeAllocationsAndLocks)
{
    Watch w;
    w.run([] {
        auto* p = new int(3);
        delete p;
        std::mutex m;
        m.lock();
        m.unlock();
    });
    EXPECT_EQ(heapCalls.load(), 2);
    EXPECT_EQ(lockCalls.load(), 1);
}

TEST(ProcessorRealtime, EveryFactorySoundPlaysWithoutAllocationOrLockOfOurOwn)
{
    constexpr int blockSize = 256;
    constexpr int blocksPerSound = 24;

    PlayedProcessor pp(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<juce::MidiBuffer> midi;
    for (int b = 0; b < blocksPerSound; ++b)
        midi.push_back(denseMidi(b, blockSize));
    juce::MidiBuffer scratch;
    scratch.ensureSize(4096);

    // The keyboard state's own lock is the one lock allowed on this path.
    Watch keyboardLock;
    keyboardLock.run([&] { pp.processor->keyboardState.reset(); });
    ASSERT_EQ(keyboardLock.distinctMutexes(), 1);
    const void* allowedMutex = lockedMutexes[0].load();

    long heap = 0;
    long foreignLocks = 0;
    long blocks = 0;
    OutputCheck check;
    for (int sound = 0; sound < 96; ++sound)
    {
        pp.processor->loadFactorySound(sound, false);
        pp.set("pitchRoute", static_cast<float>(sound % 7));
        pp.set("modRoute", static_cast<float>((sound / 7) % 7));
        if (sound % 8 == 5)
            pp.set("engine", 0.0f);
        pp.processor->auditionRequest = sound % 3 == 0;

        for (int b = 0; b < blocksPerSound; ++b)
        {
            scratch.clear();
            scratch.addEvents(midi[static_cast<size_t>(b)], 0, -1, 0);
            if (b == 4)
            {
                pp.processor->screenPitch = -0.7f;
                pp.processor->screenPitchChanged = true;
                pp.processor->screenMod = 0.9f;
                pp.processor->screenModChanged = true;
            }
            if (b == 12)
                pp.processor->wheelResetRequest = true;
            if (b == 16 && sound % 11 == 0)
                pp.processor->snapRequest = true;

            Watch w;
            w.run([&] { pp.processor->processBlock(buffer, scratch); });
            heap += heapCalls.load();
            for (auto& slot : lockedMutexes)
                foreignLocks += slot.load() != nullptr && slot.load() != allowedMutex ? 1 : 0;
            EXPECT_LE(lockCalls.load(), 1);
            ++blocks;
            check.add(buffer);
        }
        if (sound == 50)
        {
            pp.processor->panicRequest = true;
            Watch w;
            w.run([&] { pp.processor->processBlock(buffer, scratch); });
            heap += heapCalls.load();
            EXPECT_EQ(lockCalls.load(), 2); // processNextMidiBuffer and the keyboard reset
        }
    }

    EXPECT_EQ(heap, 0);
    EXPECT_EQ(foreignLocks, 0);
    EXPECT_EQ(check.nonFinite, 0);
    EXPECT_EQ(check.subnormal, 0);
    EXPECT_EQ(check.outOfRange, 0);
    EXPECT_GT(check.peak, 0.01f);
    EXPECT_EQ(blocks, 96 * blocksPerSound);
}

TEST(ProcessorRealtime, DenseMpePlayingAllocatesNothingAndTakesNoLockOfOurOwn)
{
    constexpr int blockSize = 256;
    constexpr int blocks = 200;

    PlayedProcessor pp(48000.0, blockSize);
    pp.set("mpe", 1.0f);
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<juce::MidiBuffer> midi;
    for (int b = 0; b < blocks; ++b)
        midi.push_back(denseMpeMidi(b, blockSize));

    Watch keyboardLock;
    keyboardLock.run([&] { pp.processor->keyboardState.reset(); });
    const void* allowedMutex = lockedMutexes[0].load();

    long heap = 0;
    long foreignLocks = 0;
    OutputCheck check;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 2)
            pp.processor->loadFactorySound(b % 96, false);
        // Every destination of pressure and timbre in turn, in both engines.
        if (b % 25 == 0)
        {
            pp.set("pressureRoute", static_cast<float>((b / 25) % kel::sound::expressionDestinationCount));
            pp.set("timbreRoute", static_cast<float>((b / 25 + 1) % kel::sound::expressionDestinationCount));
            pp.set("engine", (b / 25) % 4 == 3 ? 0.0f : 1.0f);
        }
        Watch w;
        w.run([&] { pp.processor->processBlock(buffer, midi[static_cast<size_t>(b)]); });
        heap += heapCalls.load();
        for (auto& slot : lockedMutexes)
            foreignLocks += slot.load() != nullptr && slot.load() != allowedMutex ? 1 : 0;
        check.add(buffer);
    }
    EXPECT_EQ(heap, 0);
    EXPECT_EQ(foreignLocks, 0);
    EXPECT_EQ(check.nonFinite, 0);
    EXPECT_EQ(check.outOfRange, 0);
    EXPECT_GT(check.peak, 0.01f);
}

// A system-exclusive message is longer than a juce::MidiMessage keeps inline.
// The keyboard state copies every event of the block (its own allocations,
// measured here on their own); the block loop must add none for it.
TEST(ProcessorRealtime, SystemExclusiveMessagesAddNoAllocationOfOurOwn)
{
    constexpr int blockSize = 128;
    PlayedProcessor pp(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    pp.block(blockSize, events({ { on(60), 0 } }));

    const juce::uint8 payload[24] = { 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    const auto fill = [&] {
        midi.clear();
        midi.addEvent(juce::MidiMessage::createSysExMessage(payload, static_cast<int>(sizeof(payload))), 10);
        midi.addEvent(juce::MidiMessage::createSysExMessage(payload, static_cast<int>(sizeof(payload))), 50);
    };

    fill();
    Watch keyboardOnly;
    keyboardOnly.run([&] { pp.processor->keyboardState.processNextMidiBuffer(midi, 0, blockSize, false); });
    const long keyboardHeap = heapCalls.load();

    fill();
    Watch whole;
    whole.run([&] { pp.processor->processBlock(buffer, midi); });
    EXPECT_EQ(heapCalls.load(), keyboardHeap);
    EXPECT_EQ(pp.engine().voices()[0].note, 60);
}

// Tuning changes reach the audio thread two ways: MIDI Tuning Standard
// messages inside the block (single notes, and the scale/octave forms of one
// and of two bytes a pitch class) and a tuning the window loaded, taken at the
// block start. Neither may allocate or lock anything of ours; both retune the
// sounding note.
TEST(ProcessorRealtime, TuningChangesAllocateNothingAndTakeNoLock)
{
    constexpr int blockSize = 128;
    PlayedProcessor pp(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    pp.block(blockSize, events({ { on(60), 0 } }));
    const double before = pp.engine().voices()[0].frequency;

    using Bytes = std::vector<juce::uint8>;
    const Bytes singleNote { 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 60, 0x20, 0x00 };
    Bytes oneByte { 0x7F, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F };
    oneByte.insert(oneByte.end(), 12, 0x50);
    Bytes twoBytes { 0x7F, 0x7F, 0x08, 0x09, 0x03, 0x7F, 0x7F };
    for (int i = 0; i < 12; ++i)
        twoBytes.insert(twoBytes.end(), { 0x30, 0x00 });

    for (const Bytes* message : std::initializer_list<const Bytes*> { &singleNote, &oneByte, &twoBytes })
    {
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        midi.addEvent(juce::MidiMessage::createSysExMessage(message->data(), static_cast<int>(message->size())), 10);
        Watch keyboardOnly;
        keyboardOnly.run([&] { pp.processor->keyboardState.processNextMidiBuffer(midi, 0, blockSize, false); });
        const long keyboardHeap = heapCalls.load();
        const long keyboardLocks = lockCalls.load();

        Watch whole;
        whole.run([&] { pp.processor->processBlock(buffer, midi); });
        EXPECT_EQ(heapCalls.load(), keyboardHeap);
        EXPECT_EQ(lockCalls.load(), keyboardLocks);
    }
    EXPECT_NE(pp.engine().voices()[0].frequency, before) << "the sounding note follows";

    const auto loaded = kel::tuning::makeTuning(std::string_view("third\n1\n3/1\n"), std::nullopt);
    ASSERT_TRUE(loaded);
    pp.processor->setTuning(*loaded.value);
    juce::MidiBuffer none;
    Watch taking;
    taking.run([&] { pp.processor->processBlock(buffer, none); });
    EXPECT_EQ(heapCalls.load(), 0);
    EXPECT_FALSE(pp.engine().tuningTable().equalTemperament);
}

// Hosts may change the program inside their process call on the audio thread
// (the VST3 client's program parameter reaches setCurrentProgram from any
// thread the host uses; an LV2 host writes the factory index in run()). The load writes every parameter of the sound; after a
// state restore the next block reports them all to the host again. None of it
// may allocate, and the only locks taken are the framework's own, the ones any
// host automation takes: each parameter's listener lock, the parameter tree's,
// the processor's listener lock and the keyboard state's.
TEST(ProcessorRealtime, HostProgramChangeInsideProcessAllocatesNothingAndTakesNoLockOfOurOwn)
{
    constexpr int blockSize = 128;
    PlayedProcessor pp(48000.0, blockSize);
    SilentHost host;
    pp.processor->addListener(&host);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    pp.processor->processBlock(buffer, midi);

    Watch framework;
    framework.run([&] {
        pp.processor->keyboardState.reset();
        for (auto* p : pp.processor->getParameters())
        {
            const float v = p->getValue();
            p->setValueNotifyingHost(v < 0.5f ? 1.0f : 0.0f);
            p->setValueNotifyingHost(v);
        }
        pp.processor->updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
    });
    const auto allowed = framework.mutexes();
    // A user's sound plays: the first change also drops its name.
    pp.processor->loadFactorySound(48, false);
    const juce::TemporaryFile file(".kelvatro");
    ASSERT_TRUE(pp.processor->saveSoundFile(file.getFile()));
    ASSERT_TRUE(pp.processor->loadSoundFile(file.getFile()));
    pp.processor->processBlock(buffer, midi);

    auto* factory = pp.processor->parameters.getParameter("factory");
    struct Way
    {
        const char* name;
        std::function<void(int)> choose;
    };
    const Way ways[] = {
        { "program change", [&](int program) { pp.processor->setCurrentProgram(program); } },
        { "write of the factory index",
          [&](int program) { factory->setValueNotifyingHost(factory->convertTo0to1(static_cast<float>(program))); } },
    };
    for (const auto& [way, program] : { std::pair { &ways[0], 12 }, std::pair { &ways[0], 95 }, std::pair { &ways[1], 0 },
                                        std::pair { &ways[1], 12 }, std::pair { &ways[0], 0 } })
    {
        SCOPED_TRACE(juce::String(way->name) + " " + juce::String(program));
        Watch w;
        pp.processor->announceRequest = true;
        w.run([&] {
            way->choose(program);
            pp.processor->processBlock(buffer, midi);
        });
        EXPECT_EQ(heapCalls.load(), 0);
        for (const void* m : w.mutexes())
            EXPECT_EQ(allowed.count(m), 1u) << "a lock the framework's parameter path does not take";
        EXPECT_EQ(pp.get("factory"), static_cast<float>(program));
        EXPECT_EQ(pp.processor->controls().genes, kel::sound::factorySoundControls(program).genes);
        EXPECT_FALSE(pp.processor->announceRequest.load());
        EXPECT_TRUE(pp.processor->userSoundName().isEmpty());
    }
    pp.processor->removeListener(&host);
}

// The MIDI input the audio thread will keep: zones and expression from a dense
// MPE stream (configuration messages, bend ranges, bends, pressure, 14-bit
// timbre, poly aftertouch on every channel), a storm of 7-bit and 14-bit
// controllers through learn and the controller map, and the expression ramps.
TEST(ProcessorRealtime, MpeInputMidiLearnAndControllerMapAllocateNothingAndTakeNoLock)
{
    kel::midi::MpeInput mpe;
    kel::midi::MidiMap map;
    kel::midi::MidiLearn learn;
    kel::midi::ExpressionRamp ramp;
    ramp.prepare(48000.0);
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("matter"), { { 20, false }, 0.0f, 1.0f, false, true }));
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("alien"), { { 2, true }, 0.2f, 0.8f, true, false }));
    const auto current = [](int) { return 0.5f; };

    long moves = 0;
    Watch w;
    w.run([&] {
        for (int i = 0; i < 20000; ++i)
        {
            const int channel = i % 16;
            const int value = (i * 37) % 128;
            const int master = i % 2 == 0 ? 0 : 15;
            const kel::midi::ChannelMessage stream[] = {
                kel::midi::control(master, 101, 0), kel::midi::control(master, 100, i % 3 == 0 ? 6 : 0),
                kel::midi::control(master, 6, value % 17), kel::midi::bend(channel, (i * 811) % 16384),
                kel::midi::pressure(channel, value), kel::midi::control(channel, 74, value),
                kel::midi::control(channel, 106, 127 - value), kel::midi::keyPressure(channel, value, value),
                kel::midi::control(channel, 20, value), kel::midi::control(channel, 2, value),
                kel::midi::control(channel, 34, 127 - value), kel::midi::control(channel, 64, value),
            };
            if (i % 100 == 0)
                learn.arm(kel::sound::parameterIndex(i % 200 == 0 ? "bloom" : "space"));
            for (const kel::midi::ChannelMessage& m : stream)
            {
                mpe.take(m);
                learn.take(m, mpe.zones().on(), map);
                moves += static_cast<long>(map.apply(m, mpe.zones().on(), current).count);
            }
            ramp.setTarget(mpe.expression(channel).pressureAmount());
            for (int s = 0; s < 8; ++s)
                ramp.next();
        }
    });
    EXPECT_EQ(heapCalls.load(), 0);
    EXPECT_EQ(lockCalls.load(), 0);
    EXPECT_GT(moves, 20000);
}

// A controller storm through the block loop: learned 7-bit and 14-bit
// controllers (one of them driving two parameters, one with soft takeover)
// move their parameters and announce them, a learn is waiting (so every
// controller is posted to the message thread, past the ring's size), and a
// new map arrives between blocks. The only locks are the framework's
// parameter path, as for any host automation.
TEST(ProcessorRealtime, ControllerStormThroughLearnedMapAllocatesNothing)
{
    constexpr int blockSize = 256;
    PlayedProcessor pp(48000.0, blockSize);
    SilentHost host;
    pp.processor->addListener(&host);
    kel::midi::MidiMap map;
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("matter"), { { 20, false }, 0.0f, 1.0f, false, true }));
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("bloom"), { { 20, false }, 0.2f, 0.8f, true, false }));
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("alien"), { { 2, true }, 0.0f, 1.0f, false, false }));
    pp.processor->midiLearning.setMap(map);
    ASSERT_TRUE(pp.processor->midiLearning.arm(kel::sound::parameterIndex("space")));

    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<juce::MidiBuffer> midi;
    for (int b = 0; b < 40; ++b)
    {
        juce::MidiBuffer m = denseMidi(b, blockSize);
        for (int i = 0; i < 48; ++i)
        {
            const int value = (b * 48 + i) * 37 % 128;
            m.addEvent(cc(20, value, 1 + i % 16), i * 5);
            m.addEvent(cc(2, value, 1 + i % 16), i * 5 + 1);
            m.addEvent(cc(34, 127 - value, 1 + i % 16), i * 5 + 2);
        }
        midi.push_back(m);
    }
    juce::MidiBuffer scratch;
    scratch.ensureSize(8192);
    scratch = midi[0];
    pp.processor->processBlock(buffer, scratch);

    Watch framework;
    framework.run([&] {
        pp.processor->keyboardState.processNextMidiBuffer(scratch, 0, blockSize, false);
        for (auto* p : pp.processor->getParameters())
            p->setValueNotifyingHost(p->getValue() < 0.5f ? 1.0f : 0.0f);
    });
    const auto allowed = framework.mutexes();

    for (int b = 1; b < static_cast<int>(midi.size()); ++b)
    {
        scratch = midi[static_cast<std::size_t>(b)];
        if (b == 20)
            pp.processor->midiLearning.setMap(map);
        Watch w;
        w.run([&] { pp.processor->processBlock(buffer, scratch); });
        EXPECT_EQ(heapCalls.load(), 0) << "block " << b;
        for (const void* m : w.mutexes())
            EXPECT_EQ(allowed.count(m), 1u) << "block " << b << ": a lock the framework's parameter path does not take";
    }
    pp.processor->removeListener(&host);
    EXPECT_EQ(pp.processor->midiLearning.poll(pp.processor->mpeShown.load()), kel::sound::parameterIndex("space")) << "the ring kept what the learn needs";
}
