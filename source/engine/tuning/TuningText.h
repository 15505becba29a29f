#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reading helpers shared by the scale and keyboard-mapping readers: lines
// with any line ending, comment lines, whitespace and locale-free numbers.
namespace kel::tuning::text
{

// The largest text either reader accepts.
constexpr std::size_t maximumBytes = 1024 * 1024;

// Walks a text line by line. Lines end at "\n", "\r\n" or a lone "\r"; a
// UTF-8 byte order mark at the start is skipped. The line returned has no
// line ending; number() is the 1-based number of the line last returned.
class Lines
{
public:
    explicit Lines(std::string_view text) noexcept;
    bool next(std::string_view& line) noexcept;
    // Moves to the next line that is neither a comment ("!" as its first
    // character after any whitespace) nor blank.
    bool nextContent(std::string_view& line) noexcept;
    int number() const noexcept { return lineNumber; }

private:
    std::string_view rest;
    int lineNumber = 0;
};

bool isSpace(char c) noexcept;
bool isComment(std::string_view line) noexcept;
std::string_view trim(std::string_view s) noexcept;

// The line's first word (leading whitespace skipped, up to the next
// whitespace or "!"), for messages and for the "x" of an unmapped key.
std::string_view firstWord(std::string_view line) noexcept;

// The number at the start of a line: leading whitespace skipped, then the
// digits, points, slashes and minus signs that follow. Text after it is
// ignored ("3/2 perfect fifth", "701.955c").
std::string_view numberWord(std::string_view line) noexcept;

// Whole numbers and decimals without exponent or locale; the whole word
// must be the number. False if it is not.
bool readInteger(std::string_view word, std::int64_t& value) noexcept;
bool readDecimal(std::string_view word, double& value) noexcept;

// The word quoted for a message, shortened when long: "abc" or "abcdef…".
std::string quoted(std::string_view word);

} // namespace kel::tuning::text
