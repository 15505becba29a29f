#include "PluginEditor.h"

#include "Engine.h"
#include "Manual.h"
#include "Palette.h"
#include "PerformanceStyle.h"
#include "TextLook.h"
#include "PluginProcessor.h"
#include "ParameterText.h"
#include "FactorySounds.h"
#include "Tooltips.h"
#include "Zoom.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ControllerMenu.h"
#include "MidiMapFile.h"

namespace keleditor
{

namespace
{

struct KnobInfo
{
    const char* id;
    const char* title;
    const char* tooltip;
};

// Row k of this table is knob k; its accent is accent(k).
const std::array<KnobInfo, Editor::knobCount> knobTable { {
    { "matter", "MATTER", "Tone brightness." },
    { "alien", "ALIEN", "FM, ring modulation and wavefold intensity." },
    { "motion", "MOTION", "Living pitch and rhythmic amplitude movement." },
    { "bloom", "BLOOM", "Attack and release scaling; each genome has its own ADSR shape." },
    { "space", "ORBIT ECHO", "Modulated stereo cross-feedback echo amount." },
    { "gain", "OUTPUT", "Master output. Kept unchanged when browsing factory sounds." },
    { "depth", "MUTATION",
      "How far the galaxy can depart from the central seed. Start at 100% for dramatic changes." },
    { "resonator", "RESONATOR", "Tuned cross-feedback comb resonator. Zero bypasses it." },
    { "shatter", "SHATTER",
      "Parallel rate and bit reduction; galaxy DNA changes the damage character. Zero bypasses it." },
    { "halo", "HALO", "Diffuse four-line reverb with genetic decay and damping. Zero bypasses it." },
    { "weird", "WEIRDNESS",
      "Nonlinear DNA pressure, phase feedback and irregular frequency movement. Zero keeps v0.2 character." },
} };

// Genes shown by the small bars under the knob column.
constexpr std::array<int, 6> barGenes { 5, 8, 16, 19, 20, 21 };

// Length of the lit part of the header meter and whether it shows loud.
std::pair<float, bool> meterLook(float level)
{
    return { std::min(140.0f * level, 50.0f), level > 0.7f };
}

// The scale the window system already gives windows on the main display.
double systemScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->scale : 1.0;
}

} // namespace

Editor::Editor(KelvatroProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      kelvatro(owner),
      soundFolder(userSoundFolder()),
      galaxy(owner.sound, owner.bridge),
      performancePanel(owner.sound, owner.bridge),
      browser(owner.sound, soundFolder),
      keyboard(owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      zoom(*this, owner.windowZoom, startZoomHere(systemScale()))
{
    setUpKeyboard();
    addPanels();
    addButtons();
    addSoundLabels();

    // Installed once every child is in place: the change reaches all of them, so
    // widgets that were set up before they had a parent (slider text boxes)
    // take the window's colours too.
    setLookAndFeel(&look);

    connectActions();
    // The performance pages are the tabs' children only while shown.
    for (juce::Component* c : { (juce::Component*) this, (juce::Component*) &performancePanel.wheels,
                                (juce::Component*) &performancePanel.rhythm })
        setWindowTooltips(*c);
    setFocusOrder();
    showWarning = [](const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
    };
    confirmReplace = [this](const juce::File& file, std::function<void(bool)> answer) {
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::QuestionIcon, "Replace sound?",
            "\"" + file.getFileName() + "\" already exists. Do you want to replace it?", "Replace", "Cancel", this,
            juce::ModalCallbackFunction::create([answer](int result) { answer(result != 0); }));
    };

    zoom.limits.setSizeLimits(900, 650, 1700, 1120);
    setConstrainer(&zoom.limits);
    setResizable(true, true);
    setSize(1280, 860);
    zoom.start();

    showControllers();
    refresh();
}

void Editor::setUpKeyboard()
{
    keyboard.setAvailableRange(36, 96);
    keyboard.setLowestVisibleKey(48);
    keyboard.setWantsKeyboardFocus(true);
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, whiteKey);
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, blackKey);
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, cyan.withAlpha(0.6f));
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, violet.withAlpha(0.2f));
    keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, keyText);
    octaveLabel.setFont(juce::Font(smallestText));
    octaveLabel.setColour(juce::Label::textColourId, muted);
    octaveLabel.setJustificationType(juce::Justification::centredRight);
    keyboard.onOctaveChange = [this] {
        octaveLabel.setText(keyboard.letterText() + "   /   Z  X  OCTAVE", juce::dontSendNotification);
    };
    keyboard.onOctaveChange();
    addAndMakeVisible(octaveLabel);
    addAndMakeVisible(tuningBar);
}

void Editor::addPanels()
{
    galaxy.setName("galaxy");
    performancePanel.setName("performancePanel");
    browser.setName("soundLibrary");
    keyboard.setName("keyboard");

    addAndMakeVisible(galaxy);
    addChildComponent(performancePanel);
    addAndMakeVisible(browser);
    addAndMakeVisible(keyboard);
    for (int k = 0; k < knobCount; ++k)
    {
        addAndMakeVisible(knobs[(size_t) k]);
        configureKnob(k);
        addAndMakeVisible(knobLabels[(size_t) k]);
    }
}

void Editor::addButtons()
{
    newStarsButton.setTooltip("Generate new mutation paths around the same core seed. Move outward to hear them.");
    captureButton.setTooltip("Keep this exact sound genome as the new central seed, then explore fresh stars. "
                             "Undo restores the previous constellation.");
    captureButton.getProperties().set("primary", true);
    undoButton.setTooltip("Undo the last change of sound (from the library, CAPTURE, NEW STARS or LOAD); click again to redo.");
    homeButton.setTooltip("Return to the core seed.");
    panicButton.setTooltip("Stop MIDI/preview voices and clear all effect tails.");
    performButton.setTooltip("Pitch/mod wheel destinations, bend range, depths, live wheels and held-note "
                             "loop/acid/chord controls.");
    performButton.setClickingTogglesState(true);
    auditionToggle.setTooltip("When no MIDI notes are held, dragging the galaxy auditions a separate C note. "
                              "Release stops preview without releasing your MIDI notes.");
    auditionToggle.setToggleState(true, juce::dontSendNotification);
    helpButton.setName("help");
    helpButton.setTooltip("Open the manual: how to play, every page of the window, what to do when there is no sound.");

    for (auto* b : { &newStarsButton, &captureButton, &undoButton, &homeButton, &panicButton, &saveButton,
                     &loadButton, &previousButton, &nextButton, &performButton, &zoom.button, &helpButton })
        addAndMakeVisible(*b);
    addAndMakeVisible(auditionToggle);
}

void Editor::addSoundLabels()
{
    nameLabel.setFont(juce::Font(22.0f, juce::Font::bold));
    nameLabel.setColour(juce::Label::textColourId, text);
    infoLabel.setFont(juce::Font(12.0f));
    infoLabel.setColour(juce::Label::textColourId, muted);
    descriptionLabel.setFont(juce::Font(12.0f, juce::Font::italic));
    descriptionLabel.setColour(juce::Label::textColourId, muted);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(infoLabel);
    addAndMakeVisible(descriptionLabel);
}

void Editor::connectActions()
{
    newStarsButton.onClick = [this] {
        snapshot();
        kelvatro.newBranches();
        refresh();
    };
    captureButton.onClick = [this] {
        snapshot();
        kelvatro.captureSound();
        refresh();
    };
    undoButton.onClick = [this] {
        undo();
        refresh();
    };
    homeButton.onClick = [this] {
        kelvatro.setPhysical("x", 0.5f, true);
        kelvatro.setPhysical("y", 0.5f, true);
    };
    panicButton.onClick = [this] { kelvatro.bridge.requests.panic.exchange(true); };
    previousButton.onClick = [this] { stepSound(SoundStep::previous); };
    nextButton.onClick = [this] { stepSound(SoundStep::next); };
    saveButton.onClick = [this] { fileDialog(true); };
    loadButton.onClick = [this] { fileDialog(false); };
    performButton.onClick = [this] { togglePerform(); };
    auditionToggle.onClick = [this] { toggleAudition(); };
    helpButton.onClick = [this] {
        if (!openManual() && showWarning)
            showWarning("No manual found", "The manual is installed with the package under /usr/share/doc/kelvatro.");
    };
    browser.onChoose = [this](int index) { chooseSound(index); };
    browser.onChooseFile = [this](const UserSound& sound) { load(sound); };
    browser.userSoundName = [this] { return kelvatro.userSoundName(); };
    // The sound that plays follows its file: to a new name, or, deleted, it
    // plays on as unsaved.
    browser.onRenamed = [this](const UserSound& sound, const juce::File& renamed) {
        if (kelvatro.userSoundName() == sound.name)
            kelvatro.renameUserSound(renamed.getFileNameWithoutExtension());
        refresh();
    };
    browser.onDeleted = [this](const UserSound& sound) {
        if (kelvatro.userSoundName() == sound.name)
            kelvatro.userSoundFileGone();
        refresh();
    };
    galaxy.onRelease = [this] { keyboard.grabKeyboardFocus(); };
    galaxy.menu = [this] { return galaxyMenu(); };
    galaxy.onMenuItem = [this](int item) {
        const int offset = item >= ControllerMenu::learnItem + ControllerMenu::offsetStep
                               ? ControllerMenu::offsetStep
                               : 0;
        controllerItem(item, kel::sound::parameterIndex(offset == 0 ? "x" : "y"), offset);
    };
    for (juce::Component* page : { (juce::Component*) &performancePanel.wheels, (juce::Component*) &performancePanel.rhythm })
        for (auto* c : page->getChildren())
            if (auto* control = dynamic_cast<Learnable*>(c))
            {
                const auto* parameter = kelvatro.parameters.getParameter(c->getName());
                jassert(parameter != nullptr);
                const int row = kel::sound::parameterIndex(c->getName().toRawUTF8());
                if (!kel::midi::MidiMap::canMap(row))
                    continue;
                const auto title = parameter->getName(64);
                control->menu = [this, row, title] {
                    juce::PopupMenu menu;
                    menu.addSectionHeader(title);
                    ControllerMenu::add(menu, kelvatro.midiLearning, row);
                    return menu;
                };
                control->menuChosen = [this, row](int item) { controllerItem(item, row, 0); };
                performanceControls.emplace_back(control, row);
            }
    browser.search.addKeyListener(&searchKeys);
    searchKeys.onEscape = [this] { keyboard.grabKeyboardFocus(); };
}

void Editor::setFocusOrder()
{
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    std::vector<juce::Component*> order { &previousButton, &nextButton, &saveButton, &loadButton, &zoom.button,
                                          &helpButton, &panicButton, &browser, &newStarsButton, &captureButton,
                                          &undoButton, &homeButton, &auditionToggle, &performButton,
                                          &performancePanel, &galaxy };
    for (auto& knob : knobs)
    {
        order.push_back(&knob);
        for (auto* box : knob.getChildren())
            box->setWantsKeyboardFocus(false);
    }
    order.push_back(&keyboard);
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->setExplicitFocusOrder(static_cast<int>(i) + 1);
}

Editor::~Editor()
{
    kelvatro.bridge.requests.audition.exchange(false);
    browser.search.removeKeyListener(&searchKeys);
    setLookAndFeel(nullptr);
}

void Editor::configureKnob(int k)
{
    const auto& info = knobTable[(size_t) k];
    auto& knob = knobs[(size_t) k];
    auto& label = knobLabels[(size_t) k];
    const auto colour = accent(k);

    knob.setName(info.id);
    knob.setTitle(info.title);
    knob.setTooltip(juce::String(info.tooltip) + knobHowTo);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 64, 19);
    knob.setScrollWheelEnabled(false);
    knob.getProperties().set("accent", (int) colour.getARGB());

    attachments[(size_t) k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        kelvatro.parameters, info.id, knob);

    // The attachment installs the parameter's own texts; the knobs show percent,
    // as hosts do, and read what is typed as percent.
    knob.textFromValueFunction = [](double v) { return juce::String(kel::sound::percentText(v)); };
    readTypedPercent(knob);
    knob.updateText();

    if (auto* parameter = kelvatro.parameters.getParameter(info.id))
        knob.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()));

    const int row = kel::sound::parameterIndex(info.id);
    knob.extendMenu = [this, row](juce::PopupMenu& m) { ControllerMenu::add(m, kelvatro.midiLearning, row); };
    knob.onExtraItem = [this, row](int item) { controllerItem(item, row, 0); };

    label.setText(info.title, juce::dontSendNotification);
    label.setName(juce::String(info.id) + "Label");
    label.setJustificationType(juce::Justification::centred);
    label.setFont(juce::Font(smallestText, juce::Font::bold));
    label.setColour(juce::Label::textColourId, colour);
}

void Editor::resized()
{
    // Beyond the design size the contents grow with the window: each child
    // is laid out in layout pixels and drawn larger by the same factor.
    growth = contentScale(getWidth(), getHeight());
    const auto inLayout = [this](int size) { return static_cast<int>(std::ceil(static_cast<float>(size) / growth - 0.001f)); };
    layoutWidth = inLayout(getWidth());
    layoutHeight = inLayout(getHeight());
    const auto grown = growth > 1.0f ? juce::AffineTransform::scale(growth) : juce::AffineTransform();
    // The resizing corner places itself in the window's own pixels; the
    // tooltips are placed by the look at their scale.
    for (auto* child : getChildren())
        if (child != resizableCorner.get())
            child->setTransform(grown);
    tooltips.setTransform(grown);
    look.tooltipScale = growth;

    const int W = layoutWidth;
    const int H = layoutHeight;

    const bool wide = W > 1049;
    leftWidth = wide ? 220 : 188;
    knobWidth = wide ? 232 : 194;
    const int L = leftWidth;
    const int R = knobWidth;
    const int T = top;
    // A short window keeps the six knobs' dials at least as wide as their
    // values: the keyboard and the lower strip give up a few pixels, and the
    // knob column's rows sit closer.
    const bool compact = H < compactBelow;
    const int keysHeight = compact ? 48 : 59;
    const int stripHeight = compact ? 117 : 125;
    const int keysTop = H - 32 - keysHeight;
    const int stripBottom = keysTop - 19;
    mainHeight = stripBottom - stripHeight - (compact ? 8 : 17) - T;
    const int M = mainHeight;

    browser.setBounds(20, T, L, stripBottom - T);

    galaxyArea = { L + 34, T, W - L - R - 66, M };
    const auto G = galaxyArea;
    galaxy.setBounds(G);
    performancePanel.setBounds(G.getX(), G.getY() + 37, G.getWidth(), std::max(G.getHeight() - 37, 0));

    bottomStrip = { G.getX(), stripBottom - stripHeight, W - G.getX() - 20, stripHeight };
    const auto B = bottomStrip;

    // Action row across the top of the galaxy: every text at full width,
    // tighter where the galaxy is narrow. (x in the galaxy, width) of each.
    struct Slot
    {
        juce::Component* control;
        int x, width;
    };
    const std::array<Slot, 6> wideRow { { { &newStarsButton, 5, 82 },
                                          { &captureButton, 92, 82 },
                                          { &undoButton, 179, 52 },
                                          { &homeButton, 236, 52 },
                                          { &auditionToggle, 294, 92 },
                                          { &performButton, 389, 78 } } };
    const std::array<Slot, 6> narrowRow { { { &newStarsButton, 5, 82 },
                                            { &captureButton, 92, 70 },
                                            { &undoButton, 167, 50 },
                                            { &homeButton, 222, 50 },
                                            { &auditionToggle, 277, 92 },
                                            { &performButton, 374, 74 } } };
    for (const auto& slot : G.getWidth() > 499 ? wideRow : narrowRow)
        slot.control->setBounds(G.getX() + slot.x, T + 3, slot.width, 27);

    // Knob column: three rows of two above the gene bars; each value keeps a
    // few pixels from the title below it.
    const int x0 = W - R - 20;
    const int pitch = (M - (compact ? 21 : 26)) / 3;
    const int labelTop = compact ? 4 : 8;
    const int labelHeight = compact ? 16 : 18;
    const int knobGap = compact ? 16 : 20;
    const int knobHeight = std::min(pitch - knobGap - (compact ? 3 : 4), 118);
    for (int i = 0; i < 6; ++i)
    {
        const int c = i % 2;
        const int r = i / 2;
        const juce::Rectangle<int> label { x0 + c * (R / 2), T + r * pitch + labelTop, R / 2, labelHeight };
        knobLabels[(size_t) i].setBounds(label);
        knobs[(size_t) i].setBounds(label.getX() + (R / 2 - 94) / 2, label.getY() + knobGap, 94, knobHeight);
    }

    // Lower strip: five cells.
    const int w = B.getWidth() / 5;
    for (int j = 0; j < 5; ++j)
    {
        knobLabels[(size_t) (6 + j)].setBounds(B.getX() + j * w + 3, B.getY() + 6, w - 6, 17);
        knobs[(size_t) (6 + j)].setBounds(B.getX() + j * w + (w - 80) / 2, B.getY() + 24, 80, stripHeight - 37);
    }

    keyboard.setBounds(20, keysTop, W - 40, keysHeight);
    octaveLabel.setBounds(W - 260, H - 27, 240, 20);
    // The tuning row beside the footer's line where the window is wide enough
    // for both, in its place where it is not.
    const int tuningLeft = W >= 1070 ? 300 : 20;
    tuningBar.setBounds(tuningLeft, H - 28, W - 290 - tuningLeft, 22);
    keyboard.setKeyWidth(static_cast<float>(W - 40) / 36.0f);

    // Header.
    nameLabel.setBounds(L + 34, 15, W - L - 270, 32);
    previousButton.setBounds(L + 37, 59, 30, 25);
    nextButton.setBounds(L + 73, 59, 30, 25);
    infoLabel.setBounds(L + 115, 58, W - L - 368, 26);
    descriptionLabel.setBounds(L + 34, 97, W - L - R - 66, 17);
    saveButton.setBounds(W - 185, 18, 76, 28);
    loadButton.setBounds(W - 100, 18, 76, 28);
    panicButton.setBounds(W - 100, 58, 76, 27);
    zoom.button.setBounds(W - 188, 58, 54, 27);
    helpButton.setBounds(W - 130, 58, 26, 27);
}

juce::String Editor::getTooltip()
{
    return readoutTooltip((getMouseXYRelative().toFloat() / growth).toInt());
}

juce::String Editor::readoutTooltip(juce::Point<int> p) const
{
    const int W = layoutWidth;
    if (juce::Rectangle<int>(W - 247, 64, 56, 28).contains(p))
        return "Output level (amber when loud) and the voices sounding now, out of the "
               + juce::String(kel::synth::Engine::playableVoices) + " that can play at once.";
    if (juce::Rectangle<int>(W - knobWidth - 10, top + mainHeight - 22, knobWidth - 10, 18).contains(p))
        return "Six genes of the sound as it plays now: the galaxy and the wheels move them.";
    return {};
}

void Editor::setScaleFactor(float newScale)
{
    zoom.setHostScale(newScale);
}

bool Editor::isInterestedInFileDrag(const juce::StringArray& files)
{
    for (const auto& f : files)
        if (TuningBar::isTuningFile(f))
            return true;
    return false;
}

void Editor::filesDropped(const juce::StringArray& files, int, int)
{
    for (const auto& f : files)
        if (TuningBar::isTuningFile(f))
            tuningBar.loadFile(juce::File(f));
}

bool Editor::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && kelvatro.midiLearning.armed() >= 0)
    {
        kelvatro.midiLearning.cancel();
        showControllers();
        return true;
    }
    return zoom.keyPressed(key) || juce::AudioProcessorEditor::keyPressed(key);
}

std::vector<Editor::PaintedLine> Editor::paintedLines() const
{
    const int W = layoutWidth;
    const int H = layoutHeight;
    const int L = leftWidth;
    const auto B = bottomStrip;
    const auto left = juce::Justification::centredLeft;
    // The subtitle and the version may reach as far as the sound's arrows.
    std::vector<PaintedLine> lines {
        { painted::title, "K E L V A T R O", { 24, 19, L - 4, 32 }, left },
        { painted::subtitle, "GENETIC CONSTELLATION INSTRUMENT", { 25, 54, L + 4, 18 }, left },
        { painted::version, "v" JucePlugin_VersionString "  /  PERFORMANCE BUILD", { 25, 74, L + 4, 16 }, left },
        { painted::hint, "MOVE OUTWARD TO MUTATE  /  CAPTURE TO KEEP EXPLORING",
          { B.getX() + 8, B.getBottom() + 1, B.getWidth() - 16, 14 }, juce::Justification::centred },
        { painted::voices, juce::String(shownVoices) + " / " + juce::String(kel::synth::Engine::playableVoices),
          { W - 243, 75, 50, 15 }, juce::Justification::centred },
    };
    if (tuningBar.getX() > 22)
        lines.push_back({ painted::footer, "SOMETHING UNKNOWN. SOMETHING YOU REMEMBER.",
                          { 22, H - 25, tuningBar.getX() - 30, 16 }, left });
    return lines;
}

void Editor::paint(juce::Graphics& g)
{
    g.addTransform(juce::AffineTransform::scale(growth));
    const int W = layoutWidth;
    const int R = knobWidth;
    const int T = top;
    const int M = mainHeight;
    const auto B = bottomStrip;

    g.fillAll(background);

    // Header band.
    g.setGradientFill(juce::ColourGradient(headerTop, 0.0f, 0.0f, background, (float) W, 100.0f,
                                           false));
    g.fillRect(0, 0, W, 96);
    g.setColour(edge.withAlpha(0.5f));
    g.drawHorizontalLine(96, 20.0f, (float) (W - 20));

    // Knob column and lower strip panels.
    g.setColour(panel);
    g.fillRoundedRectangle(juce::Rectangle<int>(W - R - 20, T, R, M).toFloat(), 12.0f);
    g.fillRoundedRectangle(B.toFloat(), 12.0f);
    g.setColour(edge.withAlpha(0.6f));
    for (int i = 1; i <= 4; ++i)
        g.drawVerticalLine(B.getX() + B.getWidth() * i / 5, (float) (B.getY() + 13),
                           (float) (B.getY() + B.getHeight() - 13));

    // Gene bars.
    const int slot = (R - 28) / 6;
    const float barWidth = (float) (slot - 4);
    for (int i = 0; i < (int) barGenes.size(); ++i)
    {
        const float bx = (float) (W - R - 6 + i * slot);
        const float by = (float) (T + M - 14);
        g.setColour(edge);
        g.fillRoundedRectangle(bx, by, barWidth, 3.0f, 1.0f);
        g.setColour(accent(i).withAlpha(0.7f));
        g.fillRoundedRectangle(bx, by, shownGenes[(size_t) i] * barWidth, 3.0f, 1.0f);
    }

    // Output meter.
    g.setColour(edge);
    g.fillRoundedRectangle((float) (W - 245), 69.0f, 50.0f, 3.0f, 1.0f);
    const auto [litLength, loud] = meterLook(displayLevel);
    g.setColour(loud ? amber : cyan);
    g.fillRoundedRectangle((float) (W - 245), 69.0f, litLength, 3.0f, 1.0f);

    for (const auto& line : paintedLines())
    {
        line.look.use(g);
        g.drawText(line.text, line.box, line.justification, true);
    }
}

void Editor::showControllers()
{
    for (std::size_t k = 0; k < knobs.size(); ++k)
    {
        const int row = kel::sound::parameterIndex(knobTable[k].id);
        knobs[k].setBadge(ControllerMenu::badge(kelvatro.midiLearning, row));
        const auto line = ControllerMenu::tooltipLine(kelvatro.midiLearning, row);
        knobs[k].setTooltip(juce::String(knobTable[k].tooltip) + knobHowTo + (line.isEmpty() ? "" : "\n" + line));
    }
    for (auto [control, row] : performanceControls)
        control->showController(ControllerMenu::badge(kelvatro.midiLearning, row),
                                ControllerMenu::tooltipLine(kelvatro.midiLearning, row));
    // The galaxy's tooltip as the window's table gave it, then a line for x and y.
    static const juce::Identifier baseTooltip { "baseTooltip" };
    if (!galaxy.getProperties().contains(baseTooltip))
        galaxy.getProperties().set(baseTooltip, galaxy.getTooltip());
    juce::StringArray badges;
    auto tooltip = galaxy.getProperties()[baseTooltip].toString();
    for (const char* id : { "x", "y" })
    {
        const int row = kel::sound::parameterIndex(id);
        const juce::String axis = juce::String(id).toUpperCase();
        if (const auto b = ControllerMenu::badge(kelvatro.midiLearning, row); b.isNotEmpty())
            badges.add(axis + " " + b);
        if (const auto line = ControllerMenu::tooltipLine(kelvatro.midiLearning, row); line.isNotEmpty())
            tooltip += "\n" + axis + ": " + line;
    }
    galaxy.setBadge(badges.joinIntoString("  "));
    galaxy.setTooltip(tooltip);
}

void Editor::controllerItem(int item, int row, int offset)
{
    if (bool save = false; ControllerMenu::isMapFileItem(item, offset, save))
        midiMapDialog(save);
    else
        ControllerMenu::choose(item, kelvatro.midiLearning, row, offset);
    showControllers();
}

juce::PopupMenu Editor::galaxyMenu()
{
    juce::PopupMenu menu;
    int offset = 0;
    for (const auto& [id, title] : { std::pair { "x", "Galaxy X (across)" }, std::pair { "y", "Galaxy Y (up)" } })
    {
        menu.addSectionHeader(title);
        ControllerMenu::add(menu, kelvatro.midiLearning, kel::sound::parameterIndex(id), offset);
        offset += ControllerMenu::offsetStep;
    }
    return menu;
}

void Editor::midiMapDialog(bool save)
{
    const auto folder = midiMapFolder();
    folder.createDirectory();
    const juce::String extension(kel::midi::midiMapExtension.data(), kel::midi::midiMapExtension.size());
    chooser = std::make_unique<juce::FileChooser>(save ? "Save MIDI map" : "Load MIDI map",
                                                  save ? folder.getChildFile("Controllers" + extension) : folder,
                                                  "*" + extension);
    const int chooserFlags = (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<Editor> safe(this);
    chooser->launchAsync(chooserFlags, [safe, save, extension](const juce::FileChooser& fc) {
        if (safe == nullptr || fc.getResult() == juce::File())
            return;
        safe->midiMapChosen(fc.getResult().withFileExtension(save ? extension : fc.getResult().getFileExtension()), save);
    });
}

void Editor::midiMapChosen(const juce::File& file, bool save)
{
    const auto path = file.getFullPathName().toStdString();
    const auto error = save ? kelmidimap::save(kelvatro.midiLearning, path) : kelmidimap::load(kelvatro.midiLearning, path);
    showControllers();
    if (!error.empty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               save ? "The MIDI map was not saved" : "The MIDI map was not loaded",
                                               file.getFileName() + ": " + juce::String(error)
                                                   + (save ? "" : "\nThe controllers stay as they were."));
}

void Editor::refresh()
{
    tuningBar.refresh();
    if (kelvatro.midiLearning.poll(kelvatro.mpeShown.load()) >= 0 || kelvatro.midiLearning.armed() >= 0)
        showControllers();
    const float levelBefore = displayLevel;
    const int voicesBefore = shownVoices;
    const auto genesBefore = shownGenes;

    displayLevel = std::max(0.88f * displayLevel, kelvatro.bridge.published.meterPeak.load());
    shownVoices = kelvatro.bridge.published.voices.load();
    const auto c = kelvatro.controls();
    const auto genes = kel::sound::genome(kelvatro.bridge.withWheelsShown(c));
    for (size_t i = 0; i < barGenes.size(); ++i)
        shownGenes[i] = genes[(size_t) barGenes[i]];

    nameLabel.setText(kelvatro.soundName() + (kelvatro.soundModified.load() ? " *" : ""),
                      juce::dontSendNotification);

    const int f = static_cast<int>(kelvatro.sound.factory());
    const juce::String category = (f >= 0 && f < kel::sound::factorySoundCount) ? juce::String(kel::sound::factorySounds[(size_t) f].category)
                                                             : juce::String("Your own discovery");
    infoLabel.setText(category + "   /   SEED " + juce::String(c.seed), juce::dontSendNotification);
    descriptionLabel.setText(f >= 0 && f < kel::sound::factorySoundCount ? juce::String::fromUTF8(kel::sound::factorySounds[(size_t) f].description)
                                                            : juce::String(),
                             juce::dontSendNotification);

    undoButton.setEnabled(undoState.isValid());
    captureButton.setEnabled(c.engine != 0);

    browser.collectUserSounds();
    browser.selectCurrentSound();

    galaxy.auditionEnabled = auditionToggle.getToggleState();
    zoom.follow();

    repaintReadouts(levelBefore, voicesBefore, genesBefore);
}

void Editor::repaintReadouts(float levelBefore, int voicesBefore, const std::array<float, 6>& genesBefore)
{
    const int W = layoutWidth;
    if (meterLook(levelBefore) != meterLook(displayLevel))
        repaintLayout({ W - 246, 68, 52, 5 });
    if (voicesBefore != shownVoices)
        repaintLayout({ W - 243, 75, 50, 15 });
    if (genesBefore != shownGenes)
        repaintLayout({ W - knobWidth - 7, top + mainHeight - 15, knobWidth, 5 });
}

void Editor::repaintLayout(juce::Rectangle<int> area)
{
    repaint(area.toFloat().transformedBy(juce::AffineTransform::scale(growth)).getSmallestIntegerContainer());
}

void Editor::snapshot()
{
    undoState = kelvatro.soundSnapshot();
}

void Editor::undo()
{
    if (!undoState.isValid())
        return;
    auto current = kelvatro.soundSnapshot();
    kelvatro.restoreSound(undoState, true);
    undoState = current;
}

void Editor::stepSound(SoundStep step)
{
    chooseSound(kelvatro.getCurrentProgram() + static_cast<int>(step));
}

void Editor::chooseSound(int index)
{
    snapshot();
    kelvatro.loadFactorySound((index + kel::sound::factorySoundCount) % kel::sound::factorySoundCount, true);
    refresh();
}

void Editor::togglePerform()
{
    const bool perform = performButton.getToggleState();
    performancePanel.setVisible(perform);
    galaxy.setVisible(!perform);
}

void Editor::toggleAudition()
{
    galaxy.auditionEnabled = auditionToggle.getToggleState();
    if (!galaxy.auditionEnabled)
        kelvatro.bridge.requests.audition.exchange(false);
}

juce::File Editor::dialogStart(bool save)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (!save)
        return lastFolder.isDirectory() ? lastFolder : soundFolder.isDirectory() ? soundFolder : home;

    soundFolder.createDirectory();
    return (soundFolder.isDirectory() ? soundFolder : home)
        .getChildFile(soundFileName(kelvatro.soundName()) + ".kelvatro");
}

void Editor::fileDialog(bool save)
{
    const auto start = dialogStart(save);
    const juce::String title = save ? "Save KELVATRO sound" : "Load KELVATRO sound";
    chooser = std::make_unique<juce::FileChooser>(title, start, "*.kelvatro", true, false);

    const int mode = save ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting)
                           : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    juce::Component::SafePointer<Editor> safe(this);
    chooser->launchAsync(mode, [safe, save](const juce::FileChooser& fc) {
        if (safe == nullptr)
            return;
        const auto file = fc.getResult();
        if (file == juce::File())
            return;
        safe->fileChosen(file, save);
    });
}

void Editor::fileChosen(const juce::File& file, bool save)
{
    lastFolder = file.getParentDirectory();
    if (save)
    {
        // The dialog asked about the file it returned, not about the one with
        // the ending added.
        const auto target = soundFileToWrite(file);
        if (target == file || !target.exists() || !confirmReplace)
        {
            saveTo(target);
            return;
        }
        juce::Component::SafePointer<Editor> safe(this);
        confirmReplace(target, [safe, target](bool replace) {
            if (safe != nullptr && replace)
                safe->saveTo(target);
        });
        return;
    }

    load({ file.getFullPathName().toStdString(), file, file.getFileNameWithoutExtension() });
}

void Editor::load(const UserSound& sound)
{
    snapshot();
    if (!kelvatro.loadSoundFile(sound.path, sound.name) && showWarning)
        showWarning("Load failed", "Choose a valid KELVATRO sound file (maximum 1 MB).");
    refresh();
}

void Editor::saveTo(const juce::File& file)
{
    if (kelvatro.saveSoundFile(file))
        browser.rescanUserSounds();
    else if (showWarning)
        showWarning("Save failed", "The sound could not be saved here.");
    refresh();
}

} // namespace keleditor
