#include "Parameters.h"

#include "Genome.h"
#include "Patterns.h"
#include "Wheels.h"

#include <iterator>

namespace kelparams
{

const char* geneId(int gene) noexcept
{
    static constexpr const char* ids[] = { "g0",  "g1",  "g2",  "g3",  "g4",  "g5",  "g6",  "g7",
                                           "g8",  "g9",  "g10", "g11", "g12", "g13", "g14", "g15",
                                           "g16", "g17", "g18", "g19", "g20", "g21", "g22", "g23" };
    static_assert(std::size(ids) == kel::geneCount);
    return ids[gene];
}

} // namespace kelparams

namespace
{

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

constexpr int idVersion = 1;

juce::ParameterID pid(const juce::String& id)
{
    return juce::ParameterID { id, idVersion };
}

// A linear float with the framework's default step of 0.01.
void addFloat(Layout& l, const char* id, const char* name, float min, float max, float def)
{
    l.add(std::make_unique<juce::AudioParameterFloat>(pid(id), name, min, max, def));
}

void addInt(Layout& l, const char* id, const char* name, int min, int max, int def)
{
    l.add(std::make_unique<juce::AudioParameterInt>(pid(id), name, min, max, def));
}

template <typename Names>
juce::StringArray choiceTexts(const char* first, const Names& names)
{
    juce::StringArray texts;
    if (first != nullptr)
        texts.add(first);
    for (const auto& n : names)
        texts.add(n);
    return texts;
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    Layout l;

    addFloat(l, "x", "Galaxy X", 0.0f, 1.0f, 0.5f);
    addFloat(l, "y", "Galaxy Y", 0.0f, 1.0f, 0.5f);
    addFloat(l, "matter", "Matter", 0.0f, 1.0f, 0.45f);
    addFloat(l, "alien", "Alien", 0.0f, 1.0f, 0.3f);
    addFloat(l, "motion", "Motion", 0.0f, 1.0f, 0.25f);
    addFloat(l, "bloom", "Bloom", 0.0f, 1.0f, 0.45f);
    addFloat(l, "space", "Space", 0.0f, 1.0f, 0.35f);
    addFloat(l, "gain", "Output", 0.0f, 1.0f, 0.65f);
    addInt(l, "seed", "Constellation seed", 1, 65535, 1);
    addFloat(l, "depth", "Mutation range", 0.0f, 1.0f, 1.0f);
    addFloat(l, "resonator", "Resonator", 0.0f, 1.0f, 0.25f);
    addFloat(l, "shatter", "Shatter", 0.0f, 1.0f, 0.0f);
    addFloat(l, "halo", "Halo", 0.0f, 1.0f, 0.35f);
    addInt(l, "engine", "Sound engine", 0, 1, 1);
    // "factory" names where the sound came from; writing it changes no sound
    // value, so hosts are not offered it for automation: an automated index
    // would show one factory sound while another plays. Factory sounds are
    // chosen through the program list.
    l.add(std::make_unique<juce::AudioParameterInt>(pid("factory"), "Factory sound", -1, 95, 0,
                                                    juce::AudioParameterIntAttributes().withAutomatable(false)));

    const kel::Genome defaults = kel::makeCore(0, 31);
    for (int i = 0; i < kel::geneCount; ++i)
        l.add(std::make_unique<juce::AudioParameterFloat>(pid(kelparams::geneId(i)),
                                                          "Core gene " + juce::String(i + 1),
                                                          juce::NormalisableRange<float>(0.0f, 1.0f),
                                                          defaults[static_cast<size_t>(i)]));

    addFloat(l, "weird", "Weirdness", 0.0f, 1.0f, 0.0f);
    addFloat(l, "acid", "Acid filter", 0.0f, 1.0f, 0.0f);

    const char* chordNames[] = { "Minor", "Suspended", "Dominant 7" };
    l.add(std::make_unique<juce::AudioParameterChoice>(pid("chord"), "Chord voices",
                                                       choiceTexts("Off", chordNames), 0));

    juce::StringArray patternNames;
    patternNames.add("Off");
    for (const auto& p : kel::patterns)
        patternNames.add(p.name);
    l.add(std::make_unique<juce::AudioParameterChoice>(pid("pattern"), "Held-note pattern", patternNames, 0));

    l.add(std::make_unique<juce::AudioParameterFloat>(pid("tempo"), "Free tempo",
                                                      juce::NormalisableRange<float>(70.0f, 220.0f, 0.1f), 145.0f));
    l.add(std::make_unique<juce::AudioParameterBool>(pid("sync"), "Host sync", true));
    addFloat(l, "stepGate", "Pattern gate", 0.0f, 1.0f, 0.58f);

    l.add(std::make_unique<juce::AudioParameterChoice>(pid("pitchRoute"), "Pitch wheel destination",
                                                       choiceTexts(nullptr, kel::pitchDestinations), 0));
    l.add(std::make_unique<juce::AudioParameterChoice>(pid("modRoute"), "Mod wheel destination",
                                                       choiceTexts(nullptr, kel::modDestinations), 0));
    addInt(l, "bendRange", "Pitch bend semitones", 1, 24, 2);
    addFloat(l, "pitchDepth", "Pitch wheel depth", 0.0f, 1.0f, 1.0f);
    addFloat(l, "modDepth", "Mod wheel depth", 0.0f, 1.0f, 0.85f);
    addFloat(l, "vibrato", "Captured vibrato", 0.0f, 1.0f, 0.0f);

    return l;
}
