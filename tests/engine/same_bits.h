#pragma once

#include <cstring>
#include <vector>

// Two renders with the same samples, bit for bit (signed zeros and NaNs
// included).
inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
