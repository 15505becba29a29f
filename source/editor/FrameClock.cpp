#include "FrameClock.h"

#include <algorithm>

namespace keleditor
{
namespace
{

// Visible, and so is every component it lies in.
bool visibleToTheTop(const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (!p->isVisible())
            return false;
    return true;
}

} // namespace

FrameClock::FrameClock(juce::Component& owner, double hz, std::function<void()> refresh)
    : component(owner),
      periodMs(1000.0 / hz),
      callback(std::move(refresh)),
      vblank(&owner, [this] { frame(juce::Time::getMillisecondCounterHiRes()); })
{
}

void FrameClock::frame(double nowMs)
{
    // Half a display frame early is closer than half a frame late.
    const double frameMs = lastFrameMs >= 0.0 ? std::min(nowMs - lastFrameMs, periodMs) : 0.0;
    lastFrameMs = nowMs;
    if (nowMs + frameMs / 2.0 < dueMs)
        return;

    // Keep the average rate; after a stall start counting afresh.
    dueMs = std::max(dueMs + periodMs, nowMs + periodMs / 2.0);
    if (visibleToTheTop(component) && callback)
        callback();
}

} // namespace keleditor
