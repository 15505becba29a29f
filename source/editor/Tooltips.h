#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace keleditor
{

// What a control of the window is and how to use it, by the control's
// component name, for the controls that do not say it themselves.
struct NamedTooltip
{
    const char* name;
    const char* title; // what screen readers call it
    const char* tooltip; // nullptr: the control's own stays
};
const std::vector<NamedTooltip>& windowTooltips();

// Gives every component inside `window` named in windowTooltips() its tooltip,
// and its title where it has none.
void setWindowTooltips(juce::Component& window);

// The sentence every knob's tooltip ends with.
inline constexpr const char* knobHowTo =
    " Drag up or down (Shift for fine steps), double-click to reset, double-click the value to type it, "
    "right-click for a menu.";

} // namespace keleditor
