// The turret: its properties, its modes and firing, who it targets, and the
// bone callbacks that aim its gun (matrices are row vectors; the gun looks
// down -z at rest).
#include "assembly/Turret.h"

#include "EffectEventFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/PlainTextFileParser.h"
#include "data/ResourceFixture.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "render/DynamicMeshBase.h"
#include "render/DynamicMeshResourceBase.h"
#include "render/Geometry.h"
#include "rules/GamePathNode.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
const float kTurretPi = 3.1415927f;

// Each property the parser yields must be accepted by ParseProperty. A refused one is reported by
// name, but EXPECT rather than ASSERT lets the loop go on to the rest of the text.
void ParseTurret(CTurret& turret, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(turret.ParseProperty(parser)) << parser.Name();
}

// An actor without a mode object reads as 0 instead of being dereferenced.
int TurretModeOf(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

// TurretAlive: a health behaviour with health left.
template <class T> T* TurretAlive(T* a, float health = 10.0f)
{
    // The health behaviour is attached even when the amount is 0, which is how the tests build a
    // dead actor: it has health information, but none left. Maximum and current health get the
    // same value.
    CActorHealth* h = CActorHealth::AddHealthInfo(*a);
    h->m_MaxHealth  = health;
    h->m_Health     = health;
    return a;
}

// The direction the gun's -z takes under the callback's matrix.
vector3 GunDirection(const matrix4& m) { return m.TransformDirection(vector3(0.0f, 0.0f, -1.0f)); }

// Fixture for the turrets of the first group of tests. Turret() gives one that is parsed and set
// up, and Aim() runs the gun's callback without a skeleton or mesh, so targeting and aiming can be
// checked on plain actors.
class TurretTest : public EffectEventTest
{
protected:
    CTurret* Turret(int type, const char* properties = "")
    {
        CTurret* t = Add<CTurret>("turret");
        // The order matters: the type is written after the properties, so the argument wins over a
        // *TTyp in the text, and before Setup, so that set-up already runs with the wanted type.
        ParseTurret(*t, properties);
        t->m_TTyp = type;
        t->Setup();
        return t;
    }
    // The aim through the single-bone callback, as the skeleton calls it.
    const matrix4& Aim(CTurret& t)
    {
        // An identity matrix and a zero position add nothing of their own, so what comes back is
        // the callback's rotation alone. The turret travels as the last argument because the
        // callback is static and has no object otherwise.
        matrix4 local;
        local.Identity();
        return CTurret::XYRotationCallBack(nullptr, &local, vector3(0.0f, 0.0f, 0.0f), 0, &t);
    }
};
} // namespace

TEST_F(TurretTest, PropertiesReadAnglesInDegreesAndKeepTheirDefaults)
{
    // Neither Setup nor any parsing has run on this turret, so the values checked here come from
    // construction alone.
    CTurret fresh;
    EXPECT_EQ(fresh.m_ATRa, 0.0f);
    EXPECT_EQ(fresh.m_TErr, 0.0f);
    EXPECT_EQ(fresh.m_FAng, 359.0f);
    EXPECT_EQ(fresh.m_SFre, 1.0f);
    EXPECT_EQ(TurretModeOf(fresh), CTurret::MODE_INACTIVE);

    CTurret t;
    // The two limits and two speeds are written in degrees and stored in radians: *MaxX = 30
    // becomes 30 * 0.0174533 = 0.5236. The other keys are stored unscaled.
    ParseTurret(t, "*MaxX = 30 *MaxY = 90 *XSpd = 10 *YSpd = 20 *IgMX = 1 *ATRa = 20 *TErr = 0.5 *TTyp = 2 "
                   "*ETTy = 1 *XBon = 3 *YBon = 4 *SFre = 0.25 *FAng = 45 *PMod = 6 *AITy = 2");
    EXPECT_FLOAT_EQ(t.m_MaxX, 30.0f * 0.0174533f);
    EXPECT_FLOAT_EQ(t.m_MaxY, 90.0f * 0.0174533f);
    EXPECT_FLOAT_EQ(t.m_XSpd, 10.0f * 0.0174533f);
    EXPECT_FLOAT_EQ(t.m_YSpd, 20.0f * 0.0174533f);
    EXPECT_EQ(t.m_IgMX, 1);
    // The text sets *IgMX but not *IgMY, so this 0 is the default and shows that the two flags are
    // read independently.
    EXPECT_EQ(t.m_IgMY, 0);
    EXPECT_EQ(t.m_ATRa, 20.0f);
    EXPECT_EQ(t.m_TErr, 0.5f);
    EXPECT_EQ(t.m_TTyp, 2);
    EXPECT_EQ(t.m_ETTy, 1);
    EXPECT_EQ(t.m_XBon, 3);
    EXPECT_EQ(t.m_YBon, 4);
    EXPECT_EQ(t.m_SFre, 0.25f);
    EXPECT_EQ(t.m_FAng, 45.0f); // not an angle of the gun: kept as written
    EXPECT_EQ(t.m_PMod, 6);
    EXPECT_EQ(t.m_AIType, 2); // the AI's own properties after the turret's
}

// Takes one turret through Inactive, Idle and Fire and back. FireWeapon returns 1 only when it
// really enters Fire, so each refusal is set up with a single reason for the 0.
TEST_F(TurretTest, SwitchingAndFiringFollowTheModes)
{
    CTurret* t = Turret(CTurret::TYPE_AUTOMATIC);
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_IDLE) << "switched on at set-up";
    t->TurnOff();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_INACTIVE);
    EXPECT_EQ(t->FireWeapon(), 0) << "only from Idle";
    t->TurnOn();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_IDLE);
    t->m_SFre = -1.0f; // every draw exceeds it
    EXPECT_EQ(t->FireWeapon(), 0);
    // With the chance back at 1 the draw no longer refuses the shot, which leaves the target's
    // lack of health as the reason for the next 0.
    t->m_SFre    = 1.0f;
    CActor* dead = TurretAlive(Add<CActor>("dead"), 0.0f);
    t->m_Target  = dead;
    EXPECT_EQ(t->FireWeapon(), 0) << "a dead target";
    t->m_Target      = TurretAlive(Add<CActor>("live"));
    // Cleared first, so that the 1 read after the shot can only have been set by entering Fire.
    t->m_NewAimError = 0;
    EXPECT_EQ(t->FireWeapon(), 1);
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_FIRE);
    EXPECT_EQ(t->m_NewAimError, 1) << "entering Fire asks for a new aim error";
    EXPECT_EQ(t->FireWeapon(), 0) << "not again while firing";
    // The end of the firing animation is what returns the turret to Idle. The second call, made
    // while already in Idle, must leave the mode alone.
    t->HandleEndOfAnimation();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_IDLE);
    t->HandleEndOfAnimation();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_IDLE);
    t->TurnOff();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_INACTIVE);
}

// For an operated turret the target slot holds its operator: the sender of the message becomes
// m_Target, and switching the turret on or changing the operator changes that actor's PUBLIC_OFF
// setting.
TEST_F(TurretTest, AnOperatedTurretSwitchesItsOperatorAndStopsWhenItDies)
{
    CTurret* t         = Turret(CTurret::TYPE_OPERATED);
    CActor*  operator_ = TurretAlive(Add<CActor>("operator"));
    // The operator starts switched off, so that the cleared PUBLIC_OFF seen after the turret's
    // TurnOn is a real change.
    operator_->TurnOff();
    CActor::SendMessageFrom(operator_, t, CTurret::MESSAGE_TARGET, nullptr, nullptr);
    EXPECT_EQ(t->m_Target.get(), operator_);
    t->TurnOn();
    EXPECT_FALSE(operator_->m_PublicSettings & CActor::PUBLIC_OFF);
    // A new operator by message switches the old one off.
    CActor* second = TurretAlive(Add<CActor>("second"));
    CActor::SendMessageFrom(second, t, CTurret::MESSAGE_TARGET, nullptr, nullptr);
    EXPECT_TRUE(operator_->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_EQ(t->m_Target.get(), second);
    // Enemy type 0 fires whenever it can.
    t->m_ETTy = 0;
    // The turret was switched on above and is in Idle, the second operator has health and *SFre
    // keeps its default of 1, so nothing stands in the way of this shot.
    t->FireAtTarget();
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_FIRE);
    // Back to Idle first, so the Inactive mode expected at the end comes from SelectTarget and not
    // from a shot still in progress.
    t->HandleEndOfAnimation();
    // The health is changed on the behaviour that TurretAlive attached. SelectTarget then notices
    // the death: it drops the operator and switches the turret off.
    CActorHealth::Find(*second)->m_Health = 0.0f;
    t->SelectTarget();
    EXPECT_EQ(t->m_Target.get(), nullptr);
    EXPECT_TRUE(t->m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_INACTIVE);
}

// HandleHey gets its subject as the second argument. A player becomes the target, while an actor
// following a path supplies a shot count from its current node; the marker passed first has no
// effect on either.
TEST_F(TurretTest, APlayerOrAMessageBecomesTheTargetAndAPathNodeGivesABurst)
{
    CActorTypeInfo playerType;
    playerType.m_ClassName = "player";
    CTurret* t             = Turret(CTurret::TYPE_OPERATED);
    t->m_ETTy              = 1;
    CActor* player         = TurretAlive(Add<CActor>("player"));
    // The class name in the type information is what makes this actor a player. The information is
    // a local of the test and the actor only points to it, so it is detached again on the last
    // line.
    player->SetActorTypeInfo(&playerType);
    CActor* marker = Add<CActor>("marker");
    t->HandleHey(*marker, nullptr, nullptr, 0.0f);
    EXPECT_EQ(t->m_Target.get(), nullptr) << "no subject, nothing";
    t->HandleHey(*marker, player, nullptr, 0.0f);
    EXPECT_EQ(t->m_Target.get(), player);
    // Another actor standing on node 1 of a path whose node says three shots.
    CPath path;
    // Node 0 gets no shots and node 1 gets three, so the count of 3 read below can only come from
    // the node the walker stands on.
    for (int shots : {0, 3})
    {
        CGamePathNode* node = new CGamePathNode;
        node->m_Shot        = shots;
        path.m_Nodes.push_back(node);
    }
    CActor*               walker   = Add<CActor>("walker");
    CPrecisePathFollower* follower = new CPrecisePathFollower;
    CPathFollower::AddPathFollower(*walker, follower);
    follower->m_pPath       = &path;
    follower->m_CurrentNode = 1;
    t->HandleHey(*marker, walker, nullptr, 0.0f);
    EXPECT_EQ(t->m_ShotsLeft, 3);
    EXPECT_EQ(t->m_Target.get(), player) << "only a player replaces the target";
    // A node past the path's end gives no count.
    t->m_ShotsLeft          = 0;
    // The path has nodes 0 and 1, so index 2 is the first one past its end. The count was zeroed
    // just before, or the earlier 3 would hide a missing bounds check.
    follower->m_CurrentNode = 2;
    t->HandleHey(*marker, walker, nullptr, 0.0f);
    EXPECT_EQ(t->m_ShotsLeft, 0);
    // The path is a local that is destroyed when the test body ends, while the walker belongs to
    // the fixture, so the follower must let go of it.
    follower->m_pPath = nullptr;
    // A burst: each shot fired takes one off.
    t->m_ShotsLeft = 2;
    // FireAtTarget only fires from Idle, so the turret is switched on first and each shot is
    // followed by the end of its animation: 2 shots become 1, then 0, and the third try leaves the
    // mode at Idle.
    t->TurnOn();
    t->FireAtTarget();
    EXPECT_EQ(t->m_ShotsLeft, 1);
    t->HandleEndOfAnimation();
    t->FireAtTarget();
    t->HandleEndOfAnimation();
    t->FireAtTarget();
    EXPECT_EQ(t->m_ShotsLeft, 0);
    EXPECT_EQ(TurretModeOf(*t), CTurret::MODE_IDLE) << "no shot left";
    player->SetActorTypeInfo(nullptr);
}

// Follows an automatic turret's search in its order: DetectTargets fills the candidate list,
// VisionCheck thins it out, and SelectTarget picks from what remains.
TEST_F(TurretTest, AnAutomaticTurretDetectsSeesAndChoosesTheNearest)
{
    CTurret* t = Turret(CTurret::TYPE_AUTOMATIC, "*ATRa = 10");
    struct
    {
        // Each rejected row fails for one reason: "friend" by its AI type 1, "hidden" by its
        // setting, and "far" by standing at exactly 10, the *ATRa range, so the range itself is
        // already outside. The kept ones stand at 6 and 4.
        const char* name;
        int         aiType;
        float       x;
        bool        hidden;
        bool        kept;
    } cases[] = {
        {"enemy2", 2, 6.0f, false, true}, {"enemy3", 3, 4.0f, false, true}, {"friend", 1, 3.0f, false, false},
        {"hidden", 2, 3.0f, true, false}, {"far", 2, 10.0f, false, false},
    };
    std::vector<CBaseAI*> ais;
    for (const auto& c : cases)
    {
        CBaseAI* ai  = Add<CBaseAI>(c.name);
        ai->m_AIType = c.aiType;
        ai->SetPosition(vector3(c.x, 0.0f, 0.0f));
        if (c.hidden)
            ai->AddPublicSetting(CActor::PUBLIC_HIDDEN);
        ais.push_back(ai);
    }
    // Seeded with a valid candidate, so the null that follows shows that DetectTargets clears the
    // target itself.
    t->m_Target = ais[0];
    t->DetectTargets();
    EXPECT_EQ(t->m_Target.get(), nullptr) << "detection drops the target";
    std::vector<CActor*> found;
    for (const auto& c : t->m_DetectedTargets)
        found.push_back(c.get());
    std::vector<CActor*> expected;
    for (size_t i = 0; i < ais.size(); ++i)
        if (cases[i].kept)
            expected.push_back(ais[i]);
    // Both lists are sorted by address because only the set of detected actors matters here, not
    // the order of detection.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // Of the two kept candidates enemy3 at distance 4 beats enemy2 at 6, although it comes second
    // in the table.
    t->SelectTarget();
    EXPECT_EQ(t->m_Target.get(), ais[1]) << "the nearest";
    // Nothing blocks a sight line in an empty level, so nobody is seen: one
    // candidate is erased a frame, the last call saying it is done.
    EXPECT_EQ(t->VisionCheck(), 0);
    // Two candidates take two calls: the first erases one and returns 0, the second erases the
    // last and returns 1.
    EXPECT_EQ(t->m_DetectedTargets.size(), 1u);
    EXPECT_EQ(t->VisionCheck(), 1);
    EXPECT_TRUE(t->m_DetectedTargets.empty());
    t->SelectTarget();
    EXPECT_EQ(t->m_Target.get(), nullptr);
    // Other types detect nothing.
    t->SetTurretType(CTurret::TYPE_AIM_ONLY);
    // Both enemies are still in range and visible, so the list stays empty because of the turret's
    // type alone.
    t->DetectTargets();
    EXPECT_TRUE(t->m_DetectedTargets.empty());
}

// Checks the callback's result as a direction rather than as angles, together with m_OnTarget,
// which tells whether the limits let the gun reach its target.
TEST_F(TurretTest, TheAimTurnsTowardTheTargetWithinTheLimits)
{
    // Before any aim, without a target, the single bone keeps the rotation
    // taken at set-up.
    CTurret* t = Turret(CTurret::TYPE_AUTOMATIC, "*MaxY = 90 *MaxX = 45");
    t->SetRotations(0.0f, 0.5f, 0.0f);
    t->Setup();
    const matrix4 rest(radian3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(Aim(*t), rest);
    // Setup stores the rotation it finds as the resting one, so the turret has to be turned back
    // and set up again before the cases that assume it faces -z.
    t->SetRotations(0.0f, 0.0f, 0.0f);
    t->Setup();
    // Target cases, the turret at the origin facing -z.
    const struct
    {
        // An angle equal to its limit still counts as on target: "right" needs 90 degrees of yaw
        // against *MaxY = 90, and "up ahead" 45 of pitch (10 up over 10 forward) against *MaxX =
        // 45. Straight up needs 90, stops at 45 and gives the components 0.7071, off target.
        const char* what;
        vector3     target;
        int         ignoreYaw;
        vector3     gun;
        int         onTarget;
    } cases[] = {
        {"ahead", {0.0f, 0.0f, -10.0f}, 0, {0.0f, 0.0f, -1.0f}, 1},
        {"right", {10.0f, 0.0f, 0.0f}, 0, {1.0f, 0.0f, 0.0f}, 1},
        {"up ahead", {0.0f, 10.0f, -10.0f}, 0, {0.0f, 0.7071068f, -0.7071068f}, 1},
        {"behind: the yaw clamps to +90 and holds fire", {0.0f, 0.0f, 10.0f}, 0, {-1.0f, 0.0f, 0.0f}, 0},
        {"behind, the yaw limit ignored", {0.0f, 0.0f, 10.0f}, 1, {0.0f, 0.0f, 1.0f}, 1},
        {"straight up: the pitch clamps to 45", {0.0f, 10.0f, 0.0f}, 0, {0.0f, 0.7071068f, -0.7071068f}, 0},
    };
    for (const auto& c : cases)
    {
        CActor* target = Add<CActor>("target");
        target->SetPosition(c.target);
        t->m_Target     = target;
        t->m_IgMY       = c.ignoreYaw;
        // One call reaches the final angle, since no *XSpd or *YSpd is given. The cases run on the
        // same turret, so each also starts from the aim the previous one left.
        const vector3 g = GunDirection(Aim(*t));
        EXPECT_NEAR(g.x, c.gun.x, 1e-3f) << c.what;
        EXPECT_NEAR(g.y, c.gun.y, 1e-3f) << c.what;
        EXPECT_NEAR(g.z, c.gun.z, 1e-3f) << c.what;
        EXPECT_EQ(t->m_OnTarget, c.onTarget) << c.what;
    }
    // Without a target the automatic turret holds its last matrix; the
    // aim-only turret looks 10 units ahead.
    const matrix4 last = t->m_YMatrix;
    t->m_Target        = nullptr;
    // The matrix held here is the one from the "straight up" case, with the gun raised to its
    // limit of 45 degrees. It was copied beforehand, because comparing with the turret's own
    // member would compare it with itself.
    EXPECT_EQ(Aim(*t), last);
    t->SetTurretType(CTurret::TYPE_AIM_ONLY);
    // Turning the turret by a quarter turn also turns the point ahead of it, so in the turret's
    // own space the gun still looks down -z.
    t->SetRotations(0.0f, kTurretPi / 2.0f, 0.0f);
    const vector3 g = GunDirection(Aim(*t));
    EXPECT_NEAR(g.z, -1.0f, 1e-3f) << "the gun's local matrix is relative to the turret";
}

// The error is kept in m_AimError between callbacks. The first callback draws one without any shot
// before it, and later ones reuse it until Fire mode is set up again.
TEST_F(TurretTest, TheAimErrorIsDrawnOnceAfterEnteringFire)
{
    CTurret* t     = Turret(CTurret::TYPE_AIM_ONLY, "*TErr = 2");
    CActor*  aimed = Add<CActor>("target");
    aimed->SetPosition(vector3(0.0f, 0.0f, -10.0f));
    t->m_Target = aimed;
    Aim(*t);
    const vector3 first = t->m_AimError;
    EXPECT_TRUE(first.x != 0.0f || first.y != 0.0f || first.z != 0.0f);
    for (float v : {first.x, first.y, first.z})
    {
        // *TErr is the full width of the spread, centred on zero: with 2, each component lies
        // within 2 / 2 = 1 either way.
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
    Aim(*t);
    EXPECT_EQ(t->m_AimError, first) << "kept until the next Fire";
    // Called directly, so a new error can be requested without a target that has health, which a
    // real shot would need.
    t->SetupFireMode();
    Aim(*t);
    EXPECT_NE(t->m_AimError, first);
    CTurret* exact  = Turret(CTurret::TYPE_AIM_ONLY);
    exact->m_Target = aimed;
    Aim(*exact);
    EXPECT_EQ(exact->m_AimError, vector3(0.0f, 0.0f, 0.0f)) << "TErr 0";
}

// ---- The bone overrides on a three-bone rig written by the geometry tool ----

namespace
{
// The group names match the bone names of the rig below, which is how the triangles are tied to
// their bones. Vertices 3 and 5 are shared between groups.
const char* kTurretRigObj = R"(mtllib rig.mtl
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
v 0 2 0
v 1 2 0
usemtl Plain
g base
f 1 2 3
g yaw
f 3 4 5
g gun
f 5 6 3
)";
// Each line gives a bone, its parent and its position. The order sets the indices the tests use:
// base is 0, yaw is 1, gun is 2.
const char* kTurretRig    = "bone base - 0 0 0\nbone yaw base 0 1 0\nbone gun yaw 0 2 0\n";

// Load does nothing because the fixture fills m_Skeleton itself from a form built in memory.
class TurretRigResource : public CDynamicMeshResourceBase
{
public:
    void Load(Iff*, int, signed char) override {}
};

class TurretRigMesh : public CDynamicMeshBase
{
public:
    explicit TurretRigMesh(CMeshResource* r) : CDynamicMeshBase(r) {}
    void Render(const matrix4*) override {}
};

// Builds a real skeleton by passing the text rig through the geometry tools into IFF bytes and
// reading it back, then lends a mesh on that skeleton to each turret under test. The mesh stays
// owned by the fixture throughout.
class TurretBones : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        SMEM_InitModule(64 * 1024);
        // The object text names this file in its mtllib line and uses the material Plain, so the
        // file must exist before ParseDrawObj runs. The 13 is the length of the text with its
        // newline.
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "rig.mtl", "newmtl Plain\n", 13));
        TOOLS_DrawMesh drawn;
        TOOLS_Rig      rig;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kTurretRigObj, m_Dir.Path(), drawn, error)) << error;
        ASSERT_TRUE(TOOLS_ParseRig(kTurretRig, rig, error)) << error;
        TOOLS_IffNode form;
        ASSERT_TRUE(TOOLS_DynamicMeshForm(drawn, rig, form, error)) << error;
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("rig", bytes.data(), (int)bytes.size()));
        ASSERT_TRUE(iff.seekForm("MESH"));
        ASSERT_TRUE(m_Rig.m_Skeleton.Load(iff));
        m_Rig.m_MeshType = 2;
        m_Mesh           = std::make_unique<TurretRigMesh>(&m_Rig);
        // The tests compare the number of warnings with exact values, so anything noted during
        // set-up is discarded.
        CRunTimeWarningsDebugMenu::Clear();
    }
    void TearDown() override
    {
        // The mesh goes first, while the memory module and the resources it was created under are
        // still up.
        m_Mesh.reset();
        SMEM_KillModule();
        Resources::TearDown();
        CRunTimeWarningsDebugMenu::Clear();
    }
    // A turret holding the rig's mesh; no file is loaded for it.
    void GiveRig(CTurret& turret)
    {
        // With the manager set aside, constructing the geometry requests no "rig.geo" from it. The
        // manager is put back straight away, before anything else can need it.
        CGeometryResourceManager* manager = gGeometryResourceManager;
        gGeometryResourceManager          = nullptr;
        CGeometry* geometry               = new CGeometry(&turret, "rig.geo", nullptr, 0);
        gGeometryResourceManager          = manager;
        geometry->ReplaceMesh(m_Mesh.get());
        turret.SetGeometry(geometry);
    }
    void TakeRig(CTurret& turret)
    {
        // The mesh is taken out before the geometry is released, because m_Mesh owns it and the
        // geometry must not be left holding it.
        turret.m_pGeometry->ReplaceMesh(nullptr);
        turret.SetGeometry(nullptr);
    }
    // Neither the array nor the index is checked, so a test has to assert that m_pBoneOverrides
    // exists before calling this.
    const Anim::CBoneOverride& Override(int bone) const { return m_Mesh->m_pBoneOverrides[bone]; }

    CTestGame                      m_Game;
    // Declared after m_Game because it is built from it; members are initialised in order of
    // declaration and destroyed in reverse.
    ScopedGame                     m_Installed{m_Game};
    TurretRigResource              m_Rig;
    std::unique_ptr<TurretRigMesh> m_Mesh;
};
} // namespace

TEST_F(TurretBones, OneBoneTakesTheBothWaysCallbackAndTwoBonesOneEach)
{
    const struct
    {
        const char*                 keys;
        // When *XBon and *YBon name the same bone, one callback turns it both ways and bone 1
        // stays without any. With different bones, the yaw bone gets the Y callback and the gun
        // bone the X callback.
        int                         single;
        CMesh::BoneOverrideCallback yawBone, gunBone;
    } cases[] = {
        {"*XBon = 2 *YBon = 2", 1, nullptr, &CTurret::XYRotationCallBack},
        {"*XBon = 2 *YBon = 1", 0, &CTurret::YRotationCallBack, &CTurret::XRotationCallBack},
    };
    for (const auto& c : cases)
    {
        // A new mesh for each case, otherwise the overrides installed by the previous one would
        // still be there.
        m_Mesh = std::make_unique<TurretRigMesh>(&m_Rig);
        CTurret turret;
        ParseTurret(turret, c.keys);
        GiveRig(turret);
        turret.HandleAllResourcesLoaded(turret.m_pGeometry);
        EXPECT_EQ(turret.m_SingleBone, c.single) << c.keys;
        ASSERT_NE(m_Mesh->m_pBoneOverrides, nullptr) << c.keys;
        EXPECT_EQ(Override(2).m_callback, c.gunBone) << c.keys;
        EXPECT_EQ(Override(2).m_userData, &turret) << c.keys;
        EXPECT_EQ(Override(2).m_active, 1) << c.keys;
        EXPECT_EQ(Override(1).m_callback, c.yawBone) << c.keys;
        EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 0) << c.keys;
        // Needed before the turret goes out of scope and before the next round replaces m_Mesh.
        TakeRig(turret);
    }
}

TEST_F(TurretBones, BonesOutsideTheSkeletonInstallNothingWithAWarning)
{
    CTurret turret;
    // The rig has bones 0 to 2, so 7 is out of range while 1 is valid. The bad index costs only
    // its own callback: the yaw bone still gets one, and a single warning names bone 7.
    ParseTurret(turret, "*XBon = 7 *YBon = 1");
    GiveRig(turret);
    turret.HandleAllResourcesLoaded(turret.m_pGeometry);
    ASSERT_NE(m_Mesh->m_pBoneOverrides, nullptr);
    EXPECT_EQ(Override(1).m_callback, &CTurret::YRotationCallBack);
    ASSERT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
    EXPECT_NE(std::string(CRunTimeWarningsDebugMenu::m_warnings[0]).find("bone 7"), std::string::npos);
    TakeRig(turret);
}
