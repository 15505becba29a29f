#include "Knob.h"

#include "Learnable.h"

namespace keleditor
{

Knob::Knob()
{
    setWantsKeyboardFocus(true);
}

void Knob::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showMenuBy(*this, menu(), [this](int item) { menuChosen(item); });
        return;
    }
    setMouseDragSensitivity(e.mods.isShiftDown() ? fineDragPixels : normalDragPixels);
    juce::Slider::mouseDown(e);
}

void Knob::setBadge(const juce::String& text)
{
    if (text == badgeText)
        return;
    badgeText = text;
    repaint();
}

void Knob::paintOverChildren(juce::Graphics& g)
{
    // The knob's own accent where the window gave it one.
    paintBadge(*this, g, badgeText);
}

bool Knob::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        showTextBox();
        return true;
    }
    return juce::Slider::keyPressed(key);
}

juce::PopupMenu Knob::menu()
{
    juce::PopupMenu m;
    m.addSectionHeader(getTitle());
    m.addItem(resetItem, "Reset to " + getTextFromValue(getDoubleClickReturnValue()), isDoubleClickReturnEnabled());
    m.addItem(typeItem, "Type a value...");
    if (extendMenu)
    {
        m.addSeparator();
        extendMenu(m);
    }
    return m;
}

void Knob::menuChosen(int item)
{
    if (item == resetItem)
    {
        // With no mouse button down, the parameter takes it as one complete gesture.
        setValue(getDoubleClickReturnValue(), juce::sendNotificationSync);
    }
    else if (item == typeItem)
    {
        showTextBox();
    }
    else if (item >= firstExtraItem && onExtraItem)
    {
        onExtraItem(item);
    }
}

} // namespace keleditor
