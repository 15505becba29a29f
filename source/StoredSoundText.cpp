#include "StoredSoundText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelsound
{

namespace
{

constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// Counts what the XML reader would take as element starts: every '<' that does
// not open a closing tag, a comment, a declaration or a processing instruction.
// The text is walked with the same character decoding the reader uses.
bool withinElementLimit(const juce::String& text)
{
    int starts = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;

        const auto next = *p;
        if (next == '/' || next == '!' || next == '?')
            continue;

        if (++starts > maxStoredElements)
            return false;
    }
    return true;
}

// The XML reader loops forever on a processing instruction followed by text
// inside an element. Before the document element it skips whitespace, comments
// and processing instructions (the XML declaration among them) without harm, so
// that prolog is skipped here the same way; after it a stored sound has no
// processing instruction.
bool noInstructionAfterProlog(const juce::String& text)
{
    auto p = text.getCharPointer();
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        const char* close = nullptr;
        if (p.compareUpTo(juce::CharPointer_ASCII("<!--"), 4) == 0)
        {
            p += 4;
            close = "-->";
        }
        else if (*p == '<' && p[1] == '?')
        {
            p += 2;
            close = "?>";
        }
        else
        {
            break;
        }

        const int end = p.indexOf(juce::CharPointer_ASCII(close));
        if (end < 0)
            return false;
        p += end + static_cast<int>(std::strlen(close));
    }
    return p.indexOf(juce::CharPointer_ASCII("<?")) < 0;
}

// Numeric character references ("&#60;", "&#x3c;") must be complete and name a
// Unicode character: the reader steps past the end of the text after an
// unfinished hexadecimal one, and writes any number it reads into its strings
// as a character, which can leave them malformed.
bool wellFormedCharacterReferences(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '&' || *p != '#')
            continue;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; !p.isEmpty() && *p != ';'; ++p)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                                  : (juce::CharacterFunctions::isDigit(*p) ? static_cast<int>(*p - '0') : -1);
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }

        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (p.isEmpty() || digits == 0 || code == 0 || code > 0x10FFFF || surrogate)
            return false;
    }
    return true;
}

// The length of the well-formed UTF-8 sequence at p (no overlong forms, no
// surrogates, nothing beyond U+10FFFF); 1 for a single byte of any other kind.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned lead = *p;
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    if (length == 1 || end - p < length)
        return 1;
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high)
        return 1;
    for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 1;
    return length;
}

} // namespace

bool readStoredFile(const std::string& path, juce::MemoryBlock& bytes, int maxBytes)
{
    // Opening without waiting: a pipe nobody writes to would block here.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes;

    // One byte more than allowed tells a file that grew apart.
    bytes.setSize(static_cast<size_t>(maxBytes) + 1, false);
    size_t done = 0;
    while (ok && done < bytes.getSize())
    {
        const auto n = read(fd, static_cast<char*>(bytes.getData()) + done, bytes.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.setSize(done);
    return ok && done <= static_cast<size_t>(maxBytes);
}

bool readStoredFile(const juce::File& file, juce::MemoryBlock& bytes, int maxBytes)
{
    return readStoredFile(file.getFullPathName().toStdString(), bytes, maxBytes);
}

juce::String utf8Text(const void* data, size_t size)
{
    const auto* text = static_cast<const char*>(data);
    if (text == nullptr)
        return {};

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text))
    {
        text += 3;
        size -= 3;
    }

    const auto* end = static_cast<const char*>(std::memchr(text, 0, size));
    const auto length = static_cast<int>(end != nullptr ? end - text : static_cast<std::ptrdiff_t>(size));
    if (!juce::CharPointer_UTF8::isValidString(text, length))
        return {};

    return juce::String::fromUTF8(text, length);
}

juce::String binaryXmlText(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != binaryXmlMagic)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<juce::int64>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    return utf8Text(bytes + 8, static_cast<size_t>(length));
}

std::unique_ptr<juce::XmlElement> parseStoredText(const juce::String& text)
{
    if (text.contains("<!DOCTYPE") || !noInstructionAfterProlog(text) || !wellFormedCharacterReferences(text)
        || !withinElementLimit(text))
        return nullptr;

    return juce::XmlDocument(text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readStoredSoundFile(const std::string& path)
{
    juce::MemoryBlock bytes;
    if (!readStoredFile(path, bytes))
        return nullptr;
    return parseStoredText(utf8Text(bytes.getData(), bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> readStoredSoundFile(const juce::File& file)
{
    return readStoredSoundFile(file.getFullPathName().toStdString());
}

juce::String fileNameText(const std::string& bytes)
{
    juce::String text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end)
    {
        const int length = utf8SequenceLength(p, end);
        if (length > 1)
            text += juce::String::fromUTF8(reinterpret_cast<const char*>(p), length);
        else
            text += juce::String::charToString(static_cast<juce::juce_wchar>(*p));
        p += length;
    }
    return text;
}

} // namespace kelsound
