#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel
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

    // The oldest sample: a delay of the full buffer length.
    float oldest() const noexcept { return buffer.empty() ? 0.0f : buffer[writeIndex]; }

    // Linear interpolation at `delay` samples behind the write index, the delay
    // limited to [1, length - 2]. A delay that is not a number reads as 1.
    float read(float delay) const noexcept;

    void write(float sample) noexcept
    {
        if (buffer.empty())
            return;
        buffer[writeIndex] = sample;
        if (++writeIndex >= buffer.size())
            writeIndex = 0;
    }

private:
    std::vector<float> buffer;
    std::uint32_t writeIndex = 0;
};

} // namespace kel
