#include "StoredSoundText.h"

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

juce::String binaryXmlText(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != binaryXmlMagic)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<juce::int64>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    return juce::String::fromUTF8(bytes + 8, static_cast<int>(length));
}

std::unique_ptr<juce::XmlElement> parseStoredText(const juce::String& text)
{
    if (text.contains("<!DOCTYPE") || !withinElementLimit(text))
        return nullptr;

    return juce::XmlDocument(text).getDocumentElement();
}

} // namespace kelsound
