// What the LV2 wrapper writes into the bundle's description for this
// instrument (see cmake/juce-plugin-client.patch): the presets' labels, the
// groups the parameters are listed in and the parameters a preset sets.

#include "Lv2Description.h"

#include "ParameterTable.h"
#include "FactorySounds.h"

#include <algorithm>
#include <string_view>

// "49 Acid: Neural Acid": factory order for hosts that sort by label, and the
// category the library lists the sound under.
juce::String lv2PresetLabel(int index)
{
    const auto& sound = kel::sound::factorySounds[static_cast<std::size_t>(juce::jlimit(0, kel::sound::factorySoundCount - 1, index))];
    return juce::String(index + 1).paddedLeft('0', 2) + " " + sound.category + ": " + sound.name;
}

// The parts of the window that hold each control.
juce::String lv2ParameterGroup(int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= static_cast<int>(kel::sound::parameterCount))
        return {};
    const kel::sound::Parameter& p = kel::sound::parameterTable[static_cast<std::size_t>(parameterIndex)];
    const std::string_view id = p.id;
    if (p.field.gene >= 0)
        return "Core genes";
    if (id == "x" || id == "y" || id == "seed")
        return "Galaxy";
    if (id == "engine" || id == "factory")
        return "Sound library";
    for (const char* page : { "pitchRoute", "modRoute", "bendRange", "pitchDepth", "modDepth", "vibrato" })
        if (id == page)
            return "Wheels";
    for (const char* page : { "acid", "chord", "pattern", "tempo", "sync", "stepGate" })
        if (id == page)
            return "Loop, acid, stabs";
    return "Sound";
}

// A factory preset sets what a factory load writes; kept parameters ("gain")
// are left out, so that a host applying the preset's port values keeps them.
bool lv2PresetSetsParameter(int parameterIndex)
{
    return std::find(kel::sound::factoryLoadOrder.begin(), kel::sound::factoryLoadOrder.end(),
                     static_cast<std::size_t>(parameterIndex))
        != kel::sound::factoryLoadOrder.end();
}
