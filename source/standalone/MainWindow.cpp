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
        // The editor is drawn at its zoom: its position and size are in its
        // own, unzoomed pixels.
        const float zoom = scale();
        editor->setTopLeftPosition((area.getTopLeft().toFloat() / zoom).roundToInt());
        if (fitting)
            return;
        // The window was made larger or smaller from its frame: the editor
        // takes the room, within its limits.
        int width = juce::roundToInt((float) area.getWidth() / zoom);
        int height = juce::roundToInt((float) area.getHeight() / zoom);
        if (auto* limits = editor->getConstrainer())
        {
            width = juce::jlimit(limits->getMinimumWidth(), limits->getMaximumWidth(), width);
            height = juce::jlimit(limits->getMinimumHeight(), limits->getMaximumHeight(), height);
        }
        if (std::abs(width - editor->getWidth()) > 1 || std::abs(height - editor->getHeight()) > 1)
            editor->setSize(width, height);
    }

    // The scale the editor is drawn at (its zoom: the transform is a plain scale).
    float scale() const { return std::max(editor->getTransform().mat00, 0.01f); }
    int noticeSpace() const { return notice.isVisible() ? noticeHeight : 0; }

    // Called after the content fitted the editor again (its size, its zoom or
    // the notice changed): the window's limits follow.
    std::function<void()> onFitted;

private:
    static constexpr int noticeHeight = 30;

    void fitToEditor()
    {
        const juce::ScopedValueSetter<bool> guard(fitting, true);
        const auto drawn = editor->getBoundsInParent();
        setSize(drawn.getWidth(), drawn.getHeight() + noticeSpace());
        resized();
        if (onFitted)
            onFitted();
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
    bool fitting = false; // true while the content takes the editor's size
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
    // Its frame resizes it, as the editor's corner does.
    setResizable(true, false);
    content->onFitted = [this] { followEditorLimits(); };
    followEditorLimits();
    centreWithSize(getWidth(), getHeight());
}

void MainWindow::followEditorLimits()
{
    auto& editor = content->getEditor();
    const auto* limits = editor.getConstrainer();
    if (limits == nullptr)
        return;
    const float zoom = content->scale();
    const auto frame = getContentComponentBorder();
    const int extraWidth = frame.getLeftAndRight();
    const int extraHeight = frame.getTopAndBottom() + content->noticeSpace();
    const auto zoomed = [zoom](int size) { return juce::roundToInt((float) size * zoom); };
    setResizeLimits(zoomed(limits->getMinimumWidth()) + extraWidth, zoomed(limits->getMinimumHeight()) + extraHeight,
                    zoomed(limits->getMaximumWidth()) + extraWidth, zoomed(limits->getMaximumHeight()) + extraHeight);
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
