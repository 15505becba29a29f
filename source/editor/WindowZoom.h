#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace keleditor
{

// The window's zoom: it scales the whole window (text, knobs, keyboard) by one
// of the zoom steps on top of the scale the host asks for, keeps the window on
// the screen, tells the host the new size and remembers the choice in `stored`
// (the processor's, so that it travels with the host's state). Its button
// shows the zoom and opens a menu of the steps; Ctrl +, Ctrl - and Ctrl 0 step
// it from the keyboard.
class WindowZoom : private juce::ComponentListener
{
public:
    // The window's size limits, in the window's own (unzoomed) pixels; a
    // caller that checks the zoomed size against them (a standalone window
    // around the editor) gets them zoomed. The window must use it.
    class Limits : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit Limits(WindowZoom& z) : zoom(z) {}
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                         const juce::Rectangle<int>& screen, bool top, bool left, bool bottom, bool right) override;

    private:
        WindowZoom& zoom;
    };

    // Starts at the stored zoom, or at `start` when none is stored.
    WindowZoom(juce::AudioProcessorEditor& editor, std::atomic<float>& stored, float start);
    ~WindowZoom() override;

    // Applies the zoom once the window has its first size.
    void start();

    float zoom() const noexcept { return current; }
    // Snaps to a step, applies, stores.
    void setZoom(float zoom);
    // The scale the host asks for (its setScaleFactor).
    void setHostScale(float scale);
    // Takes a zoom that a restored state brought in.
    void follow();
    // Ctrl + / Ctrl = (larger), Ctrl - (smaller), Ctrl 0 (100 %); true when taken.
    bool keyPressed(const juce::KeyPress& key);
    // The menu of the zoom steps, the current one ticked.
    juce::PopupMenu menu();

    // The whole scale: the host's times the zoom.
    float scale() const noexcept { return applied; }

    juce::TextButton button;
    Limits limits { *this };

private:
    void apply();
    // Makes the window smaller where its zoomed size would not fit on its
    // screen (down to its smallest size); true when it had a screen to fit.
    bool fitToScreen();
    void componentParentHierarchyChanged(juce::Component&) override;

    juce::AudioProcessorEditor& editor;
    std::atomic<float>& stored;
    float current = 1.0f;
    float hostScale = 1.0f;
    float applied = 1.0f; // the scale the window has
    bool fitted = false;  // fitted to the screen since it was put on one
    bool chosen = false;  // the player chose the zoom (else the desktop's scale did)
};

} // namespace keleditor
