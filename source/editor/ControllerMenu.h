#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ControllerLearning.h"
#include "Knob.h"

namespace keleditor
{

// MIDI learn on a control's right-click menu: learn (chosen again while it
// waits: cancel), forget, the range the controller moves the parameter over,
// inverted, soft takeover, and saving or loading a map file. What the
// control shows of it: a badge while it waits or once it has a controller.
struct ControllerMenu
{
    enum Item
    {
        learnItem = Knob::firstExtraItem + 50,
        forgetItem,
        fullRangeItem,
        upperHalfItem,
        lowerHalfItem,
        invertedItem,
        softTakeoverItem,
        saveMapItem,
        loadMapItem
    };

    // The entries for one parameter, their ids moved by offset (so that one
    // menu may hold the entries of several parameters).
    static void add(juce::PopupMenu& menu, const ControllerLearning& learning, int parameter, int offset = 0);
    // Does what an entry (of that offset) says; false for the map file
    // entries (the window opens their dialog) and for entries not of this menu.
    static bool choose(int item, ControllerLearning& learning, int parameter, int offset = 0);
    // The map file entry an item is, if any.
    static bool isMapFileItem(int item, int offset, bool& save);
    // How far apart the ids of two parameters' entries lie in one menu.
    static constexpr int offsetStep = 20;

    // "CC 20", "CC 2+34" for a pair, "MIDI?" while waiting, empty for none.
    static juce::String badge(const ControllerLearning& learning, int parameter);
    // The line the control's tooltip gains, empty for none.
    static juce::String tooltipLine(const ControllerLearning& learning, int parameter);
};

// The folder map files are kept in: "kelvatro/midi-maps" in the user's data
// folder. It is not created here.
juce::File midiMapFolder();

} // namespace keleditor
