// The engine keeps what it works out from the controls (the genome target,
// the coefficients, the per-sample constants) until their inputs change.
// Each is worked out from one inputs record, which is also its key. For every
// control of the parameter table: either moving it changes a cache's key, or
// it is known not to matter to that cache, and then moving it leaves what the
// cache holds exactly as it was. A control that mattered without reaching
// the key would leave the sound stale.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "EngineCaches.h"
#include "Genome.h"
#include "ParameterTable.h"
#include "FactorySounds.h"

namespace
{

// A record a control moved away from its value in `base`: to the other end
// of its range, or (already there) to the middle.
kel::sound::Controls moved(const kel::sound::Controls& base, const kel::sound::Parameter& p)
{
    kel::sound::Controls c = base;
    const float now = p.field.read(base);
    float to = now == p.max ? p.min : p.max;
    if (p.field.gene >= 0)
        to = now > 0.5f ? 0.1f : 0.9f;
    p.field.write(c, to);
    return c;
}

struct Verdict
{
    bool keyChanged;
    bool resultChanged;
};

Verdict genomeCache(const kel::sound::Controls& a, const kel::sound::Controls& b)
{
    return { !(kel::sound::GenomeInputs::of(a) == kel::sound::GenomeInputs::of(b)), kel::sound::genome(a) != kel::sound::genome(b) };
}

Verdict coefficientCache(const kel::sound::Controls& a, const kel::sound::Controls& b)
{
    // The genome glides on its own; here it stands where the first record puts it.
    const kel::sound::Genome g = kel::sound::genome(a);
    const auto ka = kel::synth::CoefficientInputs::of(a, g, 48000.0);
    const auto kb = kel::synth::CoefficientInputs::of(b, g, 48000.0);
    const kel::synth::Coefficients ca = kel::synth::workOutCoefficients(ka);
    const kel::synth::Coefficients cb = kel::synth::workOutCoefficients(kb);
    return { !(ka == kb), std::memcmp(&ca, &cb, sizeof ca) != 0 };
}

Verdict sampleCache(const kel::sound::Controls& a, const kel::sound::Controls& b)
{
    const kel::sound::Genome g = kel::sound::genome(a);
    const kel::synth::Coefficients co = kel::synth::workOutCoefficients(kel::synth::CoefficientInputs::of(a, g, 48000.0));
    kel::player::StepState step;
    step.active = true;
    step.offset = 7;
    step.accent = 0.67f;
    const auto ka = kel::synth::SampleInputs::of(a, step, 48000.0, 1);
    const auto kb = kel::synth::SampleInputs::of(b, step, 48000.0, 1);
    kel::voice::SampleConstants sa {};
    kel::voice::SampleConstants sb {};
    kel::synth::workOutSampleConstants(ka, g, co, sa);
    kel::synth::workOutSampleConstants(kb, g, co, sb);
    return { !(ka == kb), std::memcmp(&sa, &sb, sizeof sa) != 0 };
}

TEST(EngineCaches, EveryControlChangesTheKeyOrIsKnownNotToMatter)
{
    struct Cache
    {
        const char* name;
        Verdict (*compare)(const kel::sound::Controls&, const kel::sound::Controls&);
        std::set<std::string> reads; // the parameter ids that move its key
    };
    std::set<std::string> genes;
    for (int i = 0; i < kel::sound::geneCount; ++i)
        genes.insert("g" + std::to_string(i));
    std::set<std::string> genomeReads = genes;
    genomeReads.insert({ "x", "y", "seed", "depth", "weird" });

    const Cache caches[] = {
        { "genome", genomeCache, genomeReads },
        { "coefficients", coefficientCache, { "alien", "bloom", "motion", "matter" } },
        { "sample constants", sampleCache,
          { "motion", "weird", "acid", "matter", "alien", "chord", "pressureRoute", "pressureDepth", "timbreRoute",
            "timbreDepth" } },
    };
    // Off the centre, with weirdness and acid, so that most controls can matter.
    kel::sound::Controls base = kel::sound::factorySoundControls(83);
    base.x = 0.8f;
    base.y = 0.3f;
    base.weird = 0.4f;
    base.acid = 0.5f;
    base.chord = 1;

    for (const Cache& cache : caches)
        for (const kel::sound::Parameter& p : kel::sound::parameterTable)
        {
            if (!p.field.feeds())
                continue;
            const Verdict v = cache.compare(base, moved(base, p));
            const bool reads = cache.reads.count(p.id) > 0;
            EXPECT_EQ(v.keyChanged, reads) << cache.name << ": " << p.id;
            if (!v.keyChanged)
            {
                EXPECT_FALSE(v.resultChanged) << cache.name << " is stale after moving " << p.id;
            }
        }
}

} // namespace
