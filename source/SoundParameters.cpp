#include "SoundParameters.h"

#include <cmath>

SoundParameters::SoundParameters(juce::AudioProcessorValueTreeState& t) : tree(t)
{
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        const char* id = kel::sound::parameterTable[row].id;
        objects[row] = tree.getParameter(id);
        raw[row] = tree.getRawParameterValue(id);
        jassert(objects[row] != nullptr && raw[row] != nullptr);
    }
}

kel::sound::Controls SoundParameters::controls() const noexcept
{
    // A host can hand a parameter a NaN or infinite value, which the parameter
    // objects pass on. Such a value would stick in the engine's gliding state
    // for good, so it reads as the record's default instead.
    kel::sound::Controls c;
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        const kel::sound::ControlField& field = kel::sound::parameterTable[row].field;
        if (!field.feeds())
            continue;
        const float v = raw[row]->load();
        field.write(c, std::isfinite(v) ? v : field.read(c));
    }
    return c;
}

void SoundParameters::write(juce::StringRef id, float value, bool gesture)
{
    const int row = kel::sound::parameterIndex(id.text.getAddress());
    if (row >= 0)
        writeRow(static_cast<std::size_t>(row), value, gesture);
}

void SoundParameters::writeRow(std::size_t row, float value, bool gesture)
{
    auto* p = objects[row];
    if (gesture)
        p->beginChangeGesture();
    p->setValueNotifyingHost(p->convertTo0to1(value));
    if (gesture)
        p->endChangeGesture();
}
