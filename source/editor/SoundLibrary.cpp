#include "SoundLibrary.h"

#include "Palette.h"
#include "TextLook.h"
#include "SoundParameters.h"
#include "FactorySounds.h"
#include "SoundFileActions.h"

#include <algorithm>
#include <filesystem>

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

// Lies over a row: the star and the right-click are handled here, any other
// press goes on to the row, which selects it as it always does.
class RowCover : public juce::Component, public juce::TooltipClient
{
public:
    // The row itself is what assistive technology reads.
    explicit RowCover(SoundLibrary& b) : browser(b) { setAccessible(false); }

    void mouseDown(const juce::MouseEvent& e) override
    {
        passedOn = !browser.rowPressed(row, e);
        if (passedOn)
            toRow(e, &juce::Component::mouseDown);
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        if (passedOn)
            toRow(e, &juce::Component::mouseUp);
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (passedOn)
            toRow(e, &juce::Component::mouseDrag);
    }
    void mouseDoubleClick(const juce::MouseEvent& e) override { toRow(e, &juce::Component::mouseDoubleClick); }
    juce::String getTooltip() override
    {
        if (SoundLibrary::starArea(getWidth(), getHeight()).contains(getMouseXYRelative()))
            return browser.isFavourite(row) ? "Remove the sound from your favourites."
                                            : "Add the sound to your favourites (the Favourites category lists them).";
        return browser.getTooltipForRow(row);
    }

    SoundLibrary& browser;
    int row = -1;

private:
    void toRow(const juce::MouseEvent& e, void (juce::Component::*handler)(const juce::MouseEvent&))
    {
        if (auto* rowComponent = getParentComponent())
            (rowComponent->*handler)(e.getEventRelativeTo(rowComponent));
    }

    bool passedOn = false;
};

} // namespace

int libraryCategory(int factoryIndex) noexcept
{
    return factoryIndex < 48 ? factoryIndex / 6 : factoryIndex / 16 + 5;
}

SoundLibrary::SoundLibrary(SoundParameters& p, const juce::File& folder) : parameters(p), userFolder(folder)
{
    setName("soundLibrary");

    search.setName("librarySearch");
    search.setTextToShowWhenEmpty("Search sounds...", muted);
    search.onTextChange = [this] { refilter(); };

    category.setName("libraryCategory");
    category.addItem("All constellations", 1);
    for (int c = 0; c < kel::sound::categoryCount; ++c)
        category.addItem(utf8(kel::sound::categories[static_cast<size_t>(c)]), c + 2);
    category.addItem(userCategory, userCategoryId);
    category.addItem("Favourites", favouritesCategoryId);
    category.setSelectedId(1, juce::dontSendNotification);
    category.onChange = [this] { refilter(); };

    list.setName("libraryList");
    list.setModel(this);
    list.setRowHeight(49);
    list.setOutlineThickness(0);
    list.setMultipleSelectionEnabled(false);

    count.setFont(juce::Font(smallestText));
    count.setColour(juce::Label::textColourId, muted);

    emptyNote.setName("libraryEmpty");
    emptyNote.setFont(juce::Font(12.0f));
    emptyNote.setColour(juce::Label::textColourId, muted);
    emptyNote.setJustificationType(juce::Justification::centredTop);
    emptyNote.setInterceptsMouseClicks(false, false);

    addAndMakeVisible(search);
    addAndMakeVisible(category);
    addAndMakeVisible(list);
    addAndMakeVisible(count);
    addChildComponent(emptyNote);

    askName = [this](const juce::String& name, const juce::String& message,
                     std::function<void(bool, const juce::String&)> answer) {
        askNameOnScreen(name, message, std::move(answer));
    };
    confirmDelete = [this](const UserSound& sound, std::function<void(bool)> answer) {
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::QuestionIcon, "Delete sound?",
            "There is no trash for \"" + sound.name + "\": deleting it cannot be undone.", "Delete", "Cancel", this,
            juce::ModalCallbackFunction::create([answer](int result) { answer(result != 0); }));
    };
    showError = [](const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
    };
    // The desktop's opener runs on its own; nothing waits for it.
    revealFolder = [](const juce::File& shown) { shown.startAsProcess(); };

    rebuild();
    rescanUserSounds();
}

SoundLibrary::~SoundLibrary()
{
    list.setModel(nullptr);
}

void SoundLibrary::rescanUserSounds()
{
    scan.start(userFolder);
}

bool SoundLibrary::collectUserSounds()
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

std::vector<UserSound> SoundLibrary::userRows() const
{
    std::vector<UserSound> listed;
    for (int k : rowUserSounds)
        listed.push_back(userSounds[static_cast<size_t>(k)]);
    return listed;
}

void SoundLibrary::resized()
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

void SoundLibrary::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour(panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 12.0f);

    painted::libraryHeading.use(g);
    g.drawText("SOUND LIBRARY", 16, 12, w - 32, 22, juce::Justification::centredLeft, true);

    g.setColour(edge.withAlpha(0.6f));
    g.drawLine(14.0f, 113.0f, static_cast<float>(w - 14), 113.0f);
}

int SoundLibrary::getNumRows()
{
    return rowSounds.size() + rowUserSounds.size();
}

void SoundLibrary::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    juce::String name;
    juce::String kind;
    juce::Colour c;
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
    {
        const int i = rowSounds.getUnchecked(row);
        const auto& entry = kel::sound::factorySounds[static_cast<size_t>(i)];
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

    const auto star = starArea(width, height);
    (selected ? painted::rowNameSelected : painted::rowName).use(g);
    g.drawFittedText(name, 24, 7, star.getX() - 28, 21, juce::Justification::centredLeft, 1, 0.8f);

    painted::rowKind.use(g);
    g.drawText(kind, 24, 29, width - 30, 15, juce::Justification::centredLeft, true);

    juce::Path shape;
    const auto box = star.toFloat().reduced(5.0f);
    shape.addStar(box.getCentre(), 5, box.getWidth() * 0.2f, box.getWidth() * 0.5f);
    if (isFavourite(row))
    {
        g.setColour(amber);
        g.fillPath(shape);
    }
    else
    {
        g.setColour(muted.withAlpha(selected ? 0.8f : 0.5f));
        g.strokePath(shape, juce::PathStrokeType(1.0f));
    }
}

juce::Rectangle<int> SoundLibrary::starArea(int width, int height)
{
    return { width - 30, height / 2 - 18, 24, 24 };
}

juce::Component* SoundLibrary::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    auto* cover = dynamic_cast<RowCover*>(existing);
    if (cover == nullptr)
    {
        delete existing;
        cover = new RowCover(*this);
    }
    cover->row = row;
    return cover;
}

const UserSound* SoundLibrary::userSoundOfRow(int row) const
{
    const int k = row - rowSounds.size();
    return juce::isPositiveAndBelow(k, rowUserSounds.size()) ? &userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(k))]
                                                             : nullptr;
}

juce::String SoundLibrary::favouriteKey(int row) const
{
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
        return Favourites::factoryKey(rowSounds.getUnchecked(row));
    if (const auto* sound = userSoundOfRow(row))
        return Favourites::userKey(sound->file.getFileName());
    return {};
}

bool SoundLibrary::isFavourite(int row)
{
    const auto key = favouriteKey(row);
    return key.isNotEmpty() && favourites.contains(key);
}

void SoundLibrary::setFavourite(int row, bool favourite)
{
    const auto key = favouriteKey(row);
    if (key.isEmpty())
        return;
    if (!favourites.set(key, favourite) && showError)
        showError("Favourites not kept", "The favourites could not be written to " + favouritesFile().getFullPathName() + ".");
    // Among the favourites alone, an unstarred sound leaves the list.
    if (category.getSelectedId() == favouritesCategoryId)
        rebuild();
    else
        list.repaintRow(row);
}

juce::PopupMenu SoundLibrary::rowMenu(int row)
{
    juce::PopupMenu menu;
    menu.addItem(favouriteItem, isFavourite(row) ? "Remove from favourites" : "Add to favourites");
    if (userSoundOfRow(row) != nullptr)
    {
        menu.addSeparator();
        menu.addItem(renameItem, "Rename...");
        menu.addItem(deleteItem, "Delete");
        menu.addItem(showFolderItem, "Show in folder");
    }
    return menu;
}

void SoundLibrary::rowMenuChosen(int row, int item)
{
    if (item == favouriteItem)
    {
        setFavourite(row, !isFavourite(row));
        return;
    }
    const auto* found = userSoundOfRow(row);
    if (found == nullptr)
        return;
    const UserSound sound = *found;
    if (item == renameItem)
        askForName(sound, "A new name for \"" + sound.name + "\":");
    else if (item == deleteItem)
        deleteUserSound(sound);
    else if (item == showFolderItem && revealFolder)
        revealFolder(sound.file.getParentDirectory());
}

bool SoundLibrary::rowPressed(int row, const juce::MouseEvent& e)
{
    // The cover is as large as its row.
    const auto* cover = e.eventComponent;
    if (cover != nullptr && e.mods.isLeftButtonDown()
        && starArea(cover->getWidth(), cover->getHeight()).contains(e.getPosition()))
    {
        setFavourite(row, !isFavourite(row));
        return true;
    }
    if (e.mods.isPopupMenu())
    {
        showRowMenu(row, e.eventComponent);
        return true;
    }
    return false;
}

void SoundLibrary::showRowMenu(int row, juce::Component* target)
{
    // The rows may change while the menu is open (a scan): the entry applies
    // to the sound that was pressed, if it is still listed there.
    const auto name = getNameForRow(row);
    juce::Component::SafePointer<SoundLibrary> safe(this);
    rowMenu(row).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target), [safe, row, name](int item) {
        if (safe != nullptr && item > 0 && safe->getNameForRow(row) == name)
            safe->rowMenuChosen(row, item);
    });
}

bool SoundLibrary::keyPressed(const juce::KeyPress& key)
{
    // Shift F10, the keyboard's right-click, opens the selected row's menu.
    const int row = list.getSelectedRow();
    if (key != juce::KeyPress(juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0) || row < 0)
        return false;
    showRowMenu(row, list.getComponentForRowNumber(row));
    return true;
}

void SoundLibrary::askForName(const UserSound& sound, const juce::String& message)
{
    if (!askName)
        return;
    juce::Component::SafePointer<SoundLibrary> safe(this);
    askName(sound.name, message, [safe, sound](bool ok, const juce::String& typed) {
        if (safe == nullptr || !ok)
            return;
        if (const auto error = safe->renameUserSound(sound, typed); error.isNotEmpty())
            safe->askForName(sound, error);
    });
}

void SoundLibrary::askNameOnScreen(const juce::String& name, const juce::String& message,
                                    std::function<void(bool, const juce::String&)> answer)
{
    auto* window = new juce::AlertWindow("Rename sound", message, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor("name", name);
    window->addButton("Rename", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::AlertWindow> safeWindow(window);
    window->enterModalState(true, juce::ModalCallbackFunction::create([safeWindow, answer](int result) {
                                const auto typed = safeWindow != nullptr ? safeWindow->getTextEditorContents("name")
                                                                         : juce::String();
                                answer(result != 0 && safeWindow != nullptr, typed);
                            }),
                            true);
    // The name is ready to be typed over.
    if (auto* field = window->getTextEditor("name"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

juce::String SoundLibrary::renameUserSound(const UserSound& sound, const juce::String& typed)
{
    const auto outcome = renameSoundFile(sound.path, sound.file, typed);
    if (!outcome.done())
        return outcome.error;
    if (outcome.renamed == sound.file)
        return {};

    favourites.rename(Favourites::userKey(sound.file.getFileName()), Favourites::userKey(outcome.renamed.getFileName()));
    if (onRenamed)
        onRenamed(sound, outcome.renamed);
    // Shown under its new name at once; the scan puts it in its place.
    for (auto& listed : userSounds)
        if (listed.path == sound.path)
        {
            listed.path = (std::filesystem::path(sound.path).parent_path() / outcome.renamed.getFileName().toStdString()).string();
            listed.file = outcome.renamed;
            listed.name = outcome.renamed.getFileNameWithoutExtension();
        }
    rebuild();
    rescanUserSounds();
    return {};
}

void SoundLibrary::deleteUserSound(const UserSound& sound)
{
    const auto removed = [this, sound] {
        favourites.set(Favourites::userKey(sound.file.getFileName()), false);
        if (onDeleted)
            onDeleted(sound);
        userSounds.erase(std::remove(userSounds.begin(), userSounds.end(), sound), userSounds.end());
        rebuild();
        rescanUserSounds();
    };
    if (moveToTrash(sound.path, userDataHome()))
    {
        removed();
        return;
    }
    if (!confirmDelete)
        return;
    juce::Component::SafePointer<SoundLibrary> safe(this);
    confirmDelete(sound, [safe, sound, removed](bool remove) {
        if (safe == nullptr || !remove)
            return;
        if (deleteForGood(sound.path))
            removed();
        else if (safe->showError)
            safe->showError("Delete failed", "\"" + sound.name + "\" could not be deleted.");
    });
}

void SoundLibrary::selectedRowsChanged(int row)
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

juce::String SoundLibrary::getNameForRow(int row)
{
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
        return utf8(kel::sound::factorySounds[static_cast<size_t>(rowSounds.getUnchecked(row))].name);
    if (juce::isPositiveAndBelow(row - rowSounds.size(), rowUserSounds.size()))
        return userSounds[static_cast<size_t>(rowUserSounds.getUnchecked(row - rowSounds.size()))].name;
    return {};
}

juce::String SoundLibrary::getTooltipForRow(int row)
{
    if (juce::isPositiveAndBelow(row, rowSounds.size()))
        return utf8(kel::sound::factorySounds[static_cast<size_t>(rowSounds.getUnchecked(row))].description);
    return userSoundOfRow(row) != nullptr ? userCategory + ": right-click to rename, delete or show it in its folder."
                                          : juce::String();
}

void SoundLibrary::refilter()
{
    rebuild();
    list.scrollToEnsureRowIsOnscreen(0);
}

void SoundLibrary::rebuild()
{
    rowSounds.clearQuick();
    rowUserSounds.clearQuick();
    const auto q = search.getText().trim();
    const int id = category.getSelectedId();
    const int c = id >= 2 && id < userCategoryId ? id - 2 : -1;
    const bool mine = id == userCategoryId;
    const bool starred = id == favouritesCategoryId;

    for (int i = 0; i < kel::sound::factorySoundCount && !mine; ++i)
    {
        if ((c >= 0 && libraryCategory(i) != c) || (starred && !favourites.contains(Favourites::factoryKey(i))))
            continue;
        if (q.isNotEmpty())
        {
            const auto& entry = kel::sound::factorySounds[static_cast<size_t>(i)];
            const auto haystack = utf8(entry.name) + " " + utf8(entry.category) + " " + utf8(entry.description);
            if (!haystack.containsIgnoreCase(q))
                continue;
        }
        rowSounds.add(i);
    }
    for (size_t k = 0; k < userSounds.size() && (c < 0 || mine); ++k)
        if ((q.isEmpty() || (userSounds[k].name + " " + userCategory).containsIgnoreCase(q))
            && (!starred || favourites.contains(Favourites::userKey(userSounds[k].file.getFileName()))))
            rowUserSounds.add(static_cast<int>(k));

    list.updateContent();
    const int listed = getNumRows();
    count.setText(juce::String(listed) + " SOUNDS   /   " + juce::String(kel::sound::factorySoundCount) + " FACTORY"
                      + (userSounds.empty() ? juce::String() : " + " + juce::String((int) userSounds.size()) + " MINE"),
                  juce::dontSendNotification);
    emptyNote.setText(q.isNotEmpty() ? "No sound matches \"" + q + "\"."
                      : starred      ? juce::String("No favourites yet: a sound's star keeps it here.")
                                     : juce::String("No sounds of your own yet: SAVE keeps them here."),
                      juce::dontSendNotification);
    emptyNote.setVisible(listed == 0);
    selectCurrentSound();
    list.repaint();
    repaint();
}

int SoundLibrary::currentRow()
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

void SoundLibrary::selectCurrentSound()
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
