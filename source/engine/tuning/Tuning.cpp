#include "Tuning.h"

#include <cmath>
#include <utility>

#include "MathKernels.h"

namespace kel::tuning
{

namespace
{

// base^exponent by repeated squaring: the same bits on every machine, and
// few enough roundings to stay far below a hundredth of a cent.
double integerPower(double base, long long exponent) noexcept
{
    const bool invert = exponent < 0;
    unsigned long long n = static_cast<unsigned long long>(invert ? -exponent : exponent);
    double result = 1.0;
    while (n != 0)
    {
        if ((n & 1u) != 0)
            result *= base;
        base *= base;
        n >>= 1u;
    }
    return invert ? 1.0 / result : result;
}

// The frequency ratio of any degree to degree 0.
double degreeRatio(const Scale& scale, long long degree) noexcept
{
    const long long n = scale.degreeCount();
    long long periods = degree / n;
    long long step = degree % n;
    if (step < 0)
    {
        step += n;
        periods -= 1;
    }
    const double withinPeriod = step == 0 ? 1.0 : scale.ratios[static_cast<std::size_t>(step - 1)];
    return withinPeriod * integerPower(scale.period(), periods);
}

Parsed<TuningTable> refusedMapping(int line, std::string what)
{
    return { std::nullopt, { TuningError::File::mapping, line, std::move(what) } };
}

} // namespace

TuningTable::TuningTable() noexcept
{
    for (int key = 0; key < keyCount; ++key)
    {
        hz[static_cast<std::size_t>(key)] = equalTemperamentHz(key);
        mapped[static_cast<std::size_t>(key)] = true;
    }
}

double equalTemperamentHz(double key) noexcept
{
    return 440.0 * dsp::math::exp2((key - 69.0) / 12.0);
}

Parsed<TuningTable> makeTuningTable(const Scale& scale, const KeyboardMapping& mapping)
{
    const int n = scale.degreeCount();
    if (n == 0)
        return { std::nullopt, { TuningError::File::scale, 0, "the scale has no degrees" } };
    const std::string beyond = " is beyond the " + std::to_string(n) + " degrees of the scale";
    if (mapping.mapSize > 0)
    {
        if (mapping.octaveDegree > n)
            return refusedMapping(mapping.octaveDegreeLine,
                                  "the formal octave degree " + std::to_string(mapping.octaveDegree) + beyond);
        for (std::size_t i = 0; i < mapping.degrees.size(); ++i)
            if (mapping.degrees[i] > n)
                return refusedMapping(mapping.degreeLines[i], "map entry " + std::to_string(mapping.degrees[i]) + beyond);
    }

    const int referenceDegree = mapping.degreeOfKey(mapping.referenceKey);
    if (referenceDegree == KeyboardMapping::unmapped)
        return refusedMapping(0, "the reference key " + std::to_string(mapping.referenceKey) + " is not mapped");

    TuningTable table;
    table.equalTemperament = false;
    const double referenceRatio = degreeRatio(scale, referenceDegree);
    for (int key = 0; key < keyCount; ++key)
    {
        const std::size_t k = static_cast<std::size_t>(key);
        const int degree = mapping.degreeOfKey(key);
        const double hz = degree == KeyboardMapping::unmapped
                              ? 0.0
                              : mapping.referenceHz * (degreeRatio(scale, degree) / referenceRatio);
        table.mapped[k] = key >= mapping.firstKey && key <= mapping.lastKey && std::isfinite(hz) && hz > 0.0;
        table.hz[k] = table.mapped[k] ? hz : 0.0;
    }
    return { table, {} };
}

Parsed<Tuning> makeTuning(std::optional<std::string_view> scaleText, std::optional<std::string_view> mappingText)
{
    Tuning tuning;
    if (scaleText)
    {
        Parsed<Scale> scale = parseScale(*scaleText);
        if (!scale)
            return { std::nullopt, std::move(scale.error) };
        tuning.scale = std::move(*scale.value);
        tuning.scaleText = *scaleText;
    }
    if (mappingText)
    {
        Parsed<KeyboardMapping> mapping = parseKeyboardMapping(*mappingText);
        if (!mapping)
            return { std::nullopt, std::move(mapping.error) };
        tuning.mapping = std::move(*mapping.value);
        tuning.mappingText = *mappingText;
    }
    if (scaleText || mappingText)
    {
        Parsed<TuningTable> table = makeTuningTable(tuning.scale, tuning.mapping);
        if (!table)
            return { std::nullopt, std::move(table.error) };
        tuning.table = *table.value;
    }
    return { std::move(tuning), {} };
}

} // namespace kel::tuning
