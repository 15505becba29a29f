#include "PluginProcessor.h"

#include "Wheels.h"
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{

std::atomic<float>* rawValue(juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* p = tree.getRawParameterValue(id);
    jassert(p != nullptr);
    return p;
}

// A host can hand a parameter a NaN or infinite value, which the parameter objects pass on.
// Such a value would stick in the engine's gliding state for good, so it reads as the
// record's default instead.
float finiteOr(const std::atomic<float>* p, float fallback) noexcept
{
    const float v = p->load();
    return std::isfinite(v) ? v : fallback;
}

int truncated(const std::atomic<float>* p, int fallback) noexcept
{
    return static_cast<int>(finiteOr(p, static_cast<float>(fallback)));
}

} // namespace

KelvatroProcessor::KelvatroProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier("KELVATRO_V1"), layout())
{
    raw.x = rawValue(parameters, "x");
    raw.y = rawValue(parameters, "y");
    raw.matter = rawValue(parameters, "matter");
    raw.alien = rawValue(parameters, "alien");
    raw.motion = rawValue(parameters, "motion");
    raw.bloom = rawValue(parameters, "bloom");
    raw.space = rawValue(parameters, "space");
    raw.gain = rawValue(parameters, "gain");
    raw.seed = rawValue(parameters, "seed");
    raw.depth = rawValue(parameters, "depth");
    raw.resonator = rawValue(parameters, "resonator");
    raw.shatter = rawValue(parameters, "shatter");
    raw.halo = rawValue(parameters, "halo");
    raw.engine = rawValue(parameters, "engine");
    raw.factory = rawValue(parameters, "factory");
    raw.weird = rawValue(parameters, "weird");
    raw.acid = rawValue(parameters, "acid");
    raw.stepGate = rawValue(parameters, "stepGate");
    raw.tempo = rawValue(parameters, "tempo");
    raw.pitchDepth = rawValue(parameters, "pitchDepth");
    raw.modDepth = rawValue(parameters, "modDepth");
    raw.vibrato = rawValue(parameters, "vibrato");
    raw.pattern = rawValue(parameters, "pattern");
    raw.chord = rawValue(parameters, "chord");
    raw.pitchRoute = rawValue(parameters, "pitchRoute");
    raw.modRoute = rawValue(parameters, "modRoute");
    raw.bendRange = rawValue(parameters, "bendRange");
    raw.sync = rawValue(parameters, "sync");
    for (int i = 0; i < kel::geneCount; ++i)
        raw.genes[static_cast<size_t>(i)] = parameters.getRawParameterValue(kelparams::geneId(i));

    for (auto* scopeEntry = scope.begin(); scopeEntry != scope.end(); ++scopeEntry)
        scopeEntry->store(0.0f, std::memory_order_relaxed);

    defaultState = parameters.copyState();
    loadFactoryPreset(startupSound, false);

    // The tree tells its listeners about a parameter's first write even when the
    // value stays. Spend that first write now (the start-up sound skips "gain"),
    // so that only real changes mark the sound as modified.
    for (auto* p : getParameters())
        p->setValueNotifyingHost(p->getValue());

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
        {
            parameterIds.add(ranged->getParameterID());
            parameters.addParameterListener(ranged->getParameterID(), this);
        }
}

KelvatroProcessor::~KelvatroProcessor()
{
    for (const auto& id : parameterIds)
        parameters.removeParameterListener(id, this);
}

const juce::String KelvatroProcessor::getName() const
{
    return "KELVATRO";
}

void KelvatroProcessor::releaseResources()
{
}

bool KelvatroProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (!layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

kel::Controls KelvatroProcessor::controls() const noexcept
{
    kel::Controls c;
    c.x = finiteOr(raw.x, c.x);
    c.y = finiteOr(raw.y, c.y);
    c.matter = finiteOr(raw.matter, c.matter);
    c.alien = finiteOr(raw.alien, c.alien);
    c.motion = finiteOr(raw.motion, c.motion);
    c.bloom = finiteOr(raw.bloom, c.bloom);
    c.space = finiteOr(raw.space, c.space);
    c.gain = finiteOr(raw.gain, c.gain);
    c.seed = truncated(raw.seed, c.seed);
    c.depth = finiteOr(raw.depth, c.depth);
    c.resonator = finiteOr(raw.resonator, c.resonator);
    c.shatter = finiteOr(raw.shatter, c.shatter);
    c.halo = finiteOr(raw.halo, c.halo);
    c.engine = truncated(raw.engine, c.engine);
    c.weird = finiteOr(raw.weird, c.weird);
    c.acid = finiteOr(raw.acid, c.acid);
    c.stepGate = finiteOr(raw.stepGate, c.stepGate);
    c.tempo = finiteOr(raw.tempo, c.tempo);
    c.pitchDepth = finiteOr(raw.pitchDepth, c.pitchDepth);
    c.modDepth = finiteOr(raw.modDepth, c.modDepth);
    c.vibrato = finiteOr(raw.vibrato, c.vibrato);
    c.pattern = truncated(raw.pattern, c.pattern);
    c.chord = truncated(raw.chord, c.chord);
    c.pitchRoute = truncated(raw.pitchRoute, c.pitchRoute);
    c.modRoute = truncated(raw.modRoute, c.modRoute);
    c.bendRange = truncated(raw.bendRange, c.bendRange);
    c.sync = finiteOr(raw.sync, 1.0f) >= 0.5f;
    for (size_t i = 0; i < c.genes.size(); ++i)
        c.genes[i] = finiteOr(raw.genes[i], c.genes[i]);
    return c;
}

kel::Controls KelvatroProcessor::visualControls() const noexcept
{
    return kel::applyWheels(controls(), pitchShown.load(), modShown.load());
}

void KelvatroProcessor::parameterChanged(const juce::String&, float)
{
    soundModified.store(true);
}

void KelvatroProcessor::writeParameter(juce::StringRef id, float value, bool gesture)
{
    auto* p = parameters.getParameter(id);
    if (p == nullptr)
        return;

    if (gesture)
        p->beginChangeGesture();
    p->setValueNotifyingHost(p->convertTo0to1(value));
    if (gesture)
        p->endChangeGesture();
}

void KelvatroProcessor::announceParameters() noexcept
{
    // The values stay as they are; only the host hears them again. The
    // parameter tree ignores such unchanged writes, so nothing is marked
    // as modified.
    for (auto* p : getParameters())
        p->setValueNotifyingHost(p->getValue());
}

void KelvatroProcessor::resetControllers() noexcept
{
    synth.resetControllers();
    pitchShown.exchange(0.0f);
    modShown.exchange(0.0f);
    screenPitchChanged.store(false);
    screenModChanged.store(false);
}

juce::AudioProcessorEditor* KelvatroProcessor::createEditor()
{
    return new Editor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvatroProcessor();
}
