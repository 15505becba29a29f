#include "TuningBar.h"

#include "Palette.h"
#include "PluginProcessor.h"
#include "StoredSoundText.h"
#include "TextLook.h"

namespace keleditor
{

TuningBar::TuningBar(KelvatroProcessor& owner) : processor(owner)
{
    status.setFont(juce::Font(smallestText));
    status.setJustificationType(juce::Justification::centredLeft);
    status.setMinimumHorizontalScale(0.8f);
    addAndMakeVisible(status);
    for (auto* b : { &scaleButton, &mappingButton, &equalButton })
        addAndMakeVisible(*b);
    scaleButton.setTooltip("Load a Scala scale (.scl): the pitch of each degree. Dropping a .scl or .kbm file on "
                           "the window loads it too.");
    mappingButton.setTooltip("Load a Scala keyboard mapping (.kbm): which key plays which degree, and the "
                             "reference key's frequency. Keys it leaves out are silent.");
    equalButton.setTooltip("Back to twelve-tone equal temperament, A = 440 Hz.");
    scaleButton.onClick = [this] { choose(false); };
    mappingButton.onClick = [this] { choose(true); };
    equalButton.onClick = [this] { equalTemperament(); };
    showTuning();
}

void TuningBar::resized()
{
    auto r = getLocalBounds();
    equalButton.setBounds(r.removeFromRight(58));
    r.removeFromRight(6);
    mappingButton.setBounds(r.removeFromRight(118));
    r.removeFromRight(6);
    scaleButton.setBounds(r.removeFromRight(100));
    r.removeFromRight(8);
    status.setBounds(r);
}

bool TuningBar::isTuningFile(const juce::String& path)
{
    return path.endsWithIgnoreCase(".scl") || path.endsWithIgnoreCase(".kbm");
}

bool TuningBar::loadFile(const juce::File& file)
{
    const bool mapping = file.hasFileExtension(".kbm");
    const std::string why = processor.loadTuningFile(file.getFullPathName().toStdString(),
                                                     file.getFileName().toStdString(), mapping);
    if (!why.empty())
    {
        status.setText(kelsound::fileNameText(why), juce::dontSendNotification);
        status.setColour(juce::Label::textColourId, amber);
        status.setTooltip(status.getText());
        return false;
    }
    showTuning();
    return true;
}

void TuningBar::equalTemperament()
{
    processor.setTuning(kel::tuning::Tuning {});
    showTuning();
}

void TuningBar::refresh()
{
    if (processor.tuningRevision() != shownRevision)
        showTuning();
}

void TuningBar::showTuning()
{
    shownRevision = processor.tuningRevision();
    const kel::tuning::Tuning t = processor.tuning();
    juce::String line = "TUNING  ";
    if (!t.hasScale())
        line << "12-TET";
    else
    {
        const juce::String description = kelsound::fileNameText(t.scale.description).trim();
        line << (description.isNotEmpty() ? description : juce::String("scale")) << "  ("
             << t.scale.degreeCount() << (t.scale.degreeCount() == 1 ? " degree)" : " degrees)");
    }
    if (t.hasMapping())
        line << "  /  " << (t.mappingName.empty() ? juce::String("keyboard mapping") : kelsound::fileNameText(t.mappingName));
    status.setText(line, juce::dontSendNotification);
    status.setColour(juce::Label::textColourId, muted);
    status.setTooltip("The tuning the instrument plays; it stays when you change sounds and is saved with the session.");
}

void TuningBar::choose(bool mapping)
{
    const juce::String title = mapping ? "Load a keyboard mapping" : "Load a scale";
    chooser = std::make_unique<juce::FileChooser>(title, lastFolder, mapping ? "*.kbm" : "*.scl", true, false);
    const juce::Component::SafePointer<TuningBar> safe(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [safe](const juce::FileChooser& fc) {
                             if (safe == nullptr || fc.getResult() == juce::File())
                                 return;
                             safe->lastFolder = fc.getResult().getParentDirectory();
                             safe->loadFile(fc.getResult());
                         });
}

} // namespace keleditor
