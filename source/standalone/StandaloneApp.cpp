#include "StandaloneApp.h"

#include "UserSounds.h"

#include <iostream>

namespace kelstandalone
{
namespace
{
// The sound as readable XML; "filterState" (the same in JUCE's binary form) is
// where earlier versions kept it, read when there is nothing newer.
constexpr const char* soundKey = "sound";
constexpr const char* oldStateKey = "filterState";
constexpr const char* audioKey = "audioSetup";
constexpr const char* windowShownKey = "windowShown";

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = JucePlugin_Name;
    o.filenameSuffix = ".settings";
    o.folderName = "~/.config";
    o.osxLibrarySubFolder = "Application Support";
    return o;
}

std::vector<std::string> arguments(const juce::StringArray& parameters)
{
    std::vector<std::string> result;
    for (const auto& p : parameters)
        result.push_back(p.toStdString());
    return result;
}
} // namespace

StandaloneApp::StandaloneApp() = default;

void StandaloneApp::initialise(const juce::String&)
{
    options = parseCommandLine(arguments(getCommandLineParameterArray()));

    nsm = NsmClient::connect(juce::SystemStats::getEnvironmentVariable("NSM_URL", {}),
                             { [this](const juce::String& path, const juce::String&, const juce::String& id) { return openSession(path, id); },
                               [this] { return saveSession(); },
                               [this](bool shown) { showWindow(shown); } });

    if (nsm != nullptr)
    {
        // Nothing opens before the session manager names the session.
        nsm->announce(JucePlugin_Name, juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFileName());
        announced = juce::Time::getMillisecondCounter();
    }
    else
        startOnItsOwn();
    startTimer(250);
}

void StandaloneApp::startOnItsOwn()
{
    if (! options.jackName.empty())
    {
        // The ALSA-sequencer client takes the application's name.
        applicationName = juce::String::fromUTF8(options.jackName.c_str());
        jack.clientName = applicationName;
    }
    // A JACK client name asks for JACK now, whatever device was stored.
    start(std::make_unique<juce::PropertiesFile>(settingsOptions()),
          options.jackName.empty() ? AudioChoice::stored : AudioChoice::jack);

    if (! options.soundFile.empty())
    {
        const juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(options.soundFile.c_str())));
        if (! host->processor().loadSoundFile(file))
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Cannot open the sound",
                                                   file.getFullPathName() + " is not a KELVATRO sound.");
    }
}

void StandaloneApp::checkSessionManagerAnswered()
{
    // A stale NSM_URL (no manager there) or a refusal must not leave the
    // program without a window: it then runs on its own.
    const auto welcome = nsm->welcome();
    const bool silent = welcome == NsmClient::Welcome::waiting && juce::Time::getMillisecondCounter() - announced > announceTimeoutMs;
    if (nsm->isOpen() || (welcome != NsmClient::Welcome::refused && ! silent))
        return;
    std::cerr << "KELVATRO: the session manager at NSM_URL " << (silent ? "does not answer" : "refused the program")
              << "; running without it\n";
    nsm = nullptr;
    startOnItsOwn();
}

void StandaloneApp::start(std::unique_ptr<juce::PropertiesFile> settingsFile, AudioChoice audio)
{
    settings = std::move(settingsFile);
    host = std::make_unique<InstrumentHost>(jack);
    restoreState();

    const auto setup = audio == AudioChoice::jack ? nullptr : settings->getXmlValue(audioKey);
    host->openAudio(setup.get(), audio != AudioChoice::stored);
    host->openMidiPort();

    window = std::make_unique<MainWindow>(applicationName, *host, [this] { systemRequestedQuit(); });
    window->restore(*settings);
    window->showNotice(host->audioProblem());
    showWindow(settings->getBoolValue(windowShownKey, true));
}

void StandaloneApp::stop()
{
    window = nullptr;
    host = nullptr;
    settings = nullptr;
}

void StandaloneApp::restoreState()
{
    juce::MemoryBlock data;
    if (const auto sound = settings->getXmlValue(soundKey))
        juce::AudioProcessor::copyXmlToBinary(*sound, data);
    else
        data.fromBase64Encoding(settings->getValue(oldStateKey));

    // The state carries what the sound was loaded as, so the window's "*"
    // and the question on quitting hold after a restart too.
    if (data.getSize() > 0)
        host->processor().setStateInformation(data.getData(), (int) data.getSize());
}

juce::MemoryBlock StandaloneApp::sessionState()
{
    juce::MemoryBlock data;
    if (host != nullptr)
        host->processor().getStateInformation(data);
    return data;
}

void StandaloneApp::storeState()
{
    if (settings == nullptr || host == nullptr)
        return;
    const auto state = sessionState();
    if (const auto sound = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize()))
    {
        settings->setValue(soundKey, sound.get());
        settings->removeValue(oldStateKey);
    }
    if (const auto setup = host->chosenAudioSetup())
        settings->setValue(audioKey, setup.get());
    if (window != nullptr)
        window->store(*settings);
    settings->saveIfNeeded();
}

juce::String StandaloneApp::openSession(const juce::String& path, const juce::String& clientId)
{
    const juce::File folder(path);
    if (! folder.createDirectory())
        return "Cannot create the folder " + path;

    stop();
    applicationName = clientId;
    jack.clientName = clientId;
    jack.connectOutputs = false;
    start(std::make_unique<juce::PropertiesFile>(folder.getChildFile(juce::String(JucePlugin_Name) + ".settings"), settingsOptions()), AudioChoice::storedElseJack);
    savedSession = sessionState();
    return {};
}

juce::String StandaloneApp::saveSession()
{
    if (settings == nullptr)
        return "No session is open";
    storeState();
    if (window != nullptr)
        settings->setValue(windowShownKey, window->isVisible());
    if (! settings->save())
        return "Cannot write " + settings->getFile().getFullPathName();
    savedSession = sessionState();
    nsm->setDirty(false);
    return {};
}

void StandaloneApp::showWindow(bool shown)
{
    if (window == nullptr)
        return;
    window->setVisible(shown);
    if (shown)
        window->toFront(true);
    if (nsm != nullptr)
        nsm->setGuiShown(shown);
}

void StandaloneApp::timerCallback()
{
    if (quitSignals.received())
    {
        // A session manager's SIGTERM (or Ctrl+C): quit now, without questions;
        // on its own the program keeps its state for the next run.
        if (nsm == nullptr)
            storeState();
        stopTimer();
        quit();
        return;
    }

    if (nsm != nullptr && ! nsm->isOpen())
        checkSessionManagerAnswered();
    if (host == nullptr)
        return;

    if (++ticks % 4 == 0)
        host->watchAudio();
    if (window != nullptr)
        window->showNotice(host->audioProblem());
    if (nsm != nullptr && nsm->isOpen())
        nsm->setDirty(sessionState() != savedSession);
}

void StandaloneApp::systemRequestedQuit()
{
    if (nsm != nullptr)
    {
        // Under a session manager, closing the window hides it; the manager quits the program.
        showWindow(false);
        return;
    }

    if (host != nullptr && host->processor().soundModified.load())
        askBeforeQuit();
    else
        quit();
}

void StandaloneApp::askBeforeQuit()
{
    auto box = juce::MessageBoxOptions()
                   .withIconType(juce::MessageBoxIconType::QuestionIcon)
                   .withTitle("Quit KELVATRO")
                   .withMessage("The sound \"" + host->processor().soundName() + "\" was changed and not saved. Save it before quitting?")
                   .withButton("Save...")
                   .withButton("Discard")
                   .withButton("Cancel")
                   .withAssociatedComponent(window.get());
    juce::AlertWindow::showAsync(box, [this](int result)
    {
        if (result == 1)
            saveSoundThenQuit();
        else if (result == 2)
            quit();
    });
}

void StandaloneApp::saveSoundThenQuit()
{
    // The file is chosen and named as SAVE in the window does it.
    auto folder = keleditor::userSoundFolder();
    folder.createDirectory();
    const auto proposed = folder.getChildFile(keleditor::soundFileName(host->processor().soundName()) + ".kelvatro");
    chooser = std::make_unique<juce::FileChooser>("Save KELVATRO sound", proposed, "*.kelvatro", true, false);
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                         [this](const juce::FileChooser& fc)
                         {
                             const auto chosen = fc.getResult();
                             if (chosen == juce::File())
                                 return; // cancelled: keep running
                             // The dialog asked about the file it returned, not about the one with the ending added.
                             const auto target = keleditor::soundFileToWrite(chosen);
                             if (target != chosen && target.exists())
                                 juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                                                  .withIconType(juce::MessageBoxIconType::QuestionIcon)
                                                                  .withTitle("Replace the sound?")
                                                                  .withMessage(target.getFileName() + " exists already. Replace it?")
                                                                  .withButton("Replace")
                                                                  .withButton("Cancel")
                                                                  .withAssociatedComponent(window.get()),
                                                              [this, target](int result)
                                                              {
                                                                  if (result == 1)
                                                                      saveSoundTo(target);
                                                              });
                             else
                                 saveSoundTo(target);
                         });
}

void StandaloneApp::saveSoundTo(const juce::File& file)
{
    if (host->processor().saveSoundFile(file))
        quit();
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Cannot save the sound",
                                               "Could not write " + file.getFullPathName());
}

void StandaloneApp::shutdown()
{
    stopTimer();
    if (nsm == nullptr)
        storeState();
    stop();
    nsm = nullptr;
}

} // namespace kelstandalone
