#include "Lv2ValueReport.h"

void reportValuesToLv2Host(juce::AudioProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    // The change message alone, not setValueNotifyingHost: writing a value back
    // through its normalised form could move it by a rounding step.
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}
