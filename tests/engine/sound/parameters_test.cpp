#include <gtest/gtest.h>

#include <string>

#include "ParameterTable.h"
#include "FactorySounds.h"
#include "engine/records.h"

namespace
{

// A value for row `row` that no other row is given and that its field can hold.
float distinctValue(const kel::sound::Parameter& p, std::size_t row)
{
    const float r = static_cast<float>(row);
    switch (p.kind)
    {
        case kel::sound::ParameterKind::real: return (r + 1.0f) / 64.0f;
        case kel::sound::ParameterKind::whole:
        case kel::sound::ParameterKind::choice: return 1000.0f + r;
        case kel::sound::ParameterKind::toggle: return 0.0f; // the default is on
    }
    return 0.0f;
}

// Every field far from anything a factory sound holds.
kel::sound::Controls farFromEverySound()
{
    kel::sound::Controls c;
    for (float* f : { &c.x, &c.y, &c.matter, &c.alien, &c.motion, &c.bloom, &c.space, &c.gain, &c.depth,
                      &c.resonator, &c.shatter, &c.halo, &c.weird, &c.acid, &c.stepGate, &c.tempo, &c.pitchDepth,
                      &c.modDepth, &c.vibrato })
        *f = -7.0f;
    for (int* i : { &c.seed, &c.engine, &c.pattern, &c.chord, &c.pitchRoute, &c.modRoute, &c.bendRange })
        *i = -7;
    c.sync = false;
    c.genes.fill(-7.0f);
    return c;
}

} // namespace

// Two rows feeding one field would leave one of them without effect.
TEST(ParameterTable, EveryRowFeedsAFieldOfItsOwn)
{
    kel::sound::Controls c;
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
        kel::sound::parameterTable[row].field.write(c, distinctValue(kel::sound::parameterTable[row], row));

    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        const kel::sound::Parameter& p = kel::sound::parameterTable[row];
        if (p.field.feeds())
        {
            EXPECT_EQ(p.field.read(c), distinctValue(p, row)) << p.id;
        }
    }
}

// Written in the table's load order, a factory sound arrives whole: every
// field of its record (checked field by field, independently of the table)
// but the player's output level, which stays.
TEST(ParameterTable, AFactoryLoadWritesTheWholeRecordButTheOutputLevel)
{
    for (const int index : { 0, 21, 48, 66, 83, kel::sound::factorySoundCount - 1 })
    {
        const kel::sound::Controls sound = kel::sound::factorySoundControls(index);
        kel::sound::Controls loaded = farFromEverySound();
        for (const std::size_t row : kel::sound::factoryLoadOrder)
        {
            const kel::sound::Parameter& p = kel::sound::parameterTable[row];
            p.field.write(loaded, kel::sound::factoryLoadValue(p, sound, index));
        }

        kel::sound::Controls expected = sound;
        expected.gain = farFromEverySound().gain;
        expectSameRecord(loaded, expected, "sound " + std::to_string(index));
    }
}

TEST(ParameterTable, IdsAreFoundExactly)
{
    struct Case
    {
        const char* id;
        const char* found; // nullptr: no such parameter
    };
    const Case cases[] = {
        { "x", "x" },       { "g1", "g1" },      { "g10", "g10" }, { "g23", "g23" }, { "vibrato", "vibrato" },
        { "g", nullptr },   { "g24", nullptr },  { "g100", nullptr }, { "", nullptr }, { "Gain", nullptr },
        { "gain2", nullptr }, { "fact", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const int row = kel::sound::parameterIndex(c.id);
        if (c.found == nullptr)
        {
            EXPECT_EQ(row, -1);
        }
        else
        {
            ASSERT_GE(row, 0);
            EXPECT_STREQ(kel::sound::parameterTable[static_cast<std::size_t>(row)].id, c.found);
        }
    }
    for (int gene = 0; gene < kel::sound::geneCount; ++gene)
        EXPECT_EQ(kel::sound::parameterTable[static_cast<std::size_t>(kel::sound::parameterIndex(kel::sound::geneParameterId(gene)))]
                      .field.gene,
                  gene);
}
