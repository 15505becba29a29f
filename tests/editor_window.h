#pragma once

#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor_components.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Shows the performance pages (page 0: wheels, 1: patterns) in place of the
// galaxy, as the PERFORM button does, or the galaxy again for page -1.
inline void showPage(keleditor::Editor& editor, int page)
{
    for (auto* c : editor.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c); b != nullptr && b->getButtonText() == "PERFORM")
        {
            b->setToggleState(page >= 0, juce::dontSendNotification);
            b->onClick();
        }
    if (page >= 0)
        if (auto* panel = findComponent<keleditor::PerformancePanel>(editor, "performancePanel"))
            panel->tabs.setCurrentTabIndex(page);
}

// The window over a fresh processor.
struct EditorWindow : testing::Test
{
    std::unique_ptr<KelvatroProcessor> processor = std::make_unique<KelvatroProcessor>();
    std::unique_ptr<keleditor::Editor> editor = std::make_unique<keleditor::Editor>(*processor);

    ~EditorWindow() override
    {
        editor.reset();
        processor.reset();
    }

    // A component of the window by its name; the test ends without it.
    template <typename T>
    T& find(const juce::String& name)
    {
        auto* c = findComponent<T>(*editor, name);
        if (c == nullptr)
            throw std::runtime_error("no component " + name.toStdString());
        return *c;
    }
};
