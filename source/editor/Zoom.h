#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

// How large the window is drawn: the zoom steps, what Ctrl + and Ctrl - move
// to, and the zoom a new window starts at on this desktop.
namespace keleditor
{

inline constexpr std::array<float, 8> zoomSteps { 0.75f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 1.75f, 2.0f };
inline constexpr float smallestZoom = zoomSteps.front();
inline constexpr float largestZoom = zoomSteps.back();

// The step nearest to `zoom` (a zoom that is no number is 100 %).
float snapZoom(float zoom) noexcept;
// The step after (direction > 0) or before (< 0) the one nearest to `zoom`,
// staying at the ends.
float stepZoom(float zoom, int direction) noexcept;
// "125 %".
juce::String zoomText(float zoom);

// The window's size as designed, in its own (unzoomed) pixels.
inline constexpr int designWidth = 1280;
inline constexpr int designHeight = 860;

// How much larger than designed the window draws its contents at this size (in
// its own pixels): the smaller of the width's and the height's ratio to the
// design size, never below 1. The contents of a window made larger by its
// corner grow with it, texts included, and keep their layout; in a smaller
// window they keep the size the zoom gives them and the layout closes up.
float contentScale(int width, int height) noexcept;

// The X resources' "Xft.dpi" as a scale (dpi / 96), or 0 when the text has none.
double xftScale(const juce::String& resources);

// The desktop's scale as the player set it up: KELVATRO_SCALE when set (a
// factor such as 1.5, or a percentage such as 150 %), else GDK_SCALE (times
// GDK_DPI_SCALE), else the X resources' Xft.dpi, else 1. `environment` reads a
// variable (empty when unset), `resources` gives the X resources' text.
double desktopScale(const std::function<juce::String(const char*)>& environment,
                    const std::function<juce::String()>& resources);

// The zoom a window starts at when the player chose none: the desktop's scale
// beyond what the window system already applies (`systemScale`), as a step.
float startZoom(double desktopScale, double systemScale) noexcept;

// The start zoom on this machine: its environment and its X display's resources.
float startZoomHere(double systemScale);

} // namespace keleditor
