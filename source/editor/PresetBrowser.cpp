#include "PresetBrowser.h"

#include "Palette.h"
#include "PluginProcessor.h"
#include "Presets.h"

namespace keleditor
{

namespace
{

juce::String utf8(const char* s)
{
    return juce::String::fromUTF8(s);
}

// The "factory" parameter as a sound index; -1 for a captured or loaded sound.
int currentFactory(KelvatroProcessor& processor)
{
    auto* raw = processor.parameters.getRawParameterValue("factory");
    return raw != nullptr ? static_cast<int>(raw->load()) : -1;
}

} // namespace

int libraryCategory(int factoryIndex) noexcept
{
    return factoryIndex < 48 ? factoryIndex / 6 : factoryIndex / 16 + 5;
}

PresetBrowser::PresetBrowser(KelvatroProcessor& p) : processor(p)
{
    setName("presetBrowser");

    search.setName("presetSearch");
    search.setTextToShowWhenEmpty("Search sounds...", muted);
    search.onTextChange = [this] { rebuild(); };

    category.setName("presetCategory");
    category.addItem("All constellations", 1);
    for (int c = 0; c < kel::categoryCount; ++c)
        category.addItem(utf8(kel::categories[static_cast<size_t>(c)]), c + 2);
    category.setSelectedId(1, juce::dontSendNotification);
    category.onChange = [this] { rebuild(); };

    list.setName("presetList");
    list.setModel(this);
    list.setRowHeight(49);
    list.setOutlineThickness(0);
    list.setMultipleSelectionEnabled(false);

    count.setFont(juce::Font(9.0f));
    count.setColour(juce::Label::textColourId, muted);

    addAndMakeVisible(search);
    addAndMakeVisible(category);
    addAndMakeVisible(list);
    addAndMakeVisible(count);

    rebuild();
}

PresetBrowser::~PresetBrowser()
{
    list.setModel(nullptr);
}

void PresetBrowser::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    search.setBounds(14, 43, w - 28, 28);
    category.setBounds(14, 78, w - 28, 28);
    list.setBounds(7, 122, w - 14, h - 153);
    count.setBounds(13, h - 27, w - 26, 20);
}

void PresetBrowser::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour(panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 12.0f);

    g.setColour(text);
    g.setFont(juce::Font(11.0f, juce::Font::bold));
    g.drawText("SOUND LIBRARY", 16, 12, w - 32, 22, juce::Justification::centredLeft, true);

    g.setColour(edge.withAlpha(0.6f));
    g.drawLine(14.0f, 113.0f, static_cast<float>(w - 14), 113.0f);
}

int PresetBrowser::getNumRows()
{
    return rowSounds.size();
}

void PresetBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (!juce::isPositiveAndBelow(row, rowSounds.size()))
        return;

    const int i = rowSounds.getUnchecked(row);
    const auto& entry = kel::presets[static_cast<size_t>(i)];
    const auto c = accent(i / 6);

    if (selected)
    {
        g.setColour(c.withAlpha(0.1f));
        g.fillRoundedRectangle(3.0f, 1.0f, static_cast<float>(width - 6), static_cast<float>(height - 3), 7.0f);
        g.setColour(c);
        g.fillRoundedRectangle(3.0f, 8.0f, 2.0f, static_cast<float>(height - 16), 1.0f);
    }

    g.setColour(c.withAlpha(selected ? 1.0f : 0.45f));
    g.fillEllipse(13.0f, 15.0f, 4.0f, 4.0f);

    g.setFont(juce::Font(12.0f, selected ? juce::Font::bold : juce::Font::plain));
    g.setColour(selected ? text : muted.brighter(0.25f));
    g.drawFittedText(utf8(entry.name), 24, 7, width - 30, 21, juce::Justification::centredLeft, 1, 0.8f);

    g.setFont(juce::Font(9.0f));
    g.setColour(muted.withAlpha(0.7f));
    g.drawText(utf8(entry.category), 24, 29, width - 30, 15, juce::Justification::centredLeft, true);
}

void PresetBrowser::selectedRowsChanged(int row)
{
    if (suppressSelection || row < 0)
        return;
    if (row < rowSounds.size() && onChoose)
        onChoose(rowSounds.getUnchecked(row));
}

juce::String PresetBrowser::getNameForRow(int row)
{
    if (!juce::isPositiveAndBelow(row, rowSounds.size()))
        return {};
    return utf8(kel::presets[static_cast<size_t>(rowSounds.getUnchecked(row))].name);
}

void PresetBrowser::rebuild()
{
    rowSounds.clearQuick();
    const auto q = search.getText().trim();
    const int c = category.getSelectedId() - 2;

    for (int i = 0; i < kel::presetCount; ++i)
    {
        if (c >= 0 && libraryCategory(i) != c)
            continue;
        if (q.isNotEmpty())
        {
            const auto& entry = kel::presets[static_cast<size_t>(i)];
            const auto haystack = utf8(entry.name) + " " + utf8(entry.category) + " " + utf8(entry.description);
            if (!haystack.containsIgnoreCase(q))
                continue;
        }
        rowSounds.add(i);
    }

    list.updateContent();
    count.setText(juce::String(rowSounds.size()) + " SOUNDS   /   96 FACTORY", juce::dontSendNotification);
    selectCurrentSound();
    list.repaint();
    repaint();
}

void PresetBrowser::selectCurrentSound()
{
    suppressSelection = true;
    const int row = rowSounds.indexOf(currentFactory(processor));
    if (row >= 0)
        list.selectRow(row, true, true);
    else
        list.deselectAllRows();
    suppressSelection = false;
}

} // namespace keleditor
