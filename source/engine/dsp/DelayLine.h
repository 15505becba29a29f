#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel::dsp
{

// A circular buffer of floats. Reading at the write index gives the oldest
// sample, written one full buffer length ago; writing stores there and moves
// the index on by one. A line without a buffer reads 0 and ignores writes.
class DelayLine
{
public:
    // Allocates; not for the audio thread. The contents are zeroed.
    void resize(std::size_t length);
    void clear() noexcept;

    std::size_t size() const noexcept { return buffer.size(); }
    std::uint32_t position() const noexcept { return writeIndex; }

    // The oldest sample: a delay of the full buffer length. With `ahead`
    // (below the length), what this read will give `ahead` writes from now,
    // provided the delay is longer than `ahead`, so that those writes do not
    // touch what it reads.
    float oldest(std::uint32_t ahead = 0) const noexcept
    {
        return buffer.empty() ? 0.0f : buffer[wrapped(writeIndex + ahead)];
    }

    // Linear interpolation at `delay` samples behind the write index, the delay
    // limited to [1, length - 2]. A delay that is not a number reads as 1.
    // `ahead` as for oldest().
    float read(float delay, std::uint32_t ahead = 0) const noexcept;

    void write(float sample) noexcept
    {
        if (buffer.empty())
            return;
        buffer[writeIndex] = sample;
        if (++writeIndex >= buffer.size())
            writeIndex = 0;
    }

private:
    std::uint32_t wrapped(std::uint32_t index) const noexcept
    {
        const auto length = static_cast<std::uint32_t>(buffer.size());
        return index < length ? index : index - length;
    }

    std::vector<float> buffer;
    std::uint32_t writeIndex = 0;
};

inline float DelayLine::read(float delay, std::uint32_t ahead) const noexcept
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

    float p = static_cast<float>(wrapped(writeIndex + ahead)) - delay;
    if (p < 0.0f)
        p += static_cast<float>(length);

    // p is never negative here, so truncation is the floor.
    std::size_t i0 = static_cast<std::size_t>(p);
    const float frac = p - static_cast<float>(i0);
    // A position a hair below zero can round up to the full length when wrapped.
    if (i0 >= length)
        i0 -= length;
    std::size_t i1 = i0 + 1;
    if (i1 >= length)
        i1 = 0;

    const float a = buffer[i0];
    const float b = buffer[i1];
    return a + (b - a) * frac;
}

} // namespace kel::dsp
