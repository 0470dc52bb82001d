// The game's actor base frame by frame (its fade, render order, damage cause
// and end on death) and the game deity's light and act settings.
#include "rules/CorvaneActor.h"

#include "RulesFixture.h"
#include "actors/DamageInfo.h"
#include "cameras/Camera.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"
#include "rules/CorvaneDeity.h"
#include "rules/CorvaneLevel.h"

#include <string>
#include <vector>

namespace
{
template <class A> void Parse(A& actor, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(actor.ParseProperty(parser)) << parser.Name();
}

// Records the global alpha of each draw.
class CAlphaMesh : public CMesh
{
public:
    void               Render(const matrix4*) override { m_Alphas.push_back(g_pRenderManager->m_GlobalAlpha); }
    std::vector<float> m_Alphas;
};

// Records the causes it receives, with the damage kind of cause 57.
class CWatched : public CCorvaneActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        std::string c = "c" + std::to_string(cause);
        if (cause == CAUSE_PARTICLE_DAMAGE && data)
            c += " kind " + std::to_string(*static_cast<const s32*>(data));
        m_Causes.push_back(c);
        CCorvaneActor::HandleCause(cause, other, data);
    }
    std::vector<std::string> m_Causes;
};

using CorvaneActor = RulesTest;
} // namespace

TEST_F(CorvaneActor, DefaultsAndKeys)
{
    CCorvaneActor fresh;
    EXPECT_EQ(fresh.m_FadedAlpha, 0.5f);
    EXPECT_EQ(fresh.m_NormalAlpha, 0.0f);
    EXPECT_EQ(fresh.m_FadeInTime, 1.0f);
    EXPECT_EQ(fresh.m_FadeOutTime, 1.0f);
    EXPECT_EQ(fresh.m_FadingEnabled, 0);

    CCorvaneActor a;
    Parse(a, "*BAOL = 0.25 *BAIL = 0.75 *BAIT = 2.0 *BAOT = 3.0 *BAAO = 1 *a_fl = 4");
    EXPECT_EQ(a.m_FadedAlpha, 0.25f);
    EXPECT_EQ(a.m_NormalAlpha, 0.75f);
    EXPECT_EQ(a.m_FadeInTime, 2.0f);
    EXPECT_EQ(a.m_FadeOutTime, 3.0f);
    EXPECT_EQ(a.m_FadingEnabled, 1);
    EXPECT_EQ(a.m_Flags, 4); // the base class's key
}

TEST_F(CorvaneActor, FadesOutWhileAskedAndBackWhenNot)
{
    CLevel         level;
    CCorvaneActor* a = new CCorvaneActor;
    Parse(*a, "*BAAO = 1 *BAIL = 1.0 *BAOL = 0.5 *BAIT = 1.0 *BAOT = 1.0");
    level.SpawnActor(a, nullptr);
    // The camera asks between the actor's update and its render.
    struct Frame
    {
        bool  asked;
        float alpha;
        int   order;
    } frames[] = {
        {false, 1.0f, 0},    // settled at the normal alpha
        {true, 1.0f, 0},     // the first asked frame restarts the timer: still normal
        {true, 0.875f, 112}, // down over the fade-in time, never rising
        {true, 0.75f, 112},   {true, 0.625f, 112}, {true, 0.5f, 112},
        {true, 0.5f, 112},    {false, 0.5f, 112}, // no longer asked: the timer restarts at the fade-out time
        {false, 0.625f, 112}, {false, 0.75f, 112}, {false, 0.875f, 112},
        {false, 1.0f, 112},   {false, 1.0f, 0}, // back to the opaque order once at 1
    };
    int n = 0;
    for (const Frame& f : frames)
    {
        a->Update(0.25f);
        if (f.asked)
            a->RequestFade();
        a->Render();
        EXPECT_FLOAT_EQ(a->Alpha(), f.alpha) << "frame " << n;
        EXPECT_EQ(a->m_RenderOrder, f.order) << "frame " << n;
        ++n;
    }
}

// The camera behaviour may update before or after the actor in a frame; a
// request made before the actor's update must still reach its render.
TEST_F(CorvaneActor, ARequestBeforeTheActorsUpdateFadesAlike)
{
    const std::vector<bool> asked = {false, true, true, true, true, false, false, false, false, false};
    std::vector<float>      alphas[2];
    for (int cameraFirst = 0; cameraFirst < 2; ++cameraFirst)
    {
        CLevel         level;
        CCorvaneActor* a = new CCorvaneActor;
        Parse(*a, "*BAAO = 1 *BAIL = 1.0 *BAOL = 0.5 *BAIT = 1.0 *BAOT = 1.0");
        level.SpawnActor(a, nullptr);
        for (bool ask : asked)
        {
            if (ask && cameraFirst)
                a->RequestFade();
            a->Update(0.25f);
            if (ask && !cameraFirst)
                a->RequestFade();
            a->Render();
            alphas[cameraFirst].push_back(a->Alpha());
        }
    }
    EXPECT_EQ(alphas[0], (std::vector<float>{1.0f, 1.0f, 0.875f, 0.75f, 0.625f, 0.625f, 0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_EQ(alphas[1], alphas[0]);
}

TEST_F(CorvaneActor, ARequestReversedHalfwayNeitherJumpsNorOvershoots)
{
    CLevel         level;
    CCorvaneActor* a = new CCorvaneActor;
    Parse(*a, "*BAAO = 1 *BAIL = 1.0 *BAOL = 0.0 *BAIT = 1.0 *BAOT = 0.5");
    level.SpawnActor(a, nullptr);
    std::vector<float> alphas;
    for (bool asked : {false, true, true, true, false, false, false})
    {
        a->Update(0.25f);
        if (asked)
            a->RequestFade();
        a->Render();
        alphas.push_back(a->Alpha());
    }
    // Down to 0.5, held there on the turn (the previous alpha is larger),
    // then back up over the half-second fade-out.
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 1.0f, 0.75f, 0.5f, 0.5f, 0.5f, 1.0f}));
}

// A fading actor sits in an overlay layer, which the level draws outside its
// camera render (no render camera, the current camera set): the draw takes
// the current camera, so its alpha applies, and leaves no render camera.
TEST_F(CorvaneActor, AFadedOverlayIsDrawnWithTheCurrentCamerasAlpha)
{
    CCamera        camera;
    CLevel         level;
    CCorvaneActor* a = new CCorvaneActor;
    Parse(*a, "*BAAO = 1 *BAIL = 0.5 *BAOL = 0.25");
    level.SpawnActor(a, nullptr);
    CAlphaMesh* mesh = new CAlphaMesh;
    CGeometry*  g    = new CGeometry(a, "fade.geo", nullptr, 1);
    g->ReplaceMesh(mesh);
    a->SetGeometry(g);
    ASSERT_NE(g_pRenderManager, nullptr);
    a->Update(0.25f);
    a->Render(); // no camera at all: a direct draw, without alpha
    level.m_pCurrentCamera = &camera;
    a->Render();
    EXPECT_EQ(level.m_pRenderCamera, nullptr);
    level.m_pCurrentCamera = nullptr;
    EXPECT_EQ(mesh->m_Alphas, (std::vector<float>{1.0f, 0.5f}));
}

TEST_F(CorvaneActor, WithoutFadingNothingChanges)
{
    CLevel         level;
    CCorvaneActor* a = new CCorvaneActor;
    a->SetRenderOrder(5);
    level.SpawnActor(a, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        a->Update(0.25f);
        a->RequestFade();
        a->Render();
    }
    EXPECT_EQ(a->Alpha(), 1.0f);
    EXPECT_EQ(a->m_RenderOrder, 5);
}

TEST_F(CorvaneActor, DamageFlagsTheActorAndATaggedParticleRaisesCause57)
{
    CParticle tagged, plain;
    tagged.m_GameSpecificData = 1;
    plain.m_GameSpecificData  = 2;
    CActor source;
    struct Case
    {
        CActor*                  actor;
        CParticle*               particle;
        std::vector<std::string> causes;
    } cases[] = {
        {nullptr, &tagged, {"c57 kind 7"}},
        {&source, &tagged, {"c57 kind 7"}},
        {nullptr, &plain, {}},
        {&source, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        CWatched    victim;
        CDamageInfo info(3.0f, 7, c.actor, c.particle);
        victim.HandleDamage(info, 1);
        EXPECT_EQ(victim.m_Causes, c.causes);
        EXPECT_EQ(victim.m_Flags & CCorvaneActor::FLAG_DAMAGED, CCorvaneActor::FLAG_DAMAGED);
    }
}

TEST_F(CorvaneActor, DeathEndsOnlyActorsWhoseTypeAsks)
{
    for (s32 type : {0, s32(1) << 27, (s32(1) << 27) | 0x20})
    {
        CWatched a;
        a.m_TypeFlags = type;
        a.HandleDeath();
        EXPECT_EQ(a.m_Causes, std::vector<std::string>{"c" + std::to_string(CAUSE_DEATH)}) << type;
        EXPECT_EQ((a.m_PrivateFlags & CActor::PRIVATE_ENDED) != 0, (type & (1 << 27)) != 0) << type;
    }
}

TEST_F(CorvaneActor, DeityHandsItsTwelveLightFloatsToAGameLevel)
{
    CCorvaneDeity fresh;
    EXPECT_EQ(fresh.m_Act, 0);
    EXPECT_EQ(fresh.m_Scene, 0);

    CCorvaneLevel  level;
    CCorvaneDeity* deity = new CCorvaneDeity;
    Parse(*deity, "*DELX = 1 *DELY = 2 *DELZ = 3 *DELRP = 0.1 *DELGP = 0.2 *DELBP = 0.3 "
                  "*DERX = 4 *DERY = 5 *DERZ = 6 *DERRP = 0.4 *DERGP = 0.5 *DERBP = 0.6 "
                  "*DECA = 2 *DECS = 3 *DEMM = \"Mood\" *d_t = 1");
    EXPECT_EQ(deity->m_Act, 2);
    EXPECT_EQ(deity->m_Scene, 3);
    EXPECT_STREQ(deity->m_MM.c_str(), "Mood");
    EXPECT_EQ(deity->m_LevelProperties.m_LevelKind, 1); // the engine deity's keys still read
    // Before set-up the level keeps its own rim defaults.
    EXPECT_EQ(level.m_RimLightOffset, vector3(-1.0f, 2.0f, -1.0f));
    level.SpawnActor(deity, nullptr);
    const float got[12]  = {level.m_KeyLightOffset.x, level.m_KeyLightOffset.y, level.m_KeyLightOffset.z,
                            level.m_KeyLightColour.r, level.m_KeyLightColour.g, level.m_KeyLightColour.b,
                            level.m_RimLightOffset.x, level.m_RimLightOffset.y, level.m_RimLightOffset.z,
                            level.m_RimLightColour.r, level.m_RimLightColour.g, level.m_RimLightColour.b};
    const float want[12] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6, 0.4f, 0.5f, 0.6f};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(got[i], want[i]) << i;

    // Colours outside [0, 1] reach the level clamped; offsets as they are.
    CCorvaneDeity* loud = new CCorvaneDeity;
    Parse(*loud, "*DELRP = 2.0 *DELGP = -0.5 *DERBP = 1.5 *DERX = -7");
    CCorvaneLevel second;
    second.SpawnActor(loud, nullptr);
    EXPECT_EQ(second.m_KeyLightColour.r, 1.0f);
    EXPECT_EQ(second.m_KeyLightColour.g, 0.0f);
    EXPECT_EQ(second.m_RimLightColour.b, 1.0f);
    EXPECT_EQ(second.m_RimLightOffset.x, -7.0f);

    // In a level that is not the game's the deity sets up all the same.
    CLevel         plainLevel;
    CCorvaneDeity* other = new CCorvaneDeity;
    plainLevel.SpawnActor(other, nullptr);
    EXPECT_TRUE(other->m_PrivateFlags & CActor::PRIVATE_SET_UP);
}
