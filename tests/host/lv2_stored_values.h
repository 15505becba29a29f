#pragma once

#include <map>
#include <string>

// The parameter values, by id, of the text the plug-in stores as its LV2 state.
// Kept apart from the host test so that the test sees only the system's LV2
// and lilv headers, not the copies inside JUCE's modules.
std::map<std::string, float> storedParameterValues(const std::string& stateText);
