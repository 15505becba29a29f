#include "DelayLine.h"

namespace kel::dsp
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

} // namespace kel::dsp
