// The window's tuning row: files dropped on the window load into the tuning,
// a refused one leaves it and says why in one line, 12-TET goes back, and a
// tuning restored with a session shows without a click.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct TuningRow : testing::Test
{
    juce::TemporaryFile scale { ".scl" };
    juce::TemporaryFile mapping { ".kbm" };
    juce::TemporaryFile broken { ".scl" };
    KelvatroProcessor processor;
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(processor);

    TuningRow()
    {
        scale.getFile().replaceWithText("! a test\nQuarter tones\n24\n"
                                        "50.\n100.\n150.\n200.\n250.\n300.\n350.\n400.\n450.\n500.\n550.\n600.\n"
                                        "650.\n700.\n750.\n800.\n850.\n900.\n950.\n1000.\n1050.\n1100.\n1150.\n2/1\n");
        mapping.getFile().replaceWithText("0\n0\n127\n60\n69\n432\n24\n");
        broken.getFile().replaceWithText("Broken\n2\n3/2\nabc\n");
    }
    ~TuningRow() override { editor.reset(); }

    juce::String shown() const { return editor->tuningBar.shownText(); }
    void drop(const juce::File& f) { editor->filesDropped({ f.getFullPathName() }, 10, 10); }
};

TEST_F(TuningRow, DroppedFilesLoadAndARefusedOneSaysWhy)
{
    EXPECT_TRUE(shown().contains("12-TET"));
    EXPECT_TRUE(editor->isInterestedInFileDrag({ scale.getFile().getFullPathName() }));
    EXPECT_FALSE(editor->isInterestedInFileDrag({ "/tmp/song.mid" }));

    drop(scale.getFile());
    EXPECT_TRUE(shown().contains("Quarter tones")) << shown();
    EXPECT_TRUE(shown().contains("24 degrees")) << shown();
    drop(mapping.getFile());
    EXPECT_TRUE(shown().contains(mapping.getFile().getFileName())) << shown();
    EXPECT_TRUE(processor.tuning().hasMapping());

    drop(broken.getFile());
    EXPECT_TRUE(shown().contains(broken.getFile().getFileName() + ", line 4")) << shown();
    EXPECT_FALSE(shown().containsChar('\n'));
    EXPECT_EQ(processor.tuning().scale.description, "Quarter tones") << "the tuning stays";

    editor->tuningBar.equalTemperament();
    EXPECT_FALSE(processor.tuning().hasScale());
    EXPECT_TRUE(shown().contains("12-TET"));
}

TEST_F(TuningRow, ATuningSetElsewhereShowsAtTheNextRefresh)
{
    auto made = kel::tuning::makeTuning(std::string_view("Elsewhere\n1\n3/1\n"), std::nullopt);
    ASSERT_TRUE(made);
    processor.setTuning(*made.value);
    editor->refresh();
    EXPECT_TRUE(shown().contains("Elsewhere  (1 degree)")) << shown();
}

TEST_F(TuningRow, ARestoredSessionShowsTheMappingsFileName)
{
    drop(scale.getFile());
    drop(mapping.getFile());
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    KelvatroProcessor reopened;
    reopened.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    keleditor::Editor window(reopened);
    EXPECT_TRUE(window.tuningBar.shownText().contains(mapping.getFile().getFileName())) << window.tuningBar.shownText();
}

} // namespace
