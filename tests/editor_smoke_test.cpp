#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// The processor hands out its window and the window lives and dies before it.
TEST(EditorSmoke, ProcessorCreatesAndDeletesItsEditor)
{
    auto processor = std::make_unique<KelvatroProcessor>();
    ASSERT_TRUE(processor->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(dynamic_cast<keleditor::Editor*>(editor.get()), nullptr);
    EXPECT_GT(editor->getWidth(), 0);
    EXPECT_GT(editor->getHeight(), 0);
    editor.reset();
}
