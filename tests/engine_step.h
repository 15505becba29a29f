#pragma once

#include "Engine.h"

// The engine's step with some fields changed, as if the pattern player had
// left it there, for tests that play the voices under a given step.
template <typename Change>
void changeStep(kel::Engine& engine, Change change)
{
    kel::StepState s = engine.step();
    change(s);
    engine.setStep(s);
}
