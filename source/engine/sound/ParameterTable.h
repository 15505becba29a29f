#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "Parameter.h"
#include "Patterns.h"
#include "Expression.h"
#include "FactorySounds.h"
#include "Wheels.h"

namespace kel::sound
{

// The instrument's parameters, one row each, in the fixed order hosts see
// them. Everything about a parameter is written here once; the host's
// parameter objects, the processor's value handles, the record read from
// them, the order a factory load writes them in and the engine's glide are
// all built from this table.

// The texts of the choice parameters.
const char* chordText(int value) noexcept;      // "Off", then the chord shapes
const char* patternText(int value) noexcept;    // "Off", then the pattern names
const char* pitchRouteText(int value) noexcept; // pitchDestinations
const char* modRouteText(int value) noexcept;   // modDestinations
const char* expressionRouteText(int value) noexcept; // expressionDestinations

inline constexpr int chordCount = 3;
// Constellation seeds run from 1 to maxSeed.
inline constexpr int maxSeed = 65535;

namespace rows
{

inline constexpr Parameter before[] = {
    real("x", "Galaxy X", &Controls::x).loaded(FactoryLoad::placeFirst),
    real("y", "Galaxy Y", &Controls::y).loaded(FactoryLoad::placeFirst),
    real("matter", "Matter", &Controls::matter).glides(),
    real("alien", "Alien", &Controls::alien).glides(),
    real("motion", "Motion", &Controls::motion).glides(),
    real("bloom", "Bloom", &Controls::bloom).glides(),
    real("space", "Space", &Controls::space).glides(),
    // The player's output level: no factory sound changes it.
    real("gain", "Output", &Controls::gain).glides().loaded(FactoryLoad::keep),
    whole("seed", "Constellation seed", &Controls::seed, 1, maxSeed).loaded(FactoryLoad::placeFirst),
    real("depth", "Mutation range", &Controls::depth),
    real("resonator", "Resonator", &Controls::resonator).glides(),
    real("shatter", "Shatter", &Controls::shatter).glides(),
    real("halo", "Halo", &Controls::halo).glides(),
    whole("engine", "Sound engine", &Controls::engine, 0, 1).shown(ValueDisplay::engine),
    // Names where the sound came from. Factory sounds are chosen through the
    // program list; a host that writes this index instead loads that sound as
    // a program change would, so it is not offered for automation, where each
    // point would replace the whole sound.
    whole("factory", "Factory sound", nullptr, -1, factorySoundCount - 1)
        .loaded(FactoryLoad::soundIndex)
        .shown(ValueDisplay::sound)
        .notAutomatable(),
};

inline constexpr Parameter after[] = {
    real("weird", "Weirdness", &Controls::weird).glides(),
    real("acid", "Acid filter", &Controls::acid).glides(),
    choice("chord", "Chord voices", &Controls::chord, chordCount + 1, chordText).jumps(),
    choice("pattern", "Held-note pattern", &Controls::pattern, patternCount + 1, patternText),
    real("tempo", "Free tempo", &Controls::tempo).range(70.0f, 220.0f, 0.1f).shown(ValueDisplay::tempo),
    toggle("sync", "Host sync", &Controls::sync),
    real("stepGate", "Pattern gate", &Controls::stepGate),
    choice("pitchRoute", "Pitch wheel destination", &Controls::pitchRoute, wheelDestinationCount, pitchRouteText),
    choice("modRoute", "Mod wheel destination", &Controls::modRoute, wheelDestinationCount, modRouteText),
    whole("bendRange", "Pitch bend semitones", &Controls::bendRange, 1, 24).shown(ValueDisplay::semitones),
    real("pitchDepth", "Pitch wheel depth", &Controls::pitchDepth),
    real("modDepth", "Mod wheel depth", &Controls::modDepth),
    real("vibrato", "Captured vibrato", &Controls::vibrato).glides(),
    // How the controller plays, not part of a sound.
    toggle("mpe", "MPE", &Controls::mpe).loaded(FactoryLoad::keep),
    choice("pressureRoute", "Pressure destination", &Controls::pressureRoute, expressionDestinationCount,
           expressionRouteText).loaded(FactoryLoad::keep),
    real("pressureDepth", "Pressure depth", &Controls::pressureDepth).loaded(FactoryLoad::keep),
    choice("timbreRoute", "Timbre destination", &Controls::timbreRoute, expressionDestinationCount,
           expressionRouteText).loaded(FactoryLoad::keep),
    real("timbreDepth", "Timbre depth", &Controls::timbreDepth).loaded(FactoryLoad::keep),
};

inline constexpr std::size_t count = std::size(before) + geneCount + std::size(after);

constexpr std::array<Parameter, count> makeTable() noexcept
{
    std::array<Parameter, count> table {};
    std::size_t n = 0;
    for (const Parameter& p : before)
        table[n++] = p;
    for (int i = 0; i < geneCount; ++i)
        table[n++] = gene(i);
    for (const Parameter& p : after)
        table[n++] = p;
    return table;
}

} // namespace rows

// The instrument's own settings among them: how the controller plays, which
// no sound, factory or stored, carries or changes.
inline constexpr const char* instrumentSettings[] = { "mpe", "pressureRoute", "pressureDepth", "timbreRoute",
                                                      "timbreDepth" };

constexpr bool isInstrumentSetting(const char* id) noexcept
{
    for (const char* setting : instrumentSettings)
        if (sameText(setting, id))
            return true;
    return false;
}

// The parameters in host order: the rows above, the genes between them.
inline constexpr std::array<Parameter, rows::count> parameterTable = rows::makeTable();
inline constexpr std::size_t parameterCount = parameterTable.size();

// The row of the parameter with this id, or -1.
constexpr int parameterIndex(const char* id) noexcept
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (sameText(parameterTable[i].id, id))
            return static_cast<int>(i);
    return -1;
}

// The row of the parameter with this id, which must exist (used at compile
// time, an unknown id does not compile).
constexpr const Parameter& parameterWithId(const char* id) noexcept
{
    return parameterTable[static_cast<std::size_t>(parameterIndex(id))];
}

// The id of gene i's parameter; a literal, so looking it up allocates nothing.
constexpr const char* geneParameterId(int gene) noexcept
{
    return rows::geneLabels[static_cast<std::size_t>(gene)].id;
}

// A parameter's default value, from the default record d.
inline float defaultValue(const Parameter& p, const Controls& d) noexcept
{
    return p.field.feeds() ? p.field.read(d) : p.ownDefault;
}

// What a factory load of sound `index`, whose record is `sound`, writes into p.
constexpr float factoryLoadValue(const Parameter& p, const Controls& sound, int index) noexcept
{
    return p.factoryLoad == FactoryLoad::soundIndex ? static_cast<float>(index) : p.field.read(sound);
}

namespace detail
{

constexpr bool writtenByLoad(const Parameter& p) noexcept
{
    return p.factoryLoad != FactoryLoad::keep;
}

constexpr std::size_t countWrittenByLoad() noexcept
{
    std::size_t n = 0;
    for (const Parameter& p : parameterTable)
        n += writtenByLoad(p) ? 1u : 0u;
    return n;
}

constexpr std::size_t countGliding(Glide kind) noexcept
{
    std::size_t n = 0;
    for (const Parameter& p : parameterTable)
        n += p.glide == kind ? 1u : 0u;
    return n;
}

constexpr bool checkTable() noexcept
{
    for (std::size_t i = 0; i < parameterCount; ++i)
    {
        const Parameter& p = parameterTable[i];
        for (std::size_t j = 0; j < i; ++j)
            if (sameText(parameterTable[j].id, p.id))
                return false; // ids are unique
        if (p.glide == Glide::smooth && p.field.real == nullptr)
            return false; // only float members glide smoothly
        if (p.glide == Glide::jump && p.field.whole == nullptr)
            return false; // only whole-number members jump
        if ((p.factoryLoad == FactoryLoad::placeFirst || p.factoryLoad == FactoryLoad::record) && !p.field.feeds())
            return false; // a load writes the sound's value only where the record has one
        if (p.kind == ParameterKind::choice && p.choiceText == nullptr)
            return false;
    }
    return true;
}

static_assert(checkTable(), "the parameter table contradicts itself");

} // namespace detail

// The rows a factory load writes, in the order it writes them: those placed
// first, then the others in table order; kept parameters are left out.
inline constexpr auto factoryLoadOrder = [] {
    std::array<std::size_t, detail::countWrittenByLoad()> order {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (parameterTable[i].factoryLoad == FactoryLoad::placeFirst)
            order[n++] = i;
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (detail::writtenByLoad(parameterTable[i]) && parameterTable[i].factoryLoad != FactoryLoad::placeFirst)
            order[n++] = i;
    return order;
}();

namespace detail
{

// The fields (which: a member of ControlField) of the rows with this glide.
template <Glide kind, typename Member>
constexpr std::array<Member, countGliding(kind)> glidingFields(Member ControlField::*which) noexcept
{
    std::array<Member, countGliding(kind)> fields {};
    std::size_t n = 0;
    for (const Parameter& p : parameterTable)
        if (p.glide == kind)
            fields[n++] = p.field.*which;
    return fields;
}

inline constexpr auto smoothFields = glidingFields<Glide::smooth>(&ControlField::real);
inline constexpr auto jumpFields = glidingFields<Glide::jump>(&ControlField::whole);

// One step of a smooth field; returns the bits that changed.
inline std::uint32_t glideField(float& live, float target, float coefficient) noexcept
{
    const float next = live + (target - live) * coefficient;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    std::memcpy(&before, &live, sizeof before);
    std::memcpy(&after, &next, sizeof after);
    live = next;
    return before ^ after;
}

template <std::size_t... S, std::size_t... J>
inline bool glideFields(Controls& live, const Controls& target, float coefficient, std::index_sequence<S...>,
                        std::index_sequence<J...>) noexcept
{
    const std::uint32_t changed = (... | glideField(live.*smoothFields[S], target.*smoothFields[S], coefficient));
    ((live.*jumpFields[J] = target.*jumpFields[J]), ...);
    return changed != 0;
}

} // namespace detail

// One sample of the live record's glide toward target, as the table's Glide
// column says; fields that glide nowhere are left alone. Returns whether a
// smooth field changed: a step that changes none leaves the record where the
// next step toward the same target finds it, so every later one changes
// nothing either (the jump fields equal the target after any step).
inline bool glideRecord(Controls& live, const Controls& target, float coefficient) noexcept
{
    return detail::glideFields(live, target, coefficient, std::make_index_sequence<detail::smoothFields.size()>(),
                               std::make_index_sequence<detail::jumpFields.size()>());
}

} // namespace kel::sound
