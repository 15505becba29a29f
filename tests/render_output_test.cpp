#include "WavHeader.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

using namespace kelrender;

namespace
{

// A fresh directory per test, removed afterwards.
struct ScratchDirectory
{
    ScratchDirectory()
        : dir(juce::File::getSpecialLocation(juce::File::tempDirectory)
                  .getChildFile("kelvatro-render-output-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    ~ScratchDirectory() { dir.deleteRecursively(); }

    juce::File dir;
};

juce::AudioBuffer<float> ramp(int n)
{
    juce::AudioBuffer<float> b(2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample(0, i, 0.5f * (float) i / (float) n);
        b.setSample(1, i, -0.25f);
    }
    return b;
}

juce::AudioBuffer<float> readWav(const juce::File& file, double& rate, int& bits)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    juce::AudioBuffer<float> b((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

} // namespace

TEST(RenderOutput, CommitWritesTheFileInEveryFormat)
{
    ScratchDirectory scratch;
    struct Case
    {
        int bits;
        int channels;
        float tolerance;
    };
    for (const auto& c : { Case { 16, 2, 1.0f / 32768 }, Case { 24, 2, 1.0f / 8388608 }, Case { 32, 2, 0.0f },
                           Case { 32, 1, 0.0f } })
    {
        const auto target = scratch.dir.getChildFile("out.wav");
        WavOutput output;
        juce::String error;
        ASSERT_TRUE(output.open(target, 44100.0, c.channels, c.bits, error)) << error;
        const auto block = ramp(300);
        ASSERT_TRUE(output.write(block, 200));
        ASSERT_TRUE(output.write(block, 300));
        ASSERT_TRUE(output.commit(error)) << error;

        double rate = 0.0;
        int bits = 0;
        const auto read = readWav(target, rate, bits);
        EXPECT_EQ(rate, 44100.0);
        EXPECT_EQ(bits, c.bits);
        ASSERT_EQ(read.getNumChannels(), c.channels);
        ASSERT_EQ(read.getNumSamples(), 500);
        for (int i = 0; i < 500; ++i)
        {
            const int j = i < 200 ? i : i - 200;
            const float left = block.getSample(0, j), right = block.getSample(1, j);
            const float expected = c.channels == 1 ? (left + right) / 2.0f : left;
            ASSERT_NEAR(read.getSample(0, i), expected, c.tolerance) << c.bits << "-bit, sample " << i;
        }
        EXPECT_EQ(scratch.dir.getNumberOfChildFiles(juce::File::findFiles), 1) << "no temporary file stays behind";
    }
}

TEST(RenderOutput, AnUnfinishedRenderLeavesTheOldFileAlone)
{
    ScratchDirectory scratch;
    const auto target = scratch.dir.getChildFile("keep.wav");
    ASSERT_TRUE(target.replaceWithText("an earlier render"));
    {
        WavOutput output;
        juce::String error;
        ASSERT_TRUE(output.open(target, 48000.0, 2, 24, error)) << error;
        ASSERT_TRUE(output.write(ramp(256), 256));
        EXPECT_EQ(target.loadFileAsString(), "an earlier render") << "nothing reaches the target before commit";
        // Destroyed without commit, as after a failed render.
    }
    EXPECT_EQ(target.loadFileAsString(), "an earlier render");
    EXPECT_EQ(scratch.dir.getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST(RenderOutput, UnwritableTargetsAreExplained)
{
    ScratchDirectory scratch;
    const auto missingDir = scratch.dir.getChildFile("nowhere").getChildFile("x.wav");
    EXPECT_TRUE(WavOutput::checkTarget(missingDir).contains("does not exist"));
    EXPECT_TRUE(WavOutput::checkTarget(scratch.dir).contains("is a directory"));
    EXPECT_TRUE(WavOutput::checkTarget(scratch.dir.getChildFile("fine.wav")).isEmpty());

    WavOutput output;
    juce::String error;
    EXPECT_FALSE(output.open(missingDir, 48000.0, 2, 16, error));
    EXPECT_TRUE(error.startsWith(missingDir.getFullPathName())) << error;
}

TEST(RenderOutput, HeadersStateTheLengthInEveryFormatAndSize)
{
    struct Case
    {
        juce::int64 frames;
        int channels;
        int bits;
        const char* riff; // "RIFF", or "RF64" past 4 GiB
    };
    const Case cases[] = {
        { 0, 2, 16, "RIFF" },
        { 48001, 1, 24, "RIFF" }, // an odd number of data bytes, padded
        { 48000, 2, 32, "RIFF" },
        { 900000000, 2, 32, "RF64" }, // 7.2 GB of float stereo
        { 900000000, 1, 16, "RIFF" },
    };
    for (const auto& c : cases)
    {
        const auto header = wavHeader(c.frames, c.channels, c.bits, 48000.0);
        const auto what = juce::String(c.frames) + " frames of " + juce::String(c.bits) + "-bit";
        ASSERT_EQ((int) header.getSize(), wavHeaderBytes) << what;
        EXPECT_EQ(juce::String(static_cast<const char*>(header.getData()), 4), c.riff) << what;

        const auto data = (juce::uint64) c.frames * (juce::uint64) (c.channels * c.bits / 8);
        if (juce::String(c.riff) == "RIFF")
        {
            EXPECT_EQ(juce::ByteOrder::littleEndianInt(header.begin() + 4), wavHeaderBytes - 8 + data + (data & 1))
                << what;
        }

        // The framework's reader finds the format and the length in it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::MemoryInputStream(header, false), true));
        ASSERT_NE(reader, nullptr) << what;
        EXPECT_EQ(reader->lengthInSamples, c.frames) << what;
        EXPECT_EQ((int) reader->numChannels, c.channels) << what;
        EXPECT_EQ((int) reader->bitsPerSample, c.bits) << what;
        EXPECT_EQ(reader->usesFloatingPointData, c.bits == 32) << what;
    }
}
