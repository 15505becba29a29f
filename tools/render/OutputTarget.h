#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace kelrender
{

// Where -o writes, symbolic links followed to the file they end at.
struct OutputTarget
{
    enum class Kind
    {
        newFile,     // nothing there yet: a new file
        regularFile, // an existing file, replaced when the render is complete
        stream,      // a character device or a named pipe, written directly
        refused      // see error
    };

    juce::File file;        // the path with every link resolved
    Kind kind = Kind::refused;
    mode_t mode = 0;        // the permissions a replacing file keeps
    juce::String error;     // "PATH: what is wrong" when refused
};

// Follows the links of `target` (as many as the system does) and tells how
// the file at the end is written. Refused: a directory, a block device, a
// socket, a loop of links, and a place that cannot be written (a missing or
// read-only directory, a read-only file).
OutputTarget examineOutput(const juce::File& target);

} // namespace kelrender
