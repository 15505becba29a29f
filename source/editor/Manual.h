#pragma once

#include <juce_core/juce_core.h>

namespace keleditor
{

// The player's manual ("manual.html", or "manual.md" where no page was made)
// among the installed documents: beside the program's or plug-in's own prefix
// first (a per-user install's ~/.local), then /usr/local and /usr. An empty
// file when none is installed.
juce::File findManual(const juce::File& program);

// Opens the manual with the desktop's viewer; false when there is none to open.
bool openManual();

} // namespace keleditor
