#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The first component of type T named `name` anywhere inside `parent`, or
// nullptr.
template <typename T>
T* findComponent(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
    {
        if (c->getName() == name)
            if (auto* t = dynamic_cast<T*>(c))
                return t;
        if (auto* t = findComponent<T>(*c, name))
            return t;
    }
    return nullptr;
}
