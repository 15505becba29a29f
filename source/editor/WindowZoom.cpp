#include "WindowZoom.h"

#include "Zoom.h"

#include <algorithm>

namespace keleditor
{

WindowZoom::WindowZoom(juce::AudioProcessorEditor& e, std::atomic<float>& s, float start)
    : editor(e), stored(s)
{
    const float remembered = stored.load();
    current = snapZoom(remembered > 0.0f ? remembered : start);
    button.setName("zoom");
    button.setTooltip("Window size. Ctrl + and Ctrl - zoom in and out, Ctrl 0 returns to 100 %.");
    button.onClick = [this] {
        juce::Component::SafePointer<juce::Component> safe(&editor);
        menu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), [this, safe](int chosen) {
            if (safe != nullptr && chosen > 0)
                setZoom(zoomSteps[(size_t) chosen - 1]);
        });
    };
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

    // A window on the screen stays on it: where the zoomed size would not fit,
    // the window gets smaller (down to its smallest size).
    auto width = editor.getWidth();
    auto height = editor.getHeight();
    if (editor.isShowing())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(
                editor.getScreenBounds()))
        {
            const auto area = display->userArea;
            width = std::min(width, juce::roundToInt((float) area.getWidth() * 0.95f / total));
            height = std::min(height, juce::roundToInt((float) area.getHeight() * 0.92f / total));
        }
    if (auto* limits = editor.getConstrainer())
    {
        width = std::max(width, limits->getMinimumWidth());
        height = std::max(height, limits->getMinimumHeight());
    }

    // Hosts that follow only size changes (LV2) hear of the new scale through one.
    const int w = editor.getWidth();
    const int h = editor.getHeight();
    if (width == w && height == h)
        editor.setSize(w, h + 1);
    editor.setSize(width, height);
}

} // namespace keleditor
