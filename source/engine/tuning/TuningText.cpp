#include "TuningText.h"

#include <charconv>
#include <cmath>

namespace kel::tuning::text
{

Lines::Lines(std::string_view text) noexcept : rest(text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (rest.substr(0, byteOrderMark.size()) == byteOrderMark)
        rest.remove_prefix(byteOrderMark.size());
}

bool Lines::next(std::string_view& line) noexcept
{
    if (rest.empty())
        return false;
    const std::size_t end = rest.find_first_of("\r\n");
    line = rest.substr(0, end);
    if (end == std::string_view::npos)
        rest = {};
    else
        rest.remove_prefix(end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    lineNumber += 1;
    return true;
}

bool Lines::nextContent(std::string_view& line) noexcept
{
    while (next(line))
        if (!isComment(line) && !trim(line).empty())
            return true;
    return false;
}

bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isComment(std::string_view line) noexcept
{
    const std::string_view t = trim(line);
    return !t.empty() && t.front() == '!';
}

std::string_view trim(std::string_view s) noexcept
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view firstWord(std::string_view line) noexcept
{
    const std::string_view t = trim(line);
    std::size_t n = 0;
    while (n < t.size() && !isSpace(t[n]) && t[n] != '!')
        ++n;
    return t.substr(0, n);
}

std::string_view numberWord(std::string_view line) noexcept
{
    const std::string_view t = trim(line);
    std::size_t n = 0;
    while (n < t.size() && ((t[n] >= '0' && t[n] <= '9') || t[n] == '.' || t[n] == '/' || t[n] == '-'))
        ++n;
    return t.substr(0, n);
}

bool readInteger(std::string_view word, std::int64_t& value) noexcept
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc {} && end == word.data() + word.size();
}

bool readDecimal(std::string_view word, double& value) noexcept
{
    if (word.empty())
        return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    return error == std::errc {} && end == word.data() + word.size() && std::isfinite(value);
}

std::string quoted(std::string_view word)
{
    constexpr std::size_t longest = 24;
    if (word.size() <= longest)
        return "\"" + std::string(word) + "\"";
    return "\"" + std::string(word.substr(0, longest)) + "\xE2\x80\xA6\"";
}

} // namespace kel::tuning::text
