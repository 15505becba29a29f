#pragma once

#include <string>

// Writing a sound file where the user chose, so that a crash, a full disk or a
// refused write never leaves a damaged sound behind, and the file the user
// chose stays the one that is updated.
namespace kelsound
{

// The temporary files of a save start with this: a hidden name, which neither
// the library nor a file dialog shows; the library removes stale ones.
inline constexpr const char* savingPrefix = ".kelvatro-saving-";

// Writes `bytes` to the file at `path` (native bytes). A symbolic link is
// followed to the file it names (made if missing). The new content goes to a
// hidden temporary file beside that file, synced, then renamed over it with the
// old file's permissions, so that the old content stays whole until the new
// one is complete. A file with other hard links is instead rewritten in place,
// its space reserved first, so that all its names show the new content.
// False, with the old file untouched, when the target is not a regular file or
// cannot be written.
bool writeFileSafely(const std::string& path, const std::string& bytes);

} // namespace kelsound
