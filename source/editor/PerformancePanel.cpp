#include "PerformancePanel.h"

namespace kelui
{

PerformancePanel::PerformancePanel(KelvatroProcessor& processor) : wheels(processor), rhythm(processor)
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
