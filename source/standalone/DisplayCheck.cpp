#include "DisplayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace kelstandalone
{

std::string displayProblem()
{
    if (Display* display = XOpenDisplay(nullptr))
    {
        XCloseDisplay(display);
        return {};
    }
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != 0 ? "cannot open the display '" + std::string(name) + "'"
                                         : "cannot open the display (DISPLAY is not set)";
}

} // namespace kelstandalone
