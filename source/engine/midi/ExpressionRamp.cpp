#include "ExpressionRamp.h"

#include <algorithm>
#include <cmath>

namespace kel::midi
{

void ExpressionRamp::prepare(double sampleRate, double milliseconds) noexcept
{
    const double samples = std::round(sampleRate * milliseconds / 1000.0);
    samples_ = samples >= 1.0 ? static_cast<int>(std::min(samples, 1.0e6)) : 1;
    jumpTo(target_);
}

void ExpressionRamp::jumpTo(float value) noexcept
{
    value_ = value;
    target_ = value;
    step_ = 0.0f;
    remaining_ = 0;
}

void ExpressionRamp::setTarget(float value) noexcept
{
    if (value == target_ && remaining_ == 0)
        return;
    target_ = value;
    remaining_ = samples_;
    step_ = (target_ - value_) / static_cast<float>(samples_);
}

} // namespace kel::midi
