#pragma once

#include "StereoDelay.h"

namespace kel::fx
{

// The resonator: two combs a little apart, each fed by the other's output.
// The comb length (a gene) sets their delay and how much of them is heard,
// the comb feedback (a gene) how long they ring. Its step is in
// Resonator-inl.h.
struct Resonator : StereoDelay
{
    Resonator() noexcept : StereoDelay(0.04, 0.008f) {}
};

} // namespace kel::fx
