#include "SearchKeys.h"

namespace keleditor
{

bool SearchKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::escapeKey)
    {
        if (onEscape)
            onEscape();
        return true;
    }
    // Only what types a character; editing keys (arrows, Backspace) repeat as usual.
    if (key.getTextCharacter() < ' ' || key.getModifiers().isCommandDown())
        return false;
    const int code = key.getKeyCode();
    if (held.contains(code))
        return true; // a repeat of a key that is still down
    held.add(code);
    return false;
}

bool SearchKeys::keyStateChanged(bool, juce::Component*)
{
    held.removeIf([this](int code) { return !isDown(code); });
    return false;
}

} // namespace keleditor
