#include "DelayLine.h"

#include <cmath>

namespace kel
{

void DelayLine::resize(std::size_t length)
{
    buffer.assign(length, 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    for (float& s : buffer)
        s = 0.0f;
    writeIndex = 0;
}

float DelayLine::read(float delay) const noexcept
{
    if (buffer.empty())
        return 0.0f;

    const std::size_t length = buffer.size();
    const float longest = static_cast<float>(length - 2);
    // Written so that NaN falls to the shortest delay instead of reaching the index.
    if (!(delay >= 1.0f))
        delay = 1.0f;
    if (delay > longest)
        delay = longest;

    float p = static_cast<float>(writeIndex) - delay;
    if (p < 0.0f)
        p += static_cast<float>(length);

    const float whole = std::floor(p);
    const float frac = p - whole;
    // A position a hair below zero can round up to the full length when wrapped.
    std::size_t i0 = static_cast<std::size_t>(whole);
    if (i0 >= length)
        i0 -= length;
    std::size_t i1 = i0 + 1;
    if (i1 >= length)
        i1 = 0;

    const float a = buffer[i0];
    const float b = buffer[i1];
    return a + (b - a) * frac;
}

} // namespace kel
