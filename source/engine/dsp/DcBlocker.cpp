#include "DcBlocker.h"

#include "MathKernels.h"
#include "SampleRate.h"

namespace kel::dsp
{

void DcBlocker::prepare(double sampleRate) noexcept
{
    coefficient = static_cast<float>(math::exp(-math::twoPi * cornerHz / limitSampleRate(sampleRate)));
    reset();
}

} // namespace kel::dsp
