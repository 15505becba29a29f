#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CosmicLook.h"
#include "FrameClock.h"
#include "Galaxy.h"
#include "Knob.h"
#include "PerformancePanel.h"
#include "PlayingKeyboard.h"
#include "SoundLibrary.h"
#include "SearchKeys.h"
#include "TextLook.h"
#include "TuningBar.h"
#include "WindowZoom.h"
#include "Zoom.h"

class KelvatroProcessor;

namespace keleditor
{

// The instrument's window: header with the sound name, the library column, the
// galaxy (or the performance panel), the knob column and strip, the action
// buttons and the on-screen keyboard. It changes the sound only through the
// parameter tree and the processor's sound operations, and talks to the audio
// thread only through the processor's atomics.
class Editor : public juce::AudioProcessorEditor, public juce::TooltipClient, public juce::FileDragAndDropTarget
{
public:
    static constexpr int knobCount = 11;

    explicit Editor(KelvatroProcessor& owner);
    ~Editor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The host's scale; the window's own zoom applies on top of it.
    void setScaleFactor(float newScale) override;
    bool keyPressed(const juce::KeyPress& key) override;
    // A .scl or .kbm file dropped on the window loads into the tuning.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    // What the painted readout under the mouse shows (the voice count and
    // level meter, the gene bars), or nothing; readoutTooltip takes a point
    // in layout pixels.
    juce::String getTooltip() override;
    juce::String readoutTooltip(juce::Point<int> position) const;
    juce::TooltipWindow& tooltipWindow() noexcept { return tooltips; }
    // A line of text that the window paints itself, in its box (in layout
    // pixels).
    struct PaintedLine
    {
        PaintedText look;
        juce::String text;
        juce::Rectangle<int> box;
        juce::Justification justification;
    };
    // The lines paint() draws, as the window is now.
    std::vector<PaintedLine> paintedLines() const;
    // The 20 Hz refresh; the actions run it too once they are done.
    void refresh();
    // Opens the sound-file dialog for saving or loading.
    void fileDialog(bool save);
    // Where that dialog starts: for saving, the sound's name in the user's sound
    // folder (made here if missing); for loading, the folder last used.
    juce::File dialogStart(bool save);
    // What a completed dialog does with the chosen file: save to it (as
    // soundFileToWrite names it, asking before it replaces a file the dialog
    // did not ask about), or take an undo snapshot and load it; a failure
    // shows a warning box.
    void fileChosen(const juce::File& file, bool save);
    // The knobs' MIDI controller badges and tooltip lines as they are now.
    void showControllers();
    // A MIDI learn entry of a knob's or the galaxy's menu, for the parameter
    // its offset belongs to.
    void controllerItem(int item, int row, int offset);
    // The galaxy's right-click menu: MIDI learn for its x and its y.
    juce::PopupMenu galaxyMenu();
    // The sliders, combo boxes and toggle of the performance pages that are
    // parameters (named after them), with their parameter's row: their
    // right-click opens the knobs' MIDI learn entries.
    std::vector<std::pair<Learnable*, int>> performanceControls;
    // Opens the map-file dialog in the user's map folder (made if missing);
    // what a completed one does: save or load, a refusal in a warning box.
    void midiMapDialog(bool save);
    void midiMapChosen(const juce::File& file, bool save);

private:
    // The steps of construction, in this order: the keyboard's range and
    // colours; the panels and knobs; the action buttons; the sound's name and
    // info; then, with the look installed, what each action does.
    void setUpKeyboard();
    void addPanels();
    void addButtons();
    void addSoundLabels();
    void connectActions();
    // Tab goes through the controls in reading order: the header, the
    // library, the galaxy's row and page, the knobs, the keyboard.
    void setFocusOrder();

    void saveTo(const juce::File& file);
    void load(const UserSound& sound);
    void snapshot();
    void undo();
    // The factory sound before or after the current one, wrapping around.
    enum class SoundStep
    {
        previous = -1,
        next = 1
    };
    void stepSound(SoundStep step);
    void chooseSound(int index);
    void togglePerform();
    void toggleAudition();
    void configureKnob(int k);
    // Asks for a repaint of the painted values that the refresh changed.
    void repaintReadouts(float levelBefore, int voicesBefore, const std::array<float, 6>& genesBefore);
    // Asks for a repaint of an area given in layout pixels.
    void repaintLayout(juce::Rectangle<int> area);

    KelvatroProcessor& kelvatro;
    // Where the user's own sounds are kept (created by the first save).
    const juce::File soundFolder;
    CosmicLook look;
    juce::TooltipWindow tooltips { this, 400 };
    Galaxy galaxy;
    PerformancePanel performancePanel;
    SoundLibrary browser;
    PlayingKeyboard keyboard;
    juce::Label octaveLabel { "keyboardOctave" };
public:
    // The tuning row under the keyboard.
    TuningBar tuningBar { kelvatro };
private:
    std::array<Knob, knobCount> knobs;
    std::array<juce::Label, knobCount> knobLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, knobCount> attachments;
    juce::TextButton newStarsButton { "NEW STARS" };
    juce::TextButton captureButton { "CAPTURE" };
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton homeButton { "HOME" };
    juce::TextButton panicButton { "PANIC" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton performButton { "PERFORM" };
    juce::ToggleButton auditionToggle { "AUDITION" };
    juce::TextButton helpButton { "?" };
    juce::Label nameLabel { "soundName" };
    juce::Label infoLabel { "soundInfo" };
    juce::Label descriptionLabel { "soundDescription" };

public:
    // The search box's keys: Escape gives them back to the keyboard.
    SearchKeys searchKeys;
    // The window's zoom and its button.
    WindowZoom zoom;
    // The undo slot: one stored sound, empty until the first snapshot.
    juce::ValueTree undoState;
    // The most recently opened file dialog.
    std::unique_ptr<juce::FileChooser> chooser;
    // The folder of the file last chosen in a dialog: the next LOAD starts there.
    juce::File lastFolder;
    // Output level for the header meter, decaying between peaks.
    float displayLevel = 0.0f;
    // The voice count and the six genes of the played genome shown under the
    // knob column, as the last refresh read them.
    int shownVoices = 0;
    std::array<float, 6> shownGenes {};
    // How much the contents grew with the window (contentScale of its size):
    // the children and the painting are drawn that much larger, laid out in
    // the window's size divided by it. The layout values below, the painting
    // and readoutTooltip work in these layout pixels.
    float growth = 1.0f;
    int layoutWidth = designWidth;
    int layoutHeight = designHeight;
    // Layout values, set by resized().
    int leftWidth = 220;
    int knobWidth = 232;
    static constexpr int top = 114;
    // Windows shorter than this lay out compactly (see resized()).
    static constexpr int compactBelow = 700;
    int mainHeight = 400;
    juce::Rectangle<int> galaxyArea;
    juce::Rectangle<int> bottomStrip;
    // Runs the refresh 20 times a second while the window is on screen.
    FrameClock refreshClock { *this, 20.0, [this] { refresh(); } };
    // Shows a failed file operation: an asynchronous warning box.
    std::function<void(const juce::String& title, const juce::String& message)> showWarning;
    // Asks whether to replace an existing file; answers through the callback
    // (asynchronously on screen).
    std::function<void(const juce::File& file, std::function<void(bool replace)> answer)> confirmReplace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

} // namespace keleditor
