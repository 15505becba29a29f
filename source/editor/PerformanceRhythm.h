#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "FrameClock.h"
#include "Learnable.h"
#include "Patterns.h"
#include "PerformanceStyle.h"

class SoundParameters;
class WindowBridge;

namespace keleditor
{

// The rhythm page: held-note pattern, host sync and tempo, gate, acid and
// chord settings, the clock status and a sixteen-step display of the running
// pattern.
// What one of the sixteen step boxes shows of a pattern's step.
struct StepLook
{
    juce::String pitch; // semitones above the held note ("+7", "0", "-5"), "-" for a rest
    bool rest = false;
    bool accent = false;
    bool slide = false; // slides into its pitch from the step before
};

// Step `index` (0 to 15) of `pattern`; an empty look for no pattern.
StepLook stepLook(const kel::sound::Pattern* pattern, int index);

class Rhythm : public juce::Component
{
public:
    Rhythm(SoundParameters& parameters, WindowBridge& bridge);
    ~Rhythm() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The 20 Hz refresh (also run once at construction).
    void refresh();

    SoundParameters& parameters;
    WindowBridge& bridge;
    LearnableControl<juce::ComboBox> patternBox;
    LearnableControl<juce::ComboBox> chordBox;
    LearnableControl<juce::Slider> tempoSlider;
    LearnableControl<juce::Slider> gateSlider;
    LearnableControl<juce::Slider> acidSlider;
    LearnableControl<juce::ToggleButton> syncToggle { "HOST SYNC" };
    // "HELD-NOTE PATTERN", "GATE", "ACID", "CHORD".
    std::array<juce::Label, 4> labels;
    juce::Label statusLabel;

    // The area of the sixteen step boxes.
    juce::Rectangle<int> stepArea() const;

private:
    // What the step display shows, as the last refresh read it.
    int shownPattern = 0;
    int shownStep = -1;
    bool shownCurrentEngine = true;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<ComboBoxAttachment> patternAttachment;
    std::unique_ptr<ComboBoxAttachment> chordAttachment;
    std::unique_ptr<SliderAttachment> tempoAttachment;
    std::unique_ptr<SliderAttachment> gateAttachment;
    std::unique_ptr<SliderAttachment> acidAttachment;
    std::unique_ptr<ButtonAttachment> syncAttachment;

    FrameClock refreshClock { *this, 20.0, [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rhythm)
};

} // namespace keleditor
