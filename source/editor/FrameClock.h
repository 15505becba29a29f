#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace keleditor
{

// Runs a component's refresh at a steady rate in step with the refreshes of the
// display it is on, so the window wakes nothing up on its own: every display
// already wakes the program once per frame. A component that is hidden, or lies
// in a hidden one, is not refreshed.
class FrameClock
{
public:
    FrameClock(juce::Component& owner, double hz, std::function<void()> refresh);

    double rate() const noexcept { return 1000.0 / periodMs; }

    // One display frame at this time (milliseconds): runs the refresh when it is
    // due. Called by the display; public for tests.
    void frame(double nowMs);

private:
    juce::Component& component;
    double periodMs;
    std::function<void()> callback;
    double dueMs = 0.0;
    double lastFrameMs = -1.0;
    juce::VBlankAttachment vblank;
};

} // namespace keleditor
