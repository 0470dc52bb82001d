/*
 * Checks the link events that start, stop, pause and resume full-screen effects. An event applied
 * to an actor finds or makes a named effect in the list of the actor's level and ties it to a
 * camera's view, where the ordered renderer holds it as a client. The tests therefore look in two
 * places: the level's list for name and view, and COrderedRender for whether the effect is drawn
 * there. The fixture needs an installed game that knows both levels, and it frees the global view
 * slots before and after each test.
 */
#include "links/events/PostEffectEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "cameras/Camera.h"
#include "links/EventTypes.h"
#include "particles/Particle.h"
#include "ps2render/effects/GaussianFilterEffect.h"
#include "ps2render/effects/MotionBlurEffect.h"
#include "ps2render/effects/PrismEdgedBlurEffect.h"
#include "ps2render/effects/RadialBlurEffect.h"
#include "ps2render/effects/WaterWarpEffect.h"
#include "render/PostEffects.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"

namespace
{
// Two levels of one game, each with a camera drawn through its own view.
class PostEffectTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // Slots 0 to 3 in use: the cameras draw through slots 1 and 2.
        FreeViews();
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::AddView(camera.m_View);
        // Both levels have to be known to the game, because an effect added to one level is taken
        // out of the other's list.
        game.m_LevelStack = {&level, &second};
        level.AddCamera(&camera);
        second.AddCamera(&secondCamera);
        camera.m_ViewIndex       = 1;
        secondCamera.m_ViewIndex = 2;
        actor.m_pLevel           = &level;
        camera.m_pLevel          = &level;
    }
    void TearDown() override
    {
        // Effects go first, while their view slots still exist. The camera lists and the level
        // stack are then emptied because the fixture's members die in reverse order: the cameras
        // before both levels, and the second level before the game.
        level.DeleteRecords();
        second.DeleteRecords();
        level.m_Cameras.clear();
        second.m_Cameras.clear();
        game.m_LevelStack.clear();
        FreeViews();
        EventTest::TearDown();
    }
    // Runs at both ends of a test, so that slots taken by one test cannot shift the numbers the
    // next relies on.
    static void FreeViews()
    {
        COrderedRender::Install();
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::RemoveView(i);
    }
    const std::vector<CPostEffects::CEntry>& Listed(CLevel& l) { return l.PostEffects().m_Entries; }
    CPostEffectOrderedRenderClient*          Effect(const char* name)
    {
        // Looks at the pointer itself, so a level that has no effect list yet gives null.
        return level.m_pPostEffects ? level.m_pPostEffects->ExistingFullScreenEffect(name) : nullptr;
    }
    // Without a target the event goes to the plain actor, which is no camera, so the view is that
    // of the level's first camera.
    void Start(const char* tag, const std::string& keys, CActor* target = nullptr, bool compiled = false)
    {
        Make(tag, keys, compiled)->Apply(nullptr, nullptr, target ? target : &actor);
    }

    CTestGame      game;
    CLevel         second;
    CCamera        camera, secondCamera;
    RecordingActor actor;
    // Declared after the game, so it is made later and destroyed earlier than the game it refers
    // to.
    ScopedGame     installed{game};
};
} // namespace

TEST_F(PostEffectTest, EachKindStartsItsNamedEffectForCameraZerosView)
{
    struct Case
    {
        const char* tag;
        const char* name; // null: nothing is listed
        const char* narration;
        u32         type;
    };
    const Case cases[] = {
        {"_prb", "RadialBlur", "Post effect: start radial blur", EVENT_RADIAL_BLUR},
        {"_peb", "PrismBlur", "Post effect: start prism edged blur", EVENT_PRISM_EDGED_BLUR},
        {"_pmb", "MotionBlur", "Post effect: start motion blur", EVENT_MOTION_BLUR},
        {"_pww", "WaterWarp", "Post effect: start water warp", EVENT_WATER_WARP},
        {"_pgf", "Gaussian Filter effect", "Post effect: Gaussian Fileter", EVENT_GAUSSIAN_FILTER},
        {"_psh", nullptr, "Post effect: start suck-hole", EVENT_SUCK_HOLE},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(Make(k.tag, "")->m_EventType, k.type) << k.tag;
        // "gF" = 1 lets the new effect join those already listed. Without it each start would
        // throw out the one before, and the count of five below would fail.
        Start(k.tag, "*gF = 1");
        EXPECT_EQ(Narrations(), std::vector<std::string>{k.narration}) << k.tag;
        // The suck-hole narrates its start but lists no effect, so there is nothing further to
        // look up.
        if (!k.name)
            continue;
        CPostEffectOrderedRenderClient* e = Effect(k.name);
        ASSERT_NE(e, nullptr) << k.tag;
        EXPECT_STREQ(Listed(level).back().m_Name.c_str(), k.name);
        EXPECT_EQ(Listed(level).back().m_ViewIndex, 1);
        EXPECT_TRUE(COrderedRender::HasClient(1, e)) << k.tag;
        EXPECT_EQ(e->m_enabled, 1);
    }
    EXPECT_EQ(Listed(level).size(), 5u);
    EXPECT_TRUE(Listed(second).empty());
}

TEST_F(PostEffectTest, ParametersReachTheEffect)
{
    // "C" packs red in the low byte: red 64, green 128, blue 255, alpha 1.
    const std::string colour = "*C = " + std::to_string(0x01FF8040);
    for (bool compiled : {false, true})
    {
        Start("_prb", colour + " *gF = 1", nullptr, compiled);
        Start("_peb", "*gF = 1", nullptr, compiled);
        Start("_pmb", "*gF = 1 *al = 0.25", nullptr, compiled);
        Start("_pww", colour + " *rs = 2 *ws = 0.75 *gF = 1", nullptr, compiled);
        // The effect was listed as "RadialBlur"; the lookup ignores case.
        auto* radial = static_cast<CRadialBlurEffect*>(Effect("radialblur"));
        EXPECT_FLOAT_EQ(radial->m_Red, 64 / 255.0f);
        EXPECT_FLOAT_EQ(radial->m_Green, 128 / 255.0f);
        EXPECT_FLOAT_EQ(radial->m_Blue, 1.0f);
        auto* prism = static_cast<CPrismEdgedBlurEffect*>(Effect("PrismBlur"));
        EXPECT_FLOAT_EQ(prism->m_Red + prism->m_Green + prism->m_Blue, 0.0f); // black without "C"
        EXPECT_FLOAT_EQ(static_cast<CMotionBlurEffect*>(Effect("MotionBlur"))->m_Alpha, 0.25f);
        auto* warp = static_cast<CWaterWarpEffect*>(Effect("WaterWarp"));
        EXPECT_EQ(warp->m_Color[0], 64);
        EXPECT_EQ(warp->m_Color[1], 128);
        EXPECT_EQ(warp->m_Color[2], 255);
        EXPECT_EQ(warp->m_Color[3], 0); // the effect's own fourth byte
        EXPECT_FLOAT_EQ(warp->m_WarpScales[0], 2.0f);
        EXPECT_FLOAT_EQ(warp->m_WarpScales[1], 0.75f);
        // Empties the list so that the compiled pass makes new effects and cannot pass on values
        // left by the first.
        level.DeleteRecords();
    }
    // With the key left out, motion blur takes an alpha of 1 and the Gaussian filter 0.11.
    Start("_pmb", "");
    EXPECT_FLOAT_EQ(static_cast<CMotionBlurEffect*>(Effect("MotionBlur"))->m_Alpha, 1.0f);
    Start("_pgf", "");
    EXPECT_FLOAT_EQ(CGaussianFilterEffect::m_alpha, 0.11f);

    // This kind lists no effect, so its parameters can be read only from the event itself.
    std::unique_ptr<CLinkEvent> made = Make("_psh", "*hx = 0.1 *hy = 0.2 *di = 3 *T = 4");
    auto&                       hole = static_cast<CSuckHolePostEffectLinkEvent&>(*made);
    EXPECT_FLOAT_EQ(hole.m_HoleX, 0.1f);
    EXPECT_FLOAT_EQ(hole.m_HoleY, 0.2f);
    EXPECT_EQ(hole.m_Distance, 3);
    EXPECT_FLOAT_EQ(hole.m_Time, 4.0f);
}

TEST_F(PostEffectTest, RestartUpdatesTheEffectAndJoinsOrReplacesTheOthers)
{
    Start("_pmb", "*gF = 1 *al = 0.5");
    Start("_prb", "*gF = 1");
    CPostEffectOrderedRenderClient* blur = Effect("MotionBlur");
    Start("_pmb", "*gF = 1 *al = 0.75");
    // Starting a listed effect again keeps the same object and gives it the new alpha; no second
    // entry appears.
    EXPECT_EQ(Effect("MotionBlur"), blur);
    EXPECT_FLOAT_EQ(static_cast<CMotionBlurEffect*>(blur)->m_Alpha, 0.75f);
    EXPECT_EQ(Listed(level).size(), 2u);

    CPostEffectOrderedRenderClient* radial = Effect("RadialBlur");
    // Without "gF" the start replaces: motion blur stays, while radial blur leaves both the list
    // and the view.
    Start("_pmb", "*al = 0.2");
    EXPECT_EQ(Effect("MotionBlur"), blur);
    EXPECT_EQ(Effect("RadialBlur"), nullptr);
    EXPECT_FALSE(COrderedRender::HasClient(1, radial));
    EXPECT_EQ(Listed(level).size(), 1u);

    // The Gaussian filter keeps the alpha it was made with.
    Start("_pgf", "*gF = 1 *al = 0.3");
    // The second start changes nothing in the filter: the alpha stays 0.3, and the list stays at
    // motion blur and one filter.
    Start("_pgf", "*gF = 1 *al = 0.9");
    EXPECT_FLOAT_EQ(CGaussianFilterEffect::m_alpha, 0.3f);
    EXPECT_EQ(Listed(level).size(), 2u);
}

TEST_F(PostEffectTest, ActionTakesTheLowestOfFourBits)
{
    struct Case
    {
        int  action;
        bool listed, active;
    };
    // The effect is listed and active before each action.
    const Case cases[] = {
        {0, true, true},   {16, true, true},  {1, true, true},  {3, true, true},
        {2, false, false}, {6, false, false}, {4, true, false}, {12, true, false},
    };
    for (const Case& k : cases)
    {
        Start("_prb", "*gF = 1");
        Start("_prb", "*A = " + std::to_string(k.action));
        CPostEffectOrderedRenderClient* e = Effect("RadialBlur");
        EXPECT_EQ(e != nullptr, k.listed) << k.action;
        if (e)
        {
            EXPECT_EQ(e->m_enabled, k.active ? 1 : 0) << k.action;
        }
        level.DeleteRecords();
    }
}

TEST_F(PostEffectTest, PauseResumeAndStopByName)
{
    Start("_pww", "*gF = 1");
    Start("_pmb", "*gF = 1");
    CPostEffectOrderedRenderClient* warp = Effect("WaterWarp");
    // Reading the narrations also empties them. The check at the end of the test then shows that
    // stopping, pausing and resuming narrate nothing.
    Narrations();
    Start("_pww", "*A = 4");
    EXPECT_EQ(warp->m_enabled, 0);
    EXPECT_TRUE(COrderedRender::HasClient(1, warp)); // listed, skipped while paused
    Start("_pww", "*A = 8");
    EXPECT_EQ(warp->m_enabled, 1);
    Start("_pww", "*A = 2");
    EXPECT_EQ(Effect("WaterWarp"), nullptr);
    EXPECT_FALSE(COrderedRender::HasClient(1, warp));
    EXPECT_NE(Effect("MotionBlur"), nullptr);
    // Nothing to stop, pause or resume: the suck-hole has no name, the warp is gone.
    for (const char* keys : {"*A = 2", "*A = 4", "*A = 8"})
    {
        // These must pass without effect: the list keeps its one entry, motion blur.
        Start("_pww", keys);
        Start("_psh", keys);
    }
    EXPECT_EQ(Listed(level).size(), 1u);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(PostEffectTest, TheCameraGivesTheView)
{
    CCamera own;
    own.m_ViewIndex = 3;
    own.m_pLevel    = &level;
    // The target is itself a camera, so its own view 3 is used and not view 1 of the level's
    // camera.
    Start("_pmb", "*gF = 1", &own);
    EXPECT_EQ(Listed(level).back().m_ViewIndex, 3);
    EXPECT_TRUE(COrderedRender::HasClient(3, Effect("MotionBlur")));

    // A camera without a view, a level without cameras and the particle form
    // list the effect undrawn.
    camera.m_ViewIndex = -1;
    Start("_prb", "*gF = 1");
    PlacedParticle particle;
    particle.SetLevel(&level);
    // A particle has no actor to be applied to, so this takes the other form of Apply.
    Make("_pgf", "*gF = 1")->Apply(&particle);
    level.m_Cameras.clear();
    Start("_peb", "*gF = 1");
    for (const char* name : {"RadialBlur", "Gaussian Filter effect", "PrismBlur"})
        EXPECT_NE(Effect(name), nullptr) << name;
    // Entry 0 is the motion blur started for view 3; the three after it have no view.
    for (size_t i = 1; i < Listed(level).size(); i++)
        EXPECT_EQ(Listed(level)[i].m_ViewIndex, -1);
    EXPECT_FALSE(COrderedRender::HasClient(-1, Effect("RadialBlur")));
}

TEST_F(PostEffectTest, AnEffectIsInOneLevelsListAtATime)
{
    Start("_prb", "*gF = 1");
    CPostEffectOrderedRenderClient* e = Effect("RadialBlur");
    // Adding the effect to the second level moves it: it leaves the first level's list and view 1,
    // and is drawn in view 2.
    second.PostEffects().AddEffect(e, 2, "RadialBlur");
    EXPECT_EQ(Effect("RadialBlur"), nullptr);
    EXPECT_FALSE(COrderedRender::HasClient(1, e));
    EXPECT_TRUE(COrderedRender::HasClient(2, e));
    ASSERT_EQ(Listed(second).size(), 1u);
    // A stand-by level is one of the game's levels too.
    game.m_LevelStack    = {&level};
    game.m_StandbyLevels = {&second};
    level.PostEffects().AddEffect(e, 1, "RadialBlur");
    EXPECT_TRUE(Listed(second).empty());
    EXPECT_EQ(Effect("RadialBlur"), e);
    // TearDown empties only the level stack, and the game outlives the second level, so the
    // stand-by list is emptied here.
    game.m_StandbyLevels.clear();
}
