#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel::tuning
{

// Why a scale or keyboard-mapping text was refused: which of the two files,
// the line (1-based; 0 when the fault is the file as a whole) and what is
// wrong, in a few words a musician can act on.
struct TuningError
{
    enum class File
    {
        scale,
        mapping
    };
    File file = File::scale;
    int line = 0;
    std::string what;
};

// The value read from a text, or the reason it was refused. Never both.
template <typename T>
struct Parsed
{
    std::optional<T> value;
    TuningError error;

    explicit operator bool() const noexcept { return value.has_value(); }
};

// One line for a window or a terminal: "NAME, line N: what" ("NAME: what"
// for a fault of the whole file).
std::string describeTuningError(std::string_view fileName, const TuningError& error);

} // namespace kel::tuning
