#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace keleditor
{

// Paints a few characters small over a control's top right corner, in the
// colour of its "accent" property (white without one); nothing for none.
void paintBadge(juce::Component& control, juce::Graphics& g, const juce::String& text);

// Opens a menu by the control and hands the chosen entry (not 0) to chosen,
// if the control still exists then.
void showMenuBy(juce::Component& control, juce::PopupMenu menu, std::function<void(int)> chosen);

// What a control whose right-click opens a menu of the window's shows: the
// menu, what its entries do, and a badge and tooltip line for its MIDI
// controller.
class Learnable
{
public:
    virtual ~Learnable() = default;

    std::function<juce::PopupMenu()> menu;
    std::function<void(int item)> menuChosen;

    // The badge, and the line the control's own tooltip gains (empty: none).
    virtual void showController(const juce::String& badge, const juce::String& tooltipLine) = 0;
    const juce::String& badge() const noexcept { return badgeText; }

protected:
    juce::String badgeText;
};

// A slider, combo box or button of the window whose right-click opens the
// menu instead of moving, opening or toggling it.
template <class Control>
class LearnableControl : public Control, public Learnable
{
public:
    using Control::Control;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (takesRightClick(e))
            showMenuBy(*this, menu(), [this](int item) {
                if (menuChosen)
                    menuChosen(item);
            });
        else
            Control::mouseDown(e);
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!takesRightClick(e))
            Control::mouseDrag(e);
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        if (!takesRightClick(e))
            Control::mouseUp(e);
    }
    void paintOverChildren(juce::Graphics& g) override
    {
        Control::paintOverChildren(g);
        paintBadge(*this, g, badgeText);
    }

    void showController(const juce::String& badge, const juce::String& tooltipLine) override
    {
        if (!ownTooltip)
            ownTooltip = this->getTooltip();
        this->setTooltip(*ownTooltip + (tooltipLine.isEmpty() ? "" : "\n" + tooltipLine));
        if (badge != badgeText)
        {
            badgeText = badge;
            this->repaint();
        }
    }

private:
    std::optional<juce::String> ownTooltip;

    bool takesRightClick(const juce::MouseEvent& e) const { return e.mods.isPopupMenu() && menu != nullptr; }
};

} // namespace keleditor
