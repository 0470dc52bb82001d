// The wall hug in the sample's arena: onto the pillar's south face (z = -2,
// x = 2 to 6, facing +z), along it to its west end, the corner look there,
// the step out and back; the corner test, the corridor search, blind fire,
// leaving the wall and the shelf turns.
#include "ArenaWorld.h"
#include "cameras/BlendedCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Weapon.h"
#include "render/DebugPrimitives.h"
#include "render/Material.h"
#include "rules/ActorAs.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float kPillarFace = -2.0f;

// The arena without its script; the player at the pillar's south face,
// its back to the wall (facing +z) unless told otherwise.
struct HugWorld : ArenaWorld
{
    HugWorld() : ArenaWorld(WITHOUT_SCRIPT)
    {
        if (!player)
            return;
        player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
        Stand(vector3(4.5f, 0.0f, -1.6f), X_PI);
    }
    void Stand(const vector3& at, float yaw)
    {
        Place(at, yaw);
        player->SetWallHugNormal(vector3(0.0f, 0.0f, 1.0f));
        player->SetMovementType(CPlayer::MOVEMENT_STANDING);
        player->SetDesiredHeading(vector3(0.0f, 0.0f, 0.0f));
        player->SetState(int(CPlayer::STATE_WALLHUG));
    }
    float Yaw() const
    {
        radian3 r;
        player->GetRotations(&r);
        return r.yaw;
    }
    // The animation's end the missing figure cannot report.
    void EndAnimation()
    {
        player->m_AnimationFinished = 1;
        player->ModeHandler().HandleEndOfAnimation();
    }
    CCorvaneCameraBehavior* Behavior() const { return player->CorvaneCameraBehavior(); }
    int                     BehaviorMode() const { return Behavior()->m_pMode ? Behavior()->m_pMode->m_CurrentId : 0; }
    int                     Targeting() const { return player->PlayerController().TargetingSystem(); }
};

int  s_DebugLines = 0;
void CountLines(int count, const vector3*, const color*, u32) { s_DebugLines += count; }

float Wrapped(float a) { return std::remainder(a, 2.0f * X_PI); }
} // namespace

// Frame by frame: the Wall.Hug row turns the player's back onto the wall and
// hands over to the idle; with the stick to the right the slide (its root
// motion given here, as the figure would) runs along the face to its west
// end, where the corner look of the pistol starts at once. The stick let go
// and pushed right again steps out: nothing lies across the way, so the
// corridor record is valid but empty. At the step's end the player stands
// at the corner-look frame; the step back returns it to the corner.
TEST(WallHug, OntoTheWallAlongItRoundTheCornerAndBack)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    w.Stand(vector3(4.5f, 0.0f, -1.6f), 0.0f); // facing the wall
    ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_WALL_HUG_ONE_PISTOL)));
    EXPECT_EQ(w.BehaviorMode(), CCorvaneCameraBehavior::MODE_WALL_HUG);
    EXPECT_EQ(w.Targeting(), 2);
    int frames = 0;
    while (p.CurrentModeId() == CPlayer::MODE_WALL_HUG_ONE_PISTOL && frames < 600)
    {
        w.Frames(1);
        frames++;
    }
    EXPECT_EQ(p.CurrentModeId(), CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL);
    EXPECT_NEAR(Wrapped(w.Yaw() - X_PI), 0.0f, 0.01f);
    EXPECT_LT(p.m_Position.z, -1.3f); // pressed, not pushed off

    // Slide right: the player's right is -x when it faces +z; the stick
    // reads as seen from the camera in front of it.
    const vector3 right = p.RightwardInWorld();
    EXPECT_NEAR(right.x, -1.0f, 1e-3f);
    bool slid = false;
    for (frames = 0; frames < 300 && p.CurrentModeId() != 10152; frames++)
    {
        p.SetDesiredHeading(vector3(1.0f, 0.0f, 0.0f));
        if (p.CurrentModeId() == 10146)
        {
            slid = true;
            p.m_Movement += right * (1.5f * ArenaWorld::dt);
        }
        w.Frames(1);
    }
    EXPECT_TRUE(slid);
    EXPECT_EQ(w.Behavior()->m_WallMove, 1);
    ASSERT_EQ(p.CurrentModeId(), 10152) << "Wall.Hug.Corner.Look.Right.One.Pistol";
    EXPECT_LT(p.m_Position.x, 2.0f + WallHugModeFunctions::DISTANCE_FROM_PLAYER_FOR_CORNER + 0.05f);
    EXPECT_GT(p.m_Position.x, 2.0f);
    EXPECT_EQ(w.Behavior()->CurrentCornerLookDirection(), 2);
    EXPECT_EQ(w.BehaviorMode(), CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    EXPECT_EQ(p.CameraType(), CPlayer::CAMERA_GAME);
    EXPECT_EQ(w.Targeting(), 3);
    EXPECT_EQ(p.HUD()->TargetingIconsEnabled(), 1);
    const CPlayerModeHandler& h      = p.ModeHandler();
    const vector3             corner = h.m_cornerMatrix.GetTranslation(); // where the look began
    const float               yaw    = w.Yaw();
    EXPECT_LT((p.m_Position - corner).Length(), 0.05f);
    EXPECT_LT((h.m_cornerLookMatrix.GetTranslation() - (corner + right * 0.65f)).Length(), 1e-4f);
    // The corner-look frame faces the other way: its Z row is the player's turned by pi.
    EXPECT_LT((h.m_cornerLookMatrix.GetRow(2) + p.ObjectToWorld().GetRow(2)).Length(), 1e-3f);
    if (CBlendedCamera* camera = dynamic_cast<CBlendedCamera*>(p.Camera()))
    {
        EXPECT_NEAR(camera->m_SettleTimeLeft, 2.5f - ArenaWorld::dt, 1e-4f); // counted down once
    }

    // Let go, then push right: the step out searches the corridor.
    p.SetDesiredHeading(vector3(0.0f, 0.0f, 0.0f));
    w.Frames(1);
    p.SetDesiredHeading(vector3(1.0f, 0.0f, 0.0f));
    w.Frames(1);
    ASSERT_EQ(p.CurrentModeId(), 10158) << "Wall.Hug.Step.Out.Right.One.Pistol";
    const CCorridorInfo& corridor = h.CorridorInfo();
    EXPECT_EQ(corridor.m_Valid, 1);
    EXPECT_EQ(corridor.m_Found, 0);
    EXPECT_EQ(corridor.m_ErrorCode, CCorridorInfo::ERROR_RAY1_MISSED);
    EXPECT_LT(((corridor.m_B - corridor.m_A) * 1e-4f - p.RightwardInWorld()).Length(), 1e-3f);

    // The step ends: the player stands at the corner-look frame, turned round.
    w.EndAnimation();
    EXPECT_EQ(p.StateId(), CPlayer::STATE_TJUNCTION);
    EXPECT_LT((p.m_Position - h.m_cornerLookMatrix.GetTranslation()).Length(), 1e-4f);
    EXPECT_NEAR(Wrapped(w.Yaw() - yaw - X_PI), 0.0f, 1e-3f);

    // And back: the step back ends at the corner, looking round it again.
    ASSERT_TRUE(p.SetMode(10164));
    EXPECT_EQ(w.Behavior()->CurrentCornerLookDirection(), 2);
    w.EndAnimation();
    EXPECT_EQ(p.CurrentModeId(), 10152);
    EXPECT_EQ(p.StateId(), CPlayer::STATE_WALLHUG);
    EXPECT_LT((p.m_Position - corner).Length(), 1e-4f);
    EXPECT_NEAR(Wrapped(w.Yaw() - yaw), 0.0f, 1e-3f);
}

// A step out or back cut short by another mode leaves the player where it stands.
TEST(WallHug, AStepCutShortDoesNotSnap)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    p.ModeHandler().m_cornerLookMatrix.SetTranslation(vector3(0.0f, 1.0f, 0.0f));
    p.ModeHandler().m_cornerMatrix.SetTranslation(vector3(0.0f, 1.0f, 0.0f));
    const vector3 at = p.m_Position;
    for (int mode : {10158, 10164})
    {
        ASSERT_TRUE(p.SetMode(mode));
        p.m_AnimationFinished = 0;
        ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL)));
        EXPECT_LT((p.m_Position - at).Length(), 1e-5f) << mode;
    }
}

// The corner test along the pillar's south face: mid-wall there is wall
// behind the player's side, past the west end there is none; while still
// turning it only seeds the record with the hugged wall's normal.
TEST(WallHug, TheCornerTestFindsTheWallsEnd)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    const struct
    {
        const char* what;
        float       x;
        int         right, check, corner;
    } cases[] = {
        {"mid-wall, right", 4.0f, 1, 1, 0},          {"mid-wall, left", 4.0f, 0, 1, 0},
        {"past the west end, right", 2.2f, 1, 1, 1}, {"past the west end, looking left", 2.2f, 0, 1, 0},
        {"past the east end, left", 5.8f, 0, 1, 1},  {"past the end but still turning", 2.2f, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        w.Stand(vector3(c.x, 0.0f, -1.6f), X_PI);
        CCollision hit;
        EXPECT_EQ(WallHugModeFunctions::IsInCornerLookPosition(p, hit, c.right, c.check), c.corner) << c.what;
        if (!c.corner)
        {
            EXPECT_NEAR(hit.FaceNormal().z, 1.0f, 1e-4f) << c.what;
        }
    }
}

// Blind fire picks its row from grip, side and stance; an ongoing blind
// fire of that grip, side and stance is kept; shelf fire has its own rows.
TEST(WallHug, BlindFirePicksItsRow)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    ASSERT_EQ(p.WeaponGrip(), 0);
    const struct
    {
        int shelf, side, type, current, expected;
    } cases[] = {
        {0, 1, CPlayer::MOVEMENT_STANDING, 10149, 10218}, // left, to blind fire
        {0, 2, CPlayer::MOVEMENT_STANDING, 10152, 10215}, // right
        {0, 1, CPlayer::MOVEMENT_DUCKING, 10179, 10224},
        {0, 2, CPlayer::MOVEMENT_DUCKING, 10182, 10221},
        {0, 1, CPlayer::MOVEMENT_STANDING, 10239, 10239}, // already firing blind: kept
        {0, 2, CPlayer::MOVEMENT_DUCKING, 10248, 10248},
        {0, 2, CPlayer::MOVEMENT_STANDING, 10239, 10215}, // the other side's row is not kept
        {1, 2, CPlayer::MOVEMENT_DUCKING, 10170, 10264},  // over the shelf
    };
    for (const auto& c : cases)
    {
        w.Behavior()->SetCornerLookDirection(c.side);
        ASSERT_TRUE(p.SetMode(c.current));
        p.SetMovementType(c.type);
        p.ModeHandler().SetBlindFireMode(c.shelf);
        EXPECT_EQ(p.CurrentModeId(), c.expected) << c.current;
    }
}

// The corner look's aim limits come from "CMNY", "CMXY", "CMNP" and "CMXP"
// in degrees, mirrored to the left; the shelf's from the "S" keys rising and
// the "D" keys ducked.
TEST(WallHug, AimLimitsAtTheCornerAndOverTheShelf)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer&           p        = *w.player;
    CPlayerProperties& q        = p.CurrentProperties();
    q.m_CornerLookMinimumYaw    = -10.0f;
    q.m_CornerLookMaximumYaw    = 30.0f;
    q.m_CornerLookMinimumPitch  = -5.0f;
    q.m_CornerLookMaximumPitch  = 15.0f;
    q.m_ShelfFireMinimumYaw     = -40.0f;
    q.m_DuckShelfFireMinimumYaw = -50.0f;
    const float k               = X_PI / 180.0f;
    const auto  extents         = [&p] { return p.PlayerController().m_ShootingGalleryExtents; };
    ASSERT_TRUE(p.SetMode(10152));
    EXPECT_NEAR(extents()[0], -10.0f * k, 1e-6f);
    EXPECT_NEAR(extents()[1], 30.0f * k, 1e-6f);
    EXPECT_NEAR(extents()[2], -5.0f * k, 1e-6f);
    EXPECT_NEAR(extents()[3], 15.0f * k, 1e-6f);
    ASSERT_TRUE(p.SetMode(10149));
    EXPECT_NEAR(extents()[0], -30.0f * k, 1e-6f);
    EXPECT_NEAR(extents()[1], 10.0f * k, 1e-6f);
    EXPECT_NEAR(extents()[2], -5.0f * k, 1e-6f);
    WallHugModeFunctions::SetupShelfFire(p, 1);
    EXPECT_NEAR(extents()[0], -40.0f * k, 1e-6f);
    WallHugModeFunctions::SetupShelfFire(p, 0);
    EXPECT_NEAR(extents()[0], -50.0f * k, 1e-6f);
    EXPECT_EQ(w.Targeting(), 3);
}

// Leaving the wall turns the player round at twice the rate while it moves
// off the wall; once turned it is back in Normal.
TEST(WallHug, LeavingTheWallTurnsRoundAndEndsInNormal)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    ASSERT_TRUE(p.SetMode(10209));
    const float z      = p.m_Position.z;
    int         frames = 0;
    while (p.StateId() == CPlayer::STATE_WALLHUG && frames < 600)
    {
        w.Frames(1);
        frames++;
    }
    EXPECT_EQ(p.StateId(), CPlayer::STATE_NORMAL);
    EXPECT_NEAR(Wrapped(w.Yaw()), 0.0f, 0.01f); // facing the wall
    EXPECT_GT(p.m_Position.z, z);
}

// Rising over the shelf faces the wall; dropping back turns the back to it.
TEST(WallHug, ShelfFireTurnsToTheWallAndBack)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    p.SetWallHugNormal(vector3(1.0f, 0.0f, 0.0f));
    WallHugModeFunctions::ExitWallhugToShelfFireDuckMode(p);
    EXPECT_LT((p.ForwardInWorld() - vector3(-1.0f, 0.0f, 0.0f)).Length(), 1e-3f);
    WallHugModeFunctions::ExitShelfFireToWallhugDuckMode(p);
    EXPECT_LT((p.ForwardInWorld() - vector3(1.0f, 0.0f, 0.0f)).Length(), 1e-3f);
    WallHugModeFunctions::EnterWallhugToShelfFireDuckMode(p);
    EXPECT_EQ(p.m_bShelfFire, 1);
    EXPECT_NEAR(w.Behavior()->YOffset(), p.CurrentProperties().m_CameraYOffset, 1e-6f);
    WallHugModeFunctions::EnterShelfFireToWallhugDuckMode(p);
    EXPECT_EQ(p.m_bShelfFire, 0);
    EXPECT_EQ(p.MovementType(), CPlayer::MOVEMENT_DUCKING);
    EXPECT_EQ(WallHugModeFunctions::m_bHackDuckToShelfFireEnabled, 0);
}

// The corridor search from the corner the player stands at, in the arena:
// inside the corridor with its back to the north wall (z = 6) at the east
// mouth, the ledge's west face lies across the way and its south face is the
// far wall in the plane of the hugged one; at the corridor's west end the
// outer wall also blocks the way in front.
TEST(CorridorInfo, TheSearchFindsTheMouthOrSaysWhyNot)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    const struct
    {
        const char* what;
        vector3     at;
        float       yaw;
        int         error, found;
    } cases[] = {
        {"the east mouth, the ledge beyond", {-2.35f, 0.0f, 5.65f}, 0.0f, 0, 1},
        {"the west end, the outer wall in front", {-9.7f, 0.0f, 4.4f}, X_PI, 2, 0},
        {"the pillar's west end, nothing across", {2.3f, 0.0f, -1.6f}, X_PI, 1, 0},
    };
    for (const auto& c : cases)
    {
        w.Place(c.at, c.yaw);
        p.ModeHandler().m_cornerMatrix = p.ObjectToWorld();
        CCorridorInfo info;
        const vector3 d = p.RightwardInWorld().GetNormalized();
        CCorridorInfo::FindCorridor(p, info, d, CCorridorInfo::WIDE);
        EXPECT_EQ(info.m_Valid, 1) << c.what;
        EXPECT_EQ(info.m_Found, c.found) << c.what;
        EXPECT_EQ(int(info.m_ErrorCode), c.error) << c.what;
        const vector3 a = p.m_Position + d * 0.45f;
        EXPECT_LT((info.m_A - a).Length(), 1e-4f) << c.what;
        if (!c.found)
            EXPECT_LT((info.m_B - (a + d * 10000.0f)).Length(), 0.01f) << c.what;
        else
        {
            // Within the collision's skin.
            EXPECT_LT((info.m_C - vector3(6.0f, p.m_Position.y, 6.0f)).Length(), 0.02f) << c.what;
            EXPECT_LT((info.m_B - vector3(5.85f, p.m_Position.y, c.at.z)).Length(), 0.02f) << c.what;
            EXPECT_LT((info.m_MatrixB.GetTranslation() - vector3(6.3f, p.m_Position.y, c.at.z)).Length(), 0.02f);
            // The mouth point nearest a player standing out in it.
            w.Place(vector3(3.0f, 0.0f, 5.0f));
            EXPECT_LT((info.ClosestPointInMouth(p) - vector3(3.0f, p.m_Position.y, c.at.z)).Length(), 1e-3f);
        }
        s_DebugLines = 0;
        Rendering::SetLineSink(&CountLines);
        info.DrawDebugInfo(&w.level);
        Rendering::SetLineSink(nullptr);
        EXPECT_GT(s_DebugLines, 0);
        EXPECT_NE(info.m_DebugText.find(c.found ? "Detected Corner" : "Corner Not Found"), std::string::npos);
    }
}

// Every error code has its text; any other value is the catch-all.
TEST(CorridorInfo, ErrorCodesReadAsText)
{
    const CCorridorInfo info;
    const struct
    {
        int         code;
        const char* text;
    } cases[] = {{0, "None"},
                 {1, "Ray 1 Didn't Collide"},
                 {2, "Ray 2 Collided"},
                 {3, "Corner Blocked"},
                 {4, "Wall Not Orthogonal To Player"},
                 {5, "Walls Not Coplanar"},
                 {6, "Apocolypse"},
                 {-1, "Apocolypse"}};
    for (const auto& c : cases)
        EXPECT_STREQ(info.ErrorCodeToString(CCorridorInfo::ErrorCode(c.code)), c.text);
    EXPECT_EQ(info.m_Valid, 0);
    EXPECT_EQ(info.m_MatrixA.GetTranslation().Length(), 0.0f);
}

// Beside the shelf-high wall's east end (x = -2, 1.1 high; hits stop 0.01
// short of faces) only the mid
// probe reaches it: a hit well short of the probe's length ducks the player
// and blocks; one within 0.005 of its length does not count. Against the
// yard's south-east corner the side wall blocks, unless its faces carry the
// flag 0x80000, which the corner test does not count as wall.
TEST(WallHug, TheCornerTestsFaceRules)
{
    HugWorld w;
    ASSERT_EQ(w.problems, "");
    CPlayer& p = *w.player;
    const struct
    {
        const char* what;
        vector3     at;
        int         right, notWall, corner, type, shelf;
    } cases[] = {
        // Facing north (-z): the shelf's end to the left, the east wall to the right.
        {"the shelf's end well inside reach", {-1.75f, 0.0f, -5.8f}, 0, 0, 0, CPlayer::MOVEMENT_DUCKING, 0},
        {"the shelf's end at the probe's tip", {-1.6925f, 0.0f, -5.8f}, 0, 0, 1, CPlayer::MOVEMENT_STANDING, 0},
        {"the yard's east wall beside", {11.8f, 0.0f, 11.6f}, 1, 0, 0, CPlayer::MOVEMENT_STANDING, 0},
        {"the same wall, flagged", {11.8f, 0.0f, 11.6f}, 1, 1, 1, CPlayer::MOVEMENT_STANDING, 0},
        // Firing over a shelf the stance is left alone.
        {"the shelf's end while firing over it", {-1.75f, 0.0f, -5.8f}, 0, 0, 0, CPlayer::MOVEMENT_STANDING, 1},
    };
    for (const auto& c : cases)
    {
        w.Stand(c.at, 0.0f);
        p.SetWallHugNormal(p.ForwardInWorld());
        p.m_bShelfFire = c.shelf;
        // The yard's walls share one material; flag it for this case only.
        CCollision wall;
        ASSERT_TRUE(w.level.FindClosestBlockingCollisionFromSphere(
            wall, &p, 3, vector3(11.0f, 1.0f, 11.0f), vector3(2.0f, 0.0f, 0.0f), 0.0f, 0, 0, 0, nullptr, 10.0f));
        ASSERT_NE(wall.m_Material, nullptr);
        CMaterial* material = const_cast<CMaterial*>(wall.m_Material);
        const s32  flags    = material->m_Flags;
        if (c.notWall)
            material->m_Flags |= 0x80000;
        CCollision hit;
        EXPECT_EQ(WallHugModeFunctions::IsInCornerLookPosition(p, hit, c.right, 1), c.corner) << c.what;
        EXPECT_EQ(p.MovementType(), c.type) << c.what;
        material->m_Flags = flags;
    }
}
