#include "PerformanceRhythm.h"

#include <algorithm>

#include "ParameterTable.h"
#include "ParameterText.h"
#include "Patterns.h"
#include "SoundParameters.h"
#include "TextLook.h"
#include "WindowBridge.h"

namespace keleditor
{

StepLook stepLook(const kel::sound::Pattern* pattern, int index)
{
    StepLook look;
    if (pattern == nullptr || index < 0 || index > 15)
        return look;
    const int semitones = pattern->steps[static_cast<size_t>(index)];
    look.rest = semitones == kel::sound::restStep;
    look.pitch = look.rest ? juce::String("-") : semitones > 0 ? "+" + juce::String(semitones) : juce::String(semitones);
    look.accent = !look.rest && (pattern->accents >> index & 1u) != 0;
    look.slide = !look.rest && (pattern->slides >> index & 1u) != 0;
    return look;
}

juce::Rectangle<int> Rhythm::stepArea() const
{
    // Below the chord row, above the hint.
    const int top = std::max(154, getHeight() - 86);
    return { 0, top, getWidth(), std::max(getHeight() - 30 - top, 25) };
}

Rhythm::Rhythm(SoundParameters& p, WindowBridge& b) : parameters(p), bridge(b)
{
    setName("rhythmPanel");

    patternBox.setName("pattern");
    constexpr const kel::sound::Parameter& pattern = kel::sound::parameterWithId("pattern");
    patternBox.addItem("Off / play normal notes", 1);
    for (int n = 1; n <= kel::sound::patternCount; ++n)
        patternBox.addItem(juce::String(n).paddedLeft('0', 2) + "  " + kel::sound::valueText(pattern, static_cast<float>(n)),
                           n + 1);
    patternBox.setTooltip("Hold a MIDI/preview note to play a 16-step pitch/gate/accent/slide pattern. "
                          "No audio samples or MIDI output.");

    chordBox.setName("chord");
    constexpr const kel::sound::Parameter& chord = kel::sound::parameterWithId("chord");
    for (int n = 0; n <= kel::sound::chordCount; ++n)
        chordBox.addItem(kel::sound::valueText(chord, static_cast<float>(n)), n + 1);

    tempoSlider.setName("tempo");
    tempoSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 20);
    tempoSlider.setScrollWheelEnabled(false);
    tempoSlider.setWantsKeyboardFocus(true);
    tempoSlider.setTooltip("Manual/fallback BPM. Host BPM overrides when Sync is on and the host supplies tempo. "
                           "Disable Sync to use this value.");

    gateSlider.setName("stepGate");
    statusLabel.setName("rhythmStatus");
    acidSlider.setName("acid");

    syncToggle.setName("sync");
    syncToggle.setTooltip("Lock to host BPM and PPQ when transport runs. "
                          "Stopped/no-host notes audition freely at host/fallback tempo.");

    const char* texts[] = { "HELD-NOTE PATTERN", "GATE", "ACID", "CHORD" };
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i].setText(texts[i], juce::dontSendNotification);
    for (juce::Label* label : { &labels[0], &labels[1], &labels[2], &labels[3], &statusLabel })
    {
        label->setFont(juce::Font(smallestText));
        label->setColour(juce::Label::textColourId, muted);
    }

    auto& state = parameters.tree;
    patternAttachment = std::make_unique<ComboBoxAttachment>(state, "pattern", patternBox);
    chordAttachment = std::make_unique<ComboBoxAttachment>(state, "chord", chordBox);
    tempoAttachment = std::make_unique<SliderAttachment>(state, "tempo", tempoSlider);
    gateAttachment = std::make_unique<SliderAttachment>(state, "stepGate", gateSlider);
    acidAttachment = std::make_unique<SliderAttachment>(state, "acid", acidSlider);
    syncAttachment = std::make_unique<ButtonAttachment>(state, "sync", syncToggle);
    percent(gateSlider);
    percent(acidSlider);
    keepValueOnText(tempoSlider);

    for (auto& label : labels)
        addAndMakeVisible(label);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &patternBox, &syncToggle, &tempoSlider, &gateSlider, &acidSlider, &chordBox, &statusLabel })
        addAndMakeVisible(c);

    refresh();
}

Rhythm::~Rhythm()
{
}

void Rhythm::refresh()
{
    const kel::sound::Controls c = parameters.controls();

    // A host that supplies a tempo while synced dictates it.
    tempoSlider.setEnabled(!(c.sync && bridge.published.hostTempo.load()));

    const bool currentEngine = c.engine != 0;
    patternBox.setEnabled(currentEngine);
    chordBox.setEnabled(currentEngine);
    acidSlider.setEnabled(currentEngine);

    statusLabel.setText(juce::String(bridge.published.hostLock.load() ? "HOST LOCK  " : "AUDITION  ")
                            + juce::String(bridge.published.tempo.load(), 1) + " BPM",
                        juce::dontSendNotification);

    // The step display and the footer repaint when what they show changes.
    const int step = bridge.published.step.load();
    if (c.pattern != shownPattern || step != shownStep)
        repaint(stepArea());
    if (currentEngine != shownCurrentEngine)
        repaint(0, getHeight() - 24, getWidth(), 19);
    shownPattern = c.pattern;
    shownStep = step;
    shownCurrentEngine = currentEngine;
}

void Rhythm::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll(panel);

    // Sixteen boxes: the step's number, then what it plays (semitones above
    // the held note, "-" for a rest); an accent lights the box and marks its
    // top in amber, a slide joins the box to the one before along the bottom.
    const kel::sound::Pattern* pattern = kel::sound::findPattern(shownPattern);
    const auto area = stepArea().toFloat();
    const float pitch = static_cast<float>(w - 24) * 0.0625f;
    for (int i = 0; i < 16; ++i)
    {
        const bool active = i == shownStep;
        const auto look = stepLook(pattern, i);
        const juce::Rectangle<float> cell(12.0f + static_cast<float>(i) * pitch, area.getY(), pitch - 3.0f,
                                          area.getHeight());
        const float alpha = look.rest ? 0.05f : active ? 0.45f : look.accent ? 0.3f : 0.14f;
        g.setColour((active ? cyan : violet).withAlpha(alpha));
        g.fillRoundedRectangle(cell, 3.0f);
        if (look.accent)
        {
            g.setColour(amber);
            g.fillRect(cell.getX() + 3.0f, cell.getY() + 1.0f, cell.getWidth() - 6.0f, 3.0f);
        }
        if (look.slide)
        {
            g.setColour(cyan);
            g.fillRect(cell.getX() - 3.0f - pitch * 0.5f, cell.getBottom() - 4.0f, pitch * 0.5f + 6.0f, 3.0f);
        }

        const auto top = cell.withHeight(area.getHeight() * 0.5f).toNearestInt();
        (active ? painted::stepNumberPlaying : painted::stepNumber).use(g);
        g.drawText(juce::String(i + 1), top, juce::Justification::centred, true);
        if (pattern != nullptr)
        {
            painted::stepPitch.use(g);
            g.drawText(look.pitch, cell.withTrimmedTop(area.getHeight() * 0.5f).toNearestInt(),
                       juce::Justification::centred, false);
        }
    }

    painted::pageHint.use(g);
    g.drawText(shownCurrentEngine ? "HOLD A NOTE  /  AMBER = ACCENT  /  GREEN LINE = SLIDE  /  - = REST"
                                  : "CHOOSE A NEW FACTORY SOUND TO USE THE SEQUENCER",
               juce::Rectangle<int>(8, h - 24, w - 16, 19), juce::Justification::centred, true);
}

void Rhythm::resized()
{
    const int w = getWidth();
    const int half = w / 2;

    labels[0].setBounds(12, 3, w - 24, 17);
    patternBox.setBounds(12, 23, w - 24, 27);
    syncToggle.setBounds(12, 58, 104, 27);
    tempoSlider.setBounds(120, 58, w - 132, 27);
    labels[1].setBounds(12, 93, 48, 20);
    gateSlider.setBounds(62, 90, half - 73, 28);
    labels[2].setBounds(half + 8, 93, 42, 20);
    acidSlider.setBounds(half + 50, 90, half - 62, 28);
    labels[3].setBounds(12, 127, 54, 20);
    chordBox.setBounds(68, 124, half - 79, 26);
    statusLabel.setBounds(half + 5, 125, half - 17, 24);
}

} // namespace keleditor
