// One side of the A/B comparison (see ab.sh): the engine of one revision
// behind a small C interface, built into a shared library of its own, so
// that two revisions can run side by side in one process. Only these
// functions are exported; everything else stays inside the library.

#include <memory>

#include "Engine.h"
#include "FactorySounds.h"

namespace
{

constexpr double rate = 48000.0;
constexpr int segment = 256;

struct Side
{
    kel::synth::Engine engine;
    kel::sound::Controls controls;
    float left[segment] {};
    float right[segment] {};
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void kelvatroAbRender(void* handle, int segments, float* last);

// `notes` held notes of factory sound `sound` on the SIMD path `path`
// (0 scalar .. 4 AVX-512; a path the processor lacks falls back), past the
// first second. Returns the path the engine runs, or -1.
__attribute__((visibility("default"))) int kelvatroAbCreate(void** handle, int sound, int notes, int path)
{
    auto side = std::make_unique<Side>();
    kel::synth::Engine& e = side->engine;
    const int used = static_cast<int>(e.useSimdPath(static_cast<kel::dsp::SimdPath>(path)));
    e.prepare(rate);
    e.prepareEffects(rate);
    e.resetSound();
    e.snap(kel::sound::factorySoundControls(sound));
    for (int i = 0; i < notes; ++i)
    {
        e.restartFreeClockIfIdle();
        e.startNote(36 + 2 * i, 1, 0.8f);
    }
    side->controls = e.liveControls();
    float last[segment];
    kelvatroAbRender(side.get(), static_cast<int>(rate) / segment, last); // past the attacks
    *handle = side.release();
    return used;
}

// Renders `segments` segments of 256 samples; the last one's left channel
// is copied to `last` (256 floats).
__attribute__((visibility("default"))) void kelvatroAbRender(void* handle, int segments, float* last)
{
    Side& side = *static_cast<Side*>(handle);
    for (int i = 0; i < segments; ++i)
    {
        side.engine.setupClock(kel::player::HostPosition {}, 0, segment, rate, side.controls);
        side.engine.renderSegment(side.controls, side.left, side.right, segment);
    }
    for (int i = 0; i < segment; ++i)
        last[i] = side.left[i];
}

__attribute__((visibility("default"))) void kelvatroAbDestroy(void* handle)
{
    delete static_cast<Side*>(handle);
}

} // extern "C"
