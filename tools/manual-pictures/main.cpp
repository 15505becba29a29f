// Draws the manual's pictures from the real window: the processor and its
// editor as a host would open them, painted into PNG files at the zoom the
// picture is about. Needs a display (a virtual one will do).
//
//     kelvatro-manual-pictures OUTPUT-FOLDER

#include "PerformancePanel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace
{

void writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    std::printf("%s  %d x %d\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
}

// The window (or the part of it at `area`) as it is drawn at its zoom.
juce::Image snapshot(keleditor::Editor& editor, juce::Rectangle<int> area = {})
{
    editor.refresh();
    return editor.createComponentSnapshot(area.isEmpty() ? editor.getLocalBounds() : area, true,
                                          editor.zoom.zoom());
}

template <typename T>
T& find(juce::Component& parent, const std::function<bool(T&)>& wanted)
{
    for (auto* c : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*>(c); t != nullptr && wanted(*t))
            return *t;
        try
        {
            return find<T>(*c, wanted);
        }
        catch (const std::out_of_range&)
        {
        }
    }
    throw std::out_of_range("component not found");
}

void set(KelvatroProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void pictures(const juce::File& folder)
{
    if (!folder.createDirectory())
        throw std::runtime_error("cannot make " + folder.getFullPathName().toStdString());

    KelvatroProcessor processor;
    keleditor::Editor editor(processor);
    editor.setVisible(true);
    editor.zoom.setZoom(1.0f);
    editor.setSize(1280, 860);
    processor.voicesShown.store(3);

    writePng(snapshot(editor), folder.getChildFile("window-100.png"));
    writePng(snapshot(editor, { 0, 0, 1280, 116 }), folder.getChildFile("header.png"));

    // The library filtered by a search, one sound starred.
    auto& browser = find<keleditor::SoundLibrary>(editor, [](auto&) { return true; });
    browser.search.setText("acid", false);
    browser.rebuild();
    const int starred = browser.list.getRowContainingPosition(20, browser.list.getRowHeight() + 10);
    browser.setFavourite(starred, true);
    writePng(snapshot(editor, browser.getBoundsInParent().expanded(6)), folder.getChildFile("library.png"));
    browser.setFavourite(starred, false);
    browser.search.setText({}, false);
    browser.rebuild();
    browser.list.scrollToEnsureRowIsOnscreen(browser.list.getSelectedRow());

    // The performance pages.
    auto& perform = find<juce::TextButton>(editor, [](auto& b) { return b.getButtonText() == "PERFORM"; });
    perform.setToggleState(true, juce::dontSendNotification);
    perform.onClick();
    auto& panel = find<keleditor::PerformancePanel>(editor, [](auto&) { return true; });
    panel.tabs.setCurrentTabIndex(0);
    writePng(snapshot(editor), folder.getChildFile("perform-wheels.png"));
    set(processor, "pattern", 2.0f);
    processor.stepShown.store(4);
    panel.tabs.setCurrentTabIndex(1);
    panel.rhythm.refresh();
    writePng(snapshot(editor), folder.getChildFile("perform-patterns.png"));
    set(processor, "pattern", 0.0f);
    processor.stepShown.store(-1);
    perform.setToggleState(false, juce::dontSendNotification);
    perform.onClick();

    // Twice as large, as on a high-resolution screen, with the sound as it started.
    processor.loadFactorySound(KelvatroProcessor::startupSound, false);
    editor.zoom.setZoom(2.0f);
    writePng(snapshot(editor), folder.getChildFile("window-200.png"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // The pictures show the factory library only, whatever the user has saved.
    char data[] = "/tmp/kelvatro-pictures-XXXXXX";
    if (mkdtemp(data) == nullptr)
        return 1;
    setenv("XDG_DATA_HOME", data, 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        try
        {
            pictures(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "kelvatro-manual-pictures: %s\n", e.what());
            result = 1;
        }
    }
    juce::File(data).deleteRecursively();
    return result;
}
