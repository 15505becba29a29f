#include "TextLook.h"

#include <cmath>

namespace keleditor
{

std::vector<PaintedText> paintedTexts()
{
    using namespace painted;
    std::vector<PaintedText> all { title,      subtitle,     version,         hint,       voices,
                                   footer,     libraryHeading, rowName,       rowNameSelected, rowKind,
                                   stepNumber, stepNumberPlaying, stepPitch,  pageHint,   wheelMode,
                                   speciesName, galaxyStatus };
    // Names of the lit sector and the status take the sector's accent.
    for (int i = 0; i < 8; ++i)
    {
        all.push_back(speciesName.in(accent(i)));
        all.push_back(galaxyStatus.in(accent(i)));
    }
    return all;
}

std::vector<TextOnGround> keyboardTexts()
{
    // The white keys' names and letters: the keyboard's font, at most 12 px.
    return { { { "letter or name on a white key", 12.0f, false, keyText }, whiteKey },
             { painted::keyLetterBlack, blackKey } };
}

double contrastRatio(juce::Colour a, juce::Colour b)
{
    const auto luminance = [](juce::Colour c) {
        const auto channel = [](juce::uint8 v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<juce::Colour> textGrounds()
{
    std::vector<juce::Colour> grounds { background, panel, headerTop, panel.overlaidWith(edge.withAlpha(0.3f)) };
    for (int i = 0; i < 10; ++i)
        grounds.push_back(panel.overlaidWith(accent(i).withAlpha(0.1f)));
    return grounds;
}

} // namespace keleditor
