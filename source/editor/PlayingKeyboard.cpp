#include "PlayingKeyboard.h"

#include "TextLook.h"

#include <algorithm>

namespace keleditor
{

PlayingKeyboard::PlayingKeyboard(juce::MidiKeyboardState& keys, Orientation direction)
    : juce::MidiKeyboardComponent(keys, direction)
{
    shiftOctave(0);
}

void PlayingKeyboard::shiftOctave(int octaves)
{
    octave = std::clamp(octave + octaves, lowestOctave, highestOctave);
    // Mapped again from scratch: the notes that letters hold stop, so that no
    // note of the old octave is left sounding.
    clearKeyMappings();
    for (int i = 0; i < letterCount; ++i)
        setKeyPressForNote(juce::KeyPress(letters[i], 0, 0), i);
    setKeyPressBaseOctave(octave);
    repaint();
    if (onOctaveChange)
        onOctaveChange();
}

juce::String PlayingKeyboard::letterFor(int midiNote) const
{
    const int i = midiNote - 12 * octave;
    return i >= 0 && i < letterCount ? juce::String::charToString(letters[i]).toUpperCase() : juce::String();
}

juce::String PlayingKeyboard::letterText() const
{
    return "A = " + juce::MidiMessage::getMidiNoteName(12 * octave, true, true, getOctaveForMiddleC());
}

bool PlayingKeyboard::keyPressed(const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown() && !key.getModifiers().isShiftDown())
        return false;
    const auto c = juce::CharacterFunctions::toLowerCase(key.getTextCharacter());
    if (c == 'z' || c == 'x')
    {
        // A held key repeats: only its first press moves the octave.
        if (!shiftHeld)
            shiftOctave(c == 'z' ? -1 : 1);
        shiftHeld = true;
        return true;
    }
    return juce::MidiKeyboardComponent::keyPressed(key);
}

bool PlayingKeyboard::keyStateChanged(bool isKeyDown)
{
    if (!isDown('z') && !isDown('x') && !isDown('Z') && !isDown('X'))
        shiftHeld = false;
    return juce::MidiKeyboardComponent::keyStateChanged(isKeyDown);
}

juce::String PlayingKeyboard::getWhiteNoteText(int midiNote)
{
    const auto letter = letterFor(midiNote);
    return letter.isNotEmpty() ? letter : juce::MidiKeyboardComponent::getWhiteNoteText(midiNote);
}

void PlayingKeyboard::drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool down, bool over,
                                    juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote(note, g, area, down, over, noteFillColour);
    if (const auto letter = letterFor(note); letter.isNotEmpty())
    {
        painted::keyLetterBlack.use(g);
        g.drawText(letter, area.withTrimmedTop(area.getHeight() * 0.5f), juce::Justification::centred, false);
    }
}

} // namespace keleditor
