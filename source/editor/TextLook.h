#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "Palette.h"

// The texts the window paints itself (those outside its labels, buttons and
// boxes): each one's font size and colour, set in one place so that the
// window's readability can be checked from them.
namespace keleditor
{

// The smallest font height the window uses at 100 % zoom, in pixels.
inline constexpr float smallestText = 11.0f;

struct PaintedText
{
    const char* what;
    float height;
    bool bold;
    juce::Colour colour;

    juce::Font font() const { return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain); }
    // Sets the font and colour on `g`.
    void use(juce::Graphics& g) const
    {
        g.setFont(font());
        g.setColour(colour);
    }
    PaintedText in(juce::Colour c) const { return { what, height, bold, c }; }
};

namespace painted
{
inline const PaintedText title { "title", 23.0f, false, cyan };
inline const PaintedText subtitle { "subtitle", smallestText, false, muted };
inline const PaintedText version { "version", smallestText, false, violet };
inline const PaintedText hint { "galaxy hint", smallestText, false, muted };
inline const PaintedText voices { "voice count", smallestText, false, muted };
inline const PaintedText footer { "footer", smallestText, false, muted };
inline const PaintedText libraryHeading { "library heading", 12.0f, true, text };
inline const PaintedText rowName { "library row name", 12.0f, false, muted.brighter(0.25f) };
inline const PaintedText rowNameSelected { "selected library row name", 12.0f, true, text };
inline const PaintedText rowKind { "library row category", smallestText, false, muted };
inline const PaintedText stepNumber { "pattern step number", smallestText, false, muted };
inline const PaintedText stepNumberPlaying { "playing pattern step number", smallestText, true, text };
inline const PaintedText stepPitch { "pattern step pitch", smallestText, true, text };
inline const PaintedText pageHint { "performance page hint", smallestText, false, muted };
inline const PaintedText wheelMode { "wheel spring / latch", smallestText, false, muted };
inline const PaintedText speciesName { "galaxy species name", smallestText, false, muted.brighter(0.2f) };
inline const PaintedText keyLetterBlack { "letter on a black key", smallestText, true, text };
inline const PaintedText galaxyStatus { "galaxy status", smallestText, true, cyan };
} // namespace painted

// Every painted text in every colour it takes.
std::vector<PaintedText> paintedTexts();

// Texts on the on-screen keyboard's keys, each with the key it is drawn on.
struct TextOnGround
{
    PaintedText text;
    juce::Colour ground;
};
std::vector<TextOnGround> keyboardTexts();

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrastRatio(juce::Colour a, juce::Colour b);

// The grounds that text is painted on: the window, its panels, the header,
// a selected library row and a button that is not switched on.
std::vector<juce::Colour> textGrounds();

} // namespace keleditor
