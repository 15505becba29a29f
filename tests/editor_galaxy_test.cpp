#include "Galaxy.h"
#include "Palette.h"
#include "PluginProcessor.h"
#include "Wheels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using keleditor::Galaxy;

// The galaxy's size in the window at its default size.
constexpr int galaxyWidth = 762;
constexpr int galaxyHeight = 494;

juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                            juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            downPosition, now, clicks, position != downPosition);
}

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

// Records the host gestures that the galaxy opens and closes.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    std::vector<juce::String> events;
    juce::String name;
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back((starting ? "begin " : "end ") + name);
    }
};

class GalaxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KelvatroProcessor>();
        galaxy = std::make_unique<Galaxy>(processor->sound, processor->bridge);
        galaxy->setBounds(0, 0, galaxyWidth, galaxyHeight);
        galaxy->setVisible(true);
    }

    void TearDown() override
    {
        galaxy.reset();
        processor.reset();
    }

    keleditor::FieldSquare field() const { return keleditor::fieldSquare(galaxy->getLocalBounds()); }

    void press(juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        pressPoint = at;
        galaxy->mouseDown(mouseEvent(*galaxy, at, at, mods));
    }
    void drag(juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        galaxy->mouseDrag(mouseEvent(*galaxy, to, pressPoint, mods));
    }
    void release(juce::Point<float> at) { galaxy->mouseUp(mouseEvent(*galaxy, at, pressPoint)); }

    void place(float x, float y)
    {
        processor->setPhysical("x", x, false);
        processor->setPhysical("y", y, false);
    }

    std::unique_ptr<KelvatroProcessor> processor;
    std::unique_ptr<Galaxy> galaxy;
    juce::Point<float> pressPoint;
};

TEST(GalaxyGeometry, FieldSquareFollowsTheBounds)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        float left, top, side, cx, cy;
    };
    const Case cases[] = {
        // Default window: the height limits the square, centred horizontally.
        { { 0, 0, 762, 494 }, 194.5f, 54.0f, 373.0f, 381.0f, 240.5f },
        // Smallest galaxy the window allows.
        { { 0, 0, 452, 284 }, 144.5f, 54.0f, 163.0f, 226.0f, 135.5f },
        // Tall and narrow: the width limits it, centred vertically; the origin shifts everything.
        { { 10, 20, 280, 600 }, 50.0f, 213.5f, 200.0f, 150.0f, 313.5f },
        // Too small for a field: the side collapses to zero instead of going negative.
        { { 0, 0, 80, 400 }, 40.0f, 54.0f + 139.5f, 0.0f, 40.0f, 193.5f },
        { { 0, 0, 300, 100 }, 150.0f, 54.0f, 0.0f, 150.0f, 54.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounds.toString());
        const auto f = keleditor::fieldSquare(c.bounds);
        EXPECT_FLOAT_EQ(f.left, c.left);
        EXPECT_FLOAT_EQ(f.top, c.top);
        EXPECT_FLOAT_EQ(f.side, c.side);
        EXPECT_FLOAT_EQ(f.cx, c.cx);
        EXPECT_FLOAT_EQ(f.cy, c.cy);
        EXPECT_FLOAT_EQ(f.ringR, 0.39f * c.side);
    }
}

TEST(GalaxyMarker, StatusColourAndSpokeFollowThePosition)
{
    struct Case
    {
        const char* what;
        float x, y, depth;
        int engine;
        int sector;
        juce::Colour colour;
        const char* status;
        bool lit;
    };
    const float nearRim = 0.5f + 0.39f;
    const Case cases[] = {
        // At the exact centre the angle is that of atan2(0, 0): the right-hand sector, unlit.
        { "centre", 0.5f, 0.5f, 1.0f, 1, 2, keleditor::cyan, "CORE SEED", false },
        { "right edge", 1.0f, 0.5f, 1.0f, 1, 2, keleditor::amber, "FERAL   /   100% MUTATION", true },
        { "up", 0.5f, 0.0f, 1.0f, 1, 0, keleditor::cyan, "AURORA   /   100% MUTATION", true },
        { "down-right", nearRim, nearRim, 1.0f, 1, 3, keleditor::pink, "CHOIR   /   100% MUTATION", true },
        { "down", 0.5f, 1.0f, 0.5f, 1, 4, juce::Colour(0xFF86C8FF), "DUST   /   50% MUTATION", true },
        { "left", 0.0f, 0.5f, 1.0f, 1, 6, keleditor::amber, "RELIC   /   100% MUTATION", true },
        { "up-left", 0.1f, 0.1f, 1.0f, 1, 7, keleditor::cyan, "CHIMERA   /   100% MUTATION", true },
        // Nearest sector, not the one where blending starts: 0.7 of the way from up to up-right
        // still blends from AURORA but is shown as CRYSTAL.
        { "towards up-right", 0.709f, 0.159f, 1.0f, 1, 1, keleditor::violet, "CRYSTAL   /   100% MUTATION", true },
        { "no depth", 1.0f, 0.5f, 0.0f, 1, 2, keleditor::cyan, "CORE SEED", false },
        { "legacy outside", 1.0f, 0.5f, 1.0f, 0, 2, keleditor::amber, "LEGACY v0.1 SOUND", true },
        { "legacy centre", 0.5f, 0.5f, 1.0f, 0, 2, keleditor::cyan, "LEGACY v0.1 SOUND", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kel::sound::Controls v;
        v.x = c.x;
        v.y = c.y;
        v.depth = c.depth;
        v.engine = c.engine;
        const auto s = keleditor::markerState(v);
        EXPECT_EQ(s.sector, c.sector);
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_TRUE(s.status.startsWith(c.status)) << s.status;
        EXPECT_EQ(s.spokeLit, c.lit);
    }
}

TEST(GalaxyMarker, ColourSwitchesAboveThreePercentAndSpokeAboveThreeAndAHalf)
{
    // Distance from the centre (to the right) that gives a mutation amount m at depth 1.
    const auto distanceFor = [](float m) { return 0.39f * std::pow(m, 1.0f / 0.72f); };
    struct Case
    {
        float m;
        bool coloured, lit;
    };
    for (const auto& c : { Case { 0.029f, false, false }, Case { 0.031f, true, false }, Case { 0.034f, true, false },
                           Case { 0.036f, true, true } })
    {
        SCOPED_TRACE(c.m);
        kel::sound::Controls v;
        v.x = 0.5f + distanceFor(c.m);
        const auto s = keleditor::markerState(v);
        EXPECT_NEAR(s.mutation, c.m, 1e-4f);
        EXPECT_EQ(s.colour, c.coloured ? keleditor::amber : keleditor::cyan);
        EXPECT_EQ(s.spokeLit, c.lit);
        EXPECT_EQ(s.status == "CORE SEED", !c.coloured);
    }
}

TEST(GalaxySpecies, NamesTheEightSectorsAndClampsOutliers)
{
    const char* expected[] = { "AURORA", "CRYSTAL", "FERAL", "CHOIR", "DUST", "PULSAR", "RELIC", "CHIMERA" };
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(keleditor::species(i), expected[i]);
    EXPECT_STREQ(keleditor::species(-3), "AURORA");
    EXPECT_STREQ(keleditor::species(8), "CHIMERA");
}

TEST_F(GalaxyTest, NamesItselfForTheWindowAndScreenReadersAndTicksAt24Hz)
{
    EXPECT_EQ(galaxy->getName(), "galaxy");
    EXPECT_EQ(galaxy->getTitle(), "Mutation galaxy");
    EXPECT_TRUE(galaxy->getDescription().startsWith("Drag outward for stronger mutation."));
    EXPECT_TRUE(galaxy->getDescription().endsWith("Capture keeps a discovery as a new seed."));
    EXPECT_DOUBLE_EQ(galaxy->refreshRate(), 24.0);
    EXPECT_TRUE(galaxy->auditionEnabled);
}

TEST_F(GalaxyTest, PressJumpsThePointAndClampsToTheSquare)
{
    const auto f = field();
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        float x, y;
    };
    const Case cases[] = {
        { "centre", { f.cx, f.cy }, 0.5f, 0.5f },
        { "right edge, mid-height", { f.left + f.side, f.cy }, 1.0f, 0.5f },
        { "quarter", { f.left + 0.25f * f.side, f.top + 0.75f * f.side }, 0.25f, 0.75f },
        { "beyond the top left corner", { 2.0f, 3.0f }, 0.0f, 0.0f },
        { "beyond the bottom right", { galaxyWidth - 1.0f, galaxyHeight - 1.0f }, 1.0f, 1.0f },
        { "left of the square, level with its top third", { f.left - 60.0f, f.top + f.side / 3.0f }, 0.0f,
          1.0f / 3.0f },
    };
    // The parameters keep positions on their 0.01 grid.
    const auto snapped = [](float v) { return std::round(v * 100.0f) / 100.0f; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        place(0.3f, 0.8f);
        press(c.at);
        EXPECT_NEAR(processor->controls().x, snapped(c.x), 1e-5f);
        EXPECT_NEAR(processor->controls().y, snapped(c.y), 1e-5f);
        release(c.at);
    }
}

TEST_F(GalaxyTest, PressOnTheRightEdgeShowsFeralAtFullMutation)
{
    const auto f = field();
    press({ f.left + f.side, f.cy });
    const auto s = keleditor::markerState(processor->visualControls());
    EXPECT_EQ(s.status, "FERAL   /   100% MUTATION");
    EXPECT_EQ(s.colour, keleditor::accent(2));
    release({ f.left + f.side, f.cy });

    press({ f.cx, f.cy });
    const auto centred = keleditor::markerState(processor->visualControls());
    EXPECT_EQ(centred.status, "CORE SEED");
    EXPECT_EQ(centred.colour, keleditor::cyan);
    EXPECT_FALSE(centred.spokeLit);
}

TEST_F(GalaxyTest, DragFollowsTheMouseAndShiftDragIsFineFromThePress)
{
    const auto f = field();
    place(0.4f, 0.6f);

    // Shift press: the point stays where it was.
    press({ f.cx, f.cy }, shift);
    EXPECT_NEAR(processor->controls().x, 0.4f, 1e-5f);
    EXPECT_NEAR(processor->controls().y, 0.6f, 1e-5f);

    // Shift drag over one side of the square to the right moves x by 0.15.
    drag({ f.cx + f.side, f.cy }, shift);
    EXPECT_NEAR(processor->controls().x, 0.55f, 1e-5f);
    EXPECT_NEAR(processor->controls().y, 0.6f, 1e-5f);

    // Still measured from the press, not from the last drag event.
    drag({ f.cx + f.side, f.cy - f.side / 3.0f }, shift);
    EXPECT_NEAR(processor->controls().x, 0.55f, 1e-5f);
    EXPECT_NEAR(processor->controls().y, 0.55f, 1e-5f);

    // Letting go of Shift switches to the absolute mapping at the next event...
    drag({ f.left + 0.2f * f.side, f.top + 0.9f * f.side });
    EXPECT_NEAR(processor->controls().x, 0.2f, 1e-5f);
    EXPECT_NEAR(processor->controls().y, 0.9f, 1e-5f);

    // ...and back: fine again, from the position at the press.
    drag({ f.cx - 10.0f * f.side, f.cy }, shift);
    EXPECT_NEAR(processor->controls().x, 0.0f, 1e-6f);
    EXPECT_NEAR(processor->controls().y, 0.6f, 1e-5f);
    release({ f.cx, f.cy });
}

TEST_F(GalaxyTest, PressAndReleaseWrapOneHostGestureOnXAndY)
{
    GestureLog xLog, yLog;
    xLog.name = "x";
    yLog.name = "y";
    auto* x = processor->parameters.getParameter("x");
    auto* y = processor->parameters.getParameter("y");
    x->addListener(&xLog);
    y->addListener(&yLog);

    int released = 0;
    galaxy->onRelease = [&] { ++released; };

    const auto f = field();
    press({ f.cx + 40.0f, f.cy });
    EXPECT_TRUE(galaxy->isGestureOpen());
    drag({ f.cx + 50.0f, f.cy + 20.0f });
    drag({ f.cx + 60.0f, f.cy + 30.0f });
    EXPECT_EQ(released, 0);
    release({ f.cx + 60.0f, f.cy + 30.0f });
    EXPECT_FALSE(galaxy->isGestureOpen());
    EXPECT_EQ(released, 1);

    EXPECT_EQ(xLog.events, (std::vector<juce::String> { "begin x", "end x" }));
    EXPECT_EQ(yLog.events, (std::vector<juce::String> { "begin y", "end y" }));

    // A release without a press closes nothing but still hands the focus back.
    release({ f.cx, f.cy });
    EXPECT_EQ(xLog.events.size(), 2u);
    EXPECT_EQ(released, 2);

    x->removeListener(&xLog);
    y->removeListener(&yLog);
}

TEST_F(GalaxyTest, DoubleClickReturnsToTheCoreWithGesturesOfItsOwn)
{
    GestureLog xLog;
    xLog.name = "x";
    auto* x = processor->parameters.getParameter("x");
    x->addListener(&xLog);

    const auto f = field();
    const juce::Point<float> at { f.left + 0.9f, f.top + 0.1f * f.side };
    press(at);
    galaxy->mouseDoubleClick(mouseEvent(*galaxy, at, at, {}, 2));
    EXPECT_NEAR(processor->controls().x, 0.5f, 1e-6f);
    EXPECT_NEAR(processor->controls().y, 0.5f, 1e-6f);
    release(at);

    EXPECT_EQ(xLog.events, (std::vector<juce::String> { "begin x", "begin x", "end x", "end x" }));
    x->removeListener(&xLog);
}

TEST_F(GalaxyTest, AuditionsOnlyWhenEnabledSilentAndOnTheCurrentEngine)
{
    struct Case
    {
        const char* what;
        bool enabled;
        int voices;
        int engine;
        bool auditions;
    };
    const Case cases[] = {
        { "enabled, no notes, current engine", true, 0, 1, true },
        { "toggle off", false, 0, 1, false },
        { "a MIDI note held", true, 1, 1, false },
        { "legacy sound", true, 0, 0, false },
    };
    const auto f = field();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        galaxy->auditionEnabled = c.enabled;
        processor->voicesShown.store(c.voices);
        processor->setPhysical("engine", static_cast<float>(c.engine), false);
        ASSERT_EQ(processor->controls().engine, c.engine);
        processor->auditionRequest.store(false);

        press({ f.cx, f.cy });
        EXPECT_EQ(processor->auditionRequest.load(), c.auditions);
        EXPECT_EQ(galaxy->isPreviewing(), c.auditions);
        release({ f.cx, f.cy });
        EXPECT_FALSE(processor->auditionRequest.load());
        EXPECT_FALSE(galaxy->isPreviewing());
    }
}

TEST_F(GalaxyTest, ReleaseLeavesAnAuditionItDidNotStart)
{
    // The request is already up (from an earlier press that the window has not
    // seen end): a galaxy gesture that did not audition must not lower it.
    processor->voicesShown.store(2);
    processor->auditionRequest.store(true);
    const auto f = field();
    press({ f.cx, f.cy });
    release({ f.cx, f.cy });
    EXPECT_TRUE(processor->auditionRequest.load());
}

TEST_F(GalaxyTest, ClosingDuringAPressEndsTheGesturesAndTheAudition)
{
    GestureLog xLog;
    xLog.name = "x";
    auto* x = processor->parameters.getParameter("x");
    x->addListener(&xLog);

    const auto f = field();
    press({ f.cx, f.cy });
    ASSERT_TRUE(processor->auditionRequest.load());
    galaxy.reset();
    EXPECT_FALSE(processor->auditionRequest.load());
    EXPECT_EQ(xLog.events, (std::vector<juce::String> { "begin x", "end x" }));
    x->removeListener(&xLog);
}

TEST_F(GalaxyTest, TrailGrowsOnMovementAndRestartsAfterResize)
{
    const auto f = field();
    place(0.5f, 0.5f);
    galaxy->refresh();
    ASSERT_EQ(galaxy->trailLength(), 1);
    EXPECT_FLOAT_EQ(galaxy->trailPoint(0).x, f.cx);
    EXPECT_FLOAT_EQ(galaxy->trailPoint(0).y, f.cy);

    // Standing still adds nothing.
    galaxy->refresh();
    galaxy->refresh();
    EXPECT_EQ(galaxy->trailLength(), 1);

    // Moving adds one point per tick, newest first, up to fourteen.
    for (int i = 1; i <= 20; ++i)
    {
        place(0.5f + 0.01f * static_cast<float>(i), 0.5f);
        galaxy->refresh();
        EXPECT_EQ(galaxy->trailLength(), std::min(i + 1, Galaxy::trailSize));
    }
    EXPECT_NEAR(galaxy->trailPoint(0).x, f.left + 0.7f * f.side, 1e-3f);
    EXPECT_NEAR(galaxy->trailPoint(13).x, f.left + 0.57f * f.side, 1e-3f);

    // The pitch wheel on "Galaxy X" moves the shown point off the parameter grid:
    // half a pixel is no movement, three quarters of a pixel is.
    const int before = galaxy->trailLength();
    const auto newest = galaxy->trailPoint(0);
    processor->setPhysical("pitchRoute", 1.0f, false); // "Galaxy X"
    processor->setPhysical("pitchDepth", 1.0f, false);
    processor->pitchShown.store(2.0f * 0.5f / f.side);
    galaxy->refresh();
    EXPECT_EQ(galaxy->trailPoint(0), newest);
    processor->pitchShown.store(2.0f * 0.75f / f.side);
    galaxy->refresh();
    EXPECT_EQ(galaxy->trailLength(), before);
    EXPECT_NEAR(galaxy->trailPoint(0).x, newest.x + 0.75f, 1e-3f);
    EXPECT_EQ(galaxy->trailPoint(1), newest);
    processor->pitchShown.store(0.0f);

    galaxy->setBounds(0, 0, 600, 400);
    EXPECT_EQ(galaxy->trailLength(), 0);
    galaxy->refresh();
    EXPECT_EQ(galaxy->trailLength(), 1);
    const auto g = field();
    EXPECT_NEAR(galaxy->trailPoint(0).x, g.left + 0.7f * g.side, 1e-3f);
}

TEST_F(GalaxyTest, TrailFollowsTheWheelsAndGrowthStopsAtTheRim)
{
    const auto f = field();
    place(1.0f, 0.5f); // beyond the rim
    processor->setPhysical("modRoute", 0.0f, false); // "Galaxy Growth"
    processor->modShown.store(0.5f);
    ASSERT_STREQ(kel::sound::modDestinations[(size_t) processor->controls().modRoute], "Galaxy Growth");
    galaxy->refresh();
    EXPECT_NEAR(galaxy->trailPoint(0).getDistanceFrom({ f.cx, f.cy }), f.ringR, 0.01f);

    // The pitch wheel routed to "Galaxy Y" moves the shown point down.
    processor->modShown.store(0.0f);
    place(0.5f, 0.5f);
    processor->setPhysical("pitchRoute", 2.0f, false); // "Galaxy Y"
    processor->setPhysical("pitchDepth", 1.0f, false);
    processor->pitchShown.store(0.4f);
    galaxy->refresh();
    EXPECT_NEAR(galaxy->trailPoint(0).x, f.cx, 1e-3f);
    EXPECT_NEAR(galaxy->trailPoint(0).y, f.top + 0.7f * f.side, 1e-3f);
}

TEST_F(GalaxyTest, StarFieldIsCachedPerSeedAndSize)
{
    processor->setPhysical("seed", 7.0f, false);
    galaxy->refresh(); // the galaxy draws what its refresh read
    const auto first = galaxy->createComponentSnapshot(galaxy->getLocalBounds());
    const auto cached = galaxy->starField();
    ASSERT_TRUE(cached.isValid());
    EXPECT_EQ(cached.getWidth(), galaxyWidth);
    EXPECT_EQ(cached.getHeight(), galaxyHeight);
    EXPECT_EQ(galaxy->starFieldSeed(), 7);

    // Painting again with the same seed keeps the same image.
    galaxy->createComponentSnapshot(galaxy->getLocalBounds());
    EXPECT_TRUE(galaxy->starField() == cached);

    // A new seed redraws the arms; the sky outside the spiral stays where it was.
    processor->setPhysical("seed", 4242.0f, false);
    galaxy->refresh();
    galaxy->createComponentSnapshot(galaxy->getLocalBounds());
    const auto reseeded = galaxy->starField();
    EXPECT_FALSE(reseeded == cached);
    EXPECT_EQ(galaxy->starFieldSeed(), 4242);

    const auto f = field();
    const float spiral = 1.2f * 0.48f * f.side + 10.0f;
    int insideDifferences = 0;
    int outsideDifferences = 0;
    int outsideStars = 0;
    for (int y = 0; y < galaxyHeight; ++y)
        for (int x = 0; x < galaxyWidth; ++x)
        {
            const bool inside = juce::Point<float>((float) x, (float) y).getDistanceFrom({ f.cx, f.cy }) < spiral;
            const bool differs = cached.getPixelAt(x, y) != reseeded.getPixelAt(x, y);
            if (inside)
                insideDifferences += differs ? 1 : 0;
            else
            {
                outsideDifferences += differs ? 1 : 0;
                outsideStars += cached.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
            }
        }
    EXPECT_GT(insideDifferences, 100);
    EXPECT_EQ(outsideDifferences, 0);
    EXPECT_GT(outsideStars, 100);

    // A resize drops the cache; the next paint draws it at the new size.
    galaxy->setBounds(0, 0, 500, 300);
    EXPECT_TRUE(galaxy->starField().isNull());
    galaxy->createComponentSnapshot(galaxy->getLocalBounds());
    EXPECT_EQ(galaxy->starField().getWidth(), 500);
    EXPECT_EQ(galaxy->starField().getHeight(), 300);

    // Drawn larger (a zoom, or a grown window), the field is drawn once at
    // the pixels it is shown at and kept while that scale stays.
    galaxy->createComponentSnapshot(galaxy->getLocalBounds(), true, 1.5f);
    const auto sharp = galaxy->starField();
    EXPECT_EQ(sharp.getWidth(), 750);
    EXPECT_EQ(sharp.getHeight(), 450);
    galaxy->createComponentSnapshot(galaxy->getLocalBounds(), true, 1.5f);
    EXPECT_TRUE(galaxy->starField() == sharp);
    galaxy->createComponentSnapshot(galaxy->getLocalBounds());
    EXPECT_EQ(galaxy->starField().getWidth(), 500);
    juce::ignoreUnused(first);
}

TEST_F(GalaxyTest, AFieldSqueezedToNothingNeitherMovesThePointNorBreaksPainting)
{
    for (const auto& bounds : { juce::Rectangle<int>(0, 0, 80, 300), juce::Rectangle<int>(0, 0, 400, 121),
                                juce::Rectangle<int>(0, 0, 0, 0) })
    {
        SCOPED_TRACE(bounds.toString());
        galaxy->setBounds(bounds);
        place(0.3f, 0.7f);
        press({ 40.0f, 60.0f });
        drag({ 45.0f, 62.0f });
        drag({ 45.0f, 62.0f }, shift);
        release({ 45.0f, 62.0f });
        EXPECT_NEAR(processor->controls().x, 0.3f, 1e-6f);
        EXPECT_NEAR(processor->controls().y, 0.7f, 1e-6f);
        galaxy->refresh();
        juce::Image image(juce::Image::ARGB, 400, 300, true);
        juce::Graphics g(image);
        galaxy->paint(g);
        EXPECT_EQ(galaxy->starField().isValid(), !bounds.isEmpty());
    }
}

// Renders the galaxy as the window shows it, for a look at the drawing.
TEST_F(GalaxyTest, RendersTheFieldWithMarkerAndScope)
{
    processor->prepareToPlay(48000.0, 512);
    place(0.78f, 0.33f);
    processor->meterPeak.store(0.1f);
    for (int k = 0; k < KelvatroProcessor::scopeSize; ++k)
        processor->scope[(size_t) k].store(0.4f * std::sin(static_cast<float>(k) * 0.3f));
    for (int i = 0; i < 6; ++i)
    {
        place(0.78f - 0.02f * static_cast<float>(5 - i), 0.33f + 0.015f * static_cast<float>(5 - i));
        galaxy->refresh();
    }

    juce::Image image(juce::Image::ARGB, galaxyWidth, galaxyHeight, true);
    {
        juce::Graphics g(image);
        g.fillAll(keleditor::background);
        galaxy->paintEntireComponent(g, false);
    }
    juce::File out("/tmp/galaxy.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));

    // The marker's white dot is drawn where x and y put it.
    const auto p = field().pixel(0.78f, 0.33f);
    const auto dot = image.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y));
    EXPECT_GT(dot.getBrightness(), 0.85f);
}

} // namespace
