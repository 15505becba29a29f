// The audio thread and the message thread at once. A host's audio thread plays
// notes, bends, controllers and all-notes-off block after block and automates
// parameters, while the message thread does everything a host and a player do:
// loads sounds, changes programs, captures, makes new stars, saves and restores
// the state and sound files, raises every request and plays the on-screen
// keyboard; with the window open it also presses the buttons, turns the
// controls, drags the galaxy, fires the timers and draws.
//
// Built with the thread sanitizer this is where a value shared without an
// atomic shows itself. In every build the output must stay finite, and at the
// end the last sound loaded must be what the parameters hold and what plays.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "FactorySounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace juce
{
// The message loop step that JUCE's own plug-in wrappers run on Linux hosts.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 256;
// How long each run lasts at least, and what both threads must have done by its end.
constexpr double runSeconds = 2.0;
constexpr int minimumRounds = 3;
constexpr long minimumBlocks = 200;

// Delivers what the message thread has pending: timers, clicks, repaints,
// asynchronous updates.
void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// The host's audio thread: processes blocks of varying size back to back, with
// the MIDI a player sends and, while allowed, parameter automation.
class AudioThread
{
public:
    explicit AudioThread(KelvatroProcessor& p) : processor(p)
    {
        processor.prepareToPlay(sampleRate, maxBlock);
        thread = std::thread([this] { run(); });
        waitForBlocks(1);
    }

    ~AudioThread() { stop(); }

    void waitForBlocks(long count) const
    {
        const long target = blockCount.load() + count;
        while (blockCount.load() < target)
            std::this_thread::yield();
    }

    // Ends automation; once this returns no automated write is still under way.
    void stopAutomating()
    {
        automating.store(false);
        waitForBlocks(2);
    }

    void stop()
    {
        if (!thread.joinable())
            return;
        running.store(false);
        thread.join();
    }

    long blocks() const { return blockCount.load(); }
    // Read after stop().
    long nonFiniteSamples = 0;
    float peak = 0.0f;

private:
    void run()
    {
        juce::AudioBuffer<float> storage(2, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize(4096);
        const auto& parameters = processor.getParameters();

        for (long b = 0; running.load(); ++b)
        {
            // Mostly full blocks, sometimes short ones and now and then none at all.
            const int n = b % 11 == 10 ? 0 : (b % 3 == 0 ? 1 + static_cast<int>((b * 37) % maxBlock) : maxBlock);
            juce::Random r(b);

            midi.clear();
            const int pos = n > 0 ? r.nextInt(n) : 0;
            const int note = 36 + r.nextInt(60);
            const int channel = 1 + r.nextInt(3);
            midi.addEvent(juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(1 + r.nextInt(127))), pos);
            midi.addEvent(juce::MidiMessage::noteOff(channel, 36 + r.nextInt(60)), n > 0 ? r.nextInt(n) : 0);
            midi.addEvent(juce::MidiMessage::pitchWheel(channel, r.nextInt(16384)), pos);
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 1, r.nextInt(128)), pos);
            if (b % 17 == 0)
                midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, b % 34 == 0 ? 127 : 0), pos);
            if (b % 29 == 0)
                midi.addEvent(juce::MidiMessage::allNotesOff(channel), pos);
            if (b % 31 == 0)
                midi.addEvent(juce::MidiMessage::allSoundOff(1), pos);
            if (b % 37 == 0)
                midi.addEvent(juce::MidiMessage::controllerEvent(channel, 121, 0), pos);

            if (automating.load() && b % 5 == 0)
                parameters[r.nextInt(parameters.size())]->setValueNotifyingHost(r.nextFloat());

            juce::AudioBuffer<float> buffer(storage.getArrayOfWritePointers(), 2, n);
            processor.processBlock(buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float x = buffer.getSample(ch, i);
                    nonFiniteSamples += std::isfinite(x) ? 0 : 1;
                    peak = std::max(peak, std::abs(x));
                }
            blockCount.store(b + 1);
        }
    }

    KelvatroProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<bool> automating { true };
    std::atomic<long> blockCount { 0 };
    std::thread thread;
};

struct Action
{
    const char* name;
    std::function<void()> run;
};

// What a host and a player do on the message thread, on the processor alone.
std::vector<Action> processorActions(KelvatroProcessor& p, juce::Random& r, const juce::File& soundFile)
{
    return {
        { "load a factory sound", [&] { p.loadFactorySound(r.nextInt(kel::sound::factorySoundCount), true); } },
        { "change program", [&] { p.setCurrentProgram(r.nextInt(p.getNumPrograms())); } },
        { "capture", [&] { p.captureSound(); } },
        { "new stars", [&] { p.newBranches(); } },
        { "move in the galaxy",
          [&] {
              p.setPhysical("x", r.nextFloat(), true);
              p.setPhysical("y", r.nextFloat(), true);
          } },
        { "save and restore the state",
          [&] {
              juce::MemoryBlock state;
              p.getStateInformation(state);
              p.loadFactorySound(r.nextInt(kel::sound::factorySoundCount), true);
              p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
          } },
        { "save and load a sound file",
          [&] {
              EXPECT_TRUE(p.saveSoundFile(soundFile));
              EXPECT_TRUE(p.loadSoundFile(soundFile));
          } },
        // Requests and readings come in bursts, so that the audio thread takes
        // some up or writes anew while the message thread is still at them.
        { "raise every request",
          [&] {
              auto& q = p.bridge.requests;
              for (int i = 0; i < 64; ++i)
              {
                  q.panic.store(i % 16 == 0);
                  q.wheelReset.store(true);
                  q.snap.store(true);
                  q.screenPitch.store(r.nextFloat() * 2.0f - 1.0f);
                  q.screenPitchChanged.store(true);
                  q.screenMod.store(r.nextFloat());
                  q.screenModChanged.store(true);
                  q.audition.store(r.nextBool());
                  std::this_thread::yield();
              }
          } },
        { "play the on-screen keyboard",
          [&] {
              const int note = 48 + r.nextInt(36);
              p.keyboardState.noteOn(1, note, 0.8f);
              p.keyboardState.noteOff(1, 48 + r.nextInt(36), 0.0f);
              if (r.nextInt(4) == 0)
                  p.keyboardState.allNotesOff(1);
          } },
        { "read what the audio thread shows",
          [&] {
              const auto& shown = p.bridge.published;
              for (int i = 0; i < 64; ++i)
              {
                  const auto wheeled = p.visualControls();
                  float sum = wheeled.x + shown.meterPeak.load() + shown.tempo.load() + shown.pitch.load()
                              + shown.mod.load() + static_cast<float>(shown.step.load() + shown.scopeWrite.load());
                  for (const auto& s : shown.scope)
                      sum += s.load();
                  EXPECT_TRUE(std::isfinite(sum));
                  EXPECT_GE(shown.voices.load(), 0);
                  std::this_thread::yield();
              }
          } },
    };
}

template <typename T>
void collect(juce::Component& c, std::vector<T*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
        collect(*child, found);
    }
}

template <typename T>
std::vector<T*> all(juce::Component& c)
{
    std::vector<T*> found;
    collect(c, found);
    return found;
}

template <typename T>
T* any(juce::Random& r, const std::vector<T*>& items)
{
    return items.empty() ? nullptr : items[static_cast<size_t>(r.nextInt(static_cast<int>(items.size())))];
}

// A press, a drag and a release across a component, as the mouse makes them.
void dragAcross(juce::Component& c, juce::Random& r)
{
    const auto point = [&] {
        return juce::Point<float>(r.nextFloat() * static_cast<float>(c.getWidth()),
                                  r.nextFloat() * static_cast<float>(c.getHeight()));
    };
    const auto event = [&](juce::Point<float> at, juce::Point<float> down) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down,
                                now, 1, at != down);
    };
    const auto down = point();
    c.mouseDown(event(down, down));
    const auto to = point();
    c.mouseDrag(event(to, down));
    c.mouseUp(event(to, down));
}

// What a player does in the window: every control of the window and its
// timers and painting, through the components themselves.
std::vector<Action> editorActions(keleditor::Editor& editor, juce::Random& r, const juce::File& soundFile)
{
    // The file buttons (SAVE, LOAD, the tuning's LOAD SCALE and LOAD MAPPING) open
    // dialogs; what a finished dialog does is fileChosen() and the tuning's own tests.
    // The zoom's menu opens a window and help a viewer: neither is played here.
    std::vector<juce::Button*> buttons;
    for (auto* b : all<juce::Button>(editor))
        if (b->getButtonText() != "SAVE" && !b->getButtonText().startsWith("LOAD") && b->getName() != "zoom"
            && b->getName() != "help")
            buttons.push_back(b);
    const auto sliders = all<juce::Slider>(editor);
    const auto boxes = all<juce::ComboBox>(editor);
    const auto lists = all<juce::ListBox>(editor);
    const auto texts = all<juce::TextEditor>(editor);
    std::vector<juce::Component*> surfaces;
    for (auto* c : all<juce::Component>(editor))
        if (c->getName() == "galaxy" || dynamic_cast<juce::MidiKeyboardComponent*>(c) != nullptr)
            surfaces.push_back(c);

    editor.showWarning = [](const juce::String& title, const juce::String&) { ADD_FAILURE() << title; };

    EXPECT_GE(buttons.size(), 10u);
    EXPECT_GE(sliders.size(), 11u);
    EXPECT_EQ(surfaces.size(), 2u);

    return {
        { "press a button", [&r, buttons] { any(r, buttons)->triggerClick(); } },
        { "turn a control",
          [&r, sliders] {
              auto* s = any(r, sliders);
              s->setValue(s->proportionOfLengthToValue(r.nextDouble()), juce::sendNotificationSync);
          } },
        { "choose in a menu",
          [&r, boxes] {
              if (auto* box = any(r, boxes))
                  box->setSelectedItemIndex(r.nextInt(std::max(box->getNumItems(), 1)), juce::sendNotificationSync);
          } },
        { "pick from the library",
          [&r, lists] {
              if (auto* list = any(r, lists); list != nullptr && list->getModel() != nullptr)
                  list->selectRow(r.nextInt(std::max(list->getModel()->getNumRows(), 1)));
          } },
        { "search the library",
          [&r, texts] {
              static const char* const words[] = { "", "a", "bass", "zz", "" };
              if (auto* t = any(r, texts))
                  t->setText(words[r.nextInt(5)], true);
          } },
        { "drag the galaxy or the keys", [&r, surfaces] { dragAcross(*any(r, surfaces), r); } },
        { "finish a file dialog", [&] { editor.fileChosen(soundFile, r.nextBool()); } },
        { "resize the window",
          [&] { editor.setSize(900 + r.nextInt(800), 650 + r.nextInt(470)); } },
        { "refresh", [&] { editor.refresh(); } },
        { "draw",
          [&] {
              const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
              EXPECT_EQ(image.getWidth(), editor.getWidth());
          } },
    };
}

// The parameters hold the factory sound `program` (with the player's own
// output level, MPE switch and routing of pressure and timbre, which sounds
// leave alone), and the sound plays
// exactly as on a new instance given it.
void expectHoldsAndPlays(KelvatroProcessor& p, int program)
{
    KelvatroProcessor fresh;
    fresh.loadFactorySound(program, true);
    fresh.setPhysical("gain", p.parameters.getRawParameterValue("gain")->load(), false);
    // The instrument's settings as they are (a switch holds whatever the host
    // last wrote, 0.26 reads as off): copied as they are.
    for (const char* id : kel::sound::instrumentSettings)
        fresh.parameters.getParameter(id)->setValueNotifyingHost(p.parameters.getParameter(id)->getValue());

    EXPECT_EQ(p.getCurrentProgram(), program);
    EXPECT_EQ(p.soundName(), juce::String(kel::sound::factorySounds[static_cast<size_t>(program)].name));
    EXPECT_FALSE(p.soundModified.load());
    const auto& held = p.getParameters();
    const auto& loaded = fresh.getParameters();
    ASSERT_EQ(held.size(), loaded.size());
    for (int i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->getValue(), loaded[i]->getValue()) << held[i]->getName(40);

    // A host prepares again before it plays on; from there on only the parameters
    // count. Automation may have left the output level anywhere: both play at the
    // default level, so that the comparison is never one of silences.
    const auto play = [](KelvatroProcessor& q) {
        q.setPhysical("gain", 0.65f, false);
        q.prepareToPlay(sampleRate, maxBlock);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, maxBlock);
        for (int b = 0; b < 24; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
            {
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8 { 100 }), 0);
                midi.addEvent(juce::MidiMessage::noteOn(2, 67, juce::uint8 { 90 }), 100);
            }
            if (b == 6)
                midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 10);
            if (b == 16)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            q.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + maxBlock);
            out.insert(out.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + maxBlock);
        }
        return out;
    };
    const auto heard = play(p);
    const auto expected = play(fresh);
    size_t firstDifference = 0;
    while (firstDifference < heard.size() && heard[firstDifference] == expected[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, heard.size()) << "the stressed instance plays differently from this sample on";
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.0f);
}

class ThreadsStress : public testing::TestWithParam<bool>
{
protected:
    void TearDown() override { soundFile.deleteFile(); }
    juce::File soundFile = juce::File::createTempFile(".kelvatro");
};

TEST_P(ThreadsStress, BothThreadsAtOnceKeepTheOutputFiniteAndEndOnTheLastSoundLoaded)
{
    const bool withEditor = GetParam();
    KelvatroProcessor processor;
    juce::Random r(withEditor ? 2 : 1);

    ASSERT_TRUE(processor.saveSoundFile(soundFile));

    AudioThread audio(processor);

    // The window opens and closes while the audio runs, as in a host.
    std::unique_ptr<juce::AudioProcessorEditor> window;
    auto actions = processorActions(processor, r, soundFile);
    if (withEditor)
    {
        window.reset(processor.createEditorIfNeeded());
        auto* editor = dynamic_cast<keleditor::Editor*>(window.get());
        ASSERT_NE(editor, nullptr);
        for (auto& a : editorActions(*editor, r, soundFile))
            actions.push_back(std::move(a));
    }

    // Rounds of every action once, in an order of their own, with the message
    // loop turning in between.
    std::vector<size_t> order(actions.size());
    std::iota(order.begin(), order.end(), size_t { 0 });
    std::mt19937 shuffler(withEditor ? 2u : 1u);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int rounds = 0;
    const auto enough = [&] {
        return rounds >= minimumRounds && audio.blocks() >= minimumBlocks
            && juce::Time::getMillisecondCounterHiRes() - start >= runSeconds * 1000.0;
    };
    while (!enough())
    {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (size_t i = 0; i < order.size(); ++i)
        {
            SCOPED_TRACE(actions[order[i]].name);
            actions[order[i]].run();
            if (i % 4 == 3)
                pumpMessages();
        }
        ++rounds;
    }
    pumpMessages();

    // The last word: one factory sound, loaded while the audio still plays.
    audio.stopAutomating();
    const int last = r.nextInt(kel::sound::factorySoundCount);
    processor.loadFactorySound(last, true);
    pumpMessages();
    audio.waitForBlocks(20);

    window.reset();
    pumpMessages();
    audio.waitForBlocks(2);
    audio.stop();

    EXPECT_EQ(audio.nonFiniteSamples, 0);
    EXPECT_GT(audio.peak, 0.0f);

    expectHoldsAndPlays(processor, last);
}

INSTANTIATE_TEST_SUITE_P(Window, ThreadsStress, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& open) { return open.param ? "Open" : "Closed"; });

} // namespace
