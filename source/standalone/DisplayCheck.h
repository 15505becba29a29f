#pragma once

#include <string>

namespace kelstandalone
{

// Why the X display cannot be opened (empty when it can). The window needs
// one, and the toolkit would crash without it. Kept apart from the toolkit's
// headers, which clash with Xlib's macros.
std::string displayProblem();

} // namespace kelstandalone
