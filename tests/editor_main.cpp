#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Components need JUCE's message machinery, as they have inside any host. The
// window keeps the user's sounds in the user's data folder: here that is a
// folder of the test run's own, so no test ever reads or writes the real one.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    char folder[] = "/tmp/kelvatro-editor-tests-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("XDG_DATA_HOME", folder, 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::File(folder).deleteRecursively();
    return result;
}
