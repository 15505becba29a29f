#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Colours and slider formatting shared by the performance pages.
namespace kelui
{

const juce::Colour bg { 0xFF101725 };
const juce::Colour fg { 0xFFE5EDF6 };
const juce::Colour dim { 0xFF8D9DB1 };
const juce::Colour green { 0xFF8AF5DC };
const juce::Colour purple { 0xFFB29AFF };

// Linear horizontal slider with an editable 50 x 20 text box on the right that
// shows the value as a whole percentage ("46 %") and reads typed text back as
// percent / 100. Call it after the slider's parameter attachment: it replaces
// the text functions the attachment installs.
void percent(juce::Slider& slider);

} // namespace kelui
