#include "WavHeader.h"

namespace kelrender
{

namespace
{

constexpr juce::uint32 unknownSize = 0xffffffff;

struct Writer
{
    juce::MemoryOutputStream out;

    void tag(const char* name) { out.write(name, 4); }
    void chunk(const char* name, juce::uint32 size)
    {
        tag(name);
        out.writeInt((int) size);
    }
};

} // namespace

juce::MemoryBlock wavHeader(juce::int64 frames, int channels, int bits, double sampleRate)
{
    const bool isFloat = bits == 32;
    const int blockAlign = channels * bits / 8;
    const auto dataBytes = (juce::uint64) std::max<juce::int64>(0, frames) * (juce::uint64) blockAlign;
    const auto riffBytes = (juce::uint64) wavHeaderBytes - 8 + dataBytes + (dataBytes & 1);
    const bool rf64 = riffBytes > 0xffffffffu;

    Writer w;
    w.chunk(rf64 ? "RF64" : "RIFF", rf64 ? unknownSize : (juce::uint32) riffBytes);
    w.tag("WAVE");
    if (rf64)
    {
        w.chunk("ds64", 28);
        w.out.writeInt64((juce::int64) riffBytes);
        w.out.writeInt64((juce::int64) dataBytes);
        w.out.writeInt64(frames);
        w.out.writeInt(0); // no table of other chunk sizes
    }
    const auto fillAt = w.out.getPosition();
    const int formatBytes = isFloat ? 8 + 18 + 8 + 4 : 8 + 16;
    const int fill = wavHeaderBytes - (int) fillAt - formatBytes - 8;
    w.chunk("JUNK", (juce::uint32) fill - 8);
    w.out.writeRepeatedByte(0, (size_t) fill - 8);

    w.chunk("fmt ", isFloat ? 18 : 16);
    w.out.writeShort(isFloat ? 3 : 1); // WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_PCM
    w.out.writeShort((short) channels);
    w.out.writeInt((int) sampleRate);
    w.out.writeInt((int) (blockAlign * sampleRate));
    w.out.writeShort((short) blockAlign);
    w.out.writeShort((short) bits);
    if (isFloat)
    {
        w.out.writeShort(0); // no further format fields
        w.chunk("fact", 4);
        w.out.writeInt(rf64 ? (int) unknownSize : (int) frames);
    }
    w.chunk("data", rf64 ? unknownSize : (juce::uint32) dataBytes);
    jassert(w.out.getDataSize() == (size_t) wavHeaderBytes);
    return w.out.getMemoryBlock();
}

} // namespace kelrender
