#include "PerformancePanel.h"

namespace keleditor
{

PerformancePanel::PerformancePanel(SoundParameters& parameters, WindowBridge& bridge)
    : wheels(parameters, bridge), rhythm(parameters, bridge)
{
    setName("performancePanel");
    tabs.setName("performanceTabs");
    tabs.setTabBarDepth(28);
    tabs.addTab("WHEELS", panel, &wheels, false);
    tabs.addTab("LOOP / ACID / STABS", panel, &rhythm, false);
    addAndMakeVisible(tabs);
}

PerformancePanel::~PerformancePanel() = default;

void PerformancePanel::resized()
{
    tabs.setBounds(getLocalBounds().reduced(1));
}

} // namespace keleditor
