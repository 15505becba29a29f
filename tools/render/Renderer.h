#pragma once

#include "WavOutput.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <iosfwd>

namespace kelrender
{

// The whole command: parses the arguments, sets up the processor with the
// chosen sound and parameters, renders the music and writes the WAV file.
// Errors are one line on `err`, and so is each setting that had to be
// clamped; listings and the summary go to `out`. Returns the exit code (see
// ExitCode). An output that is one of the input files is refused. A raised
// `cancel` stops the render without leaving a file behind. Before any sound
// is computed, the length of the render is held against its limit and the
// size of its WAV file against `freeSpace` of the output's folder.
// `temporarySlot` holds the temporary file's path while it exists, for a
// signal handler to remove.
int runRenderer(const juce::StringArray& args, std::ostream& out, std::ostream& err,
                const std::atomic<bool>* cancel = nullptr, const FreeSpaceQuery& freeSpace = bytesFreeOn,
                TemporaryFileSlot* temporarySlot = nullptr);

} // namespace kelrender
