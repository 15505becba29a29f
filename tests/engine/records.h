#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Controls.h"

// Every field of two records, exactly, field by field (a list of its own, so
// that it also catches a field that the parameter table misses).
inline void expectSameRecord(const kel::sound::Controls& a, const kel::sound::Controls& b, const std::string& what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.matter, b.matter) << what;
    EXPECT_EQ(a.alien, b.alien) << what;
    EXPECT_EQ(a.motion, b.motion) << what;
    EXPECT_EQ(a.bloom, b.bloom) << what;
    EXPECT_EQ(a.space, b.space) << what;
    EXPECT_EQ(a.gain, b.gain) << what;
    EXPECT_EQ(a.seed, b.seed) << what;
    EXPECT_EQ(a.depth, b.depth) << what;
    EXPECT_EQ(a.resonator, b.resonator) << what;
    EXPECT_EQ(a.shatter, b.shatter) << what;
    EXPECT_EQ(a.halo, b.halo) << what;
    EXPECT_EQ(a.engine, b.engine) << what;
    EXPECT_EQ(a.weird, b.weird) << what;
    EXPECT_EQ(a.acid, b.acid) << what;
    EXPECT_EQ(a.stepGate, b.stepGate) << what;
    EXPECT_EQ(a.tempo, b.tempo) << what;
    EXPECT_EQ(a.pitchDepth, b.pitchDepth) << what;
    EXPECT_EQ(a.modDepth, b.modDepth) << what;
    EXPECT_EQ(a.vibrato, b.vibrato) << what;
    EXPECT_EQ(a.pattern, b.pattern) << what;
    EXPECT_EQ(a.chord, b.chord) << what;
    EXPECT_EQ(a.pitchRoute, b.pitchRoute) << what;
    EXPECT_EQ(a.modRoute, b.modRoute) << what;
    EXPECT_EQ(a.bendRange, b.bendRange) << what;
    EXPECT_EQ(a.sync, b.sync) << what;
    EXPECT_EQ(a.mpe, b.mpe) << what;
    EXPECT_EQ(a.pressureRoute, b.pressureRoute) << what;
    EXPECT_EQ(a.pressureDepth, b.pressureDepth) << what;
    EXPECT_EQ(a.timbreRoute, b.timbreRoute) << what;
    EXPECT_EQ(a.timbreDepth, b.timbreDepth) << what;
    EXPECT_EQ(a.genes, b.genes) << what;
}
