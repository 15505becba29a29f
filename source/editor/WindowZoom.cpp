#include "WindowZoom.h"

#include "Zoom.h"

#include <algorithm>

namespace keleditor
{

WindowZoom::WindowZoom(juce::AudioProcessorEditor& e, std::atomic<float>& s, float start)
    : editor(e), stored(s)
{
    const float remembered = stored.load();
    chosen = remembered > 0.0f;
    current = snapZoom(chosen ? remembered : start);
    editor.addComponentListener(this);
    button.setName("zoom");
    button.setTooltip("Window size. Ctrl + and Ctrl - zoom in and out, Ctrl 0 returns to 100 %.");
    button.onClick = [this] {
        juce::Component::SafePointer<juce::Component> safe(&editor);
        menu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), [this, safe](int picked) {
            if (safe != nullptr && picked > 0)
                setZoom(zoomSteps[(size_t) picked - 1]);
        });
    };
}

WindowZoom::~WindowZoom()
{
    editor.removeComponentListener(this);
}

void WindowZoom::start()
{
    apply();
}

juce::PopupMenu WindowZoom::menu()
{
    juce::PopupMenu m;
    m.addSectionHeader("Window size");
    for (size_t i = 0; i < zoomSteps.size(); ++i)
        m.addItem((int) i + 1, zoomText(zoomSteps[i]), true, zoomSteps[i] == current);
    return m;
}

void WindowZoom::setZoom(float zoom)
{
    chosen = true;
    current = snapZoom(zoom);
    stored.store(current);
    apply();
}

void WindowZoom::setHostScale(float scale)
{
    hostScale = scale > 0.0f ? scale : 1.0f;
    apply();
}

void WindowZoom::follow()
{
    const float remembered = stored.load();
    if (remembered > 0.0f && snapZoom(remembered) != current)
    {
        current = snapZoom(remembered);
        apply();
    }
}

bool WindowZoom::keyPressed(const juce::KeyPress& key)
{
    if (!key.getModifiers().isCommandDown())
        return false;
    const auto c = key.getTextCharacter();
    const int code = key.getKeyCode();
    if (c == '+' || c == '=' || code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd)
        setZoom(stepZoom(current, 1));
    else if (c == '-' || code == '-' || code == juce::KeyPress::numberPadSubtract)
        setZoom(stepZoom(current, -1));
    else if (c == '0' || code == '0' || code == juce::KeyPress::numberPad0)
        setZoom(1.0f);
    else
        return false;
    return true;
}

void WindowZoom::apply()
{
    button.setButtonText(zoomText(current));
    const float total = hostScale * current;
    if (total == applied)
        return;
    applied = total;
    editor.juce::AudioProcessorEditor::setScaleFactor(total);
    if (editor.getWidth() <= 0)
        return;

    // Hosts that follow only size changes (LV2) hear of the new scale through one.
    const int w = editor.getWidth();
    const int h = editor.getHeight();
    if (!fitToScreen())
    {
        editor.setSize(w, h + 1);
        editor.setSize(w, h);
    }
}

bool WindowZoom::fitToScreen()
{
    if (editor.getPeer() == nullptr)
        return false;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(editor.getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return false;

    const auto area = display->userArea;
    // A zoom the desktop's scale chose is made smaller where even the smallest
    // window would not fit; one the player chose stays.
    const auto fits = [&](float scale) {
        return (float) limits.getMinimumWidth() * scale <= (float) area.getWidth()
            && (float) limits.getMinimumHeight() * scale <= (float) area.getHeight() * 0.9f;
    };
    while (!chosen && current > smallestZoom && !fits(hostScale * current))
    {
        current = stepZoom(current, -1);
        applied = hostScale * current;
        editor.juce::AudioProcessorEditor::setScaleFactor(applied);
        button.setButtonText(zoomText(current));
    }

    int width = std::min(editor.getWidth(), juce::roundToInt((float) area.getWidth() * 0.95f / applied));
    int height = std::min(editor.getHeight(), juce::roundToInt((float) area.getHeight() * 0.9f / applied));
    width = std::max(width, limits.getMinimumWidth());
    height = std::max(height, limits.getMinimumHeight());
    if (width == editor.getWidth() && height == editor.getHeight())
        editor.setSize(width, height + 1);
    editor.setSize(width, height);
    fitted = true;
    return true;
}

void WindowZoom::componentParentHierarchyChanged(juce::Component&)
{
    // Put on a screen (or taken off one): the start size must fit it.
    if (editor.getPeer() == nullptr)
        fitted = false;
    else if (!fitted && applied != 1.0f)
        fitToScreen();
}

void WindowZoom::Limits::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                     const juce::Rectangle<int>& screen, bool top, bool left, bool bottom,
                                     bool right)
{
    const float s = zoom.scale();
    const auto near = [](int a, float b) { return std::abs((float) a - b) <= 2.0f; };
    const bool zoomed = s != 1.0f && near(previous.getWidth(), (float) zoom.editor.getWidth() * s)
                     && near(previous.getHeight(), (float) zoom.editor.getHeight() * s);
    if (!zoomed)
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, screen, top, left, bottom, right);
        return;
    }
    juce::ComponentBoundsConstrainer scaled;
    scaled.setSizeLimits(juce::roundToInt((float) getMinimumWidth() * s), juce::roundToInt((float) getMinimumHeight() * s),
                         juce::roundToInt((float) getMaximumWidth() * s), juce::roundToInt((float) getMaximumHeight() * s));
    scaled.checkBounds(bounds, previous, screen, top, left, bottom, right);
}

} // namespace keleditor
