#include "Zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>

namespace keleditor
{

namespace
{

int nearestStep(float zoom) noexcept
{
    if (!std::isfinite(zoom))
        zoom = 1.0f;
    int best = 0;
    for (int i = 1; i < (int) zoomSteps.size(); ++i)
        if (std::abs(zoomSteps[(size_t) i] - zoom) < std::abs(zoomSteps[(size_t) best] - zoom))
            best = i;
    return best;
}

// A positive number from the start of `text`; a trailing '%' reads it as percent.
double scaleFrom(const juce::String& text)
{
    const auto t = text.trim();
    const double v = t.getDoubleValue();
    if (!(v > 0.0) || !std::isfinite(v))
        return 0.0;
    return t.endsWithChar('%') ? v / 100.0 : v;
}

// The X display's resource text (what `xrdb -query` prints), read through the
// X library the window system has loaded already; empty without a display.
juce::String xResources()
{
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return {};
    using Open = void* (*)(const char*);
    using Strings = char* (*)(void*);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto strings = reinterpret_cast<Strings>(dlsym(x11, "XResourceManagerString"));
    auto close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
    juce::String text;
    if (open != nullptr && strings != nullptr && close != nullptr)
        if (void* display = open(nullptr))
        {
            if (const char* s = strings(display))
                text = juce::String::fromUTF8(s);
            close(display);
        }
    dlclose(x11);
    return text;
}

} // namespace

float snapZoom(float zoom) noexcept
{
    return zoomSteps[(size_t) nearestStep(zoom)];
}

float stepZoom(float zoom, int direction) noexcept
{
    const int i = nearestStep(zoom) + (direction > 0 ? 1 : direction < 0 ? -1 : 0);
    return zoomSteps[(size_t) std::clamp(i, 0, (int) zoomSteps.size() - 1)];
}

float contentScale(int width, int height) noexcept
{
    const float across = static_cast<float>(width) / static_cast<float>(designWidth);
    const float down = static_cast<float>(height) / static_cast<float>(designHeight);
    return std::max(1.0f, std::min(across, down));
}

juce::String zoomText(float zoom)
{
    return juce::String(juce::roundToInt(zoom * 100.0f)) + " %";
}

double xftScale(const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines(resources))
    {
        const auto t = line.trim();
        if (t.startsWith("Xft.dpi:"))
            return scaleFrom(t.fromFirstOccurrenceOf(":", false, false)) / 96.0;
    }
    return 0.0;
}

double desktopScale(const std::function<juce::String(const char*)>& environment,
                    const std::function<juce::String()>& resources)
{
    if (const double own = scaleFrom(environment("KELVATRO_SCALE")); own > 0.0)
        return own;
    if (const double gdk = scaleFrom(environment("GDK_SCALE")); gdk > 0.0)
    {
        const double dpi = scaleFrom(environment("GDK_DPI_SCALE"));
        return gdk * (dpi > 0.0 ? dpi : 1.0);
    }
    if (const double xft = xftScale(resources()); xft > 0.0)
        return xft;
    return 1.0;
}

float startZoom(double desktop, double systemScale) noexcept
{
    const double system = systemScale > 0.0 && std::isfinite(systemScale) ? systemScale : 1.0;
    return snapZoom(static_cast<float>(desktop / system));
}

float startZoomHere(double systemScale)
{
    const auto environment = [](const char* name) { return juce::SystemStats::getEnvironmentVariable(name, {}); };
    return startZoom(desktopScale(environment, xResources), systemScale);
}

} // namespace keleditor
