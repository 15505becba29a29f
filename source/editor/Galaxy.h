#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "FrameClock.h"
#include "SoundParameters.h"
#include "WindowBridge.h"

namespace keleditor
{

// Name of one of the eight galaxy sectors (0 = up, then clockwise on screen).
// Out-of-range sectors are clamped into 0 ... 7.
const char* species(int sector) noexcept;

// The square that the galaxy draws into and maps the mouse onto, from the
// component's local bounds. A galaxy position (x, y) in [0, 1]^2 lies at pixel
// (left + side * x, top + side * y).
struct FieldSquare
{
    float left = 0.0f;
    float top = 0.0f;
    float side = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
    float ringR = 0.0f; // pixel radius of the rim (0.39 in galaxy units)

    juce::Point<float> pixel(float x, float y) const noexcept { return { left + side * x, top + side * y }; }
};

FieldSquare fieldSquare(juce::Rectangle<int> bounds) noexcept;

// What the marker shows for one (wheel-applied) record.
struct MarkerState
{
    float mutation = 0.0f; // the genome's mutation amount at this position
    int sector = 0;        // the nearest sector direction
    juce::Colour colour;   // marker, trail, tether, status and scope colour
    juce::String status;   // the status line under the field
    bool spokeLit = false; // the current sector's spoke is highlighted
};

MarkerState markerState(const kel::sound::Controls& v);

// What the galaxy's moving layer shows. The refresh takes it from the processor;
// painting draws it, so every frame shows one consistent moment whatever the
// audio thread publishes in between.
struct GalaxyView
{
    kel::sound::Controls controls;                                   // visualControls()
    float meter = 0.0f;                                       // the published output peak
    std::array<float, WindowBridge::scopeSize> scope {}; // oldest sample first
};

// The mutation galaxy: a map of the parameters "x" and "y". Dragging moves the
// played point; the farther out, the stronger the mutation towards the species
// of the nearest sector. While pressed with no MIDI note held it can ask the
// processor for an audition note.
class Galaxy : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int trailSize = 14;

    Galaxy(SoundParameters& parameters, WindowBridge& bridge);
    ~Galaxy() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    // The 24 Hz refresh: takes the moving layer's view and repaints what changed.
    void refresh();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    // With the keyboard focus, the arrows move the point (Shift: finely) and
    // Home returns it to the core seed.
    bool keyPressed(const juce::KeyPress& key) override;

    // Mirrors the editor's "AUDITION" toggle.
    bool auditionEnabled = true;
    // Called at the end of every mouse release.
    std::function<void()> onRelease;
    // The right-click menu (none when unset) and what a chosen entry does.
    std::function<juce::PopupMenu()> menu;
    std::function<void(int item)> onMenuItem;
    // A few words shown small in the top right corner (the MIDI controllers
    // of x and y); empty for none.
    void setBadge(const juce::String& text);
    const juce::String& badge() const noexcept { return badgeText; }

    // Read-only views for the window and its tests.
    int trailLength() const noexcept { return shown.trailCount; }
    juce::Point<float> trailPoint(int index) const noexcept { return shown.trail[(size_t) index]; }
    bool isGestureOpen() const noexcept { return gestureOpen; }
    bool isPreviewing() const noexcept { return previewStarted; }
    const juce::Image& starField() const noexcept { return starCache; }
    double refreshRate() const noexcept { return refreshClock.rate(); }
    int starFieldSeed() const noexcept { return cachedSeed; }

private:
    // Everything the moving layer draws: the view and the marker's trail.
    struct Shown
    {
        GalaxyView view;
        std::array<juce::Point<float>, trailSize> trail {};
        int trailCount = 0; // valid trail points, index 0 newest
    };

    GalaxyView takeView() const;
    // Asks for a repaint of what differs between two states of the moving layer.
    void repaintChanges(const Shown& before);
    juce::Rectangle<int> markerArea(const Shown& s) const;
    juce::Rectangle<int> scopeArea(const Shown& s) const;
    juce::Rectangle<int> spokeArea(int sector) const; // empty for -1
    juce::Rectangle<int> statusArea() const;

    void moveTo(juce::Point<float> mouse, bool fine, juce::Point<float> mouseDownPosition);
    juce::String badgeText;
    bool menuPress = false; // the press opened the menu: no drag, no gesture
    // Draws the star field into its cache at `scale` times the component's
    // size: the pixels it is shown at, so that showing it is a plain copy.
    void drawStarField(int seed, float scale);
    // The moving layer: the marker with its trail, tether and glow, and the scope.
    void drawMarker(juce::Graphics& g, const FieldSquare& f, juce::Colour colour) const;
    void drawScope(juce::Graphics& g, juce::Colour colour) const;
    void beginGestures();
    void endGestures();

    SoundParameters& parameters;
    WindowBridge& bridge;
    juce::Image starCache;
    int cachedSeed = -1;
    float cachedScale = 1.0f;
    bool gestureOpen = false;
    bool previewStarted = false;
    juce::Point<float> dragStart;
    Shown shown;

    FrameClock refreshClock { *this, 24.0, [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Galaxy)
};

} // namespace keleditor
