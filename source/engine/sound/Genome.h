#pragma once

#include <array>
#include <cstdint>

#include "InputFields.h"

namespace kel::sound
{

struct Controls;

constexpr int geneCount = 24;
using Genome = std::array<float, geneCount>;

// What each gene of a played genome shapes, by the names the code reads them by.
namespace gene
{
constexpr int fmLevel = 0; // level of the FM operator in the oscillator mix
constexpr int sawLevel = 1; // level of the saw pair
constexpr int pulseLevel = 2; // level of the pulse
constexpr int noiseLevel = 3; // level of the noise
constexpr int fmRatio = 4; // FM ratio; ring modulator speed
constexpr int fmIndex = 5; // FM index
constexpr int fold = 6; // wavefolder drive and amount
constexpr int ring = 7; // ring modulator amount
constexpr int toneCutoff = 8; // tone filter cutoff (and the halo's damping)
constexpr int resonance = 9; // tone filter resonance; acid resonance and level (and the resonator's feedback)
constexpr int formant = 10; // formant frequencies; phase of the weirdness wobble
constexpr int attack = 11; // attack time
constexpr int decay = 12; // decay time
constexpr int sustain = 13; // sustain level
constexpr int release = 14; // release time
constexpr int detune = 15; // second saw detune and mix; stereo spread of the notes
constexpr int formantAmount = 16; // formant amount
constexpr int tremolo = 17; // tremolo depth
constexpr int drift = 18; // drift and tremolo speed
constexpr int comb = 19; // resonator comb time and mix
constexpr int crush = 20; // shatter rate and depth
constexpr int halo = 21; // halo decay and mix
constexpr int echo = 22; // orbit echo time, feedback and mix
constexpr int pulseShape = 23; // pulse width, sub level, filter morph
} // namespace gene

// The mutation galaxy is the unit square around its centre (0.5, 0.5); its
// rim, where the mutation reaches full depth and the legacy engine's eight
// stars sit, is this far from the centre.
constexpr float galaxyRim = 0.39f;

// How far a point (dx, dy) off the galaxy's centre pulls the genes towards
// its sector's cores: 0 at the centre, rising to 1 at the rim and beyond,
// times depth (limited to [0, 1]).
float mutationAmount(float dx, float dy, float depth) noexcept;

// Base gene values of the eight galaxy sectors / first eight factory categories.
extern const std::array<Genome, 8> profiles;

// The core of one profile (0..7) for one constellation seed.
Genome makeCore(int profile, int seed) noexcept;

// What the played genome is worked out from, and nothing else: the fields of
// a record that genome() reads, listed once. A cache of the genome compares
// these (GenomeInputs::of a record) to know whether to work it out again.
#define KELVATRO_GENOME_INPUTS(X) X(float, x) X(float, y) X(int, seed) X(float, depth) X(float, weird) X(Genome, genes)

struct GenomeInputs
{
    KELVATRO_GENOME_INPUTS(KELVATRO_INPUT_FIELD)

    static GenomeInputs of(const Controls& c) noexcept;
    bool operator==(const GenomeInputs& o) const noexcept;
    bool operator!=(const GenomeInputs& o) const noexcept { return !(*this == o); }
};

// The eight sectors' cores for one constellation seed, with the mutation each
// sector adds, as the galaxy plays them: all genome() needs of the seed, so a
// caller whose galaxy moves works them out once per seed.
struct SectorCores
{
    std::uint32_t seed = 0;
    std::array<Genome, 8> cores {};

    static SectorCores of(std::uint32_t seed) noexcept;
};

// The genome actually played for a record: its genes pulled towards the cores
// of the galaxy sector it stands in. Pure; allocates nothing. The second form
// takes the cores of in.seed already worked out (SectorCores::of(in.seed)).
Genome genome(const GenomeInputs& in) noexcept;
Genome genome(const GenomeInputs& in, const SectorCores& cores) noexcept;
Genome genome(const Controls& c) noexcept;

} // namespace kel::sound
