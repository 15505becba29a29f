#include "DcBlocker.h"

#include "MathKernels.h"

namespace kel
{

void DcBlocker::prepare(double sampleRate) noexcept
{
    // Written so that NaN falls to the lowest rate.
    if (!(sampleRate >= 8000.0))
        sampleRate = 8000.0;
    if (sampleRate > 192000.0)
        sampleRate = 192000.0;
    coefficient = static_cast<float>(math::exp(-math::twoPi * cornerHz / sampleRate));
    reset();
}

} // namespace kel
