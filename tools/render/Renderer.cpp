#include "Renderer.h"

#include "InputFile.h"
#include "MidiEvents.h"
#include "MidiMapFile.h"
#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "Progress.h"
#include "RenderLoop.h"
#include "RenderOptions.h"
#include "SoundSelection.h"
#include "TuningSelection.h"
#include "WavOutput.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace kelrender
{

namespace
{

constexpr const char* programName = "kelvatro-render";

int report(std::ostream& err, int code, const juce::String& message)
{
    err << programName << ": " << message << std::endl;
    return code;
}

std::unique_ptr<KelvatroProcessor> makeProcessor(juce::String& error)
{
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    auto* kelvatro = dynamic_cast<KelvatroProcessor*>(created.get());
    if (kelvatro == nullptr)
    {
        error = "the plug-in did not create its processor";
        return nullptr;
    }
    created.release();
    return std::unique_ptr<KelvatroProcessor>(kelvatro);
}

// The input files of a render, each with the option that names it.
std::vector<std::pair<juce::String, juce::String>> inputFiles(const RenderOptions& options)
{
    std::vector<std::pair<juce::String, juce::String>> inputs;
    if (options.midiPath.isNotEmpty())
        inputs.push_back({ "--midi", options.midiPath });
    if (options.midiMapPath.isNotEmpty())
        inputs.push_back({ "--midi-map", options.midiMapPath });
    if (options.source == SoundSource::soundFile)
        inputs.push_back({ "--sound", options.soundArgument });
    if (options.source == SoundSource::stateFile)
        inputs.push_back({ "--state", options.soundArgument });
    if (options.scalePath.isNotEmpty())
        inputs.push_back({ "--scale", options.scalePath });
    if (options.keyboardMapPath.isNotEmpty())
        inputs.push_back({ "--keyboard-map", options.keyboardMapPath });
    return inputs;
}

// Refuses an output that is one of the inputs: the files themselves are
// compared, however they are named (relative paths, links of either kind).
juce::String checkOutputIsNoInput(const RenderOptions& options, const juce::File& target)
{
    const auto output = identityOf(target);
    if (!output)
        return {};
    for (const auto& [option, path] : inputFiles(options))
        if (identityOf(juce::File::getCurrentWorkingDirectory().getChildFile(path)) == output)
            return "-o " + options.outputPath + ": is the same file as " + option + " " + path
                   + "; the render would overwrite its own input (nothing was written)";
    return {};
}

} // namespace

int runRenderer(const juce::StringArray& args, std::ostream& out, std::ostream& err, const std::atomic<bool>* cancel,
                const FreeSpaceQuery& freeSpace, TemporaryFileSlot* temporarySlot)
{
    const auto parsed = parseArguments(args);
    if (!parsed.ok())
        return report(err, exitBadArguments, parsed.error);
    const auto& options = parsed.options;

    if (options.help)
    {
        out << usageText();
        return exitOk;
    }
    if (options.version)
    {
        out << versionText();
        return exitOk;
    }
    if (options.listSounds)
        out << soundList();

    juce::String error;
    const double maximumSeconds = options.maximumMinutes * 60.0;
    auto processor = makeProcessor(error);
    if (processor == nullptr)
        return report(err, exitRenderFailed, error);

    if (options.listParams)
        out << parameterList(*processor);
    if (options.listSounds || options.listParams)
        return exitOk;

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile(options.outputPath);
    const auto destination = examineOutput(target);
    if (destination.error.isNotEmpty())
        return report(err, exitRenderFailed, destination.error);
    if (error = checkOutputIsNoInput(options, target); error.isNotEmpty())
        return report(err, exitBadArguments, error);

    // The music first: a broken MIDI file should not cost a sound load.
    Music music;
    if (options.midiPath.isNotEmpty())
    {
        auto loaded = loadMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(options.midiPath),
                                   options.sampleRate, maximumSeconds);
        if (!loaded.ok())
            return report(err, exitBadInput, loaded.error);
        music = std::move(loaded.music);
    }

    if (error = loadSound(*processor, options); error.isNotEmpty())
        return report(err, exitBadInput, error);
    if (error = loadTuning(*processor, options); error.isNotEmpty())
        return report(err, exitBadArguments, error);
    // A map file replaces the controllers a state file brought.
    if (options.midiMapPath.isNotEmpty())
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile(options.midiMapPath);
        if (const auto refused = kelmidimap::load(processor->midiLearning, path.getFullPathName().toStdString());
            !refused.empty())
            return report(err, exitBadInput, "--midi-map " + options.midiMapPath + ": " + juce::String(refused));
    }
    juce::StringArray adjusted;
    if (error = applySettings(*processor, options.settings, options.strict, &adjusted); error.isNotEmpty())
        return report(err, exitBadArguments, error);
    for (const auto& line : adjusted)
        report(err, exitOk, line);

    // The transport's tempo: as asked, else the MIDI file's tempo map, else
    // the sound's own pattern tempo, so that the demo grooves as the sound would.
    if (options.tempo)
        music.tempo = TempoMap(*options.tempo);
    else if (options.midiPath.isEmpty())
        if (auto* tempo = findParameter(*processor, "tempo"))
            music.tempo = TempoMap(realValue(*tempo));
    if (options.midiPath.isEmpty())
        music.events = demoPhrase(music.tempo.bpmAt(0.0), options.sampleRate);

    RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.totalSamples = lastEventSample(music.events)
                            + (juce::int64) std::llround(options.tailSeconds * options.sampleRate);

    // The length and the size are known now: refuse before any sound is computed.
    const double seconds = (double) settings.totalSamples / options.sampleRate;
    if (seconds > maximumSeconds)
    {
        const auto tail = options.tailSeconds > 0.0 ? " with its " + durationText(options.tailSeconds) + " tail" : "";
        return report(err, exitBadInput,
                      "the render would last " + durationText(seconds) + tail + ", " + beyondLimitText(maximumSeconds));
    }

    // A device or a pipe takes what it takes; a file needs room next to its destination.
    const int channels = options.mono ? 1 : 2;
    if (destination.kind != OutputTarget::Kind::stream)
        if (error = WavOutput::checkSpace(destination.file,
                                          WavOutput::fileBytes(settings.totalSamples, channels, options.bits),
                                          freeSpace(destination.file.getParentDirectory()));
            error.isNotEmpty())
            return report(err, exitRenderFailed, error);

    WavOutput output;
    if (!output.open(target, options.sampleRate, channels, options.bits, error, settings.totalSamples, temporarySlot))
        return report(err, exitRenderFailed, error);

    SimulatedTransport transport(music.tempo, options.sampleRate);
    ProgressBar progress(err, !options.quiet && stderrIsTerminal(), options.sampleRate);

    const auto stats = renderEvents(
        *processor, transport, music.events, settings,
        [&output](const juce::AudioBuffer<float>& block, int n) { return output.write(block, n); },
        [&progress](juce::int64 done, juce::int64 total) { progress.update(done, total); }, cancel);
    progress.finish();

    if (stats.cancelled)
        return report(err, exitRenderFailed, "interrupted; " + target.getFullPathName() + " was not written");
    if (!stats.completed)
        return report(err, exitRenderFailed,
                      target.getFullPathName() + ": writing failed ("
                          + (output.writeError().isNotEmpty() ? output.writeError() : juce::String("disk full?")) + ")");
    if (!output.commit(error))
        return report(err, exitRenderFailed, error);

    // Written to standard output, the summary would end up inside the WAV data.
    const bool toStandardOutput = output.isDirect() && identityOf(target) == identityOfDescriptor(STDOUT_FILENO);
    if (!options.quiet)
        (toStandardOutput ? err : out) << summaryLine(target.getFullPathName(), soundDescription(*processor, options), stats.samples,
                           options.sampleRate, options.bits, channels, stats.peak, stats.seconds)
            << std::endl;
    return exitOk;
}

} // namespace kelrender
