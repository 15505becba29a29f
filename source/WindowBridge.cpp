#include "WindowBridge.h"

#include "Wheels.h"

kel::sound::Controls WindowBridge::withWheelsShown(const kel::sound::Controls& c) const noexcept
{
    return kel::sound::applyWheels(c, pitchWheelShown(), modWheelShown());
}
