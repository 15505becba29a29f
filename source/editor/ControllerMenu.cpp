#include "ControllerMenu.h"

#include "MidiMapText.h"
#include "UserSounds.h"

namespace keleditor
{

namespace
{

struct Range
{
    int item;
    const char* name;
    float minimum, maximum;
};

constexpr Range ranges[] = {
    { ControllerMenu::fullRangeItem, "Whole range", 0.0f, 1.0f },
    { ControllerMenu::upperHalfItem, "Upper half", 0.5f, 1.0f },
    { ControllerMenu::lowerHalfItem, "Lower half", 0.0f, 0.5f },
};

juce::String controllerName(const kel::midi::MidiController& c)
{
    if (c.fine)
        return "CC " + juce::String(c.number) + "+" + juce::String(c.number + kel::midi::pairOffset);
    return "CC " + juce::String(c.number);
}

} // namespace

void ControllerMenu::add(juce::PopupMenu& menu, const ControllerLearning& learning, int parameter, int offset)
{
    const bool waiting = learning.armed() == parameter;
    const auto m = learning.mapping(parameter);
    menu.addItem(learnItem + offset, waiting ? "Waiting for a MIDI controller (choose to cancel)" : "Learn MIDI controller", true,
                 waiting);
    if (!m.mapped())
    {
        menu.addItem(loadMapItem + offset, "Load MIDI map...");
        return;
    }
    menu.addItem(forgetItem + offset, "Forget MIDI controller (" + controllerName(m.controller) + ")");
    juce::PopupMenu range;
    for (const Range& r : ranges)
        range.addItem(r.item + offset, r.name, true, m.minimum == r.minimum && m.maximum == r.maximum);
    menu.addSubMenu("Controller range", range);
    menu.addItem(invertedItem + offset, "Controller inverted", true, m.inverted);
    menu.addItem(softTakeoverItem + offset, "Soft takeover", true, m.softTakeover);
    menu.addItem(saveMapItem + offset, "Save MIDI map...");
    menu.addItem(loadMapItem + offset, "Load MIDI map...");
}

bool ControllerMenu::choose(int item, ControllerLearning& learning, int parameter, int offset)
{
    item -= offset;
    auto m = learning.mapping(parameter);
    switch (item)
    {
    case learnItem:
        learning.arm(parameter);
        return true;
    case forgetItem:
        learning.forget(parameter);
        return true;
    case invertedItem:
        m.inverted = !m.inverted;
        return learning.setOptions(parameter, m);
    case softTakeoverItem:
        m.softTakeover = !m.softTakeover;
        return learning.setOptions(parameter, m);
    default:
        break;
    }
    for (const Range& r : ranges)
        if (item == r.item)
        {
            m.minimum = r.minimum;
            m.maximum = r.maximum;
            return learning.setOptions(parameter, m);
        }
    return false;
}

bool ControllerMenu::isMapFileItem(int item, int offset, bool& save)
{
    save = item - offset == saveMapItem;
    return save || item - offset == loadMapItem;
}

juce::String ControllerMenu::badge(const ControllerLearning& learning, int parameter)
{
    if (learning.armed() == parameter)
        return "MIDI?";
    const auto m = learning.mapping(parameter);
    return m.mapped() ? controllerName(m.controller) : juce::String();
}

juce::String ControllerMenu::tooltipLine(const ControllerLearning& learning, int parameter)
{
    if (learning.armed() == parameter)
        return "Waiting for a MIDI controller: move one (Escape cancels).";
    const auto m = learning.mapping(parameter);
    if (!m.mapped())
        return {};
    return "MIDI controller " + controllerName(m.controller) + (m.inverted ? ", inverted" : "")
           + (m.softTakeover ? ", soft takeover" : "") + ".";
}

juce::File midiMapFolder()
{
    return userDataHome().getChildFile(juce::String(kel::midi::midiMapFolder.data(), kel::midi::midiMapFolder.size()));
}

} // namespace keleditor
