#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace keleditor
{

// A rotary knob that drags five times finer while Shift is held at the press.
class Knob : public juce::Slider
{
public:
    static constexpr int normalDragPixels = 250;
    static constexpr int fineDragPixels = 5 * normalDragPixels;

    void mouseDown(const juce::MouseEvent& e) override
    {
        setMouseDragSensitivity(e.mods.isShiftDown() ? fineDragPixels : normalDragPixels);
        juce::Slider::mouseDown(e);
    }
};

} // namespace keleditor
