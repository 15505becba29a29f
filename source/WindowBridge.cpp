#include "WindowBridge.h"

#include "Wheels.h"

kel::Controls WindowBridge::withWheelsShown(const kel::Controls& c) const noexcept
{
    return kel::applyWheels(c, pitchWheelShown(), modWheelShown());
}
