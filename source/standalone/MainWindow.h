#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

#include "InstrumentHost.h"

namespace kelstandalone
{

// The program's window: the instrument's editor under an "Options" button in
// the title bar, and above the editor a one-line notice with a button to the
// audio settings while no audio device plays. It takes the size of the editor
// at its zoom; its frame resizes it as the editor's corner does.
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow(const juce::String& title, InstrumentHost& host, std::function<void()> closeRequested);
    ~MainWindow() override;

    // Shows `text` in the notice line, or hides the line when it is empty.
    void showNotice(const juce::String& text);
    juce::String noticeShown() const;

    void showAudioSettings();

    // Position and editor size, kept between runs.
    void store(juce::PropertySet& settings) const;
    void restore(const juce::PropertySet& settings);

    void closeButtonPressed() override;
    void resized() override;

private:
    class Content;
    // The frame's size limits: the editor's, at its zoom, with the title bar
    // and the notice line.
    void followEditorLimits();
    void showOptionsMenu();
    void loadStateFile();
    void saveStateFile();
    void askToReset();

    InstrumentHost& host;
    std::function<void()> closeRequested;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<Content> content;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace kelstandalone
