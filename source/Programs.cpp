#include "PluginProcessor.h"

#include "Presets.h"

namespace
{

int clampedProgram(int index) noexcept
{
    return juce::jlimit(0, kel::presetCount - 1, index);
}

} // namespace

int KelvatroProcessor::getNumPrograms()
{
    return programCount;
}

int KelvatroProcessor::getCurrentProgram()
{
    // A captured or legacy sound ("factory" -1) reports the first program.
    return clampedProgram(static_cast<int>(raw.factory->load()));
}

void KelvatroProcessor::setCurrentProgram(int index)
{
    // Hosts send the current program again right after restoring a state; a
    // restored captured, legacy or edited sound must not be replaced by it.
    if (clampedProgram(index) == getCurrentProgram())
        return;
    // The host chose this program itself and is not told about it again: the
    // VST3 client would hold that notice until the next processed block,
    // deliver it after a state restore or capture that changed the program
    // meanwhile, and the host would hand the old program back.
    loadFactoryPreset(index, false);
}

const juce::String KelvatroProcessor::getProgramName(int index)
{
    return kel::presets[static_cast<size_t>(clampedProgram(index))].name;
}

void KelvatroProcessor::changeProgramName(int, const juce::String&)
{
}

void KelvatroProcessor::loadFactoryPreset(int index, bool notifyHost)
{
    index = clampedProgram(index);
    const kel::Controls c = kel::presetControls(index);

    const auto write = [this](const char* id, float value) { writeParameter(id, value, false); };
    write("x", c.x);
    write("y", c.y);
    write("seed", static_cast<float>(c.seed));
    write("matter", c.matter);
    write("alien", c.alien);
    write("motion", c.motion);
    write("bloom", c.bloom);
    write("space", c.space);
    write("depth", c.depth);
    write("resonator", c.resonator);
    write("shatter", c.shatter);
    write("halo", c.halo);
    write("engine", 1.0f);
    write("factory", static_cast<float>(index));
    for (int i = 0; i < kel::geneCount; ++i)
        writeParameter(kelparams::geneId(i), c.genes[static_cast<size_t>(i)], false);
    write("weird", c.weird);
    write("acid", c.acid);
    write("chord", static_cast<float>(c.chord));
    write("pattern", static_cast<float>(c.pattern));
    write("tempo", c.tempo);
    write("sync", c.sync ? 1.0f : 0.0f);
    write("stepGate", c.stepGate);
    write("pitchRoute", static_cast<float>(c.pitchRoute));
    write("modRoute", static_cast<float>(c.modRoute));
    write("bendRange", static_cast<float>(c.bendRange));
    write("pitchDepth", c.pitchDepth);
    write("modDepth", c.modDepth);
    write("vibrato", c.vibrato);
    // "gain" is the player's output level and survives every factory load.

    soundModified.store(false);

    if (notifyHost)
        updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

juce::String KelvatroProcessor::soundName() const
{
    if (raw.engine->load() < 0.5f)
        return "Legacy constellation";

    const int index = static_cast<int>(raw.factory->load());
    if (index >= 0 && index < kel::presetCount)
        return kel::presets[static_cast<size_t>(index)].name;
    return "Captured constellation";
}
