#include "Palette.h"
#include "PluginProcessor.h"
#include "SoundLibrary.h"
#include "FactorySounds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using keleditor::SoundLibrary;

namespace
{

int indexOf(const char* name)
{
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
        if (juce::String::fromUTF8(kel::sound::factorySounds[static_cast<size_t>(i)].name) == juce::String::fromUTF8(name))
            return i;
    return -1;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// The library as the editor shows it at its default size, with a recorder on
// the choice callback.
struct Library : testing::Test
{
    Library()
    {
        browser = std::make_unique<SoundLibrary>(processor.sound, keleditor::userSoundFolder());
        browser->setSize(220, 636);
        browser->onChoose = [this](int i) { chosen.push_back(i); };
    }

    // Types a search text as the player would: the text box reports the
    // change to its callback.
    void type(const juce::String& q)
    {
        browser->search.setText(q, false);
        ASSERT_TRUE(browser->search.onTextChange != nullptr);
        browser->search.onTextChange();
    }

    void pickCategory(int id) { browser->category.setSelectedId(id, juce::sendNotificationSync); }

    std::vector<int> rows() const
    {
        const auto& r = browser->rows();
        return std::vector<int>(r.begin(), r.end());
    }

    int selectedSound() const
    {
        const int row = browser->list.getSelectedRow();
        return row < 0 ? -1 : browser->rows()[row];
    }

    void setFactory(float value)
    {
        auto* p = processor.parameters.getParameter("factory");
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    // A mouse click on a visible row of the list.
    void click(int row)
    {
        // The mouse meets what lies over the row.
        auto* hit = browser->list.getComponentAt(40, row * browser->list.getRowHeight() + 20);
        auto* rowComponent = hit;
        while (rowComponent != nullptr && browser->list.getRowNumberOfComponent(rowComponent) < 0)
            rowComponent = rowComponent->getParentComponent();
        ASSERT_NE(rowComponent, nullptr);
        ASSERT_EQ(browser->list.getRowNumberOfComponent(rowComponent), row) << "row " << row << " is not on screen";
        const juce::Point<float> at(40.0f, 20.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, hit, hit, now, at, now, 1, false);
        hit->mouseDown(e);
        hit->mouseUp(e);
    }

    KelvatroProcessor processor;
    std::unique_ptr<SoundLibrary> browser;
    std::vector<int> chosen;
};

} // namespace

TEST_F(Library, StartsWithEveryFactorySoundAndTheStartSoundSelected)
{
    EXPECT_EQ(browser->getName(), "soundLibrary");
    EXPECT_EQ(browser->search.getName(), "librarySearch");
    EXPECT_EQ(browser->category.getName(), "libraryCategory");
    EXPECT_EQ(browser->list.getName(), "libraryList");
    EXPECT_EQ(browser->search.getTextToShowWhenEmpty(), "Search sounds...");
    EXPECT_EQ(browser->list.getRowHeight(), 49);
    EXPECT_EQ(browser->list.getModel(), browser.get());

    ASSERT_EQ(browser->category.getNumItems(), 14);
    EXPECT_EQ(browser->category.getItemText(0), "All constellations");
    EXPECT_EQ(browser->category.getItemId(0), 1);
    const char* names[] = { "Atmospheres", "Glass & Keys", "Bass & Growls", "Vocal & Organic",
                            "Textures",    "Pulses",       "Plucks",        "Alien FX",
                            "Acid",        "Stabs",        "Psytrance Loops" };
    for (int c = 0; c < 11; ++c)
    {
        EXPECT_EQ(browser->category.getItemText(c + 1), juce::String(names[c]));
        EXPECT_EQ(browser->category.getItemId(c + 1), c + 2);
    }
    EXPECT_EQ(browser->category.getItemText(12), "My sounds");
    EXPECT_EQ(browser->category.getItemId(12), SoundLibrary::userCategoryId);
    EXPECT_EQ(browser->category.getItemText(13), "Favourites");
    EXPECT_EQ(browser->category.getItemId(13), SoundLibrary::favouritesCategoryId);
    EXPECT_EQ(browser->category.getSelectedId(), 1);

    EXPECT_EQ(rows(), range(0, 95));
    EXPECT_EQ(browser->getNumRows(), 96);
    EXPECT_EQ(browser->count.getText(), "96 SOUNDS   /   96 FACTORY");
    EXPECT_EQ(selectedSound(), KelvatroProcessor::startupSound);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(Library, ChildrenFollowTheColumnSize)
{
    EXPECT_EQ(browser->search.getBounds(), juce::Rectangle<int>(14, 43, 192, 28));
    EXPECT_EQ(browser->category.getBounds(), juce::Rectangle<int>(14, 78, 192, 28));
    EXPECT_EQ(browser->list.getBounds(), juce::Rectangle<int>(7, 122, 206, 483));
    EXPECT_EQ(browser->count.getBounds(), juce::Rectangle<int>(13, 609, 194, 20));

    browser->setSize(188, 430);
    EXPECT_EQ(browser->list.getBounds(), juce::Rectangle<int>(7, 122, 174, 277));
    EXPECT_EQ(browser->count.getBounds(), juce::Rectangle<int>(13, 403, 162, 20));
}

// The membership rule by index agrees with the category each sound names.
TEST(LibraryCategory, AgreesWithTheFactoryTable)
{
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
    {
        const int c = keleditor::libraryCategory(i);
        ASSERT_TRUE(c >= 0 && c < kel::sound::categoryCount) << i;
        EXPECT_STREQ(kel::sound::categories[static_cast<size_t>(c)], kel::sound::factorySounds[static_cast<size_t>(i)].category) << i;
    }
}

TEST_F(Library, FiltersBySearchTextAndCategory)
{
    const int acidic = indexOf("Acidic Chord");
    const int venom = indexOf("Venom 303");
    const int chrome = indexOf("Chrome 303 Loop");
    ASSERT_GE(acidic, 0);
    ASSERT_GE(venom, 0);
    ASSERT_GE(chrome, 0);

    auto acid = range(48, 63);
    acid.push_back(acidic);

    // "halo" as a word of a name, a category or a description.
    std::vector<int> halo;
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
    {
        const auto& p = kel::sound::factorySounds[static_cast<size_t>(i)];
        const auto all = juce::String::fromUTF8(p.name) + " " + p.category + " " + p.description;
        if (all.containsIgnoreCase("halo"))
            halo.push_back(i);
    }
    ASSERT_EQ(halo.size(), 4u);

    struct Case
    {
        const char* search;
        int categoryId;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "", 1, range(0, 95) },
        { "", 10, range(48, 63) },          // Acid
        { "", 2, range(0, 5) },             // Atmospheres
        { "", 12, range(80, 95) },          // Psytrance Loops
        { "", 9, range(42, 47) },           // Alien FX, the last block of six
        { "acid", 1, acid },
        { "ACID", 1, acid },
        { "aCiD", 1, acid },
        { "light atmo", 1, { indexOf("Born Of Light") } },
        { "  halo", 1, halo },
        { "halo \t ", 1, halo },
        { "303", 11, {} },                  // Stabs
        { "303", 1, { venom, chrome } },
        { "no such sound anywhere", 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "search \"" << c.search << "\", category " << c.categoryId);
        pickCategory(c.categoryId);
        type(c.search);
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(browser->getNumRows(), static_cast<int>(expected.size()));
        EXPECT_EQ(browser->count.getText(), juce::String(static_cast<int>(expected.size())) + " SOUNDS   /   96 FACTORY");
    }
    EXPECT_TRUE(chosen.empty()) << "refiltering must not choose a sound";
}

TEST_F(Library, SelectionFollowsTheCurrentSoundWithoutChoosingIt)
{
    // Filtered out: nothing selected.
    pickCategory(2);
    EXPECT_EQ(selectedSound(), -1);

    // Loaded from elsewhere while filtered out, then the filter is cleared.
    processor.loadFactorySound(3, true);
    browser->selectCurrentSound();
    EXPECT_EQ(selectedSound(), 3);
    processor.loadFactorySound(70, true);
    browser->selectCurrentSound();
    EXPECT_EQ(selectedSound(), -1);
    pickCategory(1);
    EXPECT_EQ(selectedSound(), 70);

    // A captured sound is no factory sound.
    ASSERT_TRUE(processor.captureSound());
    browser->selectCurrentSound();
    EXPECT_EQ(selectedSound(), -1);
    browser->rebuild();
    EXPECT_EQ(selectedSound(), -1);

    // Host automation of the index moves the selection too.
    setFactory(95.0f);
    browser->selectCurrentSound();
    EXPECT_EQ(selectedSound(), 95);

    // A search that drops the selected row off the end of the list.
    type("light atmo");
    EXPECT_EQ(selectedSound(), -1);
    EXPECT_EQ(browser->list.getNumSelectedRows(), 0);

    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(browser->suppressSelection);
}

TEST_F(Library, PlayerSelectionChoosesTheRowsSound)
{
    pickCategory(10); // Acid: rows are sounds 48 to 63, sound 48 selected
    ASSERT_EQ(selectedSound(), 48);

    click(2);
    EXPECT_EQ(chosen, std::vector<int>({ 50 }));

    // The same row again: nothing new is chosen.
    click(2);
    EXPECT_EQ(chosen, std::vector<int>({ 50 }));

    // Keys move the selection and choose as well.
    browser->list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(chosen, std::vector<int>({ 50, 51 }));

    // A code-driven selection is ignored, as are deselection and rows past the end.
    browser->suppressSelection = true;
    browser->list.selectRow(5);
    browser->suppressSelection = false;
    browser->selectedRowsChanged(-1);
    browser->selectedRowsChanged(16);
    EXPECT_EQ(chosen, std::vector<int>({ 50, 51 }));

    // Without a callback a selection does nothing.
    browser->onChoose = nullptr;
    click(7);
    EXPECT_EQ(selectedSound(), 55);
}

// The column wired to the processor the way the editor wires it: choosing a
// row loads its sound, and the selection stays on it afterwards.
TEST_F(Library, ChoosingLoadsTheSoundAndKeepsItSelected)
{
    browser->onChoose = [this](int i) {
        chosen.push_back(i);
        processor.loadFactorySound((i + 96) % 96, true);
    };
    type("halo");
    ASSERT_GE(browser->getNumRows(), 2);

    click(1);
    const int sound = browser->rows()[1];
    EXPECT_EQ(static_cast<int>(processor.parameters.getRawParameterValue("factory")->load()), sound);
    EXPECT_EQ(processor.soundName(), juce::String::fromUTF8(kel::sound::factorySounds[static_cast<size_t>(sound)].name));

    browser->selectCurrentSound();
    browser->rebuild();
    EXPECT_EQ(selectedSound(), sound);
    EXPECT_EQ(chosen, std::vector<int>({ sound }));
}

// Rows draw in the accent of the sound's block of six; from sound 54 on every
// row takes the last accent.
TEST(LibraryRows, DrawInTheAccentOfTheirBlock)
{
    KelvatroProcessor processor;
    SoundLibrary browser(processor.sound, keleditor::userSoundFolder());

    struct Case
    {
        int sound;
        juce::Colour colour;
    };
    const Case cases[] = { { 0, keleditor::cyan },  { 6, keleditor::violet },  { 12, keleditor::amber },
                           { 24, juce::Colour(0xFF86C8FF) }, { 48, keleditor::pink },
                           { 54, keleditor::violet }, { 60, keleditor::violet }, { 95, keleditor::violet } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sound);
        ASSERT_EQ(browser.rows()[c.sound], c.sound);

        juce::Image selected(juce::Image::ARGB, 206, 49, true);
        {
            juce::Graphics g(selected);
            browser.paintListBoxItem(c.sound, g, 206, 49, true);
        }
        EXPECT_EQ(selected.getPixelAt(4, 24), c.colour) << "selection bar";
        EXPECT_EQ(selected.getPixelAt(14, 16), c.colour) << "dot";

        juce::Image plain(juce::Image::ARGB, 206, 49, true);
        {
            juce::Graphics g(plain);
            browser.paintListBoxItem(c.sound, g, 206, 49, false);
        }
        EXPECT_EQ(plain.getPixelAt(4, 24).getAlpha(), 0) << "no bar on an unselected row";
        const auto dot = plain.getPixelAt(14, 16);
        EXPECT_NEAR(dot.getAlpha(), 115, 2) << "dot at 0.45";
        EXPECT_NEAR(dot.getRed(), c.colour.getRed(), 2);
        EXPECT_NEAR(dot.getGreen(), c.colour.getGreen(), 2);
        EXPECT_NEAR(dot.getBlue(), c.colour.getBlue(), 2);
    }

    // Rows past the end draw nothing.
    browser.search.setText("303", false);
    browser.rebuild();
    juce::Image empty(juce::Image::ARGB, 206, 49, true);
    {
        juce::Graphics g(empty);
        browser.paintListBoxItem(2, g, 206, 49, true);
        browser.paintListBoxItem(-1, g, 206, 49, true);
    }
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 206; ++x)
            ASSERT_EQ(empty.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

// Draws the column into /tmp/browser.png for a look by eye and checks the
// panel, the rule under the filters and the selected row.
TEST_F(Library, PaintsThePanelRuleAndSelectedRow)
{
    juce::LookAndFeel_V4 look;
    look.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    browser->setLookAndFeel(&look);
    processor.loadFactorySound(2, true);
    browser->selectCurrentSound();

    const auto image = browser->createComponentSnapshot(browser->getLocalBounds(), true, 1.0f);
    juce::File file("/tmp/browser.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(image, out);
    browser->setLookAndFeel(nullptr);

    EXPECT_EQ(image.getPixelAt(110, 3), keleditor::panel);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    const auto rule = image.getPixelAt(110, 113);
    EXPECT_NE(rule, keleditor::panel);
    EXPECT_EQ(image.getPixelAt(110, 116), keleditor::panel);
    // The list starts at y = 122 and shows the selected row 2; its bar sits
    // 3 px into the list.
    const int rowTop = 122 + browser->list.getRowPosition(2, true).getY();
    EXPECT_EQ(image.getPixelAt(7 + 4, rowTop + 24), keleditor::cyan);
    EXPECT_EQ(image.getPixelAt(7 + 4, rowTop + 49 + 24), keleditor::panel);
}
