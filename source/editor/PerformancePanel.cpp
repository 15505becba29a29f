#include "PerformancePanel.h"

namespace kelui
{

PerformancePanel::PerformancePanel(SoundParameters& parameters, WindowBridge& bridge)
    : wheels(parameters, bridge), rhythm(parameters, bridge)
{
    setName("performancePanel");
    tabs.setName("performanceTabs");
    tabs.setTabBarDepth(28);
    tabs.addTab("WHEELS", bg, &wheels, false);
    tabs.addTab("LOOP / ACID / STABS", bg, &rhythm, false);
    addAndMakeVisible(tabs);
}

PerformancePanel::~PerformancePanel() = default;

void PerformancePanel::resized()
{
    tabs.setBounds(getLocalBounds().reduced(1));
}

} // namespace kelui
