#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The window's colours: every part of the window takes its colours from here.
namespace keleditor
{

inline const juce::Colour background { 0xFF080B13 };
inline const juce::Colour headerTop { 0xFF151C2D }; // where the header band's gradient starts
inline const juce::Colour panel { 0xFF101725 };
inline const juce::Colour buttonFace { 0xFF182333 };
inline const juce::Colour buttonFaceOn { 0xFF22483F };
inline const juce::Colour comboFace { 0xFF141E2D }; // combo boxes
inline const juce::Colour entryFace { 0xFF0B111E }; // text boxes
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
