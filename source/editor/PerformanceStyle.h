#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "Palette.h"

// Slider formatting shared by the performance pages.
namespace keleditor
{

// Linear horizontal slider with an editable 56 x 20 text box on the right that
// shows the value as a whole percentage ("46 %") and reads typed text back as
// percent / 100 (text that is no number leaves the value as it is); Tab
// reaches it and the arrows move it. Call it
// after the slider's parameter attachment: it replaces the text functions the
// attachment installs.
void percent(juce::Slider& slider);

// The number that typed text starts with (after spaces: an optional sign, then
// digits with at most one decimal point), or nothing when it starts with none.
std::optional<double> typedNumber(const juce::String& text);

// What a value box reads from typed percent: the value it shows, or, when the
// text is no number, the slider's value as it is.
void readTypedPercent(juce::Slider& slider);

// Makes a slider's value box leave the value as it is when the typed text is
// no number, instead of reading it as 0; numbers are read as before.
void keepValueOnText(juce::Slider& slider);

} // namespace keleditor
