// Per-note expression through the synth: MPE zones, each note's own bend and
// pressure, measured in the rendered sound.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "Expression.h"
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

    explicit Player(bool mpe) : Player(steadyControls(mpe)) {}
    explicit Player(const kel::sound::Controls& c) : controls(c)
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

// What one note sounds like, read at its own harmonics: the fundamental's
// magnitude and the brightness (harmonics 6 to 10 over 1 and 2). The two
// notes of these tests lie 23 semitones apart, so no harmonic of one comes
// near one of the other's that is read.
struct NoteMeasure
{
    double level = 0.0;
    double brightness = 0.0;
};

NoteMeasure measureNote(const std::vector<float>& x, double hz)
{
    auto at = [&](int h) { return magnitudeAt(x, hz * h); };
    const double low = at(1) + at(2);
    double high = 0.0;
    for (int h = 6; h <= 10; ++h)
        high += at(h);
    return { at(1), high / low };
}

constexpr int deepNote = 48;  // on channel 2
constexpr int clearNote = 71; // on channel 3

// Each note's change (pressed over plain) when the messages are sent after
// both notes start, with the expression routed as in c.
std::pair<NoteMeasure, NoteMeasure> expressionChange(const kel::sound::Controls& c, const std::vector<Bytes>& messages)
{
    auto play = [&](const std::vector<Bytes>& extra) {
        Player p(c);
        p.send(std::vector<Bytes> { noteOn(2, deepNote), noteOn(3, clearNote) } + extra);
        p.render(settle);
        const std::vector<float> x = p.render(16384);
        return std::make_pair(measureNote(x, noteHz(deepNote)), measureNote(x, noteHz(clearNote)));
    };
    const auto plain = play({});
    const auto pressed = play(messages);
    auto ratio = [](const NoteMeasure& a, const NoteMeasure& b) {
        return NoteMeasure { a.level / b.level, a.brightness / b.brightness };
    };
    return { ratio(pressed.first, plain.first), ratio(pressed.second, plain.second) };
}

TEST(MpeSynth, PressureAndTimbreReachOnlyTheirNoteAtEachDestination)
{
    using kel::sound::ExpressionDestination;
    enum Source
    {
        pressureOn2,  // full pressure on the deep note's channel
        timbreUpOn2,  // controller 74 at the top on it
        timbreDownOn2 // ... at the bottom
    };
    // What the pressed note's measure must do: level or brightness, rise or fall.
    enum Expect
    {
        louder,
        brighter,
        darker
    };
    struct Case
    {
        std::string name;
        Source source;
        ExpressionDestination to;
        Expect expect;
    };
    const std::vector<Case> cases {
        { "pressure on Level", pressureOn2, kel::sound::ExpressionDestination::level, louder },
        { "pressure on Tone", pressureOn2, kel::sound::ExpressionDestination::tone, brighter },
        { "pressure on Alien", pressureOn2, kel::sound::ExpressionDestination::alien, brighter },
        { "timbre up on Level", timbreUpOn2, kel::sound::ExpressionDestination::level, louder },
        { "timbre up on Tone", timbreUpOn2, kel::sound::ExpressionDestination::tone, brighter },
        { "timbre down on Tone", timbreDownOn2, kel::sound::ExpressionDestination::tone, darker },
        { "timbre up on Alien", timbreUpOn2, kel::sound::ExpressionDestination::alien, brighter },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kel::sound::Controls controls = steadyControls(true);
        const bool pressing = c.source == pressureOn2;
        // The other source goes elsewhere, so that only the one under test acts.
        (pressing ? controls.pressureRoute : controls.timbreRoute) = static_cast<int>(c.to);
        (pressing ? controls.timbreRoute : controls.pressureRoute) = (static_cast<int>(c.to) + 1) % kel::sound::expressionDestinationCount;
        const Bytes message = pressing ? pressure(2, 127) : cc(2, 74, c.source == timbreUpOn2 ? 127 : 0);
        const auto [pressed, other] = expressionChange(controls, { message });

        switch (c.expect)
        {
            case louder: EXPECT_GT(pressed.level, 1.5); break;
            case brighter: EXPECT_GT(pressed.brightness, 1.3); break;
            case darker: EXPECT_LT(pressed.brightness, 0.7); break;
        }
        EXPECT_NEAR(other.level, 1.0, 0.05);
        EXPECT_NEAR(other.brightness, 1.0, 0.05);
    }
}

TEST(MpeSynth, TheMastersPressureReachesEveryNoteOfItsZone)
{
    struct Case
    {
        std::string name;
        std::vector<Bytes> messages;
        bool clearRaised; // the note on the third channel
    };
    const std::vector<Case> cases {
        { "master pressure", { pressure(1, 127) }, true },
        { "the upper zone's master reaches no lower note", rpn(16, 6, 3) + std::vector<Bytes> { pressure(16, 127), pressure(2, 127) }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto [deep, clear] = expressionChange(steadyControls(true), c.messages);
        EXPECT_GT(deep.level, 1.5);
        if (c.clearRaised)
            EXPECT_GT(clear.level, 1.5);
        else
            EXPECT_NEAR(clear.level, 1.0, 0.05);
    }
}

TEST(MpeSynth, TheFirstEngineTakesPressureAndTimbreOnLevel)
{
    struct Case
    {
        std::string name;
        std::vector<Bytes> messages;
        double deepLevel; // the deep note's level change, at least
    };
    const std::vector<Case> cases {
        { "member pressure", { pressure(2, 127) }, 1.6 },
        { "member timbre", { cc(2, 74, 127) }, 1.4 },
        { "master pressure", { pressure(1, 127) }, 1.6 },
    };
    kel::sound::Controls first = steadyControls(true);
    first.engine = 0;
    first.timbreRoute = static_cast<int>(kel::sound::ExpressionDestination::level);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool zoneWide = c.messages.front()[0] == 0xD0;
        const auto [deep, clear] = expressionChange(first, c.messages);
        EXPECT_GT(deep.level, c.deepLevel);
        if (zoneWide)
            EXPECT_GT(clear.level, c.deepLevel);
        else
            EXPECT_NEAR(clear.level, 1.0, 0.05);
    }
}

TEST(MpeSynth, PressureAndTimbreGlideToEachNewValueInAFewMilliseconds)
{
    struct Case
    {
        std::string name;
        Bytes message;
        float target;
        float kel::synth::Engine::Voice::*now;
    };
    const std::vector<Case> cases {
        { "pressure", pressure(2, 127), 1.0f, &kel::synth::Engine::Voice::pressureNow },
        { "timbre", cc(2, 74, 0), -1.0f, &kel::synth::Engine::Voice::timbreNow },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Player p(true);
        p.send({ noteOn(2, lowNote) });
        p.render(64);
        p.midi(c.message);
        auto now = [&] { return p.synth.engine().voices()[0].*(c.now); };
        p.render(1);
        EXPECT_LT(std::abs(now()), 0.01f) << "a step of 1 in one sample would zipper";
        p.render(239); // 5 ms: one time constant
        EXPECT_NEAR(now() / c.target, 0.63, 0.02);
        p.render(2400); // 50 ms more
        EXPECT_NEAR(now(), c.target, 1e-3f);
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
