#include "Learnable.h"

namespace keleditor
{

void paintBadge(juce::Component& control, juce::Graphics& g, const juce::String& text)
{
    if (text.isEmpty())
        return;
    const juce::Font font(10.0f, juce::Font::bold);
    const float w = static_cast<float>(font.getStringWidth(text)) + 6.0f;
    const juce::Rectangle<float> box(static_cast<float>(control.getWidth()) - w, 0.0f, w, 13.0f);
    const auto accent = control.getProperties()["accent"];
    g.setColour((accent.isVoid() ? juce::Colours::white : juce::Colour(static_cast<juce::uint32>(static_cast<int>(accent))))
                    .withAlpha(0.85f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(text, box, juce::Justification::centred, false);
}

void showMenuBy(juce::Component& control, juce::PopupMenu menu, std::function<void(int)> chosen)
{
    juce::Component::SafePointer<juce::Component> safe(&control);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&control),
                       [safe, chosen = std::move(chosen)](int item) {
                           if (safe != nullptr && item != 0)
                               chosen(item);
                       });
}

} // namespace keleditor
