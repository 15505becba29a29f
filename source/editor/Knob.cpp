#include "Knob.h"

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
        juce::Component::SafePointer<Knob> safe(this);
        menu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [safe](int item) {
            if (safe != nullptr && item != 0)
                safe->menuChosen(item);
        });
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
    if (badgeText.isEmpty())
        return;
    const juce::Font font(10.0f, juce::Font::bold);
    const float w = static_cast<float>(font.getStringWidth(badgeText)) + 6.0f;
    const juce::Rectangle<float> box(static_cast<float>(getWidth()) - w, 0.0f, w, 13.0f);
    // The knob's own accent where the window gave it one.
    const auto accent = getProperties()["accent"];
    g.setColour((accent.isVoid() ? juce::Colours::white : juce::Colour(static_cast<juce::uint32>(static_cast<int>(accent))))
                    .withAlpha(0.85f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(badgeText, box, juce::Justification::centred, false);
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
