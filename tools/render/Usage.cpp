#include "RenderOptions.h"

namespace kelrender
{

juce::String usageText()
{
    return R"(Usage: kelvatro-render [options] -o OUT.wav

Renders a MIDI file, or a built-in demo phrase, through the instrument to a WAV file.

Sound (default: the start-up sound):
  --sound N              factory sound N ()"
           + factoryIndexRange() + R"()
  --sound "NAME"         factory sound by name (case-insensitive)
  --sound FILE.kelvatro  a saved sound file
  --state FILE           a saved host state
  --set ID=VALUE         set a parameter in real units (repeatable; clamped and
                         snapped like any parameter change); factory=N loads
                         factory sound N, as --sound N does

Music:
  --midi FILE.mid        MIDI file (type 0 or 1, all channels, tempo map or SMPTE
                         timing honoured); without it a short demo phrase is played
  --tempo BPM            constant tempo of the simulated host transport, which plays
                         from quarter note 0 (default: the MIDI file's tempo map, or
                         for the demo phrase the sound's own pattern tempo)
  --tail SECONDS         time rendered after the last MIDI event (default 3)
  --max-minutes N        refuse a render longer than N minutes (default 360, that is
                         6 hours); raise it to render something longer on purpose

Output:
  -o, --output FILE.wav  the WAV file; written to a temporary file next to it and
                         renamed only when the render succeeded
  --bits 16|24|32        sample format, 32 = float (default 24)
  --mono                 write one channel, (left + right) / 2
  --rate HZ              sample rate (default 48000)
  --block N              block size in samples (default 256)

Other:
  --list-sounds          list the factory sounds and exit
  --list-params          list the parameters and exit
  -q, --quiet            no progress bar and no summary
  -h, --help             this text

Limits, checked before any sound is computed: a render longer than --max-minutes
is refused, and so is one whose WAV file would not fit in the free space of the
output's folder. A MIDI file with a tempo of zero, a division of zero or an SMPTE
rate that does not exist is refused, naming the track and tick where it matters.

Exit codes: 0 done, 1 output could not be written (or would not fit), 2 bad
arguments, 3 unusable sound, state, MIDI file or parameter, or too long a render.
)";
}

juce::String versionText()
{
    return juce::String("kelvatro-render ") + JucePlugin_VersionString + "\n";
}

} // namespace kelrender
