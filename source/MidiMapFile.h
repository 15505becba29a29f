#pragma once

#include <string>

#include "ControllerLearning.h"

// Map files: the learned controllers as a small file, so that one controller
// set-up serves every session. Each call gives back why it failed in one line
// (empty when it worked); a refused file keeps the mappings there were.
namespace kelmidimap
{

std::string load(ControllerLearning& learning, const std::string& path);
std::string save(const ControllerLearning& learning, const std::string& path);

} // namespace kelmidimap
