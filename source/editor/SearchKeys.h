#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace keleditor
{

// Keys in the library's search box: Escape leaves the box (onEscape gives the
// keys back to the keyboard), and a letter held down types once: its repeats
// do not pile up in the box.
class SearchKeys : public juce::KeyListener
{
public:
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;

    std::function<void()> onEscape;
    // Whether a key is held now (tests replace it).
    std::function<bool(int keyCode)> isDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };

private:
    juce::Array<int> held; // keys that typed and are still down
};

} // namespace keleditor
