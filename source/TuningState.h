#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "Tuning.h"

// The tuning in the host's state: both files' texts as they were loaded
// (base64, so that any bytes survive), none for twelve-tone equal temperament.
void storeTuning(const kel::tuning::Tuning& tuning, juce::ValueTree& state);
// The tuning a state holds; twelve-tone equal temperament for a state without
// one (or with texts that no longer read).
kel::tuning::Tuning restoredTuning(const juce::XmlElement& state);
