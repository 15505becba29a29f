#pragma once

namespace kel::dsp
{

// A one-pole high-pass that takes the DC offset out of a signal:
// y[n] = x[n] - x[n-1] + a y[n-1], a = e^(-2 pi fc / rate), with its corner at
// `cornerHz`. Above 40 Hz it changes the level by less than 0.05 dB. Silence
// in gives exact silence out once the tail has died away: the tail is cut to
// 0 below 1e-20 instead of running into subnormal numbers.
class DcBlocker
{
public:
    static constexpr double cornerHz = 4.0;

    // Sets the coefficient for the rate (limited to 8000..192000 Hz) and clears.
    void prepare(double sampleRate) noexcept;
    void reset() noexcept
    {
        previousIn = 0.0f;
        previousOut = 0.0f;
    }

    float process(float x) noexcept
    {
        float y = x - previousIn + coefficient * previousOut;
        if (y < 1e-20f && y > -1e-20f)
            y = 0.0f;
        previousIn = x;
        previousOut = y;
        return y;
    }

private:
    float coefficient = 0.99947654f; // 4 Hz at 48 kHz
    float previousIn = 0.0f;
    float previousOut = 0.0f;
};

} // namespace kel::dsp
