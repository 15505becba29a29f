#include "PerformanceRhythm.h"

#include "ParameterTable.h"
#include "ParameterText.h"
#include "Patterns.h"
#include "SoundParameters.h"
#include "WindowBridge.h"

namespace kelui
{

Rhythm::Rhythm(SoundParameters& p, WindowBridge& b) : parameters(p), bridge(b)
{
    setName("rhythmPanel");

    patternBox.setName("pattern");
    constexpr const kel::Parameter& pattern = kel::parameterWithId("pattern");
    patternBox.addItem("Off / play normal notes", 1);
    for (int n = 1; n <= kel::patternCount; ++n)
        patternBox.addItem(juce::String(n).paddedLeft('0', 2) + "  " + kel::valueText(pattern, static_cast<float>(n)),
                           n + 1);
    patternBox.setTooltip("Hold a MIDI/preview note to play a 16-step pitch/gate/accent/slide pattern. "
                          "No audio samples or MIDI output.");

    chordBox.setName("chord");
    constexpr const kel::Parameter& chord = kel::parameterWithId("chord");
    for (int n = 0; n <= kel::chordCount; ++n)
        chordBox.addItem(kel::valueText(chord, static_cast<float>(n)), n + 1);

    tempoSlider.setName("tempo");
    tempoSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 20);
    tempoSlider.setScrollWheelEnabled(false);
    tempoSlider.setTooltip("Manual/fallback BPM. Host BPM overrides when Sync is on and the host supplies tempo. "
                           "Disable Sync to use this value.");

    gateSlider.setName("stepGate");
    acidSlider.setName("acid");

    syncToggle.setName("sync");
    syncToggle.setTooltip("Lock to host BPM and PPQ when transport runs. "
                          "Stopped/no-host notes audition freely at host/fallback tempo.");

    const char* texts[] = { "HELD-NOTE PATTERN", "GATE", "ACID", "CHORD" };
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i].setText(texts[i], juce::dontSendNotification);
    for (juce::Label* label : { &labels[0], &labels[1], &labels[2], &labels[3], &statusLabel })
    {
        label->setFont(juce::Font(10.5f));
        label->setColour(juce::Label::textColourId, dim);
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
    const kel::Controls c = parameters.controls();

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
        repaint(0, getHeight() - 57, getWidth(), 25);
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

    g.fillAll(bg);

    const kel::Pattern* pattern = kel::findPattern(shownPattern);
    const int step = shownStep;

    const float pitch = static_cast<float>(w - 24) * 0.0625f;
    g.setFont(juce::Font(9.0f));
    for (int i = 0; i < 16; ++i)
    {
        const bool active = i == step;
        const juce::Rectangle<float> cell(12.0f + static_cast<float>(i) * pitch, static_cast<float>(h - 57),
                                          pitch - 3.0f, 25.0f);
        const bool rest = pattern != nullptr && pattern->steps[static_cast<size_t>(i)] == kel::restStep;
        const float alpha = rest ? 0.05f : (active ? 0.45f : 0.14f);
        g.setColour((active ? green : purple).withAlpha(alpha));
        g.fillRoundedRectangle(cell, 3.0f);

        g.setColour(active ? fg : dim);
        g.drawText(juce::String(i + 1),
                   juce::Rectangle<int>(juce::roundToInt(cell.getX()), juce::roundToInt(cell.getY()),
                                        juce::roundToInt(cell.getWidth()), 25),
                   juce::Justification::centred, true);
    }

    g.setColour(dim);
    g.drawText(shownCurrentEngine ? "HOLD A NOTE  /  ACCENTS + RESTS + SLIDES  /  16 STEPS"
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

} // namespace kelui
