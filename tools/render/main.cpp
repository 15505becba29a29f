// kelvatro-render: plays a MIDI file or a demo phrase through the instrument,
// without a window, and writes the result to a WAV file.

#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{

// The temporary WAV file while it exists, for the signal handler.
kelrender::TemporaryFileSlot temporaryFile { nullptr };
bool stderrIsTerminal = false;

// SIGINT and SIGTERM end the program at once, at any stage (a read or a write
// that waits included), leaving no temporary file behind. Only what a signal
// handler may call is called.
extern "C" void onInterrupt(int signalNumber);
extern "C" void onInterrupt(int signalNumber)
{
    if (const char* path = temporaryFile.load())
        ::unlink(path);
    static const char clearLine[] = "\r\033[K";
    static const char message[] = "kelvatro-render: interrupted; the render was not finished\n";
    if (stderrIsTerminal)
        (void) !::write(STDERR_FILENO, clearLine, sizeof clearLine - 1);
    (void) !::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(128 + signalNumber);
}

void endOnInterrupt()
{
    stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    endOnInterrupt();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::ScopedJuceInitialiser_GUI juce;
    return kelrender::runRenderer(args, std::cout, std::cerr, nullptr, kelrender::bytesFreeOn, &temporaryFile);
}
