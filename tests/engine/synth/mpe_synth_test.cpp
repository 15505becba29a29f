// Per-note expression through the synth: MPE zones, each note's own bend and
// pressure, measured in the rendered sound.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "FactorySounds.h"
#include "Synth.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr double rate = 48000.0;
constexpr int settle = 4800;    // samples before measuring
constexpr int window = 65536;   // samples measured: long, so that neighbouring partials leak little

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The strongest frequency within half a semitone of hz in a Hann-windowed
// signal (searched by the cent, then by the twentieth of a cent around the
// best), and its magnitude.
struct Peak
{
    double hz = 0.0;
    double magnitude = 0.0;
};

double magnitudeAt(const std::vector<float>& x, double f)
{
    const double n = static_cast<double>(x.size());
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * f / rate);
    std::complex<double> z = 1.0;
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i, z *= step)
    {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
        sum += hann * static_cast<double>(x[i]) * z;
    }
    return std::abs(sum);
}

Peak peakNear(const std::vector<float>& x, double hz)
{
    auto search = [&](double centre, double stepCents, int steps) {
        Peak best;
        for (int s = -steps; s <= steps; ++s)
        {
            const double f = centre * std::pow(2.0, s * stepCents / 1200.0);
            const double m = magnitudeAt(x, f);
            if (m > best.magnitude)
                best = { f, m };
        }
        return best;
    };
    return search(search(hz, 1.0, 50).hz, 0.05, 20);
}

double cents(double a, double b) { return 1200.0 * std::log2(a / b); }

// A steady sound: no drift, vibrato, pattern or detuned second saw, so each
// note's fundamental stands alone and still.
kel::sound::Controls steadyControls(bool mpe)
{
    kel::sound::Controls c = kel::sound::factorySoundControls(0);
    c.motion = 0.0f;
    c.vibrato = 0.0f;
    c.pattern = 0;
    c.chord = 0;
    c.weird = 0.0f;
    c.genes[kel::sound::gene::detune] = 0.0f;
    c.mpe = mpe;
    return c;
}

struct Player
{
    kel::synth::Synth synth;
    kel::sound::Controls controls;

    explicit Player(bool mpe) : controls(steadyControls(mpe))
    {
        synth.prepare(rate, controls);
        synth.beginBlock(controls, {}, kel::player::HostPosition {}, 512);
    }

    void midi(const Bytes& b) { synth.handleMidi(b.data(), static_cast<int>(b.size()), 0); }
    void send(const std::vector<Bytes>& messages)
    {
        for (const Bytes& m : messages)
            midi(m);
    }

    std::vector<float> render(int n)
    {
        std::vector<float> l(static_cast<std::size_t>(n));
        std::vector<float> r(static_cast<std::size_t>(n));
        synth.render(l.data(), r.data(), n);
        return l;
    }
    std::vector<float> measured()
    {
        render(settle);
        return render(window);
    }
};

Bytes bend(int channel, int value) { return { static_cast<std::uint8_t>(0xE0 | (channel - 1)), static_cast<std::uint8_t>(value & 0x7f), static_cast<std::uint8_t>(value >> 7) }; }
Bytes cc(int channel, int number, int value) { return { static_cast<std::uint8_t>(0xB0 | (channel - 1)), static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value) }; }
Bytes noteOn(int channel, int note) { return { static_cast<std::uint8_t>(0x90 | (channel - 1)), static_cast<std::uint8_t>(note), 100 }; }
Bytes pressure(int channel, int value) { return { static_cast<std::uint8_t>(0xD0 | (channel - 1)), static_cast<std::uint8_t>(value) }; }
Bytes polyPressure(int channel, int note, int value) { return { static_cast<std::uint8_t>(0xA0 | (channel - 1)), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(value) }; }

// A registered parameter written in full: select, data entry, deselect.
std::vector<Bytes> rpn(int channel, int number, int coarse)
{
    return { cc(channel, 101, 0), cc(channel, 100, number), cc(channel, 6, coarse), cc(channel, 101, 127), cc(channel, 100, 127) };
}

std::vector<Bytes> operator+(std::vector<Bytes> a, const std::vector<Bytes>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr int lowNote = 60;  // on channel 2
constexpr int highNote = 67; // on channel 3

struct BendCase
{
    std::string name;
    bool mpeSwitch;
    std::vector<Bytes> before; // sent before the notes
    std::vector<Bytes> after;  // sent after the notes
    double lowShift;           // semitones each note should move
    double highShift;
};

TEST(MpeSynth, EachNoteFollowsTheBendsOfItsChannelAndZone)
{
    const int plus3Of48 = 8192 + 512;  // +3 semitones over 48
    const int plus1Of2 = 8192 + 4096;  // +1 semitone over 2
    const int plus3Of12 = 8192 + 2048; // +3 semitones over 12
    const std::vector<BendCase> cases {
        { "a member bend moves only its note", true, {}, { bend(2, plus3Of48) }, 3.0, 0.0 },
        { "the master bend moves both", true, {}, { bend(1, plus1Of2) }, 1.0, 1.0 },
        { "member and master bends add", true, {}, { bend(1, plus1Of2), bend(2, plus3Of48) }, 4.0, 1.0 },
        { "a bend sent before the note", true, { bend(3, plus3Of48) }, {}, 0.0, 3.0 },
        { "range 12 by RPN 0 on another member", true, rpn(3, 0, 12), { bend(2, plus3Of12) }, 3.0, 0.0 },
        { "master range 12 by RPN 0", true, rpn(1, 0, 12), { bend(1, plus3Of12) }, 3.0, 3.0 },
        { "a half-sent RPN changes no range", true, { cc(2, 101, 0), cc(2, 100, 0) }, { bend(2, plus3Of48) }, 3.0, 0.0 },
        { "configuration turns MPE on", false, rpn(1, 6, 15), { bend(2, plus3Of48) }, 3.0, 0.0 },
        { "an upper zone from channel 16", true, rpn(16, 6, 15), { bend(16, plus1Of2), bend(3, plus3Of48) }, 1.0, 4.0 },
        { "outside a one-member zone the instrument's range", true, rpn(1, 6, 1), { bend(3, plus1Of2), bend(2, plus3Of48) }, 3.0, 1.0 },
        { "a count of 0 ends the zone", true, rpn(1, 6, 0), { bend(2, plus1Of2) }, 1.0, 0.0 },
        { "MPE off: the instrument's range", false, {}, { bend(2, plus1Of2) }, 1.0, 0.0 },
    };

    Player plain(true);
    plain.send({ noteOn(2, lowNote), noteOn(3, highNote) });
    const std::vector<float> unbent = plain.measured();
    const double lowHz = peakNear(unbent, noteHz(lowNote)).hz;
    const double highHz = peakNear(unbent, noteHz(highNote)).hz;

    for (const BendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Player p(c.mpeSwitch);
        p.send(c.before + std::vector<Bytes> { noteOn(2, lowNote), noteOn(3, highNote) } + c.after);
        const std::vector<float> x = p.measured();
        const double low = peakNear(x, lowHz * std::pow(2.0, c.lowShift / 12.0)).hz;
        const double high = peakNear(x, highHz * std::pow(2.0, c.highShift / 12.0)).hz;
        EXPECT_NEAR(cents(low, lowHz), 100.0 * c.lowShift, 1.0);
        EXPECT_NEAR(cents(high, highHz), 100.0 * c.highShift, 1.0);
    }
}

// How much louder each note's fundamental is with some messages than without.
std::pair<double, double> levelChange(bool mpe, int lowChannel, int highChannel, const std::vector<Bytes>& messages)
{
    auto play = [&](const std::vector<Bytes>& extra) {
        Player p(mpe);
        p.send(std::vector<Bytes> { noteOn(lowChannel, lowNote), noteOn(highChannel, highNote) } + extra);
        const std::vector<float> x = p.measured();
        return std::make_pair(peakNear(x, noteHz(lowNote)).magnitude, peakNear(x, noteHz(highNote)).magnitude);
    };
    const auto base = play({});
    const auto pressed = play(messages);
    return { pressed.first / base.first, pressed.second / base.second };
}

TEST(MpeSynth, PressureRaisesOnlyItsOwnNote)
{
    struct Case
    {
        std::string name;
        bool mpe;
        int lowChannel, highChannel;
        std::vector<Bytes> messages;
    };
    const std::vector<Case> cases {
        { "member channel pressure", true, 2, 3, { pressure(2, 127) } },
        { "poly aftertouch outside MPE", false, 1, 1, { polyPressure(1, lowNote, 127) } },
        { "a storm of pressure ending high", true, 2, 3,
          [] {
              std::vector<Bytes> storm;
              for (int i = 0; i < 2000; ++i)
                  storm.push_back(pressure(2, i % 128));
              storm.push_back(pressure(2, 127));
              return storm;
          }() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto [low, high] = levelChange(c.mpe, c.lowChannel, c.highChannel, c.messages);
        EXPECT_GT(low, 1.6);
        EXPECT_NEAR(high, 1.0, 0.05);
    }
}

TEST(MpeSynth, WithMpeOffChannelPressurePlaysTheSameBits)
{
    Player a(false);
    Player b(false);
    a.send({ noteOn(2, lowNote) });
    b.send({ noteOn(2, lowNote), pressure(2, 127), cc(2, 74, 0) });
    EXPECT_EQ(a.measured(), b.measured());
}

TEST(MpeSynth, AReleasedNoteKeepsItsBendWhenItsChannelPlaysOn)
{
    Player p(true);
    p.send({ noteOn(3, highNote), bend(3, 8192 + 512) });
    p.render(settle);
    // Released, then the channel's next note bends back down.
    p.midi({ 0x82, static_cast<std::uint8_t>(highNote), 0 });
    p.send({ bend(3, 8192 - 512), noteOn(3, lowNote) });
    const std::vector<float> x = p.render(window);
    const double released = peakNear(x, noteHz(highNote + 3)).hz;
    EXPECT_NEAR(cents(released, noteHz(highNote)), 300.0, 5.0);
}

} // namespace
