#include "StoredSoundText.h"

#include <cstring>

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

} // namespace

bool readStoredFile(const juce::File& file, juce::MemoryBlock& bytes)
{
    if (!file.existsAsFile() || file.getSize() > maxStoredBytes)
        return false;

    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return false;

    // One byte more than allowed tells a file that grew, or has no end, apart.
    bytes.reset();
    const auto read = in.readIntoMemoryBlock(bytes, maxStoredBytes + 1);
    return read <= static_cast<size_t>(maxStoredBytes);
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

std::unique_ptr<juce::XmlElement> readStoredSoundFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!readStoredFile(file, bytes))
        return nullptr;
    return parseStoredText(utf8Text(bytes.getData(), bytes.getSize()));
}

} // namespace kelsound
