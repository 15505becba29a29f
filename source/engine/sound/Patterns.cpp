#include "Patterns.h"

namespace kel::sound
{

namespace
{
constexpr int rest = restStep;
}

const std::array<Pattern, patternCount> patterns = { {
    { "Chrome 303", { 0, 0, 12, 0, 3, 0, 7, 0, 10, 0, 12, 0, 7, 3, 0, 0 }, 0x1111, 0x4404, 4 },
    { "Goa Slide", { 0, rest, 0, 12, 0, 0, 10, 7, 3, rest, 0, 0, 12, 7, 10, 0 }, 0x4141, 0x3088, 4 },
    { "Octave Razor", { 0, 12, 0, 12, 0, 12, 7, 12, 0, 12, 0, 12, 10, 7, 12, 0 }, 0x5555, 0xA080, 4 },
    { "Spiral Acid", { 0, 3, 7, 12, 10, 7, 3, 0, 0, 7, 10, 12, 15, 12, 7, 3 }, 0x8889, 0x2444, 4 },
    { "Rubber Neuron", { 0, 0, rest, 0, 7, 0, 0, 12, 0, rest, 3, 0, 10, 0, 7, 0 }, 0x4511, 0x8080, 4 },
    { "Venom Steps", { 0, 1, 0, 12, 0, 7, 6, 0, 0, 10, 0, 3, 12, 10, 7, 0 }, 0x4249, 0x0848, 4 },
    { "Liquid Triplets", { 0, 0, 12, 0, 7, 0, 3, 0, 10, 0, 12, 7, 0, 3, 0, 0 }, 0x9249, 0x2480, 6 },
    { "Mind Coil", { 0, rest, 12, 0, 19, 0, 7, 0, rest, 3, 10, 0, 12, 7, 3, 0 }, 0x8421, 0x2828, 4 },
    { "Rolling Entity", { 0, 0, 0, 12, 0, 7, 0, 0, 3, 0, 10, 0, 0, 12, 7, 0 }, 0x1111, 0x0000, 4 },
    { "Forest Ticks", { 0, rest, 0, 7, 0, 3, rest, 0, 12, 0, 7, 0, rest, 10, 0, 3 }, 0x8441, 0x0400, 4 },
    { "Quantum Gallop", { 0, 0, 12, 0, rest, 0, 7, 0, 3, 0, rest, 10, 0, 12, 7, 0 }, 0x2929, 0x1020, 4 },
    { "Psy Circuit", { 0, 7, 0, 12, 0, 3, 10, 0, 12, 0, 7, 0, 3, 10, 0, 19 }, 0x4141, 0x0088, 4 },
    { "Triplet Prism", { 0, 0, 7, 12, 0, 3, 0, 10, 0, 7, 12, 0, 3, 0, 19, 0 }, 0x9249, 0x4100, 6 },
    { "Insect Language", { 0, 12, rest, 7, 3, 0, 15, rest, 10, 0, 12, 3, 0, 19, 7, 0 }, 0x4849, 0x0200, 4 },
    { "Fractal Engine", { 0, 3, 0, 7, 0, 10, 12, 0, 7, 0, 15, 12, 3, 0, 19, 10 }, 0x2491, 0x8820, 4 },
    { "Darkprog Pulse", { 0, rest, 0, 0, 7, rest, 0, 0, 3, rest, 0, 10, 0, 0, 7, 0 }, 0x1111, 0x0000, 4 },
    { "Alien Morse", { 0, rest, 12, rest, 0, 7, 0, rest, 3, 0, rest, 10, 12, rest, 7, 0 }, 0x4405, 0x0040, 4 },
    { "Hyperdimensional", { 0, 7, 12, 19, 0, 3, 10, 15, 0, 12, 7, 24, 19, 10, 3, 0 }, 0x8889, 0xA200, 4 },
    { "Synaptic Cascade", { 0, 12, 7, 3, 0, 15, 10, 7, 0, 19, 12, 10, 7, 3, 12, 0 }, 0x4249, 0x2140, 4 },
    { "Warp Drive", { 0, 0, 7, 0, 12, 0, 19, 0, 3, 0, 10, 0, 24, 19, 12, 7 }, 0x5555, 0x1080, 4 },
    { "Bioluminescent", { 0, 3, 7, 10, 0, 7, 12, 15, 0, 10, 12, 19, 7, 3, 10, 0 }, 0x8421, 0x0444, 4 },
    { "Broken Euclid", { 0, rest, 7, 0, rest, 12, 0, 3, rest, 10, 0, rest, 19, 7, 0, 12 }, 0x1225, 0x2000, 4 },
    { "Clockwork Shaman", { 0, 0, 12, 7, 0, 3, 0, 10, 0, 7, 19, 0, 12, 3, 10, 0 }, 0x9249, 0x0480, 6 },
    { "Event Spiral", { 0, 19, 0, 12, 3, 0, 24, 7, 0, 10, 15, 0, 19, 12, 7, 0 }, 0xA449, 0x4242, 4 },
} };

const Pattern* findPattern(int patternValue) noexcept
{
    if (patternValue < 1 || patternValue > patternCount)
        return nullptr;
    return &patterns[static_cast<std::size_t>(patternValue - 1)];
}

} // namespace kel::sound
