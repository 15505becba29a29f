#include "Tooltips.h"

namespace keleditor
{

namespace
{

void setIn(juce::Component& c, const NamedTooltip& row)
{
    if (c.getName() == row.name)
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*>(&c);
        if (client != nullptr && row.tooltip != nullptr)
            client->setTooltip(row.tooltip);
        if (c.getTitle().isEmpty())
            c.setTitle(row.title);
        if (client != nullptr)
            c.setHelpText(client->getTooltip());
    }
    for (auto* child : c.getChildren())
        setIn(*child, row);
}

} // namespace

const std::vector<NamedTooltip>& windowTooltips()
{
    static const std::vector<NamedTooltip> rows {
        { "soundName", "Sound name", "The sound that plays; * marks changes since it was loaded or saved." },
        { "soundInfo", "Category and seed", "The sound's category and the seed of its constellation." },
        { "soundDescription", "Sound description", "What the sound is and how to play it." },
        { "SAVE", "Save sound", "Save the sound as a file; your sounds are listed under \"My sounds\" in the library." },
        { "LOAD", "Load sound", "Load a sound file (.kelvatro)." },
        { "<", "Previous sound", "The factory sound before this one." },
        { ">", "Next sound", "The factory sound after this one." },
        { "librarySearch", "Search sounds", "Type to find sounds by name, category or description. Escape returns the keys to "
                          "the keyboard." },
        { "libraryCategory", "Category", "Show one category of sounds, or your own." },
        { "libraryList", "Sounds", "Click a sound to play it; hover for its description." },
        { "keyboard", "Keyboard", "Click the keys, or play them on the computer with the letters written on them; Z and X "
                      "move the letters an octave down and up." },
        { "keyboardOctave", "Computer keys", "Where the computer's letters play; Z and X move them an octave." },
        { "galaxy", "Mutation galaxy", "The mutation galaxy: drag the point outward to mutate the sound toward the nearest species, "
                    "hold Shift for fine moves, double-click to return to the core seed. The line below names "
                    "where the point is." },
        { "performanceTabs", "Performance pages", "The live wheels, and the held-note pattern, acid and chord settings." },
        { "pitchRoute", "Pitch wheel destination", "What the pitch wheel moves." },
        { "modRoute", "Mod wheel destination", "What the mod wheel moves." },
        { "pitchDepth", "Pitch wheel depth", "How far the pitch wheel moves its destination." },
        { "modDepth", "Mod wheel depth", "How far the mod wheel moves its destination." },
        { "bendRange", "Bend range", "How far the pitch wheel bends the pitch, in semitones." },
        { "mpe", "MPE", "Per-note expression for MPE controllers: each note on its own channel bends on its own "
                 "(48 semitones unless the controller sets another range), and its own pressure and timbre (CC 74) "
                 "act where the two settings below send them. Channel 1 is the master channel: its bend, pressure "
                 "and timbre reach every note; a controller's MPE configuration message sets the zones." },
        { "pressureRoute", "Pressure destination", "What each note's own pressure moves, in that note alone: Level "
                           "makes it louder, Tone brighter, Alien drives it harder. Outside MPE, poly aftertouch." },
        { "pressureDepth", "Pressure depth", "How far each note's pressure moves its destination." },
        { "timbreRoute", "Timbre destination", "What each note's own timbre (CC 74, the slide on the key) moves, "
                         "in that note alone: above the centre brighter, louder or driven harder, below it the "
                         "other way." },
        { "timbreDepth", "Timbre depth", "How far each note's timbre moves its destination." },
        { "chord", "Chord", "Every note played becomes this chord." },
        { "stepGate", "Step gate", "How long each pattern step sounds, as a share of the step." },
        { "acid", "Acid", "Accent and slide intensity of the pattern: the acid squelch." },
        // Controls that say what they do themselves, and need a title only.
        { "pitchWheel", "Pitch wheel", nullptr },
        { "modWheel", "Mod wheel", nullptr },
        { "pattern", "Held-note pattern", nullptr },
        { "tempo", "Tempo", nullptr },
        { "zoom", "Window size", nullptr },
        { "help", "Manual", nullptr },
        { "rhythmStatus", "Pattern clock", "Where the pattern's tempo comes from (the host or the window) and the tempo." },
    };
    return rows;
}

void setWindowTooltips(juce::Component& window)
{
    for (const auto& row : windowTooltips())
        setIn(window, row);
}

} // namespace keleditor
