/*
 * Checks what an actor draws, in which order and how transparent it is, by giving it a fake mesh
 * that records its draws. RenderScene takes an actor through Setup and Begin with a camera in its
 * level, and tests then change the actor and call Render. Behaviours write into the same log as
 * the mesh, so one string shows their order around it. The render manager's global alpha and the
 * debug render settings are shared by all tests, so a test that changes them puts them back.
 */
#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "render/ActorDrawInfo.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Writes its name into the mesh's log when drawn.
class NoteBehaviour : public CActorBehaviour
{
public:
    // Only the address of this byte matters: it is unique to the class and serves as its id, so
    // the value is never read.
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    // The log is held by reference and belongs to the mesh, so the mesh must outlive any drawing
    // by this behaviour.
    NoteBehaviour(std::string& log, const char* name, signed char priority)
        : CActorBehaviour(KIND_RENDERED, m_Id, priority), m_Log(log), m_Name(name)
    {
    }
    void Render(CActor&, CCamera&, float) const override { m_Log += m_Name + " "; }

private:
    std::string& m_Log;
    std::string  m_Name;
};
const char  NoteBehaviour::m_IdPlaceholder = 0;
const void* NoteBehaviour::m_Id            = &NoteBehaviour::m_IdPlaceholder;

// A begun mesh actor in a level whose camera sits at the origin.
struct RenderScene
{
    // The level and mesh are in place before Begin, because Begin decides how the actor is to be
    // rendered.
    RenderScene()
    {
        level.m_pRenderCamera = &camera;
        actor.m_pLevel        = &level;
        mesh                  = GiveMesh(actor, new FakeMesh(0));
        actor.Setup();
        actor.Begin();
    }
    // Members are destroyed in reverse order, so the actor goes before the level and camera; by
    // then it no longer points at the level.
    ~RenderScene() { actor.m_pLevel = nullptr; }
    CCamera   camera;
    CLevel    level;
    CActor    actor;
    FakeMesh* mesh;
};
} // namespace

TEST(ActorRender, DistanceFadeAndDrawInfoAlpha)
{
    struct Case
    {
        const char* what;
        // A negative draw-info alpha means that no draw info is attached at all, which differs
        // from an alpha of 0.
        float       distance, drawInfoAlpha;
        u32         settings;
        int         draws;
        float       alpha;
    } cases[] = {
        {"inside the normal distance", 5, -1, 0, 1, 1.0f},
        {"half way to the maximum", 15, -1, 0, 1, 0.5f},
        {"past the maximum", 25, -1, 0, 0, 0.0f},
        {"no fade", 25, -1, CActor::PUBLIC_NO_DISTANCE_FADE, 1, 1.0f},
        {"draw-info alpha above 1", 5, 2.0f, 0, 1, 1.0f},
        {"draw-info alpha 0.5", 5, 0.5f, 0, 1, 0.5f},
        {"both", 15, 0.5f, 0, 1, 0.25f},
        {"draw-info alpha 0", 5, 0.0f, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderScene s;
        s.actor.AddChild(new CActor);
        FakeMesh* childMesh          = GiveMesh(*s.actor.GetChild(0), new FakeMesh(0));
        // Between 10 and 20 the fade falls evenly: at 15 it is (20 - 15) / (20 - 10) = 0.5. A
        // draw-info alpha of 0.5 multiplies that to 0.25, and one above 1 counts as 1.
        s.actor.m_NormalDrawDistance = 10;
        s.actor.m_MaxDrawDistance    = 20;
        s.actor.m_PublicSettings |= c.settings;
        // With the camera at the origin, moving along one axis makes the distance equal to the
        // number in the table.
        s.actor.SetPosition(0, 0, -c.distance);
        if (c.drawInfoAlpha >= 0)
        {
            s.actor.m_pDrawInfo          = new CActorDrawInfo;
            s.actor.m_pDrawInfo->m_Alpha = c.drawInfoAlpha;
        }
        // Starting from 0.8 instead of 1 shows that the fade multiplies the global alpha, giving
        // 0.8 * 0.25 = 0.2 for "both", and that Render restores it afterwards.
        g_pRenderManager->m_GlobalAlpha = 0.8f;
        s.actor.Render();
        ASSERT_EQ((int)s.mesh->m_Draws.size(), c.draws);
        EXPECT_EQ((int)childMesh->m_Draws.size(), c.draws); // children go with their parent
        if (c.draws)
        {
            EXPECT_FLOAT_EQ(s.mesh->m_Draws[0].globalAlpha, 0.8f * c.alpha);
            EXPECT_FLOAT_EQ(s.mesh->m_CameraDistance, c.distance);
            EXPECT_EQ(s.mesh->m_LightRequest[0], 1) << "the lights in the console lighting's form";
        }
        EXPECT_FLOAT_EQ(g_pRenderManager->m_GlobalAlpha, 0.8f);
    }
    g_pRenderManager->m_GlobalAlpha = 1.0f;
}

TEST(ActorRender, BehavioursAroundTheMeshAndMaterialOverrides)
{
    RenderScene  s;
    std::string& log = s.mesh->m_Log;
    s.actor.AddBehaviour(new NoteBehaviour(log, "after", 0));
    s.actor.AddBehaviour(new NoteBehaviour(log, "before", -1));
    CActorBehaviour* gone = s.actor.AddBehaviour(new NoteBehaviour(log, "gone", -2));
    gone->EndBehaviour();
    s.actor.SetMaterialVisibility(3, 0.5f);
    s.actor.Render();
    // A negative priority draws before the mesh and 0 draws after it. The material override is
    // applied just before the mesh and put back to 1.0 straight after, so "after" is drawn without
    // it. The ended behaviour leaves no trace.
    EXPECT_EQ(log, "before m3=0.5 mesh m3=1.0 after ");
    // All three share one id; the search passes over the ended one at -2 and finds -1 ahead of 0.
    EXPECT_EQ(s.actor.FindBehaviour(CActorBehaviour::KIND_RENDERED, NoteBehaviour::m_Id)->Priority(), -1);

    // Drawn directly (no camera): the mesh alone.
    log.clear();
    s.level.m_pRenderCamera = nullptr;
    s.actor.Render();
    EXPECT_EQ(log, "mesh ");
}

TEST(ActorRender, TheRenderOffsetLiftsOnlyTheDrawing)
{
    RenderScene s;
    s.actor.SetPosition(1, 2, 3);
    s.actor.SetScale(2, 2, 2);
    s.actor.m_RenderOffset = 2;
    s.actor.Render();
    ASSERT_EQ(s.mesh->m_Draws.size(), 1u);
    // The offset of 2 is stretched by the scale of 2, so the drawing moves up by 4 while the
    // actor's own position stays put.
    EXPECT_EQ(s.mesh->m_Draws[0].at, vector3(1, 2 + 4, 3)); // along the scaled Y axis
    EXPECT_EQ(s.actor.WorldPosition(vector3(0, 0, 0)), vector3(1, 2, 3));
    matrix4 scratch;
    EXPECT_EQ(s.actor.ReallyGetMeTheRenderMatrixPlease(scratch).GetTranslation(), vector3(1, 6, 3));
}

TEST(ActorRender, TheDebugSwitchesByCategory)
{
    DebugSettings::CRenderSettings saved = DebugSettings::Rendering;
    RenderScene                    world, other;
    // This type bit takes the actor out of the category that m_RenderActors controls, so only the
    // other actor disappears.
    world.actor.m_TypeFlags |= 0x2;
    DebugSettings::Rendering.m_RenderActors = false;
    world.actor.Render();
    other.actor.Render();
    EXPECT_EQ(world.mesh->m_Draws.size(), 1u);
    EXPECT_EQ(other.mesh->m_Draws.size(), 0u);
    DebugSettings::Rendering.m_Render = false;
    world.actor.Render();
    // Still one draw in total: the general switch stops the actor that the first switch let
    // through.
    EXPECT_EQ(world.mesh->m_Draws.size(), 1u);
    DebugSettings::Rendering = saved;
}

TEST(ActorRender, SimplicityIsWorkedOutWhenWhatIsDrawnChanges)
{
    CActor bare;
    bare.Setup();
    bare.Begin();
    EXPECT_TRUE(bare.m_PrivateFlags & CActor::PRIVATE_NOTHING_TO_RENDER);
    EXPECT_FALSE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);

    // Giving a mesh works the flags out again by itself, as adding a child does further down.
    FakeMesh* mesh = GiveMesh(bare, new FakeMesh(0));
    EXPECT_TRUE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);
    EXPECT_FALSE(bare.m_PrivateFlags & CActor::PRIVATE_NOTHING_TO_RENDER);

    // Writing a field directly triggers nothing, so the flags stay out of date until
    // EvaluateRenderSimplicity is called.
    mesh->m_LODs = 1;
    bare.EvaluateRenderSimplicity();
    EXPECT_FALSE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);
    mesh->m_LODs              = 0;
    bare.m_NormalDrawDistance = 50;
    bare.EvaluateRenderSimplicity();
    EXPECT_FALSE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);
    // A draw distance only matters because of the fade, so switching the fade off makes the actor
    // simple again.
    bare.m_PublicSettings |= CActor::PUBLIC_NO_DISTANCE_FADE;
    bare.EvaluateRenderSimplicity();
    EXPECT_TRUE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);
    bare.AddChild(new CActor);
    EXPECT_FALSE(bare.m_PrivateFlags & CActor::PRIVATE_SIMPLE_RENDER);

    // Nothing is decided before Begin.
    CActor early;
    GiveMesh(early, new FakeMesh(0));
    EXPECT_EQ(early.m_PrivateFlags & 3, 0u);
}

TEST(ActorRender, ParticlesResumeOnlyWhenShownAndRendered)
{
    CActor actor;
    EXPECT_EQ(actor.m_ParticlesSuppressed, 1);
    actor.m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    // A hidden actor ignores the request to resume, so its particles stay suppressed.
    actor.SuppressParticles(false);
    EXPECT_EQ(actor.m_ParticlesSuppressed, 1);
    actor.m_PublicSettings = 0;
    // SetRendered resumes the particles itself once the hidden flag is gone; no separate call is
    // needed.
    actor.SetRendered(1);
    EXPECT_EQ(actor.m_ParticlesSuppressed, 0);
    actor.SetRendered(0);
    EXPECT_EQ(actor.m_ParticlesSuppressed, 1);
    EXPECT_TRUE(actor.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
}
