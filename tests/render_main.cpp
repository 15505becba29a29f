#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// The processor's parameter tree expects JUCE's message machinery, as it has
// inside the renderer.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Sound names are looked up among the user's own sounds too: the tests,
    // and the programs they start, see none.
    ::setenv("XDG_DATA_HOME", "/nonexistent/kelvatro-render-tests", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
