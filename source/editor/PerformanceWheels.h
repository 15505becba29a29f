#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "FrameClock.h"
#include "Learnable.h"
#include "PerformanceStyle.h"

class SoundParameters;
class WindowBridge;

namespace keleditor
{

// The wheels page: on-screen pitch wheel (springs back to the centre) and mod
// wheel (latches), their destinations and depths, the bend range, a reset,
// the MPE switch and the destinations and depths of each note's pressure and
// timbre.
// The wheels reach the audio thread through the processor's screen-wheel
// atomics and follow what it publishes while the mouse is not on them.
class Wheels : public juce::Component
{
public:
    Wheels(SoundParameters& parameters, WindowBridge& bridge);
    ~Wheels() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The 20 Hz refresh (also run once at construction).
    void refresh();

    SoundParameters& parameters;
    WindowBridge& bridge;
    juce::Slider pitchWheel;
    juce::Slider modWheel;
    keleditor::LearnableControl<juce::Slider> pitchDepth;
    keleditor::LearnableControl<juce::Slider> modDepth;
    keleditor::LearnableControl<juce::ComboBox> pitchRoute;
    keleditor::LearnableControl<juce::ComboBox> modRoute;
    keleditor::LearnableControl<juce::ComboBox> bendRange;
    juce::TextButton resetButton { "RESET WHEELS" };
    // Per-note expression: each note on its own channel, with its own bend,
    // pressure and timbre; where pressure and timbre act, and how far.
    juce::ToggleButton mpeToggle { "MPE" };
    keleditor::LearnableControl<juce::ComboBox> pressureRoute;
    keleditor::LearnableControl<juce::Slider> pressureDepth;
    keleditor::LearnableControl<juce::ComboBox> timbreRoute;
    keleditor::LearnableControl<juce::Slider> timbreDepth;
    // "PITCH WHEEL", "MOD WHEEL / CC1", "DESTINATION" twice, "DEPTH" twice.
    std::array<juce::Label, 6> labels;

private:
    // The sound plays on the current engine (not the legacy one), as the last
    // refresh read it: it picks the hint under the wheels.
    bool shownCurrentEngine = true;

    void sendPitch();
    void sendMod();
    void resetWheels();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<SliderAttachment> pitchDepthAttachment;
    std::unique_ptr<SliderAttachment> modDepthAttachment;
    std::unique_ptr<ComboBoxAttachment> pitchRouteAttachment;
    std::unique_ptr<ComboBoxAttachment> modRouteAttachment;
    std::unique_ptr<ComboBoxAttachment> bendRangeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> mpeAttachment;
    std::unique_ptr<ComboBoxAttachment> pressureRouteAttachment;
    std::unique_ptr<SliderAttachment> pressureDepthAttachment;
    std::unique_ptr<ComboBoxAttachment> timbreRouteAttachment;
    std::unique_ptr<SliderAttachment> timbreDepthAttachment;

    keleditor::FrameClock refreshClock { *this, 20.0, [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Wheels)
};

} // namespace keleditor
