#include "Manual.h"

namespace keleditor
{

juce::File findManual(const juce::File& program)
{
    juce::Array<juce::File> prefixes;
    // The program sits in <prefix>/bin, a plug-in in <prefix>/lib/<kind>/NAME.<kind>/...:
    // every folder above it may be the prefix.
    for (auto folder = program.getParentDirectory(); !folder.isRoot(); folder = folder.getParentDirectory())
        prefixes.add(folder);
    prefixes.add(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local"));
    prefixes.add(juce::File("/usr/local"));
    prefixes.add(juce::File("/usr"));

    for (const auto& prefix : prefixes)
        for (const char* name : { "manual.html", "manual.md" })
            if (auto file = prefix.getChildFile("share/doc/kelvatro").getChildFile(name); file.existsAsFile())
                return file;
    return {};
}

bool openManual()
{
    const auto manual = findManual(juce::File::getSpecialLocation(juce::File::currentExecutableFile));
    return manual.existsAsFile() && manual.startAsProcess();
}

} // namespace keleditor
