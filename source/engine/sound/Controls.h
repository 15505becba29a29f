#pragma once

#include <array>

#include "Genome.h"

namespace kel::sound
{

// Everything that shapes a sound and its performance, as one flat value
// record. Field names are the parameter ids; the parameter table
// (ParameterTable.h) says which parameter feeds which field, and the values
// below are those parameters' defaults.
struct Controls
{
    float x = 0.5f;
    float y = 0.5f;
    float matter = 0.45f;
    float alien = 0.3f;
    float motion = 0.25f;
    float bloom = 0.45f;
    float space = 0.35f;
    float gain = 0.65f;
    int seed = 1;
    float depth = 1.0f;
    float resonator = 0.25f;
    float shatter = 0.0f;
    float halo = 0.35f;
    int engine = 1;
    float weird = 0.0f;
    float acid = 0.0f;
    float stepGate = 0.58f;
    float tempo = 145.0f;
    float pitchDepth = 1.0f;
    float modDepth = 0.85f;
    float vibrato = 0.0f;
    int pattern = 0;
    int chord = 0;
    int pitchRoute = 0;
    int modRoute = 0;
    int bendRange = 2;
    bool sync = true;
    bool mpe = false; // per-note expression: MPE zones (a lower zone of 15 members unless configured)
    // Where a note's pressure and timbre act (ExpressionDestination), and how far.
    int pressureRoute = 0;
    float pressureDepth = 1.0f;
    int timbreRoute = 1;
    float timbreDepth = 0.7f;
    Genome genes = makeCore(0, 31);
};

} // namespace kel::sound
