#pragma once

namespace kel::midi
{

// Carries an expression value (bend, pressure, timbre) to each new target in
// a straight line over a few milliseconds, so that the steps of 7-bit
// controllers do not zipper. It arrives exactly, after the same number of
// samples at every block size; the time is set in milliseconds and worked
// out in samples for the sample rate.
class ExpressionRamp
{
public:
    static constexpr double defaultMilliseconds = 5.0;

    void prepare(double sampleRate, double milliseconds = defaultMilliseconds) noexcept;

    // Starts there with no ramp: a value sent before a note applies from its
    // first sample.
    void jumpTo(float value) noexcept;
    void setTarget(float value) noexcept;

    float next() noexcept
    {
        if (remaining_ > 0)
        {
            value_ = --remaining_ == 0 ? target_ : value_ + step_;
        }
        return value_;
    }

    float value() const noexcept { return value_; }
    float target() const noexcept { return target_; }
    bool moving() const noexcept { return remaining_ > 0; }
    int rampSamples() const noexcept { return samples_; }

private:
    int samples_ = 1;
    int remaining_ = 0;
    float value_ = 0.0f;
    float target_ = 0.0f;
    float step_ = 0.0f;
};

} // namespace kel::midi
