#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Stands in for a native window around a top-level component: it collects the
// areas that the component and its children ask to repaint, and paints only
// those into a back buffer, as the window system's peer does between frames.
// The component needs no window, so frames can be drawn and compared anywhere.
class WindowFrames
{
public:
    explicit WindowFrames(juce::Component& top)
        : component(top), buffer(juce::Image::RGB, top.getWidth(), top.getHeight(), true)
    {
        component.setVisible(true);
        component.setCachedComponentImage(new Recorder(*this));
        dirty.clear();
        paintEverything();
    }

    ~WindowFrames() { component.setCachedComponentImage(nullptr); }

    // The areas asked for since the last frame, in the component's coordinates.
    const juce::RectangleList<int>& pending() const noexcept { return dirty; }

    // Paints the pending areas into the back buffer; returns how many pixels
    // that repainted.
    juce::int64 paintPending()
    {
        dirty.clipTo(component.getLocalBounds());
        juce::int64 pixels = 0;
        for (const auto& r : dirty)
        {
            pixels += (juce::int64) r.getWidth() * r.getHeight();
            markEdges(r);
        }
        if (!dirty.isEmpty())
        {
            juce::Graphics g(buffer);
            g.reduceClipRegion(dirty);
            component.paintEntireComponent(g, true);
        }
        dirty.clear();
        return pixels;
    }

    // Repaints the whole back buffer, as after the window is first shown.
    void paintEverything()
    {
        if (buffer.getWidth() != component.getWidth() || buffer.getHeight() != component.getHeight())
            buffer = juce::Image(juce::Image::RGB, component.getWidth(), component.getHeight(), true);
        dirty.clear();
        dirty.add(component.getLocalBounds());
        paintPending();
        edges.assign(edges.size(), false);
    }

    // What the window shows now.
    const juce::Image& image() const noexcept { return buffer; }

    // Where the window differs from a fresh frame by more than painting in
    // parts explains, or (-1, -1) when it does not. Along the edge of a
    // repainted area the toolkit's rasteriser leaves each shape cut by that
    // edge a little darker (a 255th of the shape's colour per layer), in any
    // window; anything left stale differs elsewhere too, or by more.
    juce::Point<int> unexplainedDifference(const juce::Image& fresh) const
    {
        const juce::Image::BitmapData a(buffer, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(fresh, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < buffer.getHeight(); ++y)
            for (int x = 0; x < buffer.getWidth(); ++x)
            {
                const auto p = a.getPixelColour(x, y);
                const auto q = b.getPixelColour(x, y);
                const int d = std::max({ std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                         std::abs(p.getBlue() - q.getBlue()) });
                if (d > (edges[(size_t) (y * buffer.getWidth() + x)] ? 8 : 0))
                    return { x, y };
            }
        return { -1, -1 };
    }

    // The component drawn from scratch into a new image of the same format.
    juce::Image freshFrame() const
    {
        juce::Image fresh(juce::Image::RGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g(fresh);
        component.paintEntireComponent(g, true);
        return fresh;
    }

private:
    void markEdges(juce::Rectangle<int> r)
    {
        if (edges.size() != (size_t) (buffer.getWidth() * buffer.getHeight()))
            edges.assign((size_t) (buffer.getWidth() * buffer.getHeight()), false);
        const auto mark = [this](int x, int y) { edges[(size_t) (y * buffer.getWidth() + x)] = true; };
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            mark(x, r.getY());
            mark(x, r.getBottom() - 1);
        }
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            mark(r.getX(), y);
            mark(r.getRight() - 1, y);
        }
    }

    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder(WindowFrames& o) : owner(o) {}
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            owner.dirty.add(owner.component.getLocalBounds());
            return false;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            owner.dirty.add(area);
            return false;
        }
        void releaseResources() override {}
        WindowFrames& owner;
    };

    juce::Component& component;
    juce::Image buffer;
    juce::RectangleList<int> dirty;
    std::vector<bool> edges; // pixels on the edge of a repainted area
};

// The first pixel where two images differ, or (-1, -1) when they are equal.
inline juce::Point<int> firstDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return { 0, 0 };
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                return { x, y };
    return { -1, -1 };
}
