#pragma once

// What the tests of the user's own sounds share: values by id, the
// environment for a while, and a window over a processor whose user folder
// (in the test run's own data folder) starts empty.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SoundLibrary.h"
#include "Favourites.h"
#include "UserSounds.h"
#include "editor_components.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using keleditor::SoundLibrary;

inline float real(KelvatroProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

inline void setReal(KelvatroProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Sets an environment variable for the life of the object.
struct ScopedEnvironment
{
    ScopedEnvironment(const char* n, const char* value) : name(n)
    {
        if (const char* old = getenv(n))
            previous = old;
        hadValue = getenv(n) != nullptr;
        if (value != nullptr)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    std::string previous;
    bool hadValue = false;
};

struct UserSounds : testing::Test
{
    UserSounds()
    {
        clear();
        processor = std::make_unique<KelvatroProcessor>();
    }

    ~UserSounds() override
    {
        editor.reset();
        processor.reset();
        clear();
    }

    // The sounds, the trash and the favourites of an earlier test go.
    void clear()
    {
        folder.deleteRecursively();
        keleditor::userDataHome().getChildFile("Trash").deleteRecursively();
        keleditor::favouritesFile().deleteFile();
    }

    void open()
    {
        editor = std::make_unique<keleditor::Editor>(*processor);
        editor->showWarning = [this](const juce::String& title, const juce::String&) { warnings.add(title); };
    }

    SoundLibrary& browser()
    {
        for (auto* c : editor->getChildren())
            if (auto* b = dynamic_cast<SoundLibrary*>(c))
                return *b;
        throw std::runtime_error("no library");
    }

    // Lets the folder's scan finish and the window's refresh take it.
    void settle()
    {
        ASSERT_TRUE(browser().waitForUserSounds(10000));
        editor->refresh();
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& s : browser().userRows())
            names.add(s.name + (s.readable ? "" : " (unreadable)"));
        return names;
    }

    void type(const juce::String& q)
    {
        browser().search.setText(q, false);
        browser().search.onTextChange();
    }

    // The row that the player selects with the mouse or the keys.
    void pick(int row) { browser().list.selectRow(row); }

    juce::String header() { return findComponent<juce::Label>(*editor, "soundName")->getText(); }
    void click(const char* name) { findComponent<juce::Button>(*editor, name)->onClick(); }

    const juce::File folder = keleditor::userSoundFolder();
    std::unique_ptr<KelvatroProcessor> processor;
    std::unique_ptr<keleditor::Editor> editor;
    juce::StringArray warnings;
};


} // namespace
