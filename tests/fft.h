#pragma once

// A radix-2 FFT for the tests that look at spectra.

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

// In place; the size is a power of two.
inline void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w = std::polar(1.0, -6.283185307179586 / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> z = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, z *= w)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * z;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The frequency of the strongest partial within 40 cents of `near` in a signal
// sampled at `rate`: a Hann-windowed spectrum (the signal's length a power of
// two), the peak refined by a parabola through the logarithms of its bin and
// its neighbours. Good to a few thousandths of a cent on a steady tone of a
// second or more.
template <typename Sample>
double partialNear(const std::vector<Sample>& s, double rate, double near)
{
    std::vector<std::complex<double>> bins(s.size());
    const double n = static_cast<double>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        bins[i] = static_cast<double>(s[i]) * (0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i) / n));
    fft(bins);
    const double binHz = rate / n;
    const auto lo = static_cast<std::size_t>(near * std::pow(2.0, -40.0 / 1200.0) / binHz);
    const auto hi = static_cast<std::size_t>(near * std::pow(2.0, 40.0 / 1200.0) / binHz) + 1;
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (std::abs(bins[k]) > std::abs(bins[best]))
            best = k;
    const double a = std::log(std::abs(bins[best - 1]));
    const double b = std::log(std::abs(bins[best]));
    const double c = std::log(std::abs(bins[best + 1]));
    return (static_cast<double>(best) + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}
