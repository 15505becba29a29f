#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace keleditor
{

// A rotary knob that drags five times finer while Shift is held at the press,
// turns with the arrow keys when it has the keyboard focus (Return types a
// value; Tab passes its value box by), and opens a menu
// on a right-click: back to the default, type a value, and whatever entries
// extendMenu adds (ids from firstExtraItem on, handed to onExtraItem).
class Knob : public juce::Slider
{
public:
    static constexpr int normalDragPixels = 250;
    static constexpr int fineDragPixels = 5 * normalDragPixels;

    enum MenuItem
    {
        resetItem = 1,
        typeItem = 2,
        firstExtraItem = 100
    };

    Knob();

    void mouseDown(const juce::MouseEvent& e) override;
    // The badge over the dial's corner.
    void paintOverChildren(juce::Graphics& g) override;
    // Arrows turn it; Return opens its value for typing.
    bool keyPressed(const juce::KeyPress& key) override;

    // The right-click menu as it is now.
    juce::PopupMenu menu();
    // Does what a menu entry says.
    void menuChosen(int item);

    // Adds entries to the menu (a later MIDI learn, for one).
    std::function<void(juce::PopupMenu&)> extendMenu;
    std::function<void(int item)> onExtraItem;

    // A few characters shown small over the dial's top right corner (a MIDI
    // controller's number); empty for none.
    void setBadge(const juce::String& text);
    const juce::String& badge() const noexcept { return badgeText; }

private:
    juce::String badgeText;
};

} // namespace keleditor
