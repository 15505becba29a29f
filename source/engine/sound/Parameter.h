#pragma once

#include <array>
#include <cstddef>

#include "Controls.h"
#include "Genome.h"

namespace kel::sound
{

// One parameter of the instrument as a row of the parameter table
// (ParameterTable.h), and the helpers that write such rows.

// How the host stores a parameter's value.
enum class ParameterKind
{
    real,   // a float in [min, max], snapped to step (0: continuous)
    whole,  // a whole number in [min, max]
    choice, // a whole number in [min, max], each with a text
    toggle  // off (0) or on (1)
};

// How the engine's live record follows the target record after a snap.
enum class Glide
{
    none,   // taken at snap only; the genome's own glide carries what shapes it
    smooth, // moves toward the target every sample by the glide coefficient
    jump    // takes the target every sample
};

// What a factory load writes into a parameter, and when.
enum class FactoryLoad
{
    keep,       // nothing: the value survives every factory load
    placeFirst, // the sound's value, before all others: where it sits in the galaxy
    record,     // the sound's value, in table order
    soundIndex  // the loaded sound's index, in table order
};

// How the window and hosts write a value (ParameterText.h); choices and
// toggles are written by their own texts whatever this says.
enum class ValueDisplay
{
    number,    // a whole number: "1234"
    percent,   // a fraction in whole percent: "71 %"
    tempo,     // beats per minute, one decimal: "145.0 BPM"
    fine,      // three decimals: "0.080"
    semitones, // a bend range: "+/- 12 semitones"
    sound,     // a factory sound's name, or "None" for -1
    engine     // the sound engine's name
};

// The record field a parameter feeds: a member, a gene, or nothing.
struct ControlField
{
    float Controls::*real = nullptr;
    int Controls::*whole = nullptr;
    bool Controls::*toggle = nullptr;
    int gene = -1;

    constexpr bool feeds() const noexcept
    {
        return real != nullptr || whole != nullptr || toggle != nullptr || gene >= 0;
    }

    // The field's value as a parameter value; 0 when it feeds nothing.
    constexpr float read(const Controls& c) const noexcept
    {
        if (real != nullptr)
            return c.*real;
        if (whole != nullptr)
            return static_cast<float>(c.*whole);
        if (toggle != nullptr)
            return c.*toggle ? 1.0f : 0.0f;
        if (gene >= 0)
            return c.genes[static_cast<std::size_t>(gene)];
        return 0.0f;
    }

    // Stores a parameter value: whole numbers truncated, a toggle on from 0.5.
    constexpr void write(Controls& c, float value) const noexcept
    {
        if (real != nullptr)
            c.*real = value;
        else if (whole != nullptr)
            c.*whole = static_cast<int>(value);
        else if (toggle != nullptr)
            c.*toggle = value >= 0.5f;
        else if (gene >= 0)
            c.genes[static_cast<std::size_t>(gene)] = value;
    }
};

struct Parameter
{
    const char* id = "";
    const char* name = "";
    ParameterKind kind = ParameterKind::real;
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.01f;    // real only
    ControlField field {};
    // The default of a parameter that feeds no field; the others default to
    // their field's value in a default-constructed record.
    float ownDefault = 0.0f;
    Glide glide = Glide::none;
    FactoryLoad factoryLoad = FactoryLoad::record;
    bool automatable = true;
    const char* (*choiceText)(int value) = nullptr; // choice only, for min..max
    ValueDisplay display = ValueDisplay::percent;

    // This row with one member changed. (Defined before its users: some
    // compilers evaluate constant expressions only with definitions seen.)
    template <typename T>
    constexpr Parameter with(T Parameter::*member, T value) const noexcept
    {
        Parameter p = *this;
        p.*member = value;
        return p;
    }

    constexpr Parameter glides() const noexcept { return with(&Parameter::glide, Glide::smooth); }
    constexpr Parameter jumps() const noexcept { return with(&Parameter::glide, Glide::jump); }
    constexpr Parameter loaded(FactoryLoad l) const noexcept { return with(&Parameter::factoryLoad, l); }
    constexpr Parameter notAutomatable() const noexcept { return with(&Parameter::automatable, false); }
    constexpr Parameter shown(ValueDisplay d) const noexcept { return with(&Parameter::display, d); }
    constexpr Parameter range(float lowest, float highest, float interval) const noexcept
    {
        Parameter p = *this;
        p.min = lowest;
        p.max = highest;
        p.step = interval;
        return p;
    }

};

// Whether two texts are equal; usable at compile time.
constexpr bool sameText(const char* a, const char* b) noexcept
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

namespace rows
{

// A float in [0, 1] with a step of 0.01, shown in percent.
constexpr Parameter real(const char* id, const char* name, float Controls::*field) noexcept
{
    Parameter p;
    p.id = id;
    p.name = name;
    p.field.real = field;
    return p;
}

constexpr Parameter whole(const char* id, const char* name, int Controls::*field, int min, int max) noexcept
{
    Parameter p;
    p.id = id;
    p.name = name;
    p.kind = ParameterKind::whole;
    p.min = static_cast<float>(min);
    p.max = static_cast<float>(max);
    p.field.whole = field;
    p.display = ValueDisplay::number;
    return p;
}

constexpr Parameter choice(const char* id, const char* name, int Controls::*field, int count,
                           const char* (*text)(int)) noexcept
{
    Parameter p = whole(id, name, field, 0, count - 1);
    p.kind = ParameterKind::choice;
    p.choiceText = text;
    return p;
}

constexpr Parameter toggle(const char* id, const char* name, bool Controls::*field) noexcept
{
    Parameter p;
    p.id = id;
    p.name = name;
    p.kind = ParameterKind::toggle;
    p.field.toggle = field;
    return p;
}

// The ids ("g0" to "g23") and names ("Core gene 1" to "Core gene 24") of the genes.
struct GeneLabel
{
    char id[4] {};
    char name[13] {};
};

// Writes number (0 to 99) at text[at].
constexpr void putNumber(char* text, int at, int number) noexcept
{
    if (number >= 10)
        text[at++] = static_cast<char>('0' + number / 10);
    text[at] = static_cast<char>('0' + number % 10);
}

constexpr std::array<GeneLabel, geneCount> makeGeneLabels() noexcept
{
    constexpr char namePrefix[] = "Core gene ";
    std::array<GeneLabel, geneCount> labels {};
    for (int i = 0; i < geneCount; ++i)
    {
        GeneLabel& l = labels[static_cast<std::size_t>(i)];
        l.id[0] = 'g';
        putNumber(l.id, 1, i);
        int n = 0;
        for (; namePrefix[n] != '\0'; ++n)
            l.name[n] = namePrefix[n];
        putNumber(l.name, n, i + 1);
    }
    return labels;
}

inline constexpr std::array<GeneLabel, geneCount> geneLabels = makeGeneLabels();

// Gene i: a continuous float in [0, 1].
constexpr Parameter gene(int i) noexcept
{
    Parameter p;
    p.id = geneLabels[static_cast<std::size_t>(i)].id;
    p.name = geneLabels[static_cast<std::size_t>(i)].name;
    p.step = 0.0f;
    p.field.gene = i;
    p.display = ValueDisplay::fine;
    return p;
}

} // namespace rows

} // namespace kel::sound
