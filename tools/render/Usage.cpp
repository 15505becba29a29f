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
  --sound "NAME"         a sound by name, case-insensitive: a factory sound, or one
                         of your own in $XDG_DATA_HOME/kelvatro/sounds (by default
                         ~/.local/share/kelvatro/sounds) by its file name; the
                         start of the name or of one of its words is enough when
                         only one sound matches it
  --sound FILE.kelvatro  a saved sound file
  --state FILE           a saved host state
  --set ID=VALUE         set a parameter in real units, or a choice by its name as
                         --list-params shows it (repeatable; snapped like any
                         parameter change); factory=N loads factory sound N, as
                         --sound N does. A value out of range is clamped, with a
                         line on standard error saying what is used
  --strict               refuse a --set value out of range instead of clamping it

Tuning (default: twelve-tone equal temperament, A = 440 Hz):
  --scale FILE.scl       a Scala scale; without --keyboard-map, key 60 plays its
                         degree 0 at 261.6256 Hz and each key up or down the next
                         degree
  --keyboard-map FILE.kbm  a Scala keyboard mapping: which key plays which degree,
                         the reference key and its frequency; keys it leaves out
                         are silent
  A scale or mapping that cannot be used is refused with one line naming the file
  and the line (exit code 2). A MIDI file's tuning messages (MIDI Tuning Standard,
  real-time single-note and scale/octave changes) retune the notes as they play.

Music:
  --midi FILE.mid        MIDI file (type 0 or 1, all channels, tempo map or SMPTE
                         timing honoured); without it a short demo phrase is played
  --midi-map FILE        controllers learned in the instrument (a map file saved
                         from its window, usually in $XDG_DATA_HOME/kelvatro/midi-maps):
                         the MIDI file's controller moves move their parameters as
                         they did while playing. Without it, a --state file's
                         mappings apply
  --tempo BPM            constant tempo of the simulated host transport, which plays
                         from quarter note 0 (default: the MIDI file's tempo map, or
                         for the demo phrase the sound's own pattern tempo)
  --tail SECONDS         time rendered after the last MIDI event (default 3)
  --max-minutes N        refuse a render longer than N minutes (default 360, that is
                         6 hours); raise it to render something longer on purpose

Output:
  -o, --output FILE.wav  the WAV file (a name ending in .wav, or with no extension);
                         written to a hidden temporary file next to it and renamed
                         only when the render succeeded, so an existing file stays
                         whole until then. A symbolic link is followed to the file it
                         names; a device or a named pipe (/dev/null, /dev/stdout, a
                         pipe another program reads) is written directly. An output
                         that is one of the input files is refused
  --bits 16|24|32        sample format, 32 = float (default 24)
  --mono                 write one channel, (left + right) / 2
  --rate HZ              sample rate (default 48000)
  --block N              block size in samples (default 256)

Other:
  --list-sounds          list the factory sounds and exit
  --list-params          list the parameters and exit
  -q, --quiet            no progress bar and no summary
  -h, --help             this text
  --version              the program's version

Limits, checked before any sound is computed: a render longer than --max-minutes
is refused, and so is one whose WAV file would not fit in the free space of the
output's folder. A MIDI file with a tempo of zero, a division of zero or an SMPTE
rate that does not exist is refused, naming the track and tick where it matters.
Input files must be regular files: a named pipe, a device or a directory is
refused at once. MIDI files are read up to 64 MiB, states up to 4 MiB, sounds and tuning files up to 1 MiB.

SIGINT (Ctrl+C) and SIGTERM end the program at any stage; the temporary file goes
with it, and an existing output file stays as it was.

Exit codes: 0 done, 1 output could not be written (or would not fit), 2 bad
arguments (an output that is an input, or a scale or keyboard mapping that cannot
be used, among them), 3 unusable sound, state, MIDI
file or parameter, or too long a render; 130 after SIGINT, 143 after SIGTERM.
)";
}

juce::String versionText()
{
    return juce::String("kelvatro-render ") + JucePlugin_VersionString + "\n";
}

} // namespace kelrender
