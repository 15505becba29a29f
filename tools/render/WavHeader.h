#pragma once

#include <juce_core/juce_core.h>

namespace kelrender
{

// Every WAV file the renderer writes starts with a header of this size, so the
// samples start at the same place whatever the format and length.
inline constexpr int wavHeaderBytes = 104;

// The header of a WAV file of `frames` sample frames: 16- and 24-bit integer
// samples as plain PCM, 32-bit as IEEE float with the extended format field
// and the "fact" chunk that float readers expect. A JUNK chunk fills the rest;
// past 4 GiB the file is RF64, its sizes in a "ds64" chunk.
juce::MemoryBlock wavHeader(juce::int64 frames, int channels, int bits, double sampleRate);

} // namespace kelrender
