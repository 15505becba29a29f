#include "PresetBrowser.h"

#include "Palette.h"
#include "TextLook.h"
#include "SoundParameters.h"
#include "Presets.h"

namespace keleditor
{

namespace
{

juce::String utf8(const char* s)
{
    return juce::String::fromUTF8(s);
}

// The "factory" parameter as a sound index.
int currentFactory(SoundParameters& parameters)
{
    return static_cast<int>(parameters.factory());
}

const juce::String userCategory { "My sounds" };
const juce::Colour userAccent = amber;

} // namespace

int libraryCategory(int factoryIndex) noexcept
{
    return factoryIndex < 48 ? factoryIndex / 6 : factoryIndex / 16 + 5;
}

PresetBrowser::PresetBrowser(SoundParameters& p, const juce::File& folder) : parameters(p), userFolder(folder)
{
    setName("presetBrowser");

    search.setName("presetSearch");
    search.setTextToShowWhenEmpty("Search sounds...", muted);
    search.onTextChange = [this] { refilter(); };

    category.setName("presetCategory");
    category.addItem("All constellations", 1);
    for (int c = 0; c < kel::categoryCount; ++c)
        category.addItem(utf8(kel::categories[static_cast<size_t>(c)]), c + 2);
    category.addItem(userCategory, userCategoryId);
    category.setSelectedId(1, juce::dontSendNotification);
    category.onChange = [this] { refilter(); };

    list.setName("presetList");
    list.setModel(this);
    list.setRowHeight(49);
    list.setOutlineThickness(0);
    list.setMultipleSelectionEnabled(false);

    count.setFont(juce::Font(smallestText));
    count.setColour(juce::Label::textColourId, muted);

    emptyNote.setName("presetEmpty");
    emptyNote.setFont(juce::Font(12.0f));
    emptyNote.setColour(juce::Label::textColourId, muted);
    emptyNote.setJustificationType(juce::Justification::centredTop);
    emptyNote.setInterceptsMouseClicks(false, false);

    addAndMakeVisible(search);
    addAndMakeVisible(category);
    addAndMakeVisible(list);
    addAndMakeVisible(count);
    addChildComponent(emptyNote);

    rebuild();
    rescanUserSounds();
}

PresetBrowser::~PresetBrowser()
{
    list.setModel(nullptr);
}

void PresetBrowser::rescanUserSounds()
{
    scan.start(userFolder);
}

bool PresetBrowser::collectUserSounds()
{
    std::vector<UserSound> found;
    if (!scan.takeResult(found))
        return false;
    // A folder that still holds the same sounds (at every opening of the
    // window when the user has none) leaves the list as it is: nothing to
    // rebuild and nothing to repaint.
    if (found == userSounds)
        return true;
    userSounds = std::move(found);
    rebuild();
    return true;
}

std::vector<UserSound> PresetBrowser::userRows() const
{
    std::vector<UserSound> listed;
    for (int k : rowUserSounds)
        listed.push_back(userSounds[static_cast<size_t>(k)]);
    return listed;
}

void PresetBrowser::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    search.setBounds(14, 43, w - 28, 28);
    category.setBounds(14, 78, w - 28, 28);
    list.setBounds(7, 122, w - 14, h - 153);
    count.setBounds(13, h - 27, w - 26, 20);
    emptyNote.setBounds(list.getBounds().reduced(10, 0).withTrimmedTop(20).withHeight(60));

    // Resized, the list still shows the current sound.
    if (list.getSelectedRow() >= 0)
        list.scrollToEnsureRowIsOnscreen(list.getSelectedRow());
}

void PresetBrowser::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour(panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 12.0f);

    painted::libraryHeading.use(g);
    g.drawText("SOUND LIBRARY", 16, 12, w - 32, 22, juce::Justification::centredLeft, true);

    g.setColour(edge.withAlpha(0.6f));
    g.drawLine(14.0f, 113.0f, static_cast<float>(w - 14), 113.0f);
}

int PresetBrowser::getNumRows()
{
    return rowSounds.size() + rowUserSounds.size();
}

void PresetBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    juce::String name;
    juce::String kind;
    juce::Colour c;
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
    {
        const int i = rowSounds.getUnchecked(row);
        const auto& entry = kel::presets[static_cast<size_t>(i)];
        name = utf8(entry.name);
        kind = utf8(entry.category);
        c = accent(i / 6);
    }
    else if (juce::isPositiveAndBelow(row - rowSounds.size(), rowUserSounds.size()))
    {
        const auto& sound = userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(row - rowSounds.size()))];
        name = sound.name;
        kind = sound.readable ? userCategory : userCategory + "   /   unreadable";
        c = userAccent;
    }
    else
    {
        return;
    }

    if (selected)
    {
        g.setColour(c.withAlpha(0.1f));
        g.fillRoundedRectangle(3.0f, 1.0f, static_cast<float>(width - 6), static_cast<float>(height - 3), 7.0f);
        g.setColour(c);
        g.fillRoundedRectangle(3.0f, 8.0f, 2.0f, static_cast<float>(height - 16), 1.0f);
    }

    g.setColour(c.withAlpha(selected ? 1.0f : 0.45f));
    g.fillEllipse(13.0f, 15.0f, 4.0f, 4.0f);

    (selected ? painted::rowNameSelected : painted::rowName).use(g);
    g.drawFittedText(name, 24, 7, width - 30, 21, juce::Justification::centredLeft, 1, 0.8f);

    painted::rowKind.use(g);
    g.drawText(kind, 24, 29, width - 30, 15, juce::Justification::centredLeft, true);
}

void PresetBrowser::selectedRowsChanged(int row)
{
    if (suppressSelection || row < 0)
        return;
    if (row < rowSounds.size())
    {
        if (onChoose)
            onChoose(rowSounds.getUnchecked(row));
    }
    else if (row - rowSounds.size() < rowUserSounds.size())
    {
        if (onChooseFile)
            onChooseFile(userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(row - rowSounds.size()))]);
    }
}

juce::String PresetBrowser::getNameForRow(int row)
{
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
        return utf8(kel::presets[static_cast<size_t>(rowSounds.getUnchecked(row))].name);
    if (juce::isPositiveAndBelow(row - rowSounds.size(), rowUserSounds.size()))
        return userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(row - rowSounds.size()))].name;
    return {};
}

juce::String PresetBrowser::getTooltipForRow(int row)
{
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
        return utf8(kel::presets[static_cast<size_t>(rowSounds.getUnchecked(row))].description);
    return juce::isPositiveAndBelow(row - rowSounds.size(), rowUserSounds.size()) ? userCategory : juce::String();
}

void PresetBrowser::refilter()
{
    rebuild();
    list.scrollToEnsureRowIsOnscreen(0);
}

void PresetBrowser::rebuild()
{
    rowSounds.clearQuick();
    rowUserSounds.clearQuick();
    const auto q = search.getText().trim();
    const int c = category.getSelectedId() - 2;
    const bool mine = category.getSelectedId() == userCategoryId;

    for (int i = 0; i < kel::presetCount && !mine; ++i)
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
    for (size_t k = 0; k < userSounds.size() && (c < 0 || mine); ++k)
        if (q.isEmpty() || (userSounds[k].name + " " + userCategory).containsIgnoreCase(q))
            rowUserSounds.add(static_cast<int>(k));

    list.updateContent();
    const int listed = getNumRows();
    count.setText(juce::String(listed) + " SOUNDS   /   " + juce::String(kel::presetCount) + " FACTORY"
                      + (userSounds.empty() ? juce::String() : " + " + juce::String((int) userSounds.size()) + " MINE"),
                  juce::dontSendNotification);
    emptyNote.setText(q.isNotEmpty() ? "No sound matches \"" + q + "\"."
                                     : juce::String("No sounds of your own yet: SAVE keeps them here."),
                      juce::dontSendNotification);
    emptyNote.setVisible(listed == 0);
    selectCurrentSound();
    list.repaint();
    repaint();
}

int PresetBrowser::currentRow()
{
    if (const auto name = userSoundName ? userSoundName() : juce::String(); name.isNotEmpty())
    {
        for (int r = 0; r < rowUserSounds.size(); ++r)
            if (userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(r))].name == name)
                return rowSounds.size() + r;
        return -1;
    }
    return rowSounds.indexOf(currentFactory(parameters));
}

void PresetBrowser::selectCurrentSound()
{
    suppressSelection = true;
    const int row = currentRow();
    if (row >= 0)
        list.selectRow(row, true, true);
    else
        list.deselectAllRows();
    suppressSelection = false;

    // What is current: the user's sound, or a factory index.
    const auto name = userSoundName ? userSoundName() : juce::String();
    const auto key = name.isNotEmpty() ? "user " + name : juce::String(currentFactory(parameters));
    if (row >= 0)
    {
        if (key != shownKey)
            list.scrollToEnsureRowIsOnscreen(row);
        shownKey = key;
    }
}

} // namespace keleditor
