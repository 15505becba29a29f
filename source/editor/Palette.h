#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The window's shared colours.
namespace keleditor
{

const juce::Colour background { 0xFF080B13 };
const juce::Colour panel { 0xFF101725 };
const juce::Colour edge { 0xFF263449 };
const juce::Colour text { 0xFFE5EDF6 };
const juce::Colour muted { 0xFF8D9DB1 };
const juce::Colour cyan { 0xFF8AF5DC };
const juce::Colour violet { 0xFFB29AFF };
const juce::Colour pink { 0xFFEE9EDB };
const juce::Colour amber { 0xFFFFCF99 };

// Ten accent colours, indexed by knob row, galaxy sector and category.
inline juce::Colour accent(int i)
{
    static const juce::Colour table[10] = { cyan, violet, amber, pink, juce::Colour(0xFF86C8FF),
                                            cyan, amber, cyan, pink, violet };
    return table[std::min(std::max(i, 0), 9)];
}

} // namespace keleditor
