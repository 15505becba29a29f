#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "Favourites.h"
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
// it is up to the owner. The list is also its own model. Every row has a star
// that marks it as a favourite; a right-click opens the row's menu: the star,
// and for the user's sounds rename, delete and show in folder.
class SoundLibrary : public juce::Component, public juce::ListBoxModel
{
public:
    // The category box's id of the user's own sounds, after the factory ones.
    static constexpr int userCategoryId = 13;
    // The category box's id of the starred sounds.
    static constexpr int favouritesCategoryId = 14;

    // The entries of a row's menu.
    enum RowMenuItem
    {
        favouriteItem = 1,
        renameItem,
        deleteItem,
        showFolderItem
    };

    SoundLibrary(SoundParameters& parameters, const juce::File& userFolder);
    ~SoundLibrary() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    // Shift F10 in the list opens the selected row's menu.
    bool keyPressed(const juce::KeyPress& key) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int row) override;
    juce::String getNameForRow(int row) override;
    // A factory sound's description.
    juce::String getTooltipForRow(int row) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;

    // Whether a row's sound is starred, and starring or unstarring it.
    bool isFavourite(int row);
    void setFavourite(int row, bool favourite);
    // Where a row of the given width draws its star.
    static juce::Rectangle<int> starArea(int width, int height);

    // A row's menu as it is now, and doing what one of its entries says.
    juce::PopupMenu rowMenu(int row);
    void rowMenuChosen(int row, int item);
    // A row pressed with the mouse: the star toggles, a right-click opens the
    // row's menu; false for any other press, which the row itself takes.
    bool rowPressed(int row, const juce::MouseEvent& e);
    // Opens a row's menu beside the given component.
    void showRowMenu(int row, juce::Component* target);

    // Renames a user's sound to a typed name; the one-line reason when it
    // could not.
    juce::String renameUserSound(const UserSound& sound, const juce::String& typed);
    // Moves a user's sound to the trash, or when there is none, asks and then
    // deletes it for good.
    void deleteUserSound(const UserSound& sound);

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

    // Asks for a new name (the current one filled in, with a message: what to
    // do, or why the last name was refused); answers with the name typed, or
    // nothing when the player cancelled. Asynchronous on screen.
    std::function<void(const juce::String& name, const juce::String& message,
                       std::function<void(bool ok, const juce::String& typed)> answer)>
        askName;
    // Asks whether to delete a sound for good (there is no trash for it).
    std::function<void(const UserSound& sound, std::function<void(bool remove)> answer)> confirmDelete;
    // Shows why a file operation failed.
    std::function<void(const juce::String& title, const juce::String& message)> showError;
    // Opens a folder in the desktop's file manager without waiting for it.
    std::function<void(const juce::File& folder)> revealFolder;
    // A user's sound now has another file name, or no file at all.
    std::function<void(const UserSound& sound, const juce::File& renamed)> onRenamed;
    std::function<void(const UserSound& sound)> onDeleted;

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
    // The user's sound of a row, or nullptr for a factory row.
    const UserSound* userSoundOfRow(int row) const;
    juce::String favouriteKey(int row) const;
    // Asks for a name until one is taken or the player cancels.
    void askForName(const UserSound& sound, const juce::String& message);
    // Shows a dialog of its own for askName and confirmDelete.
    void askNameOnScreen(const juce::String& name, const juce::String& message,
                         std::function<void(bool, const juce::String&)> answer);

    SoundParameters& parameters;
    juce::File userFolder;
    UserSoundScan scan;
    Favourites favourites { favouritesFile() };
    std::vector<UserSound> userSounds;
    juce::Array<int> rowSounds;
    juce::Array<int> rowUserSounds; // indices into userSounds
    juce::String shownKey;            // what was current at the last selection

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundLibrary)
};

} // namespace keleditor
