// Portals: the through matrix, actors carried through the plane (within a
// level and between levels), the monitored list, the properties and set-up,
// the portal manager's stages and depth guard, and the nested renders of
// mirrors and portals, which leave the camera as they found it.
#include "world/Portal.h"

#include "../data/ResourceFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/E_States.h"
#include "game/level/Level.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/PortalManager.h"
#include "world/PortalRenderProxy.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Each axis is checked on its own, so a failure names the component that is off. The default
// tolerance of 2e-3 leaves room for rounding in the portal matrices; callers that compare through
// more rotations pass 5e-3.
void ExpectNearPortal(const vector3& a, const vector3& b, float tolerance = 2e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Looks for text as a substring of the warnings held now. The warning list is static and shared,
// so a hit can come from earlier work unless it was cleared first; building a PortalWorld clears
// it.
bool PortalWarned(const char* text)
{
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}

// What a nested render saw of the camera.
struct Seen
{
    CLevel*  level;
    // The tests see 2 inside a mirror, 1 inside a portal onto a target and 0 once the render is
    // over.
    int      mode;
    vector3  reference;
    // Kept apart from viewPosition because the actor's position and the view matrix are stored
    // separately and could disagree during a nested render.
    vector3  cameraPosition;
    vector3  viewPosition;
    int      depth;
    // The current camera of the level being drawn, not of the level that holds the portal.
    CCamera* current;
};

// A level whose scene render only notes what it was given.
class RecordingLevel : public CLevel
{
public:
    explicit RecordingLevel(std::vector<Seen>& log) : m_Log(log) {}
    // The camera is changed only for the length of a nested render, so its values are copied here;
    // reading them after Render returns would show the restored ones.
    void Render(CCamera* camera) override
    {
        vector3 p;
        camera->m_View.GetPosition(p);
        m_Log.push_back({this, camera->m_portalRenderMode, camera->m_portalReferencePoint, camera->m_Position, p,
                         CPortalManager::s_renderingDepth, m_pCurrentCamera});
        // A portal stage reached from a nested render draws nothing.
        if (PortalManager())
            PortalManager()->RenderStage4();
    }
    // Refers to the log in PortalWorld. Both levels write to the same one, so its size counts the
    // renders of a and b together.
    std::vector<Seen>& m_Log;
};

// Receives the level causes raised in its level.
class CauseListener : public CActor
{
public:
    // The data of a level cause points at a u32 word, copied here before the cause is passed on.
    // One entry is stored per cause, so comparing the whole vector also checks how many causes
    // were raised.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_LEVEL)
            m_Words.push_back(*static_cast<const u32*>(data));
        CActor::HandleCause(cause, other, data);
    }
    std::vector<u32> m_Words;
};

// Two levels under one game. Members are built in order and destroyed in reverse, so the log and
// the game exist before the levels and outlive them. The tests delete only those actors they have
// first taken out of a level.
struct PortalWorld
{
    PortalWorld() { CRunTimeWarningsDebugMenu::Clear(); }

    // The type flag has to be set before AddActor, because the portal manager registers only
    // flagged portals when they join the level. Setup comes last, once the name, level and placing
    // are known.
    CPortal* AddPortal(CLevel& level, const vector3& p, float yaw, const char* name = "")
    {
        CPortal* portal = new CPortal;
        portal->m_TypeFlags |= CPortal::TYPE_PORTAL;
        portal->SetRunTimeName(name);
        level.AddActor(portal, nullptr);
        portal->SetPosition(p);
        portal->SetRotations(radian3(0.0f, yaw, 0.0f));
        portal->Setup();
        return portal;
    }
    // Passing false for physics leaves the actor without any, to show that a portal copes with
    // such an actor.
    CActor* AddWalker(CLevel& level, const vector3& p, bool physics = true)
    {
        CActor* a = new CActor;
        level.AddActor(a, nullptr);
        a->SetPosition(p);
        if (physics)
            a->AddPhysics();
        return a;
    }
    // A camera has to be added twice, as an actor and to the level's cameras. ObjectToWorld
    // follows SetPosition so that the world matrix matches the new place.
    CCamera* AddCamera(CLevel& level, const vector3& p)
    {
        CCamera* c = new CCamera;
        level.AddActor(c, nullptr);
        level.AddCamera(c);
        c->SetPosition(p);
        c->ObjectToWorld();
        return c;
    }

    // The levels hold a reference to this vector, so it is declared ahead of them.
    std::vector<Seen> log;
    CTestGame         game;
    ScopedGame        scopedGame{game};
    RecordingLevel    a{log}, b{log};
};

// Pairs of yaws, source portal first and target second: both alike, a quarter turn apart, and two
// uneven pairs that would show up a wrong sign or a swapped order.
const float kYaws[][2] = {{0.0f, 0.0f}, {0.0f, X_HALF_PI}, {0.7f, -2.0f}, {X_PI, 0.3f}};
} // namespace

// Going through is a half turn about the vertical axis between the two portals' local spaces, so x
// and z change sign and y stays. The local point (0.25, 1, 0.5) of one becomes (-0.25, 1, -0.5) of
// the other, and a point behind at z = -1 comes out at z = 1.
TEST(Portal, ThroughMatrixTakesTheFrontOfOneOntoTheBackOfTheOther)
{
    for (const auto& yaws : kYaws)
    {
        PortalWorld w;
        CPortal*    from = w.AddPortal(w.a, vector3(1, 0, 2), yaws[0]);
        CPortal*    to   = w.AddPortal(w.a, vector3(-5, 3, 9), yaws[1]);
        from->SetScale(vector3(2, 2, 2)); // the matrix carries no scale
        from->HandleFingeredActor(to);
        for (float d : {0.5f, -1.0f, 3.0f})
        {
            // Unscaled local coordinates are used on both sides, so the scale of 2 on the source
            // does not enter the expected numbers.
            const vector3 world = from->UnscaledWorldPosition(vector3(0.25f, 1.0f, d));
            const vector3 there = to->UnscaledLocalPosition(from->m_ThroughMatrix.TransformPoint(world));
            // The engine's sines are approximate.
            ExpectNearPortal(there, vector3(-0.25f, 1.0f, -d), 5e-3f);
            ExpectNearPortal(from->m_InverseThroughMatrix.TransformPoint(from->m_ThroughMatrix.TransformPoint(world)),
                             world, 5e-3f);
        }
        // Attaching a target builds the matrix without scale but must leave the portal's own scale
        // as it was.
        EXPECT_NEAR(from->m_Scale.x, 2.0f, 1e-6f);
        // The carried yaw is the half turn plus the difference of the yaws, wrapped: for 0 and a
        // quarter turn it is three quarters of a turn, brought back into range.
        EXPECT_NEAR(from->m_RotationThroughPortal, x_ModAngle2(X_PI + yaws[1] - yaws[0]), 1e-5f);
    }
}

// A monitored walker is carried on the first update that finds it behind the plane, and its entry
// then leaves the list. Position, velocity, movement and facing must all be turned together, or it
// would slide sideways or walk back in.
TEST(Portal, WalkersAreCarriedOutOfTheOtherFront)
{
    for (const auto& yaws : kYaws)
    {
        PortalWorld w;
        CPortal*    from   = w.AddPortal(w.a, vector3(0, 0, 0), yaws[0]);
        CPortal*    to     = w.AddPortal(w.a, vector3(20, 0, 5), yaws[1]);
        CActor*     walker = w.AddWalker(w.a, from->UnscaledWorldPosition(vector3(0, 0, 1)));
        walker->SetRotations(radian3(0, yaws[0], 0)); // facing the portal
        from->HandleFingeredActor(to);
        // The walker is added while it stands in front, at local z = 1. One added behind the plane
        // would first have to come round to the front.
        from->AddActorToMonitor(walker, 0.0f);
        // The front of a portal is its local +z side, so its forward direction points into it and
        // its backward direction points out to whoever stands before it.
        const vector3 in               = from->ForwardInWorld();
        // Velocity and movement are separate values with different lengths, 3 and 0.5, so a mix-up
        // between them or a change of length would show.
        walker->m_pPhysics->m_Velocity = in * 3.0f;
        walker->m_Movement             = in * 0.5f;

        walker->SetPosition(from->UnscaledWorldPosition(vector3(0, 0, 0.001f)));
        from->Update(0.0f);
        EXPECT_EQ(from->m_NearbyActors.Size(), 1u) << "still in front";
        // The depth past the plane is kept: 0.01 behind the source becomes 0.01 in front of the
        // target.
        walker->SetPosition(from->UnscaledWorldPosition(vector3(0, 0, -0.01f)));
        from->Update(0.0f);
        EXPECT_EQ(from->m_NearbyActors.Size(), 0u);
        ExpectNearPortal(to->UnscaledLocalPosition(walker->m_Position), vector3(0, 0, 0.01f));
        // It walks out of the target's front, facing away from it.
        const vector3 out = to->BackwardInWorld();
        ExpectNearPortal(walker->m_pPhysics->m_Velocity, out * 3.0f);
        ExpectNearPortal(walker->m_Movement, out * 0.5f);
        ExpectNearPortal(walker->ForwardInWorld(), out);
    }
}

// Three actors follow different rules in one list: late starts behind the plane, wide has a radius
// of 2 that moves its plane forward, and bare has no physics. Each update may carry some of them
// and must leave the others listed.
TEST(Portal, MonitoringCases)
{
    PortalWorld w;
    CPortal*    from = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
    CPortal*    to   = w.AddPortal(w.a, vector3(10, 0, 0), 0.0f);
    CActor*     late = w.AddWalker(w.a, vector3(0, 0, -1));
    CActor*     wide = w.AddWalker(w.a, vector3(0, 0, 3));
    CActor*     bare = w.AddWalker(w.a, vector3(3, 0, 1), false);

    from->AddActorToMonitor(late, 0.0f); // no target: nothing
    EXPECT_EQ(from->m_NearbyActors.Size(), 0u);
    from->HandleFingeredActor(to);
    // A null actor is ignored: the count below is 3 for the three real actors.
    from->AddActorToMonitor(nullptr, 0.0f);
    from->AddActorToMonitor(late, 0.0f);
    from->AddActorToMonitor(wide, 2.0f);
    from->AddActorToMonitor(bare, 0.0f);
    EXPECT_EQ(from->m_NearbyActors.Size(), 3u);

    // Behind at the start: only carried once it has been in front.
    late->SetPosition(vector3(0, 0, -2));
    wide->SetPosition(vector3(0, 0, 2.5f)); // outside the plane 2 in front
    bare->SetPosition(vector3(3, 0, -0.5f));
    from->Update(0.0f);
    ExpectNearPortal(late->m_Position, vector3(0, 0, -2));
    ExpectNearPortal(wide->m_Position, vector3(0, 0, 2.5f));
    EXPECT_NE(bare->m_pPhysics, nullptr);
    ExpectNearPortal(bare->m_pPhysics->m_Velocity, vector3(0, 0, 0));
    // From (3, 0, -0.5) the half turn gives (-3, 0, 0.5), and the target at x = 10 makes that (7,
    // 0, 0.5). The crossing also leaves the actor with physics at rest.
    ExpectNearPortal(bare->m_Position, vector3(7, 0, 0.5f));

    // Seen in front for the first time, late may now be carried by a later crossing. This update
    // itself must not move it.
    late->SetPosition(vector3(0, 0, 1));
    wide->SetPosition(vector3(0, 0, 1.5f)); // past the plane 2 in front
    from->Update(0.0f);
    ExpectNearPortal(late->m_Position, vector3(0, 0, 1));
    // Crossing is judged at z = 2 for this actor, but the matrix still turns about the portal
    // itself. So z = 1.5 comes out as -1.5, behind the target's plane.
    ExpectNearPortal(wide->m_Position, vector3(10, 0, -1.5f));
    late->SetPosition(vector3(0, 0, -1));
    from->Update(0.0f);
    ExpectNearPortal(late->m_Position, vector3(10, 0, 1));
    EXPECT_EQ(from->m_NearbyActors.Size(), 0u);
}

// Adding does not look for an existing entry, so one actor can be listed twice with different
// radii. Each removal takes out one entry, the oldest, and callers must pair their adds and
// removes.
TEST(Portal, ListEntriesRepeatAndDetachingForgetsThem)
{
    PortalWorld w;
    CPortal*    from = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
    CPortal*    to   = w.AddPortal(w.a, vector3(10, 0, 0), 0.0f);
    CActor*     one  = w.AddWalker(w.a, vector3(0, 0, 1));
    from->HandleFingeredActor(to);
    from->AddActorToMonitor(one, 1.0f);
    from->AddActorToMonitor(one, 0.0f);
    EXPECT_EQ(from->m_NearbyActors.Size(), 2u);
    from->RemoveActorToMonitor(one);
    ASSERT_EQ(from->m_NearbyActors.Size(), 1u);
    EXPECT_EQ(from->m_NearbyActors.Info(from->m_NearbyActors.begin()).m_Radius, 0.0f) << "the first went";

    // Fingering null changes nothing: target and list both stay. To detach, a portal is fingered
    // with itself, which also empties the list.
    from->HandleFingeredActor(nullptr);
    EXPECT_EQ(from->GetAttachedPortal(), to);
    EXPECT_EQ(from->m_NearbyActors.Size(), 1u);
    from->HandleFingeredActor(from);
    EXPECT_EQ(from->GetAttachedActor(), nullptr);
    EXPECT_EQ(from->m_NearbyActors.Size(), 0u);
    // An actor that is no portal is still attached, but GetAttachedPortal gives null for it, so
    // callers that need a portal must ask through that method.
    from->HandleFingeredActor(one);
    EXPECT_EQ(from->GetAttachedActor(), one);
    EXPECT_EQ(from->GetAttachedPortal(), nullptr);
}

// Crossing into another level moves the actor there, drops it from the old level's cross-portal
// list and raises one cause in each level. The bits are joined in a single word: the camera's row
// expects one cause of 0x30 in the level it leaves and one of 0x6 in the level it enters.
TEST(Portal, CrossingBetweenLevelsMovesTheActorAndRaisesLevelCauses)
{
    struct Case
    {
        s32 type;
        u32 leaving, entering;
    } cases[] = {
        {0x8, 0x8, 0x1},
        {0x1000, 0x10 | 0x20, 0x2 | 0x4}, // the only camera leaves
        {0x0, 0x20, 0x4},
    };
    for (const Case& k : cases)
    {
        PortalWorld    w;
        // One listener in each level keeps the leaving and entering words apart.
        CauseListener* hereEar  = new CauseListener;
        CauseListener* thereEar = new CauseListener;
        w.a.AddActor(hereEar, nullptr);
        w.b.AddActor(thereEar, nullptr);
        CPortal* from = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
        CPortal* to   = w.AddPortal(w.b, vector3(0, 0, 0), 0.0f);
        CActor*  who  = k.type == 0x1000 ? w.AddCamera(w.a, vector3(0, 0, 1)) : w.AddWalker(w.a, vector3(0, 0, 1));
        who->m_TypeFlags |= k.type;
        if (k.type == 0x8)
        {
            w.AddCamera(w.a, vector3(0, 5, 5)); // the level keeps a camera
            w.a.NotePlayer(who);
        }
        from->HandleFingeredActor(to);
        EXPECT_EQ(from->InterLevelPortal(), 1);
        from->AddActorToMonitor(who, 0.0f);
        // Registered by hand, so that the check after the crossing proves the entry was removed
        // and not merely absent from the start.
        w.a.PortalManager()->AddCrossPortalActor(who);
        who->SetPosition(vector3(0, 0, -0.1f));
        from->Update(0.0f);
        EXPECT_EQ(who->m_pLevel, &w.b);
        EXPECT_FALSE(w.a.PortalManager()->IsCrossPortalActor(who));
        EXPECT_EQ(hereEar->m_Words, std::vector<u32>{k.leaving});
        EXPECT_EQ(thereEar->m_Words, std::vector<u32>{k.entering});
    }

    // Within a level: no level cause.
    PortalWorld    w;
    CauseListener* ear = new CauseListener;
    w.a.AddActor(ear, nullptr);
    CPortal* from = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
    CPortal* to   = w.AddPortal(w.a, vector3(9, 0, 0), 0.0f);
    CActor*  who  = w.AddWalker(w.a, vector3(0, 0, 1));
    from->HandleFingeredActor(to);
    from->AddActorToMonitor(who, 0.0f);
    who->SetPosition(vector3(0, 0, -0.1f));
    from->Update(0.0f);
    EXPECT_EQ(who->m_pLevel, &w.a);
    EXPECT_TRUE(ear->m_Words.empty());
}

// Properties are read before the portal joins a level, and Setup then works out what depends on
// them. The second half gives a portal bounds and checks the height band that Setup derives.
TEST(Portal, PropertiesAndSetup)
{
    PortalWorld          w;
    const std::string    text = "*p_mr = 1\n*p_td = 4\n*p_tn = \"Door\"\n*p_l = \"levels/Second.lvl\"\n*p_f = 1\n"
                                "*p_xf = 90\n*a_nothing = 3\n";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    CPortal* portal = new CPortal;
    int      taken  = 0;
    while (parser.GetNext())
        taken += portal->ParseProperty(parser) ? 1 : 0;
    // Six of the seven lines are known to the portal. ParseProperty returns false for *a_nothing,
    // so the count leaves it out.
    EXPECT_EQ(taken, 6);
    EXPECT_EQ(portal->m_Mirror, 1);
    EXPECT_EQ(portal->m_TriggerDistance, 4.0f);
    EXPECT_EQ(portal->m_TargetName, "Door");
    // The level name is converted to a data file name as it is read. The expected value goes
    // through the same conversion, so the test does not depend on its form.
    x_std::string expected = "levels/Second.lvl";
    w.game.ChangeToDataFileName(expected);
    EXPECT_STREQ(portal->m_TargetLevelName.c_str(), expected.c_str());
    EXPECT_EQ(portal->m_PortalFlags, 1);

    // Without bounds the trigger band stays at 0 with a warning.
    portal->m_TypeFlags |= CPortal::TYPE_PORTAL;
    w.a.AddActor(portal, nullptr);
    portal->Setup();
    EXPECT_NEAR(portal->m_Xf, X_HALF_PI, 1e-5f);
    EXPECT_TRUE(portal->m_PublicSettings & CActor::PUBLIC_ALWAYS_UPDATES);
    EXPECT_EQ(portal->m_pPortalManager, w.a.PortalManager());
    EXPECT_TRUE(PortalWarned("Portal did not have necessary bounds information."));
    EXPECT_EQ(portal->m_TriggerMinHeight, 0.0f);

    // With bounds: 1.4 times the box's height about its centre, scaled.
    CActorTypeInfo type;
    type.m_Bounds[0] = vector3(0, 1, 0);
    type.m_Bounds[1] = vector3(2, 2, 0.1f);
    CPortal* banded  = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
    banded->SetActorTypeInfo(&type);
    banded->m_TriggerDistance = 3.0f;
    banded->SetScale(vector3(1, 2, 1));
    // AddPortal already ran Setup without bounds, so it has to run again. The box is 2 high about
    // y = 1; scaled by 2 that is 4 about 2, and 1.4 times 4 is 5.6, giving 2 - 2.8 = -0.8 and 2 +
    // 2.8 = 4.8.
    banded->Setup();
    EXPECT_NEAR(banded->m_TriggerMinHeight, -0.8f, 1e-5f);
    EXPECT_NEAR(banded->m_TriggerMaxHeight, 4.8f, 1e-5f);
    // Switching the portal on first shows that Update itself marks it as not rendered.
    banded->SetRendered(1);
    banded->Update(0.0f);
    EXPECT_TRUE(banded->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    // The type is a local declared after the world, so it is destroyed first. The portal has to
    // leave the level and let go of the type before that.
    w.a.RemoveActor(banded);
    banded->SetActorTypeInfo(nullptr);
    delete banded;
}

// Add returns 1 for a duplicate, an actor without the portal type and null alike, so its result
// does not tell whether anything was registered; the list does. Both render proxies must hold the
// same portals as the manager.
TEST(PortalManager, RegistrationAndCrossPortalActors)
{
    PortalWorld     w;
    CPortalManager& m     = *w.a.PortalManager();
    CPortal*        first = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f);
    CPortal*        plain = new CPortal; // no portal type flag
    w.a.AddActor(plain, nullptr);
    EXPECT_EQ(m.Add(first), 1);
    EXPECT_EQ(m.Add(plain), 1);
    EXPECT_EQ(m.Add(nullptr), 1);
    ASSERT_EQ(m.m_Portals, std::vector<CPortal*>{first});
    EXPECT_EQ(m.m_pBaseRenderProxy->m_Portals, m.m_Portals);
    EXPECT_EQ(m.m_pPortalRenderProxy->m_Portals, m.m_Portals);

    CActor* across = w.AddWalker(w.a, vector3(0, 0, 0));
    // Adding the same actor twice leaves one entry, unlike a portal's own monitored list, so a
    // single removal clears it.
    m.AddCrossPortalActor(across);
    m.AddCrossPortalActor(across);
    m.AddCrossPortalActor(nullptr);
    EXPECT_EQ(m.m_CrossPortalActors.size(), 1u);
    m.RemoveCrossPortalActor(across);
    EXPECT_TRUE(m.m_CrossPortalActors.empty());

    // A portal that goes leaves the lists: nothing draws it afterwards.
    w.a.RemoveActor(first);
    EXPECT_TRUE(m.m_Portals.empty());
    EXPECT_TRUE(m.m_pPortalRenderProxy->m_Portals.empty());
    // Joining a level registers the portal again without a call to Add.
    w.a.AddActor(first, nullptr);
    EXPECT_EQ(m.m_Portals.size(), 1u);
}

namespace
{
// A world geometry whose plane list holds "Glass" (facing +z through the
// origin) and "Door" (facing +z through z = 1).
const char* kWorldGeometry = "form FILE\nform SPLN\nchunk INFO u32 0 2\n"
                             "chunk PLAN u32 6 z\"Glass\" f32 0 0 1 0 u32 1 2 0 3 4\n"
                             "chunk PLAN u32 5 z\"Door\" f32 0 0 1 1 u32 1 1 0 5\nend\nend\n";

// Gives the level the splitting planes that portals look up by name. It loads world.geo, which the
// PortalRender fixture writes, so it is of use only in tests on that fixture.
void GiveWorld(CLevel& level)
{
    CActor* world = new CActor;
    level.AddActor(world, nullptr);
    level.m_pWorldActor = world;
    world->LoadGeometry("world.geo", 1);
}

// Compares exactly, without a tolerance: a view that was turned back by an inverse matrix would
// differ in its last bits, while one saved and copied back does not.
void ExpectSameView(const view& before, const view& after)
{
    matrix4 m0, m1;
    before.GetMatrix(&m0);
    after.GetMatrix(&m1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m0.m[r][c], m1.m[r][c]);
    EXPECT_EQ(before.m_MatrixLocked, after.m_MatrixLocked);
}
} // namespace

class PortalRender : public Resources
{
protected:
    // The geometry file is written after the base set-up, afresh for each test.
    void SetUp() override
    {
        Resources::SetUp();
        Write("world.geo", IffFile(kWorldGeometry));
    }
};

// The camera is mirrored about the plane that bears the portal's name, the portal's own level is
// drawn, and the camera is put back. With the plane z = 0, a camera at (0, 1, 5) is seen at (0, 1,
// -5).
TEST_F(PortalRender, MirrorsReflectTheCameraAndRestoreIt)
{
    struct Case
    {
        const char* name;
        vector3     camera;
        vector3     reflected;
    } cases[] = {
        {"Glass", {0, 1, 5}, {0, 1, -5}},
        {"Glass", {2, 1, -3}, {2, 1, 3}}, // from behind, too
        {"Other", {1, 2, 4}, {1, 2, -4}}, // no plane: about (0, 0, -1)
    };
    for (const Case& k : cases)
    {
        PortalWorld w;
        GiveWorld(w.a);
        CCamera* camera = w.AddCamera(w.a, k.camera);
        camera->m_View.LookAt(k.camera, vector3(0, 0, 0), vector3(0, 1, 0), 1);
        CPortal* mirror      = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f, k.name);
        mirror->m_Mirror     = 1;
        // Starting from null lets the test see both that the render makes this camera current and
        // that it puts null back.
        w.a.m_pCurrentCamera = nullptr;
        const view   before  = camera->m_View;
        // Capturing starts before the front test and the render, so a missing plane reported by
        // both of them would be counted twice and fail.
        PrintCapture printed;
        // A mirror accepts the camera on either side: the second case stands at z = -3 and still
        // counts as in front.
        EXPECT_EQ(mirror->IsCameraInFront(*camera), 1);
        mirror->Render(camera);
        ASSERT_EQ(w.log.size(), 1u) << k.name;
        EXPECT_EQ(w.log[0].level, &w.a);
        EXPECT_EQ(w.log[0].mode, 2);
        EXPECT_EQ(w.log[0].current, camera);
        ExpectNearPortal(w.log[0].reference, k.reflected);
        ExpectNearPortal(w.log[0].viewPosition, k.reflected);
        const bool missing = std::string(k.name) == "Other";
        EXPECT_EQ(printed.Count("PORTAL: Unable to find plane 'Other'\n"), missing ? 1 : 0);
        EXPECT_EQ(
            PortalWarned("PORTAL: Unable to find plane 'Other'. In order for a mirror portal to work, it MUST have "
                         "a plane with a runtime name set to the same name as the instance."),
            missing);
        // As it was.
        EXPECT_EQ(camera->m_portalRenderMode, 0);
        ExpectNearPortal(camera->m_portalReferencePoint, vector3(0, 0, 0));
        ExpectNearPortal(camera->m_Position, k.camera);
        EXPECT_EQ(w.a.m_pCurrentCamera, nullptr);
        ExpectSameView(before, camera->m_View);
        vector3 p;
        camera->m_View.GetPosition(p);
        ExpectNearPortal(p, k.camera);
    }
}

// The target's level is drawn once, from the camera moved by the through matrix, for targets in
// the same level and in another. Only the first level has splitting planes here, which is enough
// in both cases.
TEST_F(PortalRender, ThroughAPortalTheTargetLevelIsDrawnFromTheCarriedCamera)
{
    for (const auto& yaws : kYaws)
        for (bool otherLevel : {false, true})
        {
            PortalWorld w;
            GiveWorld(w.a);
            CLevel&  far    = otherLevel ? static_cast<CLevel&>(w.b) : w.a;
            CCamera* camera = w.AddCamera(w.a, vector3(1, 2, 6));
            CPortal* door   = w.AddPortal(w.a, vector3(0, 0, 0), yaws[0], "Door");
            CPortal* back   = w.AddPortal(far, vector3(30, 1, -4), yaws[1], "Back");
            door->HandleFingeredActor(back);
            CActor* across = w.AddWalker(w.a, vector3(0, 0, 0));
            w.a.PortalManager()->AddCrossPortalActor(across);
            // Hidden beforehand, so that the flag checked after the render can only have been
            // cleared by the render itself.
            across->SetRendered(0);
            const view before = camera->m_View;
            door->Render(camera);
            ASSERT_EQ(w.log.size(), 1u);
            EXPECT_EQ(w.log[0].level, &far);
            EXPECT_EQ(w.log[0].mode, 1);
            EXPECT_EQ(w.a.m_pCurrentCamera, nullptr) << "given back";
            const vector3 carried = door->m_ThroughMatrix.TransformPoint(vector3(1, 2, 6));
            ExpectNearPortal(w.log[0].cameraPosition, carried, 5e-3f);
            ExpectNearPortal(w.log[0].reference, carried, 5e-3f);
            // The straddling actors are drawn from the carried camera.
            EXPECT_FALSE(across->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
            EXPECT_EQ(camera->m_portalRenderMode, 0);
            ExpectNearPortal(camera->m_Position, vector3(1, 2, 6));
            ExpectSameView(before, camera->m_View);
        }
}

// The test uses the splitting plane named like the portal, here at z = 1, and not the portal's own
// position at z = 0. A camera exactly on the plane counts as in front; one at 0.99 does not,
// though it is still before the portal.
TEST_F(PortalRender, TheCameraMustStandBeforeThePlane)
{
    PortalWorld w;
    GiveWorld(w.a);
    CPortal* door = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f, "Door");
    CPortal* back = w.AddPortal(w.a, vector3(30, 0, 0), 0.0f, "Back");
    door->HandleFingeredActor(back);
    struct Case
    {
        float z;
        int   inFront;
    } cases[] = {{1.0f, 1}, {3.0f, 1}, {0.99f, 0}};
    for (const Case& k : cases)
    {
        CCamera* camera = w.AddCamera(w.a, vector3(0, 1, k.z));
        EXPECT_EQ(door->IsCameraInFront(*camera), k.inFront) << k.z;
        // The log grows over the whole life of the world, so it is emptied for each camera.
        w.log.clear();
        door->Render(camera);
        EXPECT_EQ(w.log.size(), size_t(k.inFront)) << k.z;
    }
}

// Goes through the reasons for drawing nothing one at a time. Each change is undone before the
// next, so a refusal can only come from the change under test.
TEST_F(PortalRender, RefusalsAndTheMissingPlanes)
{
    PortalWorld w;
    CCamera*    camera = w.AddCamera(w.a, vector3(0, 1, 5));
    CPortal*    door   = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f, "Door");
    CPortal*    back   = w.AddPortal(w.b, vector3(0, 0, 0), 0.0f, "Door");
    EXPECT_EQ(door->ShouldRender(), 0) << "no target, not a mirror";
    door->HandleFingeredActor(back);
    EXPECT_EQ(door->ShouldRender(), 1);

    // Neither level has splitting planes: five lines and nothing drawn.
    {
        PrintCapture printed;
        door->Render(camera);
        EXPECT_EQ(printed.Text(), "PORTAL: ********************\nPORTAL:\nPORTAL: No Splitting Planes... bye...\n"
                                  "PORTAL:\nPORTAL: ********************\n");
        EXPECT_TRUE(w.log.empty());
    }

    // Planes in the target's level alone are enough for the door to draw, as the last render
    // shows.
    GiveWorld(w.b);
    struct Case
    {
        const char* what;
        void (*change)(CPortal&);
        void (*undo)(CPortal&);
    } cases[] = {
        {"scale", [](CPortal& p) { p.SetScale(vector3(1, 0.09f, 1)); },
         [](CPortal& p) { p.SetScale(vector3(1, 1, 1)); }},
        {"depth", [](CPortal&) { CPortalManager::s_renderingDepth = 2; },
         [](CPortal&) { CPortalManager::s_renderingDepth = 0; }},
        {"hidden", [](CPortal& p) { p.m_PublicSettings |= CActor::PUBLIC_HIDDEN; },
         [](CPortal& p) { p.m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN); }},
        {"sn", [](CPortal& p) { p.m_Sn = 1; }, [](CPortal& p) { p.m_Sn = 0; }},
    };
    for (const Case& k : cases)
    {
        k.change(*door);
        EXPECT_EQ(door->ShouldRender(), 0) << k.what;
        // Render is called even though ShouldRender said no, since it has to refuse by itself: the
        // log must still be empty after the loop.
        door->Render(camera);
        k.undo(*door);
    }
    EXPECT_TRUE(w.log.empty());
    // Drawing works again once the changes are undone, which shows that the empty log came from
    // them and not from the set-up.
    door->Render(camera);
    EXPECT_EQ(w.log.size(), 1u);
}

// Stage 1 tidies the cross-portal list and hides the actors in it, while stage 4 is the one that
// draws portals. A static depth count keeps a stage from starting inside another one.
TEST_F(PortalRender, ManagerStagesAndTheDepthGuard)
{
    PortalWorld w;
    GiveWorld(w.a);
    CPortalManager& m      = *w.a.PortalManager();
    CCamera*        camera = w.AddCamera(w.a, vector3(0, 1, 5));
    CActor*         across = w.AddWalker(w.a, vector3(0, 0, 0));
    CActor*         gone   = w.AddWalker(w.a, vector3(0, 0, 0));
    m.AddCrossPortalActor(across);
    m.AddCrossPortalActor(gone);
    // The actor is deleted while the manager still has it registered. After stage 1 only the other
    // entry may be left.
    w.a.RemoveActor(gone);
    delete gone;
    m.SetCamera(camera);

    // No portals: no stage draws, yet stage 1 purges and hides.
    for (auto stage : {&CPortalManager::RenderStage1, &CPortalManager::RenderStage4})
        (m.*stage)();
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(m.m_CrossPortalActors.size(), 1u);
    EXPECT_TRUE(across->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);

    CPortal* mirror  = w.AddPortal(w.a, vector3(0, 0, 0), 0.0f, "Glass");
    mirror->m_Mirror = 1;
    for (auto stage : {&CPortalManager::RenderStage1, &CPortalManager::RenderStage2, &CPortalManager::RenderStage3,
                       &CPortalManager::RenderStage5, &CPortalManager::RenderStage6})
        (m.*stage)();
    EXPECT_TRUE(w.log.empty()) << "only stage 4 draws";
    // The recording level calls stage 4 again from inside this render. At depth 1 that call is
    // refused; without the guard a mirror would go on drawing itself.
    m.RenderStage4();
    // The nested render's own stage 4 drew nothing more (depth 1).
    ASSERT_EQ(w.log.size(), 1u);
    EXPECT_EQ(w.log[0].depth, 1);
    EXPECT_EQ(CPortalManager::s_renderingDepth, 0);
    // The mesh proxy left the portal undrawn by the ordinary pass.
    EXPECT_TRUE(mirror->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);

    // A stage already running elsewhere: nothing.
    CPortalManager::s_renderingDepth = 1;
    // Stages refuse to start at depth 1, whereas a single portal's ShouldRender gives way only at
    // 2. A portal has to be drawable at depth 1, because that is the depth inside stage 4.
    EXPECT_EQ(m.StartRender(), 0);
    m.RenderStage4();
    // The count is static, so it has to be put back or later tests would draw nothing.
    CPortalManager::s_renderingDepth = 0;
    EXPECT_EQ(w.log.size(), 1u);
}

namespace
{
// Records the name causes it raises.
class NamedPortal : public CPortal
{
public:
    // Copies the name into a string, then lets the portal handle the cause as usual, so recording
    // does not change its behaviour.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_NAME)
            m_Names.push_back(static_cast<const char*>(data));
        CPortal::HandleCause(cause, other, data);
    }
    std::vector<std::string> m_Names;
};

// An automatic portal "Gate" at the origin facing +z, 2 wide and 2 high
// from the floor, opening onto a second "Gate" in the same level; a living
// player and camera 0.
struct AutomaticWorld : PortalWorld
{
    // Bounds, distance and flags are set before Setup, which derives the trigger band from them: a
    // box 2 high about y = 1 gives 1 - 1.4 = -0.4 up to 1 + 1.4 = 2.4.
    explicit AutomaticWorld(float distance, s32 flags = 0)
    {
        type.m_Bounds[0] = vector3(0, 1, 0);
        type.m_Bounds[1] = vector3(2, 2, 0.2f);
        gate             = new NamedPortal;
        gate->m_TypeFlags |= CPortal::TYPE_PORTAL;
        gate->SetRunTimeName("Gate");
        gate->SetActorTypeInfo(&type);
        gate->m_TriggerDistance = distance;
        gate->m_PortalFlags     = flags;
        a.AddActor(gate, nullptr);
        gate->Setup();
        // The gate is not told its target. The two portals share a name, and opening attaches the
        // one to the other.
        other  = AddPortal(a, vector3(50, 0, 0), 0.0f, "Gate");
        camera = AddCamera(a, vector3(0, 2, 8));
        player = AddWalker(a, vector3(0, 0, 10));
        player->m_TypeFlags |= CPortal::TYPE_PLAYER;
        a.NotePlayer(player);
        CActorHealth::AddHealthInfo(*player)->SetHealth(10.0f, 0, 0);
    }
    // The type is a member here and is destroyed before the levels in the base class, so the gate
    // has to leave its level and drop the type first.
    ~AutomaticWorld()
    {
        a.RemoveActor(gate);
        gate->SetActorTypeInfo(nullptr);
        delete gate;
    }
    // Places the player, runs one update and returns the state. The tests see 0 closed, 1 waiting
    // for another level, 2 open, 3 player in the opening and 4 player carried with the camera
    // still to follow.
    int Step(const vector3& p)
    {
        player->SetPosition(p);
        gate->Update(1.0f / 60.0f);
        return gate->m_AutomaticPortalState.m_State;
    }

    CActorTypeInfo type;
    NamedPortal*   gate;
    CPortal*       other;
    CCamera*       camera;
    CActor*        player;
};
} // namespace

// Opening and closing use different zones, so a player on the edge does not make the portal
// flicker. To hold it open the position is first divided by 1.1: with a radius of 3, 3.15 gives
// 2.86 and holds, while 3.6 gives 3.27 and closes.
TEST(AutomaticPortal, OpensHoldsAndClosesWithTheTriggerZone)
{
    struct Case
    {
        const char* what;
        // A distance of -1 sets no limit, as the row at z = 500 shows.
        float       distance;
        vector3     at;
        int         fromClosed; // state after one update from closed
        int         heldOpen;   // state after one update from open
    } cases[] = {
        {"on the circle", 3.0f, {0, 0, 3}, 2, 2},
        {"corner of x", 3.0f, {3, 0, 0}, 2, 2},
        {"1.05 r", 3.0f, {0, 0, 3.15f}, 0, 2},
        {"1.2 r", 3.0f, {0, 0, 3.6f}, 0, 0},
        {"top of the band", 3.0f, {0, 2.4f, 0.6f}, 2, 2},
        {"above the band", 3.0f, {0, 2.5f, 0.6f}, 0, 2}, // 2.5 / 1.1 is inside
        {"below the band", 3.0f, {0, -0.41f, 0.6f}, 0, 2},
        {"any distance", -1.0f, {0, 0, 500}, 2, 2},
    };
    for (const Case& k : cases)
    {
        AutomaticWorld w(k.distance);
        EXPECT_EQ(w.Step(k.at), k.fromClosed) << k.what;
        if (k.fromClosed == 2)
        {
            EXPECT_EQ(w.gate->GetAttachedActor(), w.other) << k.what;
            EXPECT_EQ(w.gate->m_Names, std::vector<std::string>{"Opened"});
        }
        // A second world, opened first from a point inside the zone in each row, so that the same
        // position is tried against the wider closing zone.
        AutomaticWorld open(k.distance);
        open.Step(vector3(0, 0, 1));
        ASSERT_EQ(open.gate->m_AutomaticPortalState.m_State, 2);
        EXPECT_EQ(open.Step(k.at), k.heldOpen) << k.what;
        if (!k.heldOpen)
        {
            EXPECT_EQ(open.gate->GetAttachedActor(), nullptr);
            EXPECT_EQ(open.gate->m_Names, (std::vector<std::string>{"Opened", "Closed"}));
        }
    }
}

// Each spoiled condition is tried twice: applied before the first update, where the portal must
// stay closed, and applied to an open portal, which must close on the next update. The distance of
// -1 shows that an unlimited range does not override them.
TEST(AutomaticPortal, PlayersThatNeverQualify)
{
    struct Case
    {
        const char* what;
        void (*spoil)(AutomaticWorld&);
    } cases[] = {
        {"dead", [](AutomaticWorld& w) { CActorHealth::Find(*w.player)->SetHealth(0.0f, 0, 0); }},
        {"status bit 21", [](AutomaticWorld& w) { w.player->m_Flags |= CPortal::STATUS_NO_AUTOMATIC_PORTALS; }},
        {"no camera", [](AutomaticWorld& w) { w.a.RemoveCamera(w.camera); }},
        {"turned off", [](AutomaticWorld& w) { w.gate->m_PublicSettings |= CActor::PUBLIC_OFF; }},
    };
    for (const Case& k : cases)
        for (float distance : {3.0f, -1.0f})
        {
            AutomaticWorld w(distance);
            k.spoil(w);
            EXPECT_EQ(w.Step(vector3(0, 0, 1)), 0) << k.what;
            AutomaticWorld open(distance);
            open.Step(vector3(0, 0, 1));
            k.spoil(open);
            EXPECT_EQ(open.Step(vector3(0, 0, 1)), 0) << k.what << " closes";
        }
}

// Follows one full passage: open, player in the opening, player carried, camera through, closed.
// While the player is in the opening it is both in the manager's cross-portal list and in the
// gate's monitored list, and both must be cleared when it steps aside or crosses.
TEST(AutomaticPortal, ThePlayerIsWatchedAcrossAndTheCameraClosesIt)
{
    AutomaticWorld  w(3.0f);
    CPortalManager& m = *w.a.PortalManager();
    EXPECT_EQ(w.Step(vector3(0, 1, 2)), 2);
    EXPECT_EQ(w.Step(vector3(0, 1, 0.4f)), 3) << "in the opening";
    EXPECT_TRUE(m.IsCrossPortalActor(w.player));
    EXPECT_EQ(w.gate->m_NearbyActors.Size(), 1u);
    // The opening is 2 wide, so x = 1.5 lies beyond its half width of 1 and the state falls back
    // from 3 to 2.
    EXPECT_EQ(w.Step(vector3(1.5f, 1, 0.4f)), 2) << "beside the opening";
    EXPECT_FALSE(m.IsCrossPortalActor(w.player));
    EXPECT_EQ(w.gate->m_NearbyActors.Size(), 0u);

    EXPECT_EQ(w.Step(vector3(0, 1, 0.4f)), 3);
    // Hidden as stage 1 would hide it, to show that the crossing makes the player visible again.
    w.player->SetRendered(0);
    EXPECT_EQ(w.Step(vector3(0, 1, -0.1f)), 4) << "carried";
    ExpectNearPortal(w.player->m_Position, vector3(50, 1, 0.1f));
    EXPECT_FALSE(m.IsCrossPortalActor(w.player));
    EXPECT_FALSE(w.player->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    // Passing the player's own position leaves it where it came out, near x = 50. That is far
    // outside the trigger radius, yet the portal must stay open until the camera has followed.
    EXPECT_EQ(w.Step(w.player->m_Position), 4) << "waits for the camera";
    // The camera goes through too (state 5), and the same update's automatic
    // step closes the portal.
    w.gate->AddActorToMonitor(w.camera, 0.0f);
    w.camera->SetPosition(vector3(0, 2, -0.2f));
    w.gate->Update(1.0f / 60.0f);
    EXPECT_EQ(w.gate->m_AutomaticPortalState.m_State, 0);
    EXPECT_EQ(w.gate->GetAttachedActor(), nullptr);
    EXPECT_EQ(w.gate->m_Names, (std::vector<std::string>{"Opened", "Closed"}));
}

// With the flag set, a player in the opening stays at state 2 and is not watched, so this portal
// will not carry it.
TEST(AutomaticPortal, FlagBitZeroNeverMonitorsAndALostPlayerIsLetGo)
{
    AutomaticWorld flagged(3.0f, CPortal::FLAG_DO_NOT_MONITOR);
    flagged.Step(vector3(0, 1, 2));
    EXPECT_EQ(flagged.Step(vector3(0, 1, 0.4f)), 2);
    EXPECT_EQ(flagged.gate->m_NearbyActors.Size(), 0u);

    // Crossing, then the player dies: nobody is left undrawn or watched.
    AutomaticWorld w(3.0f);
    w.Step(vector3(0, 1, 2));
    EXPECT_EQ(w.Step(vector3(0, 1, 0.4f)), 3);
    w.player->SetRendered(0);
    CActorHealth::Find(*w.player)->SetHealth(0.0f, 0, 0);
    // Closing from state 3 must undo what entering the opening did, or the dead player would stay
    // hidden and registered.
    EXPECT_EQ(w.Step(vector3(0, 1, 0.4f)), 0);
    EXPECT_FALSE(w.a.PortalManager()->IsCrossPortalActor(w.player));
    EXPECT_FALSE(w.player->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
}

// With a level name set, the portal asks the game to push that level and waits in state 1 while
// the player stays in the zone. The level is requested neither rendered nor updated, as a target
// to be seen through the portal.
TEST(AutomaticPortal, AnotherLevelIsRequestedAndRetriedEveryFifthUpdate)
{
    AutomaticWorld w(3.0f);
    w.gate->m_TargetLevelName = "levels/far.lvl";
    EXPECT_EQ(w.Step(vector3(0, 0, 1)), 1);
    EXPECT_EQ(w.game.m_PushRequest.m_FileName, x_std::string("levels/far.lvl"));
    EXPECT_TRUE(w.game.m_PushRequest.m_PortalTarget);
    EXPECT_TRUE(w.game.m_PushRequest.m_SwapWithLevelBelow);
    EXPECT_FALSE(w.game.m_PushRequest.m_Rendered);
    EXPECT_FALSE(w.game.m_PushRequest.m_Updated);
    int retries = 0;
    for (int update = 1; update <= 10; ++update)
    {
        // Emptying the request makes it look as if nothing is pending, so the portal has cause to
        // try again. The warnings are cleared as well, so a hit belongs to this update alone.
        w.game.m_PushRequest.m_FileName.clear(); // no change pending
        CRunTimeWarningsDebugMenu::Clear();
        EXPECT_EQ(w.Step(vector3(0, 0, 1)), 1);
        if (PortalWarned("Retrying level load for target portal in level: levels/far.lvl"))
        {
            ++retries;
            // Over ten updates the retry comes on the 5th and the 10th, hence the two counted
            // below.
            EXPECT_EQ(update % 5, 0) << update;
            EXPECT_FALSE(w.game.m_PushRequest.m_FileName.empty());
        }
    }
    EXPECT_EQ(retries, 2);
    // Walking away closes it while opening.
    EXPECT_EQ(w.Step(vector3(0, 0, 9)), 0);
    EXPECT_EQ(w.gate->m_Names, std::vector<std::string>{"Closed"});
}
