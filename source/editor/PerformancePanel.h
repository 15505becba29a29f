#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PerformanceRhythm.h"
#include "PerformanceStyle.h"
#include "PerformanceWheels.h"

class SoundParameters;
class WindowBridge;

namespace keleditor
{

// The performance view shown in place of the galaxy: the wheels page and the
// rhythm page in two tabs.
class PerformancePanel : public juce::Component
{
public:
    PerformancePanel(SoundParameters& parameters, WindowBridge& bridge);
    ~PerformancePanel() override;

    void resized() override;

    Wheels wheels;
    Rhythm rhythm;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PerformancePanel)
};

} // namespace keleditor
