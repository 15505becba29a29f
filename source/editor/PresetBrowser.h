#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "UserSounds.h"

class SoundParameters;

namespace keleditor
{

// The category (0 to 10) a factory sound belongs to: six sounds in each of the
// first eight categories, sixteen in each of the last three.
int libraryCategory(int factoryIndex) noexcept;

// The sound library column: a search box, a category box and the list of the
// factory sounds, then the user's own sounds ("My sounds"), that pass both.
// Selecting a row reports the sound through onChoose or onChooseFile; loading
// it is up to the owner. The list is also its own model.
class PresetBrowser : public juce::Component, public juce::ListBoxModel
{
public:
    // The category box's id of the user's own sounds, after the factory ones.
    static constexpr int userCategoryId = 13;

    PresetBrowser(SoundParameters& parameters, const juce::File& userFolder);
    ~PresetBrowser() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int row) override;
    juce::String getNameForRow(int row) override;
    // A factory sound's description.
    juce::String getTooltipForRow(int row) override;

    // Refilters the list by the search text and the category, then selects the
    // current sound's row (or nothing) without loading anything.
    void rebuild();

    // Selects the current sound's row, or deselects every row when it is not
    // listed; never reports a choice. The current sound is the user's sound
    // of the name userSoundName gives, or the factory sound "factory" names
    // when that name is empty. When the current sound has changed since the
    // last call, its row is scrolled into view.
    void selectCurrentSound();

    // Reads the user's folder again, off the message thread.
    void rescanUserSounds();
    // Takes the user's sounds once a scan has finished; true when it did. The
    // list is rebuilt only when they differ from those it shows.
    bool collectUserSounds();
    // Waits for a running scan (tests).
    bool waitForUserSounds(int timeoutMs) { return scan.waitUntilDone(timeoutMs); }

    // Factory indices of the listed factory rows, in list order; the user's
    // sounds follow them.
    const juce::Array<int>& rows() const noexcept { return rowSounds; }
    // The listed user sounds, in list order.
    std::vector<UserSound> userRows() const;
    const std::vector<UserSound>& userSoundsFound() const noexcept { return userSounds; }

    // Called with the factory index of a row the player selects.
    std::function<void(int)> onChoose;
    // The name of the user's sound that plays, empty for none.
    std::function<juce::String()> userSoundName;
    // Called with the user's sound the player selects.
    std::function<void(const UserSound&)> onChooseFile;
    // True while code, not the player, moves the selection.
    bool suppressSelection = false;

    juce::TextEditor search;
    juce::ComboBox category;
    juce::ListBox list;
    juce::Label count;
    // Says so in the list when nothing is listed.
    juce::Label emptyNote;

private:
    // Refilters and shows the first row: what a new search or category does.
    void refilter();
    // The row of the current sound, or -1.
    int currentRow();

    SoundParameters& parameters;
    juce::File userFolder;
    UserSoundScan scan;
    std::vector<UserSound> userSounds;
    juce::Array<int> rowSounds;
    juce::Array<int> rowUserSounds; // indices into userSounds
    juce::String shownKey;            // what was current at the last selection

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};

} // namespace keleditor
