#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KelvatroProcessor;

namespace keleditor
{

// The tuning row under the keyboard: what plays (twelve-tone equal
// temperament, or the scale's description, its degree count and the
// mapping's file), LOAD SCALE..., LOAD MAPPING... and 12-TET. A file that
// cannot be used leaves the tuning as it was; the row then says why in one
// line (file, line, what is wrong) until the next change.
class TuningBar : public juce::Component
{
public:
    explicit TuningBar(KelvatroProcessor& owner);

    void resized() override;
    // Loads a .scl or .kbm file (a dropped one, or one chosen in the dialog).
    // False when the file was refused; the row shows why.
    bool loadFile(const juce::File& file);
    // True for a file this row can load: a .scl or a .kbm.
    static bool isTuningFile(const juce::String& path);
    // Back to twelve-tone equal temperament with no files.
    void equalTemperament();
    // Shows the tuning again when it changed elsewhere (a restored session).
    void refresh();
    // The row's line as shown now.
    juce::String shownText() const { return status.getText(); }

private:
    void showTuning();
    void choose(bool mapping);

    KelvatroProcessor& processor;
    juce::Label status { "tuning" };
    juce::TextButton scaleButton { juce::CharPointer_UTF8("LOAD SCALE\xe2\x80\xa6") };
    juce::TextButton mappingButton { juce::CharPointer_UTF8("LOAD MAPPING\xe2\x80\xa6") };
    juce::TextButton equalButton { "12-TET" };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastFolder;
    unsigned shownRevision = 0;
};

} // namespace keleditor
