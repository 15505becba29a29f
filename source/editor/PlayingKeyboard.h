#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace keleditor
{

// The on-screen keyboard, played with the mouse or the computer's keys: the
// letters A W S E D F T G Y H U J K O L P ; play the notes from a C upwards
// and are written on the keys they play; Z and X move them an octave down
// and up (notes held at the move stop).
class PlayingKeyboard : public juce::MidiKeyboardComponent, public juce::SettableTooltipClient
{
public:
    static constexpr const char* letters = "awsedftgyhujkolp;";
    static constexpr int letterCount = 17;
    static constexpr int lowestOctave = 1;
    static constexpr int highestOctave = 8;

    PlayingKeyboard(juce::MidiKeyboardState& state, Orientation orientation);

    // The octave of the C that A plays (note 12 * octave).
    int letterOctave() const noexcept { return octave; }
    // Moves the letters by `octaves`, within lowestOctave ... highestOctave.
    void shiftOctave(int octaves);
    // The letter written on a note ("A", ";"), or an empty string.
    juce::String letterFor(int midiNote) const;
    // "A = C4": the note that A plays, named as the keyboard names its Cs.
    juce::String letterText() const;

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;

    // Called when the letters move to another octave.
    std::function<void()> onOctaveChange;
    // Whether a key is held now (tests replace it).
    std::function<bool(int keyCode)> isDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };

    // A white key's letter, or the octave's name on a C that no letter plays.
    juce::String getWhiteNoteText(int midiNote) override;

private:
    void drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

    int octave = 6;
    bool shiftHeld = false; // Z or X is held: its repeats move nothing
};

} // namespace keleditor
