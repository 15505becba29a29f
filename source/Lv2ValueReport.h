#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// An LV2 host knows a property's value (the parameters that are not control
// ports: the factory sound) only from the bundle's declared default and from
// the patch:Set events the plug-in client writes in run() for each parameter
// change it has heard of. The client starts listening after the
// processor's constructor has loaded the start-up sound, and a state restore
// announces only the values it changes, so without help the host shows and
// automates from values that are not the sound's.
//
// When the processor runs as an LV2 plug-in, this tells the client about every
// parameter's current value without changing any; the client reports them all
// in its next run(). Call it from the host's non-real-time thread: once the
// client listens (prepareToPlay, which it calls at instantiation) and after a
// state restore. Other formats read the values themselves and would take these
// messages as edits, so for them it does nothing.
void reportValuesToLv2Host(juce::AudioProcessor& processor);
