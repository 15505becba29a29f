#include "PluginProcessor.h"

// Sound operations beyond the factory table: editor writes, new stars,
// capture, restoring stored sounds, sound files and the host state.

namespace
{

constexpr int maxStateBytes = 1048576;

} // namespace

void KelvatroProcessor::setPhysical(const juce::String& id, float value, bool gesture)
{
    writeParameter(id, value, gesture);
}

void KelvatroProcessor::newBranches()
{
}

bool KelvatroProcessor::captureSound()
{
    return false;
}

bool KelvatroProcessor::restorePatch(const juce::ValueTree&, bool)
{
    return false;
}

bool KelvatroProcessor::savePatchFile(const juce::File&)
{
    return false;
}

bool KelvatroProcessor::loadPatchFile(const juce::File&)
{
    return false;
}

void KelvatroProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void KelvatroProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes < 1 || sizeInBytes > maxStateBytes)
        return;

    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType()))
        return;

    parameters.replaceState(juce::ValueTree::fromXml(*xml));
    snapRequest.store(true);
    soundModified.store(false);
}
