#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

#include "CommandLine.h"
#include "InstrumentHost.h"
#include "MainWindow.h"
#include "NsmClient.h"
#include "QuitSignals.h"

namespace kelstandalone
{

// The standalone program. On its own it keeps its settings and last state in
// ~/.config/KELVATRO.settings; started by a session manager (NSM_URL set) it
// opens nothing until the manager names the session's folder and client id,
// then keeps everything in that folder.
class StandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void timerCallback() override;

    // Which audio device to open: the stored one (else the system's default),
    // the JACK server, or the stored one else the JACK server (in a session).
    enum class AudioChoice { stored, jack, storedElseJack };
    void start(std::unique_ptr<juce::PropertiesFile> settingsFile, AudioChoice audio);
    void startOnItsOwn();
    void checkSessionManagerAnswered();
    void stop();
    void storeState();
    void restoreState();
    juce::MemoryBlock sessionState();

    juce::String openSession(const juce::String& path, const juce::String& clientId);
    juce::String saveSession();
    void showWindow(bool shown);

    void askBeforeQuit();
    void saveSoundThenQuit();
    void saveSoundTo(const juce::File& file);

    juce::String applicationName { JucePlugin_Name };
    CommandLine options;
    JackClientOptions jack;
    QuitSignals quitSignals;
    std::unique_ptr<NsmClient> nsm;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<InstrumentHost> host;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::MemoryBlock savedSession;
    int ticks = 0;
    juce::uint32 announced = 0;
    static constexpr juce::uint32 announceTimeoutMs = 5000;
};

} // namespace kelstandalone
