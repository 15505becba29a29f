#include "TuningError.h"

namespace kel::tuning
{

std::string describeTuningError(std::string_view fileName, const TuningError& error)
{
    std::string line(fileName);
    if (error.line > 0)
        line += ", line " + std::to_string(error.line);
    return line + ": " + error.what;
}

} // namespace kel::tuning
