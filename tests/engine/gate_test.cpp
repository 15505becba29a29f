// The bit gate: a hash of the raw float32 output of every factory sound and of
// legacy sounds playing a fixed phrase, at three sample rates, on every SIMD
// path this machine has (one test each), through the whole instrument and through the
// one-voice path. The golden WAVs are 16-bit and allow a little slack; this
// sees a change of one ulp anywhere in the signal path.
//
// The expected hashes live in gate_hashes.txt. After a change that is meant
// to change the sound, write a new table with
//   KELVATRO_GATE_WRITE=/path/to/hashes.txt kelvatro_engine_tests --gtest_filter='*BitGate*AVX2'
// and say in the commit why the sound changed.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"
#include "PatternPlayer.h"
#include "FactorySounds.h"
#include "Synth.h"

namespace
{

using kel::dsp::SimdPath;

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int legacySounds[] = { 3, 40, 77 };

// 64-bit FNV-1a over the bit patterns of the samples.
struct Fnv
{
    std::uint64_t h = 14695981039346656037ull;
    void add(float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
};

struct Event
{
    int sample;
    std::uint8_t bytes[3];
};

// The phrase, in seconds scaled to the rate: a chord on two channels, a
// stolen voice, the sustain pedal, a pitch bend and the mod wheel on another
// channel, releases under the pedal and without it, and a late note.
std::vector<Event> phrase(double sr)
{
    const auto at = [sr](double seconds) { return static_cast<int>(seconds * sr); };
    std::vector<Event> e;
    const int chord[] = { 48, 55, 60, 64, 67, 71, 74, 77, 79, 83, 86, 89, 91 };
    for (int i = 0; i < 13; ++i)
        e.push_back({ at(0.004 * i), { static_cast<std::uint8_t>(0x90 | (i % 2)), static_cast<std::uint8_t>(chord[i]),
                                       static_cast<std::uint8_t>(40 + 6 * i) } });
    e.push_back({ at(0.06), { 0xB1, 64, 127 } });  // sustain on channel 2
    e.push_back({ at(0.07), { 0xE0, 0x00, 0x50 } }); // bend up on channel 1
    e.push_back({ at(0.08), { 0xB2, 1, 100 } });   // mod wheel on channel 3
    for (int i = 0; i < 13; ++i)
        e.push_back({ at(0.1 + 0.002 * i), { static_cast<std::uint8_t>(0x80 | (i % 2)), static_cast<std::uint8_t>(chord[i]), 0 } });
    e.push_back({ at(0.14), { 0xE0, 0x00, 0x40 } }); // bend back
    e.push_back({ at(0.18), { 0xB1, 64, 0 } });      // sustain off
    e.push_back({ at(0.2), { 0x92, 62, 110 } });
    e.push_back({ at(0.25), { 0x92, 62, 0 } });
    return e;
}

constexpr double phraseSeconds = 0.3;

// The whole instrument: MIDI, controls, both engines, effects, output stage,
// in blocks of changing length with the events on their samples.
std::uint64_t playInstrument(const kel::sound::Controls& c, double sr, SimdPath path)
{
    auto synth = std::make_unique<kel::synth::Synth>();
    synth->prepare(sr, c);
    synth->useSimdPath(path);
    const std::vector<Event> events = phrase(sr);
    const int total = static_cast<int>(phraseSeconds * sr);
    const int blockLengths[] = { 256, 17, 480, 64, 1, 333 };
    std::vector<float> left(512);
    std::vector<float> right(512);
    Fnv hash;
    std::size_t next = 0;
    int block = 0;
    for (int start = 0; start < total; ++block)
    {
        const int n = std::min(blockLengths[block % 6], total - start);
        kel::synth::BlockRequests requests;
        requests.audition = block >= 10 && block < 30;
        synth->beginBlock(c, requests, kel::player::HostPosition {}, n);
        int done = 0;
        while (done < n)
        {
            while (next < events.size() && events[next].sample <= start + done)
            {
                synth->handleMidi(events[next].bytes, 3, done);
                ++next;
            }
            int until = n;
            if (next < events.size())
                until = std::min(until, events[next].sample - start);
            synth->render(left.data() + done, right.data() + done, until - done);
            done = until;
        }
        for (int i = 0; i < n; ++i)
        {
            hash.add(left[static_cast<std::size_t>(i)]);
            hash.add(right[static_cast<std::size_t>(i)]);
        }
        start += n;
    }
    return hash.h;
}

// Two voices stepped one sample at a time by hand (glide, pattern, render),
// the path tests and tools use.
std::uint64_t playVoices(const kel::sound::Controls& c, double sr, SimdPath path)
{
    auto e = std::make_unique<kel::synth::Engine>();
    e->useSimdPath(path);
    e->prepare(sr);
    e->resetSound();
    e->snap(c);
    e->restartFreeClockIfIdle();
    const int a = e->startNote(45, 1, 0.8f);
    const int b = e->startNote(57, 2, 0.5f);
    const int total = static_cast<int>(0.15 * sr);
    Fnv hash;
    for (int start = 0; start < total; start += 100)
    {
        if (start >= total / 2)
            e->releaseNote(57, 2);
        e->setupClock(kel::player::HostPosition {}, 0, 100, sr, c);
        for (int i = 0; i < 100; ++i)
        {
            e->glide(c);
            e->advancePattern(c);
            for (const int k : { a, b })
                hash.add(e->voices()[static_cast<std::size_t>(k)].note >= 0 ? e->renderVoice(k) : 0.0f);
        }
    }
    return hash.h;
}

// One line of the table: what it plays, at which rate, and its hash.
std::string key(const std::string& what, double sr)
{
    std::ostringstream s;
    s << what << ' ' << static_cast<int>(sr);
    return s.str();
}

struct Table
{
    std::map<std::string, std::uint64_t> hashes;
};

Table readTable()
{
    Table t;
    std::ifstream in(KELVATRO_GATE_HASHES);
    std::string what;
    int rate;
    std::string hex;
    while (in >> what >> rate >> hex)
        t.hashes[key(what, rate)] = std::stoull(hex, nullptr, 16);
    return t;
}

struct Played
{
    std::string what;
    double sr;
    std::uint64_t hash;
};

// Every case on one path.
std::vector<Played> playAll(SimdPath path)
{
    std::vector<Played> played;
    for (const double sr : rates)
    {
        for (int s = 0; s < kel::sound::factorySoundCount; ++s)
        {
            const kel::sound::Controls c = kel::sound::factorySoundControls(s);
            played.push_back({ "sound-" + std::to_string(s), sr, playInstrument(c, sr, path) });
            played.push_back({ "voices-" + std::to_string(s), sr, playVoices(c, sr, path) });
        }
        for (const int s : legacySounds)
        {
            kel::sound::Controls c = kel::sound::factorySoundControls(s);
            c.engine = 0;
            played.push_back({ "legacy-" + std::to_string(s), sr, playInstrument(c, sr, path) });
        }
    }
    return played;
}

// One test per path, so that CTest runs them side by side.
class BitGate : public ::testing::TestWithParam<SimdPath>
{
};

TEST_P(BitGate, EverySoundPlaysTheSameBitsAsBefore)
{
    const SimdPath path = GetParam();
    if (kel::synth::Engine {}.useSimdPath(path) != path)
        GTEST_SKIP() << kel::dsp::simdPathName(path) << " is not available here";
    const std::vector<Played> played = playAll(path);
    if (const char* out = std::getenv("KELVATRO_GATE_WRITE"))
    {
        std::ofstream f(out);
        for (const Played& p : played)
        {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(p.hash));
            f << p.what << ' ' << static_cast<int>(p.sr) << ' ' << hex << '\n';
        }
        GTEST_SKIP() << "wrote " << played.size() << " hashes to " << out;
    }

    const Table expected = readTable();
    ASSERT_EQ(expected.hashes.size(), played.size()) << "the table " << KELVATRO_GATE_HASHES;
    for (const Played& p : played)
    {
        const auto it = expected.hashes.find(key(p.what, p.sr));
        ASSERT_NE(it, expected.hashes.end()) << key(p.what, p.sr);
        EXPECT_EQ(p.hash, it->second) << p.what << " at " << p.sr << " Hz changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BitGate,
                         ::testing::Values(SimdPath::scalar, SimdPath::ssse3, SimdPath::sse4, SimdPath::avx2,
                                           SimdPath::avx512),
                         [](const ::testing::TestParamInfo<SimdPath>& info) {
                             std::string name;
                             for (const char* c = kel::dsp::simdPathName(info.param); *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
