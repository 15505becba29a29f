#include "MainWindow.h"

#include "StoredSoundText.h"

namespace kelstandalone
{

class MainWindow::Content : public juce::Component, private juce::ComponentListener
{
public:
    Content(KelvatroProcessor& processor, std::function<void()> openSettings)
        : editor(processor.createEditorIfNeeded()), processorRef(processor)
    {
        notice.setColour(juce::Label::textColourId, juce::Colours::black);
        notice.setColour(juce::Label::backgroundColourId, juce::Colours::lightgoldenrodyellow);
        settingsButton.onClick = std::move(openSettings);
        addChildComponent(notice);
        addChildComponent(settingsButton);
        addAndMakeVisible(*editor);
        editor->addComponentListener(this);
        fitToEditor();
    }

    ~Content() override
    {
        editor->removeComponentListener(this);
        processorRef.editorBeingDeleted(editor.get());
    }

    void setNotice(const juce::String& text)
    {
        if (text == notice.getText() && text.isNotEmpty() == notice.isVisible())
            return;
        notice.setText(text, juce::dontSendNotification);
        notice.setVisible(text.isNotEmpty());
        settingsButton.setVisible(text.isNotEmpty());
        fitToEditor();
    }

    juce::String noticeText() const { return notice.isVisible() ? notice.getText() : juce::String(); }
    juce::AudioProcessorEditor& getEditor() { return *editor; }

    void resized() override
    {
        auto area = getLocalBounds();
        if (notice.isVisible())
        {
            auto line = area.removeFromTop(noticeHeight);
            settingsButton.setBounds(line.removeFromRight(150).reduced(4));
            notice.setBounds(line);
        }
        editor->setTopLeftPosition(area.getTopLeft());
    }

private:
    static constexpr int noticeHeight = 30;

    int noticeSpace() const { return notice.isVisible() ? noticeHeight : 0; }

    void fitToEditor()
    {
        setSize(editor->getWidth(), editor->getHeight() + noticeSpace());
        resized();
    }

    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitToEditor();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KelvatroProcessor& processorRef;
    juce::Label notice;
    juce::TextButton settingsButton { "Audio settings..." };
};

MainWindow::MainWindow(const juce::String& title, InstrumentHost& h, std::function<void()> onClose)
    : juce::DocumentWindow(title, juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host(h),
      closeRequested(std::move(onClose))
{
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    juce::Component::addAndMakeVisible(optionsButton);
    optionsButton.setTriggeredOnMouseDown(true);
    optionsButton.onClick = [this] { showOptionsMenu(); };

    content = std::make_unique<Content>(host.processor(), [this] { showAudioSettings(); });
    setContentNonOwned(content.get(), true);
    centreWithSize(getWidth(), getHeight());
}

MainWindow::~MainWindow()
{
    clearContentComponent();
}

void MainWindow::showNotice(const juce::String& text)
{
    content->setNotice(text);
}

juce::String MainWindow::noticeShown() const
{
    return content->noticeText();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds(8, 6, 60, getTitleBarHeight() - 8);
}

void MainWindow::closeButtonPressed()
{
    if (closeRequested)
        closeRequested();
}

void MainWindow::store(juce::PropertySet& settings) const
{
    settings.setValue("windowX", getX());
    settings.setValue("windowY", getY());
    auto& editor = content->getEditor();
    settings.setValue("editorWidth", editor.getWidth());
    settings.setValue("editorHeight", editor.getHeight());
}

void MainWindow::restore(const juce::PropertySet& settings)
{
    auto& editor = content->getEditor();
    const auto width = settings.getIntValue("editorWidth", 0);
    const auto height = settings.getIntValue("editorHeight", 0);
    if (width > 0 && height > 0)
        editor.setSize(width, height);

    constexpr int unset = -100000;
    const auto x = settings.getIntValue("windowX", unset);
    const auto y = settings.getIntValue("windowY", unset);
    if (x != unset && y != unset)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (const auto* display = displays.getDisplayForPoint({ x, y }))
            setTopLeftPosition(juce::jlimit(display->userArea.getX(), juce::jmax(display->userArea.getX(), display->userArea.getRight() - getWidth()), x),
                               juce::jlimit(display->userArea.getY(), juce::jmax(display->userArea.getY(), display->userArea.getBottom() - getHeight()), y));
    }
}

void MainWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem("Audio/MIDI Settings...", [this] { showAudioSettings(); });
    menu.addSeparator();
    menu.addItem("Save current state...", [this] { saveStateFile(); });
    menu.addItem("Load a saved state...", [this] { loadStateFile(); });
    menu.addSeparator();
    menu.addItem("Reset to default state...", [this] { askToReset(); });
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(optionsButton));
}

void MainWindow::showAudioSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent>(
        host.devices(), 0, 0, 0, JackDevice::outputCount, true, false, true, false);
    selector->setSize(500, 450);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(selector.release());
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void MainWindow::saveStateFile()
{
    chooser = std::make_unique<juce::FileChooser>("Save current state", juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                         [this](const juce::FileChooser& fc)
                         {
                             if (fc.getResult() == juce::File())
                                 return;
                             juce::MemoryBlock data;
                             host.processor().getStateInformation(data);
                             if (! fc.getResult().replaceWithData(data.getData(), data.getSize()))
                                 juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error whilst saving",
                                                                        "Could not write " + fc.getResult().getFullPathName());
                         });
}

void MainWindow::loadStateFile()
{
    chooser = std::make_unique<juce::FileChooser>("Load a saved state", juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [this](const juce::FileChooser& fc)
                         {
                             if (fc.getResult() == juce::File())
                                 return;
                             // Read as a host's state is: a regular file of a bounded size
                             // holding the instrument's own state, or nothing changes.
                             juce::MemoryBlock data;
                             const auto file = fc.getResult();
                             if (! kelsound::readStoredFile(file, data, kelsound::maxStateBytes))
                                 juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error whilst loading",
                                                                        "Could not read " + file.getFullPathName() + " (not a regular file, or larger than 4 MiB)");
                             else if (data.getSize() == 0
                                      || kelsound::parseStoredText(kelsound::binaryXmlText(data.getData(), (int) data.getSize())) == nullptr)
                                 juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error whilst loading",
                                                                        file.getFullPathName() + " is not a saved KELVATRO state; nothing was changed.");
                             else
                                 host.processor().setStateInformation(data.getData(), (int) data.getSize());
                         });
}

void MainWindow::askToReset()
{
    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::QuestionIcon)
                       .withTitle("Reset to default state")
                       .withMessage("Go back to the start-up sound? The current sound is lost unless it was saved.")
                       .withButton("Reset")
                       .withButton("Cancel")
                       .withAssociatedComponent(this);
    juce::AlertWindow::showAsync(options, [this](int result)
    {
        if (result != 1)
            return;
        // As a fresh start: every value at its default, then the start-up sound.
        auto& processor = host.processor();
        processor.restoreSound(processor.defaultState, true);
        processor.loadFactorySound(KelvatroProcessor::startupSound, true);
    });
}

} // namespace kelstandalone
