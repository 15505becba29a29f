#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KelvatroProcessor;

namespace keleditor
{

// The category (0 to 10) a factory sound belongs to: six sounds in each of the
// first eight categories, sixteen in each of the last three.
int libraryCategory(int factoryIndex) noexcept;

// The sound library column: a search box, a category box and the list of the
// factory sounds that pass both. Selecting a row reports the sound through
// onChoose; loading it is up to the owner. The list is also its own model.
class PresetBrowser : public juce::Component, public juce::ListBoxModel
{
public:
    explicit PresetBrowser(KelvatroProcessor& processor);
    ~PresetBrowser() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int row) override;
    juce::String getNameForRow(int row) override;

    // Refilters the list by the search text and the category, then selects the
    // current sound's row (or nothing) without loading anything.
    void rebuild();

    // Selects the row of the current "factory" sound without scrolling, or
    // deselects every row when it is not listed; never reports a choice.
    void selectCurrentSound();

    // Factory indices of the listed rows, in list order.
    const juce::Array<int>& rows() const noexcept { return rowSounds; }

    // Called with the factory index of a row the player selects.
    std::function<void(int)> onChoose;
    // True while code, not the player, moves the selection.
    bool suppressSelection = false;

    juce::TextEditor search;
    juce::ComboBox category;
    juce::ListBox list;
    juce::Label count;

private:
    KelvatroProcessor& processor;
    juce::Array<int> rowSounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};

} // namespace keleditor
