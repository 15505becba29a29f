#pragma once

namespace kel::dsp
{

// The sample rates the engines run at: 8 to 192 kHz; anything else (NaN
// included) is limited to them, NaN taken as 48 kHz.
inline double limitSampleRate(double rate) noexcept
{
    if (rate != rate)
        return 48000.0;
    return rate < 8000.0 ? 8000.0 : (rate > 192000.0 ? 192000.0 : rate);
}

} // namespace kel::dsp
