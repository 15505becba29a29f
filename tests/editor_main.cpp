#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Components need JUCE's message machinery, as they have inside any host.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
