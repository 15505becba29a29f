#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The window's shared colours.
namespace keleditor
{

inline const juce::Colour background { 0xFF080B13 };
inline const juce::Colour panel { 0xFF101725 };
inline const juce::Colour edge { 0xFF263449 };
inline const juce::Colour text { 0xFFE5EDF6 };
inline const juce::Colour muted { 0xFF8D9DB1 };
inline const juce::Colour cyan { 0xFF8AF5DC };
inline const juce::Colour violet { 0xFFB29AFF };
inline const juce::Colour pink { 0xFFEE9EDB };
inline const juce::Colour amber { 0xFFFFCF99 };
inline const juce::Colour whiteKey { 0xFFC5CEDB };
inline const juce::Colour blackKey { 0xFF0D1520 };
inline const juce::Colour keyText { 0xFF1A2638 }; // names and letters on the white keys

// Ten accent colours, indexed by knob row, galaxy sector and category.
inline juce::Colour accent(int i)
{
    static const juce::Colour table[10] = { cyan, violet, amber, pink, juce::Colour(0xFF86C8FF),
                                            cyan, amber, cyan, pink, violet };
    return table[std::min(std::max(i, 0), 9)];
}

} // namespace keleditor
