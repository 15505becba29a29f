#include "PerformanceWheels.h"

#include "ParameterTable.h"
#include "ParameterText.h"
#include "SoundParameters.h"
#include "TextLook.h"
#include "WindowBridge.h"
#include "Wheels.h"

#include <algorithm>

namespace keleditor
{
namespace
{

void setUpWheel(juce::Slider& wheel, const char* name, double minimum, juce::Colour thumb, const char* tooltip)
{
    wheel.setName(name);
    wheel.setRange(minimum, 1.0, 0.0);
    wheel.setSliderStyle(juce::Slider::LinearVertical);
    wheel.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    wheel.setScrollWheelEnabled(false);
    wheel.setDoubleClickReturnValue(true, 0.0);
    wheel.setColour(juce::Slider::thumbColourId, thumb);
    wheel.setTooltip(tooltip);
}

} // namespace

Wheels::Wheels(SoundParameters& p, WindowBridge& b) : parameters(p), bridge(b)
{
    setName("wheelPanel");

    setUpWheel(pitchWheel, "pitchWheel", -1.0, cyan,
               "Live pitch wheel on MIDI channel 1. Springs to centre on release. "
               "Hardware pitch wheel is also supported per MIDI channel.");
    setUpWheel(modWheel, "modWheel", 0.0, violet,
               "Live mod wheel (CC1), channel 1. Latches on release. Double click resets to zero.");
    pitchWheel.setValue(0.0, juce::dontSendNotification);
    modWheel.setValue(0.0, juce::dontSendNotification);
    pitchWheel.onValueChange = [this] { sendPitch(); };
    // Released: back to the centre at once, which sends the 0.
    pitchWheel.onDragEnd = [this] { pitchWheel.setValue(0.0, juce::sendNotificationSync); };
    modWheel.onValueChange = [this] { sendMod(); };

    pitchDepth.setName("pitchDepth");
    modDepth.setName("modDepth");
    pitchRoute.setName("pitchRoute");
    modRoute.setName("modRoute");
    bendRange.setName("bendRange");
    constexpr const kel::sound::Parameter& pitchRouteRow = kel::sound::parameterWithId("pitchRoute");
    constexpr const kel::sound::Parameter& modRouteRow = kel::sound::parameterWithId("modRoute");
    for (int i = 0; i < kel::sound::wheelDestinationCount; ++i)
    {
        pitchRoute.addItem(kel::sound::valueText(pitchRouteRow, static_cast<float>(i)), i + 1);
        modRoute.addItem(kel::sound::valueText(modRouteRow, static_cast<float>(i)), i + 1);
    }
    constexpr const kel::sound::Parameter& bend = kel::sound::parameterWithId("bendRange");
    for (int n = static_cast<int>(bend.min); n <= static_cast<int>(bend.max); ++n)
        bendRange.addItem(kel::sound::valueText(bend, static_cast<float>(n)), n);

    resetButton.setName("resetWheels");
    resetButton.setTooltip("Centre transient wheels without releasing MIDI notes. Routes and depths are kept.");
    resetButton.onClick = [this] { resetWheels(); };
    mpeToggle.setName("mpe");
    pressureRoute.setName("pressureRoute");
    pressureDepth.setName("pressureDepth");
    timbreRoute.setName("timbreRoute");
    timbreDepth.setName("timbreDepth");
    for (int i = 0; i < kel::sound::expressionDestinationCount; ++i)
    {
        pressureRoute.addItem(kel::sound::expressionRouteText(i), i + 1);
        timbreRoute.addItem(kel::sound::expressionRouteText(i), i + 1);
    }

    const char* texts[] = { "PITCH WHEEL", "MOD WHEEL / CC1", "DESTINATION", "DESTINATION", "DEPTH", "DEPTH" };
    for (size_t i = 0; i < labels.size(); ++i)
    {
        labels[i].setText(texts[i], juce::dontSendNotification);
        labels[i].setFont(juce::Font(keleditor::smallestText));
        labels[i].setColour(juce::Label::textColourId, muted);
    }

    auto& state = parameters.tree;
    pitchDepthAttachment = std::make_unique<SliderAttachment>(state, "pitchDepth", pitchDepth);
    modDepthAttachment = std::make_unique<SliderAttachment>(state, "modDepth", modDepth);
    pitchRouteAttachment = std::make_unique<ComboBoxAttachment>(state, "pitchRoute", pitchRoute);
    modRouteAttachment = std::make_unique<ComboBoxAttachment>(state, "modRoute", modRoute);
    bendRangeAttachment = std::make_unique<ComboBoxAttachment>(state, "bendRange", bendRange);
    mpeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(state, "mpe", mpeToggle);
    pressureRouteAttachment = std::make_unique<ComboBoxAttachment>(state, "pressureRoute", pressureRoute);
    pressureDepthAttachment = std::make_unique<SliderAttachment>(state, "pressureDepth", pressureDepth);
    timbreRouteAttachment = std::make_unique<ComboBoxAttachment>(state, "timbreRoute", timbreRoute);
    timbreDepthAttachment = std::make_unique<SliderAttachment>(state, "timbreDepth", timbreDepth);
    for (juce::Slider* depth : { &pitchDepth, &modDepth, &pressureDepth, &timbreDepth })
        percent(*depth);
    for (juce::Slider* depth : { &pressureDepth, &timbreDepth })
        depth->setPopupDisplayEnabled(true, false, this);

    for (auto& label : labels)
        addAndMakeVisible(label);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &pitchWheel, &modWheel, &pitchRoute, &modRoute, &pitchDepth, &modDepth, &bendRange, &resetButton, &mpeToggle,
             &pressureRoute, &pressureDepth, &timbreRoute, &timbreDepth })
        addAndMakeVisible(c);

    refresh();
}

Wheels::~Wheels()
{
    // A slider deleted in the middle of a drag ends that drag from inside its
    // own destructor, so the spring-back handler would run on a half-destroyed
    // wheel. Detach the handlers first and centre a pitch wheel that is still
    // held here, as its release would have done; otherwise the bend would
    // stay on after the window closes.
    pitchWheel.onDragEnd = nullptr;
    pitchWheel.onValueChange = nullptr;
    modWheel.onValueChange = nullptr;
    if (pitchWheel.getThumbBeingDragged() >= 0)
    {
        bridge.requests.screenPitch.exchange(0.0f);
        bridge.requests.screenPitchChanged.exchange(true);
    }
}

void Wheels::sendPitch()
{
    const float value = std::clamp(static_cast<float>(pitchWheel.getValue()), -1.0f, 1.0f);
    bridge.requests.screenPitch.exchange(value);
    bridge.requests.screenPitchChanged.exchange(true);
}

void Wheels::sendMod()
{
    const float value = std::clamp(static_cast<float>(modWheel.getValue()), 0.0f, 1.0f);
    bridge.requests.screenMod.exchange(value);
    bridge.requests.screenModChanged.exchange(true);
}

void Wheels::resetWheels()
{
    // The wheels show 0 until the audio thread has taken the reset. A screen
    // value still waiting for the audio thread is centred too.
    bridge.requests.wheelReset.exchange(true);
    bridge.requests.screenPitch.exchange(0.0f);
    bridge.requests.screenMod.exchange(0.0f);
    pitchWheel.setValue(0.0, juce::dontSendNotification);
    modWheel.setValue(0.0, juce::dontSendNotification);
}

void Wheels::refresh()
{
    // Follow what the audio thread plays (hardware wheels included) unless the
    // mouse holds the wheel; following never sends the value back. A value the
    // wheel sent (or a reset) that the audio thread has not taken yet, or never
    // takes with no audio device running, is what the wheel shows meanwhile.
    if (pitchWheel.getThumbBeingDragged() < 0)
        pitchWheel.setValue(bridge.pitchWheelShown(), juce::dontSendNotification);
    if (modWheel.getThumbBeingDragged() < 0)
        modWheel.setValue(bridge.modWheelShown(), juce::dontSendNotification);

    // Legacy sounds keep their own bend range, and have a hint of their own.
    const bool currentEngine = parameters.controls().engine != 0;
    bendRange.setEnabled(currentEngine);
    if (currentEngine != shownCurrentEngine)
        repaint(0, getHeight() - 24, getWidth(), 24);
    shownCurrentEngine = currentEngine;
}

void Wheels::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int half = w / 2;

    g.fillAll(panel);

    keleditor::painted::wheelMode.use(g);
    g.drawText("SPRING", juce::Rectangle<int>(6, h - 42, 58, 17), juce::Justification::centred, true);
    g.drawText("LATCH", juce::Rectangle<int>(half + 6, h - 42, 58, 17), juce::Justification::centred, true);

    g.setColour(edge);
    g.drawLine(static_cast<float>(half), 10.0f, static_cast<float>(half), static_cast<float>(h - 30));

    const juce::String hint =
        shownCurrentEngine
            ? "Hardware wheels work live. Routes, depths and range are saved; wheel positions are transient."
            : "Legacy v0.1 keeps its original +/-2 pitch range. Choose a factory sound for the new engine.";
    keleditor::painted::pageHint.use(g);
    g.drawFittedText(hint, juce::Rectangle<int>(10, h - 24, w - 20, 24), juce::Justification::centred, 2, 1.0f);
}

void Wheels::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int half = w / 2;
    // Settings beside each wheel; on a narrow page they move closer to it so
    // the longest bend range still fits.
    const int x0 = w < 500 ? 58 : 66;
    const int cw = w < 500 ? half - 64 : half - 78;

    // The settings' rows, top to bottom, end 235 pixels down; on a shorter
    // page they close up, so that they end above the wheels' modes and the
    // hint painted in the page's last 44 pixels.
    const float closeUp = std::min(1.0f, static_cast<float>(h - 44) / 235.0f);
    const auto y = [closeUp](int v) { return juce::roundToInt(static_cast<float>(v) * closeUp); };
    const auto row = [&y](int x, int top, int width, int height) {
        return juce::Rectangle<int>(x, y(top), width, y(top + height) - y(top));
    };

    labels[0].setBounds(row(12, 3, half - 24, 20));
    labels[1].setBounds(row(half + 12, 3, half - 24, 20));
    pitchWheel.setBounds(14, 34, 40, h - 79);
    modWheel.setBounds(half + 14, 34, 40, h - 79);
    labels[2].setBounds(row(x0, 28, cw, 17));
    labels[3].setBounds(row(half + x0, 28, cw, 17));
    pitchRoute.setBounds(row(x0, 47, cw, 26));
    modRoute.setBounds(row(half + x0, 47, cw, 26));
    labels[4].setBounds(row(x0, 81, cw, 18));
    labels[5].setBounds(row(half + x0, 81, cw, 18));
    pitchDepth.setBounds(row(x0, 101, cw, 29));
    modDepth.setBounds(row(half + x0, 101, cw, 29));
    bendRange.setBounds(row(x0, 145, cw, 28));
    mpeToggle.setBounds(row(x0, 179, std::min(cw, 90), 24));
    resetButton.setBounds(row(half + x0, 145, cw, 28));
    // Each note's pressure beside the pitch wheel's settings, its timbre
    // beside the mod wheel's: a destination and a depth each.
    const int routeWidth = cw / 2;
    pressureRoute.setBounds(row(x0, 209, routeWidth, 26));
    pressureDepth.setBounds(row(x0 + routeWidth + 4, 209, cw - routeWidth - 4, 26));
    timbreRoute.setBounds(row(half + x0, 209, routeWidth, 26));
    timbreDepth.setBounds(row(half + x0 + routeWidth + 4, 209, cw - routeWidth - 4, 26));
    // Beside their destinations the depths show their value where it fits,
    // else while they are dragged; the boxes say whose destination they show
    // where they have the room.
    const bool valueFits = cw - routeWidth - 4 >= 96;
    for (juce::Slider* depth : { &pressureDepth, &timbreDepth })
        depth->setTextBoxStyle(valueFits ? juce::Slider::TextBoxRight : juce::Slider::NoTextBox, false, 52, 20);
    const bool named = routeWidth >= 130;
    const int pressureShown = pressureRoute.getSelectedId();
    const int timbreShown = timbreRoute.getSelectedId();
    for (int i = 0; i < kel::sound::expressionDestinationCount; ++i)
    {
        const juce::String destination = kel::sound::expressionRouteText(i);
        pressureRoute.changeItemText(i + 1, named ? "Pressure: " + destination : destination);
        timbreRoute.changeItemText(i + 1, named ? "Timbre: " + destination : destination);
    }
    // The chosen item's new text shows at once.
    pressureRoute.setSelectedId(pressureShown, juce::dontSendNotification);
    timbreRoute.setSelectedId(timbreShown, juce::dontSendNotification);
}

} // namespace keleditor
