#include "Galaxy.h"

#include "Clamp.h"
#include "Hash.h"
#include "Palette.h"
#include "TextLook.h"

#include <utility>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace keleditor
{

const char* species(int sector) noexcept
{
    static const char* const names[8] = { "AURORA", "CRYSTAL", "FERAL", "CHOIR",
                                          "DUST",   "PULSAR",  "RELIC", "CHIMERA" };
    return names[std::min(std::max(sector, 0), 7)];
}

namespace
{

constexpr float rim = kel::sound::galaxyRim;
constexpr float pi = juce::MathConstants<float>::pi;
constexpr double piDouble = juce::MathConstants<double>::pi;

using kel::dsp::clamp01;

void fillCircle(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse(centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
}

void outlineCircle(juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.drawEllipse(centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, thickness);
}

// The marker glow's radius grows with the output level, by a quarter at most.
float glowSwell(float meter) noexcept
{
    return 1.0f + std::min(2.0f * meter, 0.25f);
}

// The spoke drawn highlighted, or -1 for none.
int litSpoke(const MarkerState& m) noexcept
{
    return m.spokeLit ? m.sector : -1;
}

juce::Rectangle<float> circleBox(juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

// Room for antialiased edges around what is drawn.
constexpr float edgeRoom = 1.5f;

// Where the spoke of a sector ends, on the rim.
juce::Point<float> spokeAnchor(const FieldSquare& f, int sector)
{
    const double alpha = sector * piDouble / 4.0 - piDouble / 2.0;
    return f.pixel(0.5f + rim * static_cast<float>(std::cos(alpha)), 0.5f + rim * static_cast<float>(std::sin(alpha)));
}

// The control point that bends a spoke off the straight line from the centre
// to its anchor.
juce::Point<float> spokeBend(juce::Point<float> centre, juce::Point<float> anchor)
{
    const auto d = anchor - centre;
    return centre + d * 0.33f + juce::Point<float>(d.y, -d.x) * 0.08f;
}

// Radius of the trail's dot n, 0 the newest.
float trailRadius(int n) noexcept
{
    return (14.0f - static_cast<float>(n)) * 0.3f + 2.0f;
}

// The scope's left edge and width in a galaxy of the given width.
struct ScopeSpan
{
    float left = 0.0f;
    float width = 0.0f;
};

ScopeSpan scopeSpan(int galaxyWidth) noexcept
{
    const auto wf = static_cast<float>(galaxyWidth);
    const float sw = std::min(0.55f * wf, 250.0f);
    return { (wf - sw) / 2.0f, sw };
}

// The box of a sector's name, just beyond its spoke's anchor.
juce::Rectangle<int> spokeLabelBox(juce::Point<float> anchor, juce::Point<float> centre)
{
    const auto d = anchor - centre;
    const auto L = anchor + d / std::max(d.getDistanceFromOrigin(), 1.0f) * 22.0f;
    return { static_cast<int>(L.x) - 43, static_cast<int>(L.y) - 7, 86, 16 };
}

// The three rings inside the rim and the ticks around it, clockwise from
// straight up.
void drawDial(juce::Graphics& g, const FieldSquare& f)
{
    const juce::Point<float> centre { f.cx, f.cy };
    g.setColour(muted.withAlpha(0.1f));
    for (int i = 1; i <= 3; ++i)
        outlineCircle(g, centre, static_cast<float>(i) * f.ringR / 3.0f, 1.0f);

    const float tickRadius = f.ringR + 10.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float a = static_cast<float>(i) * 2.0f * pi / 64.0f;
        const bool major = i % 8 == 0;
        const float length = major ? 5.0f : 2.0f;
        const float s = std::sin(a);
        const float c = std::cos(a);
        g.setColour(muted.withAlpha(major ? 0.55f : 0.18f));
        g.drawLine(f.cx + s * tickRadius, f.cy - c * tickRadius, f.cx + s * (tickRadius + length),
                   f.cy - c * (tickRadius + length), 1.0f);
    }
}

// The spoke of one species: its curve from the centre, the glow and dot at
// its anchor and its name; brighter when active.
void drawSpoke(juce::Graphics& g, const FieldSquare& f, int sector, bool active)
{
    const juce::Point<float> centre { f.cx, f.cy };
    const auto c = accent(sector);
    const auto A = spokeAnchor(f, sector);
    const auto d = A - centre;

    juce::Path spoke;
    spoke.startNewSubPath(centre);
    spoke.cubicTo(spokeBend(centre, A), centre + d * 0.66f, A);
    g.setColour(c.withAlpha(active ? 0.48f : 0.09f));
    g.strokePath(spoke, juce::PathStrokeType(active ? 1.4f : 0.7f));

    g.setColour(c.withAlpha(active ? 0.035f : 0.025f));
    for (int n = 4; n >= 1; --n)
        fillCircle(g, A, (active ? 5.0f : 3.6f) * static_cast<float>(n));

    g.setColour(c);
    fillCircle(g, A, 2.8f);
    if (active)
    {
        g.setColour(c.withAlpha(0.45f));
        outlineCircle(g, A, 9.0f, 1.0f);
    }

    (active ? painted::speciesName.in(c) : painted::speciesName).use(g);
    g.drawText(species(sector), spokeLabelBox(A, centre), juce::Justification::centred, true);
}

} // namespace

FieldSquare fieldSquare(juce::Rectangle<int> bounds) noexcept
{
    const auto x0 = static_cast<float>(bounds.getX());
    const auto y0 = static_cast<float>(bounds.getY());
    const auto w = static_cast<float>(bounds.getWidth());
    const auto h = static_cast<float>(bounds.getHeight());

    const float fw = std::max(w - 80.0f, 0.0f);
    const float fh = std::max(std::max(std::max(h - 46.0f, 0.0f) - 59.0f, 0.0f) - 16.0f, 0.0f);

    FieldSquare f;
    f.side = std::min(fw, fh);
    f.left = x0 + 40.0f + fw / 2.0f - f.side / 2.0f;
    f.top = y0 + 54.0f + fh / 2.0f - f.side / 2.0f;
    f.cx = x0 + 40.0f + fw / 2.0f;
    f.cy = y0 + 54.0f + fh / 2.0f;
    f.ringR = rim * f.side;
    return f;
}

MarkerState markerState(const kel::sound::Controls& v)
{
    const float dx = v.x - 0.5f;
    const float dy = v.y - 0.5f;

    MarkerState s;
    s.mutation = kel::sound::mutationAmount(dx, dy, v.depth);
    if (std::isnan(s.mutation))
        s.mutation = 0.0f;

    float theta = std::atan2(dy, dx) + pi / 2.0f;
    if (theta < 0.0f)
        theta += 2.0f * pi;
    const float nearest = std::floor(theta * 4.0f / pi + 0.5f);
    s.sector = std::isfinite(nearest) ? ((static_cast<int>(nearest) % 8) + 8) % 8 : 0;

    s.colour = s.mutation < 0.03f ? cyan : accent(s.sector);
    s.spokeLit = s.mutation > 0.035f;

    if (v.engine == 0)
        s.status = "LEGACY v0.1 SOUND";
    else if (s.mutation < 0.03f)
        s.status = "CORE SEED";
    else
        s.status = juce::String(species(std::max(s.sector, 0))) + "   /   "
                   + juce::String(juce::roundToInt(s.mutation * 100.0f)) + "% MUTATION";
    return s;
}

Galaxy::Galaxy(SoundParameters& p, WindowBridge& b) : parameters(p), bridge(b)
{
    setName("galaxy");
    setTitle("Mutation galaxy");
    setDescription("Drag outward for stronger mutation. Move around for different sound species. "
                   "Shift drag for fine control. Capture keeps a discovery as a new seed.");
    shown.view = takeView();
    setWantsKeyboardFocus(true);
}

Galaxy::~Galaxy()
{
    // A window closed in the middle of a press must not leave the host's
    // gestures open or the audition note sounding.
    endGestures();
    if (previewStarted)
        bridge.requests.audition.exchange(false);
}

void Galaxy::beginGestures()
{
    for (const char* id : { "x", "y" })
        if (auto* p = parameters.tree.getParameter(id))
            p->beginChangeGesture();
}

void Galaxy::endGestures()
{
    if (!gestureOpen)
        return;
    for (const char* id : { "x", "y" })
        if (auto* p = parameters.tree.getParameter(id))
            p->endChangeGesture();
    gestureOpen = false;
}

void Galaxy::moveTo(juce::Point<float> mouse, bool fine, juce::Point<float> mouseDownPosition)
{
    const auto f = fieldSquare(getLocalBounds());
    // A field squeezed to nothing has no mapping: the point stays where it is.
    if (!(f.side > 0.0f))
        return;

    float x = 0.0f;
    float y = 0.0f;
    if (fine)
    {
        const auto d = mouse - mouseDownPosition;
        x = clamp01(dragStart.x + d.x / f.side * 0.15f);
        y = clamp01(dragStart.y + d.y / f.side * 0.15f);
    }
    else
    {
        x = clamp01((mouse.x - f.left) / f.side);
        y = clamp01((mouse.y - f.top) / f.side);
    }
    parameters.write("x", x, false);
    parameters.write("y", y, false);
}

void Galaxy::paintOverChildren(juce::Graphics& g)
{
    if (badgeText.isEmpty())
        return;
    const juce::Font font(11.0f, juce::Font::bold);
    const float w = static_cast<float>(font.getStringWidth(badgeText)) + 8.0f;
    const juce::Rectangle<float> box(static_cast<float>(getWidth()) - w - 4.0f, 4.0f, w, 15.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.setFont(font);
    g.drawText(badgeText, box, juce::Justification::centred, false);
}

void Galaxy::setBadge(const juce::String& badge)
{
    if (badge == badgeText)
        return;
    badgeText = badge;
    repaint();
}

void Galaxy::mouseDown(const juce::MouseEvent& e)
{
    menuPress = e.mods.isPopupMenu() && menu != nullptr;
    if (menuPress)
    {
        juce::Component::SafePointer<Galaxy> safe(this);
        menu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [safe](int item) {
            if (safe != nullptr && item != 0 && safe->onMenuItem)
                safe->onMenuItem(item);
        });
        return;
    }
    const auto c = parameters.controls();
    dragStart = { c.x, c.y };
    // A second press while one is still open (another finger) shares its gestures.
    if (!gestureOpen)
        beginGestures();
    gestureOpen = true;

    if (auditionEnabled && bridge.published.voices.load() == 0 && c.engine != 0)
    {
        bridge.requests.audition.exchange(true);
        previewStarted = true;
    }

    if (e.mods.isShiftDown())
        return;
    moveTo(e.position, false, e.mouseDownPosition);
}

void Galaxy::mouseDrag(const juce::MouseEvent& e)
{
    if (menuPress)
        return;
    moveTo(e.position, e.mods.isShiftDown(), e.mouseDownPosition);
}

void Galaxy::mouseUp(const juce::MouseEvent&)
{
    if (std::exchange(menuPress, false))
        return;
    endGestures();
    if (previewStarted)
    {
        bridge.requests.audition.exchange(false);
        previewStarted = false;
    }
    if (onRelease)
        onRelease();
}

void Galaxy::mouseDoubleClick(const juce::MouseEvent&)
{
    parameters.write("x", 0.5f, true);
    parameters.write("y", 0.5f, true);
}

bool Galaxy::keyPressed(const juce::KeyPress& key)
{
    const float step = key.getModifiers().isShiftDown() ? 0.01f : 0.02f; // the finest step of x and y
    float dx = 0.0f;
    float dy = 0.0f;
    if (key.isKeyCode(juce::KeyPress::leftKey))
        dx = -step;
    else if (key.isKeyCode(juce::KeyPress::rightKey))
        dx = step;
    else if (key.isKeyCode(juce::KeyPress::upKey))
        dy = -step;
    else if (key.isKeyCode(juce::KeyPress::downKey))
        dy = step;
    else if (key.isKeyCode(juce::KeyPress::homeKey))
    {
        parameters.write("x", 0.5f, true);
        parameters.write("y", 0.5f, true);
        return true;
    }
    else
        return false;
    const auto c = parameters.controls();
    if (dx != 0.0f)
        parameters.write("x", clamp01(c.x + dx), true);
    if (dy != 0.0f)
        parameters.write("y", clamp01(c.y + dy), true);
    return true;
}

GalaxyView Galaxy::takeView() const
{
    GalaxyView v;
    v.controls = bridge.withWheelsShown(parameters.controls());
    v.meter = bridge.published.meterPeak.load();
    const int size = WindowBridge::scopeSize;
    const int start = ((bridge.published.scopeWrite.load() % size) + size) % size;
    for (int k = 0; k < size; ++k)
        v.scope[(size_t) k] = bridge.published.scope[(size_t) ((start + k) % size)].load(std::memory_order_relaxed);
    return v;
}

void Galaxy::refresh()
{
    const Shown before = shown;
    shown.view = takeView();

    const auto& v = shown.view.controls;
    const auto point = fieldSquare(getLocalBounds()).pixel(v.x, v.y);
    auto& trail = shown.trail;
    if (shown.trailCount == 0 || point.getDistanceFrom(trail[0]) > 0.6f)
    {
        for (int i = trailSize - 1; i > 0; --i)
            trail[(size_t) i] = trail[(size_t) (i - 1)];
        trail[0] = point;
        shown.trailCount = std::min(shown.trailCount + 1, trailSize);
    }
    repaintChanges(before);
}

juce::Rectangle<int> Galaxy::markerArea(const Shown& s) const
{
    const auto f = fieldSquare(getLocalBounds());
    const juce::Point<float> centre { f.cx, f.cy };
    const auto P = f.pixel(s.view.controls.x, s.view.controls.y);

    // Tether (7 px wide), marker ring and the glow at its widest.
    auto area = juce::Rectangle<float>(centre, P).expanded(3.5f + edgeRoom);
    area = area.getUnion(circleBox(P, 24.0f * glowSwell(1.0f) + edgeRoom));
    for (int n = 0; n < s.trailCount; ++n)
        area = area.getUnion(circleBox(s.trail[(size_t) n], trailRadius(n) + edgeRoom));
    return area.getSmallestIntegerContainer();
}

juce::Rectangle<int> Galaxy::scopeArea(const Shown& s) const
{
    const auto span = scopeSpan(getWidth());
    // Output samples stay within +/-1; anything beyond widens the area.
    float reach = 1.0f;
    for (float sample : s.view.scope)
        reach = std::max(reach, std::isfinite(sample) ? std::abs(sample) : 0.0f);
    const float mid = static_cast<float>(getHeight()) - 12.0f;
    return juce::Rectangle<float>(span.left, mid - 24.0f * reach, span.width, 48.0f * reach)
        .expanded(edgeRoom)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> Galaxy::spokeArea(int sector) const
{
    if (sector < 0)
        return {};
    const auto f = fieldSquare(getLocalBounds());
    const juce::Point<float> centre { f.cx, f.cy };
    const auto A = spokeAnchor(f, sector);
    // The curve stays within its control points; then the glow and the name.
    auto area = juce::Rectangle<float>(centre, A)
                    .getUnion(juce::Rectangle<float>(centre, spokeBend(centre, A)))
                    .expanded(0.7f + edgeRoom)
                    .getUnion(circleBox(A, 20.0f + edgeRoom));
    return area.getSmallestIntegerContainer().getUnion(spokeLabelBox(A, centre));
}

juce::Rectangle<int> Galaxy::statusArea() const
{
    return { 0, getHeight() - 39, getWidth(), 18 };
}

void Galaxy::repaintChanges(const Shown& before)
{
    const auto was = markerState(before.view.controls);
    const auto now = markerState(shown.view.controls);

    // A new seed redraws the arms: all of it.
    if (before.view.controls.seed != shown.view.controls.seed)
    {
        repaint();
        return;
    }
    if (litSpoke(was) != litSpoke(now))
    {
        repaint(spokeArea(litSpoke(was)));
        repaint(spokeArea(litSpoke(now)));
    }

    const bool recoloured = was.colour != now.colour;
    const bool moved = before.view.controls.x != shown.view.controls.x
                       || before.view.controls.y != shown.view.controls.y
                       || glowSwell(before.view.meter) != glowSwell(shown.view.meter)
                       || before.trailCount != shown.trailCount || before.trail != shown.trail;
    if (recoloured || moved)
        repaint(markerArea(before).getUnion(markerArea(shown)));
    if (recoloured || was.status != now.status)
        repaint(statusArea());
    if (recoloured || before.view.scope != shown.view.scope)
        repaint(scopeArea(before).getUnion(scopeArea(shown)));
}

void Galaxy::resized()
{
    starCache = juce::Image();
    shown.trailCount = 0;
}

void Galaxy::drawStarField(int seed, float scale)
{
    const int w = getWidth();
    const int h = getHeight();
    starCache = juce::Image(juce::Image::ARGB, juce::roundToInt((float) w * scale), juce::roundToInt((float) h * scale), true);
    cachedSeed = seed;
    cachedScale = scale;

    juce::Graphics g(starCache);
    if (scale != 1.0f)
        g.addTransform(juce::AffineTransform::scale(scale));
    const auto f = fieldSquare(getLocalBounds());
    const juce::Point<float> centre { f.cx, f.cy };

    // Background stars: the same sky for every seed.
    for (std::uint32_t i = 0; i < 400; ++i)
    {
        const float sx = kel::dsp::unitHash(87, i + 1, 1) * static_cast<float>(w);
        const float sy = kel::dsp::unitHash(23, i + 1, 2) * static_cast<float>(h);
        const float d = i % 19 == 0 ? 2.0f : 1.0f;
        g.setColour(text.withAlpha(kel::dsp::unitHash(93, i + 1, 3) * 0.34f + 0.06f));
        g.fillEllipse(sx, sy, d, d);
    }

    // Nebula.
    const float R = 0.48f * f.side;
    g.setGradientFill(juce::ColourGradient(violet.withAlpha(0.16f), f.cx, f.cy, background.withAlpha(0.0f),
                                           f.cx + 1.1f * R, f.cy, true));
    fillCircle(g, centre, 1.2f * R);

    // Spiral arms: four arms of 550 particles; only the jitter follows the seed.
    const auto seedBits = static_cast<std::uint32_t>(seed);
    for (std::uint32_t m = 0; m < 2200; ++m)
    {
        const auto k = static_cast<int>(m / 550);
        const float r = std::pow(kel::dsp::unitHash(104, m + 1, 1), 0.65f);
        const float j = (kel::dsp::unitHash(seedBits, m + 1, 2) - 0.5f) * (0.08f + 0.15f * r);
        const auto armAngle = static_cast<float>(k * piDouble / 2.0);
        const float phi = armAngle + 5.5f * r + 2.0f * j;
        const float q = R * (r + j);
        const juce::Point<float> point { f.cx + std::cos(phi) * q, f.cy + std::sin(phi) * q };
        const float size = kel::dsp::unitHash(32, m + 1, 3) * 2.0f + 0.7f;
        const auto c = (k % 2 == 1 ? cyan : violet).interpolatedWith(amber, (1.0f - r) * 0.7f);

        g.setColour(c.withAlpha(0.025f));
        fillCircle(g, point, 3.0f * size);
        g.setColour(c.withAlpha(0.28f * (1.0f - r) + 0.13f));
        fillCircle(g, point, 0.5f * size);
    }

    // Core glow.
    g.setColour(amber.withAlpha(0.022f));
    for (int n = 8; n >= 1; --n)
        fillCircle(g, centre, 6.0f * static_cast<float>(n));
}

void Galaxy::paint(juce::Graphics& g)
{
    const auto& v = shown.view.controls;
    const int w = getWidth();
    const int h = getHeight();
    const auto f = fieldSquare(getLocalBounds());

    // Where the window is drawn larger (its zoom, or a window grown beyond its
    // design size), the stars are drawn at that size once rather than scaled
    // at every frame.
    const float scale = std::max(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if ((starCache.isNull() || v.seed != cachedSeed || scale != cachedScale) && w > 0 && h > 0)
        drawStarField(v.seed, scale);
    if (starCache.isValid() && cachedScale == 1.0f)
        g.drawImageAt(starCache, 0, 0);
    else if (starCache.isValid())
    {
        const juce::Graphics::ScopedSaveState state(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(starCache, juce::AffineTransform::scale(1.0f / cachedScale));
    }

    const auto marker = markerState(v);
    drawDial(g, f);
    for (int j = 0; j < 8; ++j)
        drawSpoke(g, f, j, j == litSpoke(marker));
    drawMarker(g, f, marker.colour);

    painted::galaxyStatus.in(marker.colour).use(g);
    g.drawText(marker.status, statusArea(), juce::Justification::centred, true);

    drawScope(g, marker.colour);
}

void Galaxy::drawMarker(juce::Graphics& g, const FieldSquare& f, juce::Colour colour) const
{
    const juce::Point<float> centre { f.cx, f.cy };
    const auto P = f.pixel(shown.view.controls.x, shown.view.controls.y);

    // Trail, oldest first.
    for (int n = shown.trailCount - 1; n >= 0; --n)
    {
        g.setColour(colour.withAlpha((1.0f - static_cast<float>(n) / 14.0f) * 0.025f));
        fillCircle(g, shown.trail[(size_t) n], trailRadius(n));
    }

    // Tether from the core to the marker.
    juce::Path tether;
    tether.startNewSubPath(centre);
    tether.lineTo(P);
    g.setColour(colour.withAlpha(0.13f));
    g.strokePath(tether, juce::PathStrokeType(7.0f));
    g.setColour(colour.withAlpha(0.8f));
    g.strokePath(tether, juce::PathStrokeType(1.4f));

    // Marker glow swells with the output level.
    const float swell = glowSwell(shown.view.meter);
    g.setColour(colour.withAlpha(0.045f));
    for (int n : { 16, 12, 8, 4 })
        fillCircle(g, P, static_cast<float>(n + 8) * swell);

    g.setColour(colour);
    outlineCircle(g, P, 12.0f, 1.0f);
    g.setColour(text);
    fillCircle(g, P, 3.5f);
    g.setColour(amber);
    fillCircle(g, centre, 2.0f);
}

void Galaxy::drawScope(juce::Graphics& g, juce::Colour colour) const
{
    const auto span = scopeSpan(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path scope;
    // Oldest sample first.
    for (int k = 0; k < WindowBridge::scopeSize; ++k)
    {
        const float sample = shown.view.scope[(size_t) k];
        const juce::Point<float> point { span.left + static_cast<float>(k) * span.width / 127.0f,
                                         h - 12.0f - sample * 24.0f };
        if (k == 0)
            scope.startNewSubPath(point);
        else
            scope.lineTo(point);
    }
    g.setColour(colour.withAlpha(0.45f));
    g.strokePath(scope, juce::PathStrokeType(1.0f));
}

} // namespace keleditor
