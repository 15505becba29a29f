// kelvatro-render: plays a MIDI file or a demo phrase through the instrument,
// without a window, and writes the result to a WAV file.

#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{

std::atomic<bool> interrupted { false };

extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

} // namespace

int main(int argc, char* argv[])
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::ScopedJuceInitialiser_GUI juce;
    return kelrender::runRenderer(args, std::cout, std::cerr, &interrupted);
}
