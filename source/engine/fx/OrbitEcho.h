#pragma once

#include "StereoDelay.h"

namespace kel::fx
{

// The orbit echo: long crossed delays whose read positions circle slowly.
// The echo length (a gene) sets the delay, the feedback and how much is
// heard; the drift (motion) how fast the positions circle. Its step is in
// OrbitEcho-inl.h.
struct OrbitEcho : StereoDelay
{
    OrbitEcho() noexcept : StereoDelay(0.85, 0.27f) {}

    void prepare(float rate)
    {
        StereoDelay::prepare(rate);
        phase = 0.0f;
    }

    void reset() noexcept
    {
        StereoDelay::reset();
        phase = 0.0f;
    }

    float phase = 0.0f; // radians in [0, 2 pi]
};

} // namespace kel::fx
