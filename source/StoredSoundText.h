#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Reading stored sounds (sound files and the host state blob) from outside
// before they become a value tree. Everything here refuses rather than guesses.
namespace kelsound
{

// Sound files, tuning files and MIDI maps are read up to this many bytes.
inline constexpr int maxStoredBytes = 1048576;

// A host state (and a state file) is read up to this many bytes. It must take
// every state the instrument writes: the sound and the controller map (a few
// kilobytes) and both tuning files' texts, each up to maxStoredBytes and a
// third larger as base64 (2.7 MiB for the two).
inline constexpr int maxStateBytes = 4 * 1048576;

// A stored sound has 53 elements. The XML reader recurses once per nesting
// level, and a document of a few hundred kilobytes of nested elements is enough
// to overflow the stack of the thread that reads it; bounding the element count
// bounds the depth.
inline constexpr int maxStoredElements = 1024;

// Reads a whole file of at most maxBytes. False for a missing file, a
// directory, an unreadable file or one that turns out to be longer, and for
// anything that is not a regular file (a pipe or a device is refused without
// waiting for it). The path is in the file system's own bytes, which need not
// be UTF-8.
bool readStoredFile(const std::string& path, juce::MemoryBlock& bytes, int maxBytes = maxStoredBytes);
bool readStoredFile(const juce::File& file, juce::MemoryBlock& bytes, int maxBytes = maxStoredBytes);

// Bytes as text: a UTF-8 byte order mark is skipped and the text ends at the
// first zero byte. Empty when the bytes are not valid UTF-8, which the XML reader
// would otherwise walk past the end of.
juce::String utf8Text(const void* data, size_t size);

// The XML text inside the framework's binary XML wrapper (magic number, 32-bit
// little-endian length, text). Empty when the magic number is wrong, the length
// is not positive, the blob ends before the text does or the text is not UTF-8.
juce::String binaryXmlText(const void* data, int sizeInBytes);

// The document element of a stored sound's text, or nullptr when the text is not
// XML or cannot be read safely: a document type declaration (whose entities the
// reader expands into markup), a processing instruction after the prolog of
// whitespace, comments and the XML declaration (on which the reader can loop
// forever), an unfinished or
// out-of-range numeric character reference (which the reader runs past the end
// of the text on or turns into malformed text) or more element starts than
// maxStoredElements.
// The text is parsed without a file as input source, so nothing in it can make
// the reader open other files.
std::unique_ptr<juce::XmlElement> parseStoredText(const juce::String& text);

// The document element of a sound file, read and parsed as above; nullptr when
// the file cannot be read or its text is refused.
std::unique_ptr<juce::XmlElement> readStoredSoundFile(const std::string& path);
std::unique_ptr<juce::XmlElement> readStoredSoundFile(const juce::File& file);

// A file name's bytes as text: valid UTF-8 as it is, any other byte as the
// Latin-1 character of that value, so that every name can be shown.
juce::String fileNameText(const std::string& bytes);

// The document element's name of every stored sound.
inline constexpr const char* soundTag = "KELVATRO_V1";

} // namespace kelsound
