#include "FactorySounds.h"

#include <algorithm>

#include "Genome.h"

namespace kel::sound
{

const std::array<const char*, categoryCount> categories {
    "Atmospheres", "Glass & Keys", "Bass & Growls", "Vocal & Organic", "Textures", "Pulses",
    "Plucks", "Alien FX", "Acid", "Stabs", "Psytrance Loops"
};

const std::array<FactorySound, factorySoundCount> factorySounds {{
    { "Born Of Light", "Atmospheres", "Warm light, slow breath, a wide open sky.", 31 },
    { "Unremembered Home", "Atmospheres", "A dark place that still feels familiar.", 127 },
    { "Hydrogen Sea", "Atmospheres", "Bright currents beneath a drifting surface.", 239 },
    { "Before The Sun", "Atmospheres", "Soft particles with a shorter, intimate gesture.", 367 },
    { "Opal Horizon", "Atmospheres", "A long shimmering horizon with slow motion.", 503 },
    { "Aurora Entity", "Atmospheres", "An almost living pad with a foreign edge.", 691 },
    { "Quartz Heartbeat", "Glass & Keys", "Crystalline FM with a resonant heart.", 811 },
    { "Glass Language", "Glass & Keys", "Low, rounded chimes answering in echoes.", 1013 },
    { "Ion Rain", "Glass & Keys", "Bright metallic droplets and electric detail.", 1231 },
    { "Satellite Chimes", "Glass & Keys", "Fast glass notes with a defined decay.", 1451 },
    { "Celestial Music Box", "Glass & Keys", "A suspended, gently detuned bell choir.", 1663 },
    { "Fractured Halo", "Glass & Keys", "Inharmonic glass split into strange fragments.", 1877 },
    { "Gravity Teeth", "Bass & Growls", "A resonant creature with a heavy fundamental.", 2081 },
    { "Subterranean", "Bass & Growls", "Dark pressure and tightly controlled space.", 2293 },
    { "Chrome Predator", "Bass & Growls", "Bright folded harmonics with metallic teeth.", 2503 },
    { "Pulse Organism", "Bass & Growls", "A short bass impulse with a speaking filter.", 2711 },
    { "Magnetic Spine", "Bass & Growls", "Wide animated bass with a slow tail.", 2927 },
    { "Event Horizon", "Bass & Growls", "Aggressive FM and a tearing resonator.", 3137 },
    { "The Unspoken", "Vocal & Organic", "A synthetic vowel with a human memory.", 3347 },
    { "Mycelium Dream", "Vocal & Organic", "Muted organic formants under soft mist.", 3559 },
    { "Alien Lullaby", "Vocal & Organic", "Luminous vowels that seem to sing back.", 3769 },
    { "Breathing Stone", "Vocal & Organic", "A close, percussive whisper of resonance.", 3989 },
    { "Seraphim Signal", "Vocal & Organic", "A slow choir with suspended halo trails.", 4201 },
    { "Unknown Mother", "Vocal & Organic", "Unsettling vocal folds and metallic breath.", 4421 },
    { "Interstellar Dust", "Textures", "Soft noise and resonant grains of static.", 4637 },
    { "Vacuum Fossils", "Textures", "A dark, damped artifact from empty space.", 4847 },
    { "Meteor Skin", "Textures", "Brilliant noise and glassy particles.", 5059 },
    { "Quantum Pollen", "Textures", "Tiny bursts suspended inside a comb field.", 5273 },
    { "Nebula Weather", "Textures", "Slow noise clouds diffused into a halo.", 5483 },
    { "Broken Atmosphere", "Textures", "Rate-reduced fragments and unstable colour.", 5693 },
    { "Pulsar Messenger", "Pulses", "A living amplitude pattern and stereo repeats.", 5903 },
    { "Dark Matter Clock", "Pulses", "A low, shaded pulse inside a deep orbit.", 6113 },
    { "Photonic Circuit", "Pulses", "Bright rhythmic detail with folded edges.", 6323 },
    { "Synaptic Spark", "Pulses", "Short notes with quick rhythmic motion.", 6539 },
    { "Binary Garden", "Pulses", "A wider, slower pulse carried by space.", 6751 },
    { "Hyperdrive Organ", "Pulses", "An insistent ring-modulated engine.", 6967 },
    { "Relic Strings", "Plucks", "A tuned resonant pluck with a wooden memory.", 7187 },
    { "Moonbone", "Plucks", "A dark short string with a hollow centre.", 7393 },
    { "Starlight Harp", "Plucks", "Bright picked harmonics and crystal echoes.", 7603 },
    { "Microcosm", "Plucks", "Tiny dry notes made for close rhythmic play.", 7823 },
    { "Orbit Zither", "Plucks", "A delicate resonator with a long halo.", 8039 },
    { "Alien Koto", "Plucks", "A folded, inharmonic string from elsewhere.", 8243 },
    { "First Contact", "Alien FX", "A wide-spectrum organism with ring modulation.", 8461 },
    { "Black Star Nursery", "Alien FX", "A low resonant sound with a dark metallic throat.", 8669 },
    { "Unstable Portal", "Alien FX", "Brilliant FM, noise and chromatic pressure.", 8887 },
    { "Particle Collision", "Alien FX", "A fast, sharply shaped alien impact.", 9103 },
    { "Wormhole Memory", "Alien FX", "A spreading field of tuned and untuned fragments.", 9323 },
    { "Something Is Listening", "Alien FX", "The most extreme creature in the original library.", 9539 },
    { "Neural Acid", "Acid", "Resonant saw bass; mod wheel opens the tone.", 10009 },
    { "Chrome Spiral", "Acid", "Metallic acid pressure with tight envelope movement.", 10181 },
    { "Venom 303", "Acid", "Sharp nonlinear squelch and folded edges.", 10343 },
    { "Liquid Synapse", "Acid", "Fluid acid articulation with a short release.", 10513 },
    { "Alien Squelch", "Acid", "A stranger resonant throat with feedback colour.", 10687 },
    { "Goa Razor", "Acid", "Bright saw acid made for fast MIDI phrases.", 10853 },
    { "Rubber Prophet", "Acid", "Elastic resonant notes and animated harmonics.", 11027 },
    { "Psychic Corrosion", "Acid", "Heavy acid pressure on the edge of chaos.", 11197 },
    { "Chrome 303 Loop", "Acid", "Hold a root note for accented sixteen-step acid.", 11369 },
    { "Goa Slide Loop", "Acid", "Resting notes, octave slides and Goa intervals.", 11549 },
    { "Octave Razor Loop", "Acid", "An octave-driven acid sequence.", 11717 },
    { "Spiral Acid Loop", "Acid", "Ascending and falling minor acid gestures.", 11887 },
    { "Rubber Neuron Loop", "Acid", "Rubbery syncopated acid with gaps.", 12049 },
    { "Venom Steps Loop", "Acid", "Chromatic pressure and accented slides.", 12211 },
    { "Liquid Triplets Loop", "Acid", "A sixteen-step triplet acid cycle.", 12391 },
    { "Mind Coil Loop", "Acid", "Wide interval acid with living gaps.", 12553 },
    { "Neon Stab", "Stabs", "Short minor chord with a punchy envelope.", 12721 },
    { "Alien Brass", "Stabs", "A suspended synthetic brass hit.", 12899 },
    { "Glass Jaw", "Stabs", "A bright dominant chord with sharp impact.", 13063 },
    { "Hyperdrive Chord", "Stabs", "A detuned minor stab for fast patterns.", 13229 },
    { "Dark Forest Hit", "Stabs", "A hollow suspended chord from the trees.", 13411 },
    { "Orbit Minor", "Stabs", "A seventh-coloured stab with echo space.", 13577 },
    { "Stellar Suspense", "Stabs", "A tight minor chord with alien motion.", 13751 },
    { "Psy Chord Blade", "Stabs", "A bright suspended blade of sound.", 13921 },
    { "Chrome Organ Hit", "Stabs", "Seventh chord folded into metallic colour.", 14087 },
    { "Quantum Brass", "Stabs", "Resonant minor brass with a strange edge.", 14251 },
    { "Fractal Stab", "Stabs", "A suspended chord under phase feedback.", 14431 },
    { "Neural Pressure", "Stabs", "A seventh stab with nervous harmonics.", 14591 },
    { "Acidic Chord", "Stabs", "Minor chord touched by nonlinear acid filtering.", 14759 },
    { "Binary Punch", "Stabs", "A short suspended electronic punch.", 14929 },
    { "Retro Future Hit", "Stabs", "Seventh chord with a retro alien character.", 15101 },
    { "Wormhole Stab", "Stabs", "A warped minor chord with a quick tail.", 15277 },
    { "Rolling Entity", "Psytrance Loops", "Hold a note for a rolling psy phrase.", 15443 },
    { "Forest Ticks", "Psytrance Loops", "Syncopated insect-like notes and rests.", 15619 },
    { "Quantum Gallop", "Psytrance Loops", "An accented galloping pitch cycle.", 15791 },
    { "Psy Circuit", "Psytrance Loops", "A chord-coloured psychedelic circuit.", 15959 },
    { "Triplet Prism", "Psytrance Loops", "A sixteen-step triplet mutation loop.", 16127 },
    { "Insect Language", "Psytrance Loops", "Rests, octave jumps and synthetic chatter.", 16301 },
    { "Fractal Engine", "Psytrance Loops", "A rising interval machine with nonlinear tone.", 16477 },
    { "Darkprog Pulse", "Psytrance Loops", "A spaced dark-progressive rolling sequence.", 16649 },
    { "Alien Morse", "Psytrance Loops", "Gapped coded notes with a foreign voice.", 16811 },
    { "Hyperdimensional", "Psytrance Loops", "Large interval jumps across an unstable tone.", 16993 },
    { "Synaptic Cascade", "Psytrance Loops", "A cascading psychedelic note pattern.", 17159 },
    { "Warp Drive", "Psytrance Loops", "Octave pressure and slide into hyperspace.", 17327 },
    { "Bioluminescent", "Psytrance Loops", "A luminous minor sequence with alien feedback.", 17509 },
    { "Broken Euclid", "Psytrance Loops", "Irregular gaps inside a repeating cycle.", 17669 },
    { "Clockwork Shaman", "Psytrance Loops", "Accented triplet ritual with pitch slides.", 17839 },
    { "Event Spiral", "Psytrance Loops", "An extreme interval loop at the galaxy edge.", 18013 },
}};

namespace
{

inline float cap(float v) noexcept { return std::min(std::max(v, 0.0f), 1.0f); }

inline float real(int v) noexcept { return static_cast<float>(v); }

// Macro and effect settings shared by the six sounds of each of the first eight categories.
struct CategoryBase
{
    float matter, alien, bloom, motion, space, resonator, shatter, halo;
};

constexpr std::array<CategoryBase, 8> categoryBases {{
    { 0.55f, 0.22f, 0.72f, 0.2f, 0.32f, 0.2f, 0.0f, 0.6f },
    { 0.65f, 0.5f, 0.2f, 0.2f, 0.32f, 0.2f, 0.0f, 0.27f },
    { 0.48f, 0.5f, 0.08f, 0.2f, 0.12f, 0.2f, 0.0f, 0.27f },
    { 0.68f, 0.28f, 0.58f, 0.2f, 0.32f, 0.2f, 0.0f, 0.6f },
    { 0.6f, 0.52f, 0.68f, 0.2f, 0.32f, 0.2f, 0.25f, 0.27f },
    { 0.62f, 0.48f, 0.15f, 0.75f, 0.32f, 0.2f, 0.0f, 0.27f },
    { 0.62f, 0.25f, 0.12f, 0.2f, 0.32f, 0.55f, 0.0f, 0.27f },
    { 0.72f, 0.8f, 0.3f, 0.2f, 0.32f, 0.2f, 0.33f, 0.27f },
}};

// Sounds 0 to 47: a category core and one of six variations of it.
void makeCategorySound(Controls& c, int index) noexcept
{
    const int profile = index / 6;
    const int variant = index % 6;
    const CategoryBase& base = categoryBases[static_cast<std::size_t>(profile)];

    c.genes = makeCore(profile, c.seed);
    c.matter = base.matter;
    c.alien = base.alien;
    c.bloom = base.bloom;
    c.motion = base.motion;
    c.space = base.space;
    c.resonator = base.resonator;
    c.shatter = base.shatter;
    c.halo = base.halo;

    Genome& g = c.genes;
    switch (variant)
    {
        case 1: // darker and drier
            c.matter = c.matter * 0.62f;
            c.halo = c.halo * 0.6f;
            g[gene::toneCutoff] = g[gene::toneCutoff] * 0.72f;
            g[gene::pulseShape] = g[gene::pulseShape] * 0.65f;
            break;
        case 2: // brighter, more echo
            c.matter = cap(c.matter + 0.2f);
            c.space = 0.45f;
            g[gene::fmIndex] = cap(g[gene::fmIndex] + 0.17f);
            g[gene::toneCutoff] = cap(g[gene::toneCutoff] + 0.12f);
            break;
        case 3: // short and close
            c.bloom = 0.04f;
            c.space = 0.16f;
            c.halo = 0.12f;
            g[gene::attack] = 0.0f;
            g[gene::decay] = 0.14f;
            g[gene::sustain] = 0.015f;
            g[gene::release] = 0.13f;
            break;
        case 4: // slow and wide
            c.motion = 0.45f;
            c.bloom = 0.83f;
            c.space = 0.5f;
            c.halo = 0.73f;
            g[gene::release] = 0.88f;
            g[gene::detune] = 0.88f;
            break;
        case 5: // the strangest of the category
            c.alien = 0.87f;
            c.resonator = 0.61f;
            c.shatter = index < 24 ? 0.14f : 0.48f;
            g[gene::fmRatio] = cap(g[gene::fmRatio] + 0.16f);
            g[gene::fmIndex] = cap(g[gene::fmIndex] + 0.22f);
            g[gene::ring] = cap(g[gene::ring] + 0.25f);
            break;
        default: // the core sound itself
            break;
    }
}

// Sounds 48 to 95: acid lines, chord stabs and psytrance loops, sixteen each.
void makeGroupSound(Controls& c, int index) noexcept
{
    const int group = (index - 48) / 16; // 0 acid, 1 stabs, 2 loops
    const int n = index % 16;
    const int e = index % 8;
    const int q = index % 4;
    constexpr int groupProfiles[3] = { 2, 6, 7 };

    Genome& g = c.genes;
    g = makeCore(groupProfiles[group], c.seed);
    g[gene::fmLevel] = 0.08f;
    g[gene::sawLevel] = 0.9f;
    g[gene::pulseLevel] = 0.13f * real(q) + 0.25f;
    g[gene::noiseLevel] = 0.008f;
    g[gene::fmIndex] = 0.015f * real(n) + 0.1f;
    g[gene::ring] = 0.06f;
    g[gene::attack] = 0.0f;
    g[gene::decay] = 0.035f * real(q) + 0.14f;
    g[gene::sustain] = 0.025f;
    g[gene::release] = 0.13f;
    g[gene::formantAmount] = 0.03f;

    c.matter = 0.035f * real(e) + 0.3f;
    c.alien = 0.027f * real(n) + 0.3f;
    c.motion = 0.15f;
    c.bloom = 0.055f;
    c.space = 0.15f;
    c.halo = 0.12f;
    c.resonator = 0.18f;
    c.shatter = 0.0f;
    c.weird = 0.038f * real(n) + 0.2f;

    if (group == 0)
    {
        g[gene::fold] = 0.18f;
        g[gene::toneCutoff] = 0.4f;
        g[gene::resonance] = 0.016f * real(n) + 0.68f;
        g[gene::pulseShape] = 0.02f;
        c.acid = 1.0f;
        c.modDepth = 0.9f;
        c.modRoute = 3; // Tone
        c.bendRange = 12;
        c.pattern = n >= 8 ? n - 7 : 0;
    }
    else if (group == 1)
    {
        g[gene::toneCutoff] = 0.03f * real(n % 6) + 0.62f;
        g[gene::resonance] = 0.08f * real(n % 5) + 0.3f;
        g[gene::detune] = 0.68f;
        c.matter = 0.07f * real(n % 5) + 0.5f;
        c.chord = n % 3 + 1;
        c.halo = 0.25f;
        c.space = 0.22f;
        c.modRoute = 1; // Galaxy Orbit
        c.modDepth = 0.8f;
        c.acid = n >= 8 ? 0.18f : 0.0f;
    }
    else
    {
        g[gene::noiseLevel] = 0.035f * real(q) + 0.025f;
        g[gene::fmRatio] = 0.04f * real(n) + 0.2f;
        g[gene::fmIndex] = 0.1f * real(n % 6) + 0.25f;
        g[gene::fold] = 0.08f * real(n % 6) + 0.3f;
        g[gene::ring] = 0.1f * real(n % 5) + 0.25f;
        g[gene::toneCutoff] = 0.07f * real(n % 5) + 0.6f;
        g[gene::resonance] = 0.08f * real(n % 5) + 0.5f;
        g[gene::sustain] = 0.12f;
        g[gene::formantAmount] = 0.08f * real(q) + 0.12f;
        c.pattern = n + 9;
        c.matter = 0.58f;
        c.alien = 0.65f;
        c.tempo = 2.0f * real(n % 5) + 144.0f;
        c.stepGate = 0.04f * real(e) + 0.35f;
        c.resonator = 0.25f;
        c.weird = 0.03f * real(n) + 0.45f;
        c.shatter = 0.06f * real(q) + 0.12f;
        c.acid = n % 3 == 0 ? 0.65f : 0.0f;
        c.chord = q == 3 ? 2 : 0; // Suspended
        c.modDepth = 0.65f;
        c.modRoute = 4; // Weirdness
        c.bendRange = 12;
    }
}

} // namespace

Controls factorySoundControls(int index) noexcept
{
    const int i = std::min(std::max(index, 0), factorySoundCount - 1);

    Controls c;
    c.x = 0.5f;
    c.y = 0.5f;
    c.gain = 0.65f;
    c.depth = 1.0f;
    c.engine = 1;
    c.sync = true;
    c.pitchDepth = 1.0f;
    c.vibrato = 0.0f;
    c.pitchRoute = 0;
    c.seed = factorySounds[static_cast<std::size_t>(i)].seed;

    if (i < 48)
        makeCategorySound(c, i);
    else
        makeGroupSound(c, i);
    return c;
}

} // namespace kel::sound
