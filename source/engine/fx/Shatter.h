#pragma once

namespace kel::fx
{

// Shatter: sample-rate and bit-depth reduction, mixed in parallel. It holds a
// rounded sample for a while; its amount sets how long and how coarse, the
// crush depth (a gene) how far both go. Its step is in Shatter-inl.h.
struct Shatter
{
    float phase = 1.0f;    // the hold counter, a fraction of a held period
    float heldLeft = 0.0f; // the held samples
    float heldRight = 0.0f;
    // The quantisation levels, kept for the amount and depth they were worked
    // out for (not cleared by reset: they only depend on those two).
    float levels = 32768.0f;
    float levelsAmount = 0.0f;
    float levelsDepth = -1.0f;

    void prepare(float) noexcept {}

    // Clears the held sample; it is renewed on the next sample.
    void reset() noexcept
    {
        heldLeft = 0.0f;
        heldRight = 0.0f;
        phase = 1.0f;
    }
};

} // namespace kel::fx
