/*
 * Checks the camera behaviour's wall-hug, corner-look, T-junction and gun-fu modes against
 * positions worked out by hand. A test sets the player's state and property keys first, then
 * enters a mode, then either runs whole frames, so that the behaviour's points reach the game
 * camera, or calls a single method with its own time step. The gun-fu tests follow one chain: the
 * candidate list for an attack, the pick among those candidates, the parameters of the picked kind
 * and the motion made from them. The gun-fu override is a static that outlives a test's world, so
 * tests that change it do so through a scoped guard.
 */
#include "GameCameraTestSupport.h"
#include "actors/ActorMode.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;

// A player, a game camera and its behaviour in one world. The optional fixture supplies the
// collision geometry and is loaded before the actors are added; without it nothing is loaded.
// Table tests build a new one per case where state left by the previous case would change the
// result.
struct ModeWorld : GameCameraWorld
{
    explicit ModeWorld(const char* fixture = nullptr)
    {
        if (fixture)
            UseWorld(fixture);
        AddPlayer();
        AddGameCamera(vector3(0.0f, 2.0f, 4.0f));
        AddBehavior();
    }
    // Gives 0 when the behaviour has no mode object, so a comparison with a mode id fails cleanly
    // instead of dereferencing null.
    int Mode() const { return behavior->m_pMode ? behavior->m_pMode->m_CurrentId : 0; }
};
} // namespace

// ---- Wall-hug, corner-look, T-junction -----------------------------------------

TEST(CorvaneCameraModes, WallHugSitsOnTheWallNormalAtHighPriority)
{
    ModeWorld w;
    w.player->m_StateId       = CPlayer::STATE_WALLHUG;
    w.player->m_WallHugNormal = vector3(1.0f, 0.0f, 0.0f);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_WALL_HUG);
    w.behavior->Update(w.dt);
    // Stops the test here if no point was pushed, because the next line indexes the first one.
    ASSERT_EQ(w.gameCamera->m_PositionPoints.size(), 1u);
    EXPECT_EQ(w.gameCamera->m_PositionPoints[0].m_Priority, CBlendedCamera::PRIORITY_MEDIUM);
    // The camera eases towards the hug point, so it needs many frames before it is within 0.001 of
    // it.
    for (int i = 0; i < 300; i++)
        w.GameFrame();
    // H = 5 out along the normal at the Y offset; V is not used.
    ExpectNear(w.behavior->m_Position, vector3(5.0f, 1.0f, 0.0f), 1e-3f);
    ExpectNear(w.gameCamera->m_Position, vector3(5.0f, 1.0f, 0.0f), 1e-3f);
}

// With a rotation speed set, the hug circles towards the wall normal instead of standing on it. A
// start a quarter turn away is put on its goal in one update, while a start near the normal must
// still be short of the goal after that update.
TEST(CorvaneCameraModes, ARotatingWallHugSnapsBackAQuarterTurnOffTheNormal)
{
    struct Case
    {
        vector3 from;
        bool    snaps;
    } cases[] = {
        {{5.0f, 1.0f, 0.0f}, true},  // 90 degrees off the normal +z
        {{1.0f, 4.0f, 5.0f}, false}, // close to it
    };
    for (const Case& c : cases)
    {
        ModeWorld w;
        w.player->m_WallHugNormal = vector3(0.0f, 0.0f, 1.0f);
        w.behavior->SetSpeedOfRotation(0.0f, 1.0f);
        w.behavior->SetMode(CCorvaneCameraBehavior::MODE_WALL_HUG);
        w.behavior->SetPosition(c.from);
        const vector3 r = c.from.GetNormalized();
        // The goal keeps the starting direction, 5 out and 3 plus the Y offset of 1 up. From (5,
        // 1, 0) r is about (0.98, 0.20, 0), giving about (4.90, 4, 0). r is normalised with its
        // height included, so the horizontal reach is less than 5 whenever the start is above or
        // below the origin.
        const vector3 G(r.x * 5.0f, 3.0f + 1.0f, r.z * 5.0f);
        w.behavior->Update(w.dt);
        if (c.snaps)
            ExpectNear(w.behavior->m_Position, G);
        else
            EXPECT_GT((w.behavior->m_Position - G).Length(), 1e-3f);
    }
}

// The unblocked hug point would lie at z = 5, behind the wall. A single update has to leave the
// behaviour at the contact, unlike the open case, which is given 300 frames to settle.
TEST(CorvaneCameraModes, ABlockedWallHugTargetMovesTargetAndCameraToTheContact)
{
    ModeWorld w("BackWall"); // z = 3
    w.player->m_WallHugNormal = vector3(0.0f, 0.0f, 1.0f);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_WALL_HUG);
    w.behavior->Update(w.dt);
    EXPECT_NEAR(w.behavior->m_Position.z, 3.0f, 0.02f);
    EXPECT_NEAR(w.behavior->m_Position.x, 0.0f, 1e-3f);
}

// With the Y offset of 1, the first row fits an offset of (5, 2, 2) from the corner: 1 + 5, 0 + 2
// + 1 and 0 + 2 give (6, 3, 2). Direction 1 flips only the sideways part, 1 - 5 = -4. Out of the
// wall hug all three parts flip, giving (-4, -1, -2). The look-at point lies 10 further along z,
// on the side the camera point is on.
TEST(CorvaneCameraModes, CornerLookPointsMirrorOutsideTheWallHugAndAimTheBlindFire)
{
    struct Case
    {
        int     state;
        int     direction;
        vector3 position;
        vector3 lookAt;
    } cases[] = {
        {CPlayer::STATE_WALLHUG, 0, {6.0f, 3.0f, 2.0f}, {6.0f, 3.0f, 12.0f}},
        {CPlayer::STATE_WALLHUG, 1, {-4.0f, 3.0f, 2.0f}, {-4.0f, 3.0f, 12.0f}},
        {CPlayer::STATE_NORMAL, 0, {-4.0f, -1.0f, -2.0f}, {-4.0f, -1.0f, -12.0f}},
    };
    for (const Case& c : cases)
    {
        ModeWorld w;
        w.player->m_StateId                   = c.state;
        // The corner, the player's state and the direction must be in place before SetMode, since
        // entering the mode computes the points and no Update follows.
        w.player->ModeHandler().m_CornerPoint = vector3(1.0f, 0.0f, 0.0f);
        w.behavior->SetCornerLookDirection(c.direction);
        w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
        ExpectNear(w.behavior->m_CornerLookPosition, c.position);
        ExpectNear(w.behavior->m_CornerLookAt, c.lookAt);
        ExpectNear(w.player->PlayerController().m_BlindFireTarget, c.lookAt);
        EXPECT_EQ(w.behavior->m_CornerLookRefresh, 0);
    }
}

// The corner points are a cache that outlives the mode. Moving the corner does not invalidate it;
// only the two events tried below do.
TEST(CorvaneCameraModes, CornerPointsAreKeptUntilTheDirectionChangesOrATJunctionRefreshes)
{
    ModeWorld w;
    w.player->m_StateId = CPlayer::STATE_WALLHUG;
    w.behavior->SetCornerLookDirection(0);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    const vector3 first = w.behavior->m_CornerLookPosition;

    w.player->ModeHandler().m_CornerPoint = vector3(0.0f, 0.0f, -3.0f);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_NORMAL);
    // Setting the direction it already has must not count as a change, so the old points survive
    // although the corner has moved to z = -3.
    w.behavior->SetCornerLookDirection(0);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    ExpectNear(w.behavior->m_CornerLookPosition, first);

    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_TJUNCTION);
    // The T-junction raises the refresh flag in its update, not on entry, so this call is needed
    // before going back to the corner look. The recomputed point then shifts by the corner's -3 in
    // z.
    w.behavior->Update(w.dt);
    EXPECT_EQ(w.behavior->m_CornerLookRefresh, 1);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    ExpectNear(w.behavior->m_CornerLookPosition, first + vector3(0.0f, 0.0f, -3.0f));

    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_NORMAL);
    // A new direction is enough to recompute the points without a T-junction in between. The
    // corner's x is 0, so the mirrored point lands at 0 - 5 = -5.
    w.behavior->SetCornerLookDirection(1);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    EXPECT_NEAR(w.behavior->m_CornerLookPosition.x, -5.0f, 1e-4f);
}

TEST(CorvaneCameraModes, CornerLookApproachesItsPointAndLooksAtItsTarget)
{
    ModeWorld w;
    w.player->m_StateId = CPlayer::STATE_WALLHUG;
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    for (int i = 0; i < 400; i++)
        w.GameFrame();
    // The goals are the behaviour's own cached points, so this checks only the approach; the table
    // of corner cases checks the values.
    ExpectNear(w.behavior->m_Position, w.behavior->m_CornerLookPosition, 1e-3f);
    ExpectNear(w.gameCamera->m_LookAtPosition, w.behavior->m_CornerLookAt, 1e-3f);
}

// The keys give a camera 3 back, 2 up and 1 to the left of the player, and a look-at point 1 up
// and 2 to the left.
TEST(CorvaneCameraModes, TJunctionPlacesTheCameraByItsKeys)
{
    ModeWorld          w;
    CPlayerProperties& p = w.player->CurrentProperties();
    p.Set(CPlayerProperties::TJBO, 3.0f);
    p.Set(CPlayerProperties::TJLO, 1.0f);
    p.Set(CPlayerProperties::TJYO, 2.0f);
    p.Set(CPlayerProperties::TJLL, 2.0f);
    p.Set(CPlayerProperties::TJLY, 1.0f);
    // The step is the rate times dt, so a rate of 1 / dt makes it 1 and closes the whole gap at
    // once.
    p.Set(CPlayerProperties::TJPB, 1.0f / w.dt); // one frame reaches the targets
    p.Set(CPlayerProperties::TJLB, 1.0f / w.dt);
    w.behavior->SetMode(CCorvaneCameraBehavior::MODE_TJUNCTION);
    w.GameFrame();
    // Taken from the player's own axes, so the expected points do not depend on which world
    // direction counts as left.
    const vector3 left = w.player->LeftwardInWorld();
    ExpectNear(w.behavior->m_Position, vector3(0.0f, 2.0f, 3.0f) + left, 1e-3f);
    ExpectNear(w.gameCamera->m_Position, w.behavior->m_Position, 1e-3f);
    ExpectNear(w.gameCamera->m_LookAtPosition, vector3(0.0f, 1.0f, 0.0f) + left * 2.0f, 1e-3f);
}

// ---- Gun-fu camera choice ------------------------------------------------------

// The candidates by special-attack mode, as ranges of ids sharing a list.
TEST(CorvaneCameraGunFu, EveryModeHasItsCandidates)
{
    // The ids are offsets from 20000, and together the rows hold each of 0 to 77 exactly once.
    // Order within a list matters, because the pick takes the first usable kind.
    struct Row
    {
        std::vector<int> ids;
        std::vector<int> kinds;
    } rows[] = {
        {{0}, {3, 4}},
        {{1, 2}, {3, 4, 5, 6}},
        {{3}, {3, 4, 7, 8}},
        {{4, 5}, {3, 4, 9, 10}},
        {{6}, {3, 4, 11, 12}},
        {{7, 8}, {3, 4, 13, 14}},
        {{9}, {3, 4, 15, 16}},
        {{10, 11}, {3, 4, 17, 18}},
        {{12, 13, 23}, {5, 6}},
        {{14, 24}, {5, 6, 7, 8}},
        {{15, 16, 25, 26}, {5, 6, 9, 10}},
        {{17, 27}, {5, 6, 11, 12}},
        {{18, 19, 28, 29}, {5, 6, 13, 14}},
        {{20, 30}, {5, 6, 15, 16}},
        {{21, 22, 31, 32}, {5, 6, 17, 18}},
        {{33}, {7, 8}},
        {{34, 35}, {7, 8, 9, 10}},
        {{36}, {7, 8, 11, 12}},
        {{37, 38}, {7, 8, 13, 14}},
        {{39}, {7, 8, 15, 16}},
        {{40, 41}, {7, 8, 17, 18}},
        {{42, 43, 50}, {9, 10}},
        {{44, 51}, {9, 10, 11, 12}},
        {{45, 46, 52, 53}, {9, 10, 13, 14}},
        {{47, 54}, {9, 10, 15, 16}},
        {{48, 49, 55, 56}, {9, 10, 17, 18}},
        {{57}, {11, 12}},
        {{58, 59}, {11, 12, 13, 14}},
        {{60}, {11, 12, 15, 16}},
        {{61, 62}, {11, 12, 17, 18}},
        {{63, 64, 68}, {13, 14}},
        {{65, 69}, {13, 14, 15, 16}},
        {{66, 67, 70, 71}, {13, 14, 17, 18}},
        {{72}, {15, 16}},
        {{73, 74}, {15, 16, 17, 18}},
        {{75, 76, 77}, {17, 18}},
    };
    for (const Row& row : rows)
        for (int id : row.ids)
        {
            const s8* got = CCorvaneCameraBehavior::GunFuCandidates(20000 + id);
            // Must stop the test on null, since the loop below reads through the pointer.
            ASSERT_TRUE(got) << id;
            std::vector<int> kinds;
            // A list ends at a zero, so kind 0 can never be a candidate in it.
            for (; *got; got++)
                kinds.push_back(*got);
            EXPECT_EQ(kinds, row.kinds) << 20000 + id;
        }
    // The ids just outside both ends of the range have no list and must give null rather than a
    // neighbouring row.
    EXPECT_EQ(CCorvaneCameraBehavior::GunFuCandidates(19999), nullptr);
    EXPECT_EQ(CCorvaneCameraBehavior::GunFuCandidates(20078), nullptr);
}

// Asking uses up a due pick: the second call is false although nothing happened in between. A
// caller should therefore ask once and keep the answer.
TEST(CorvaneCameraGunFu, PicksOnTheFirstFrameAndAfterEveryThirdAnimationEnd)
{
    ModeWorld w;
    EXPECT_TRUE(w.behavior->IsTimeToPickNewCamera());
    EXPECT_FALSE(w.behavior->IsTimeToPickNewCamera());
    for (int i = 0; i < 4; i++)
        w.behavior->RegisterEndofGFAnim();
    // Four ends without a question leave the counter at 1. From there two more ends are not enough
    // and the third makes a pick due.
    EXPECT_EQ(w.behavior->m_GunFuPickCounter, 1);
    for (int i = 0; i < 2; i++)
    {
        w.behavior->RegisterEndofGFAnim();
        EXPECT_FALSE(w.behavior->IsTimeToPickNewCamera());
    }
    w.behavior->RegisterEndofGFAnim();
    EXPECT_TRUE(w.behavior->IsTimeToPickNewCamera());
}

// Mode 20000 tries 3, then 4, then 19, 20 and finally 2: a kind is usable
// when nothing stands between the aim and its camera point.
TEST(CorvaneCameraGunFu, TakesTheFirstUsableCandidate)
{
    struct Case
    {
        int              mode;
        std::vector<int> blocked; // kinds whose camera point is behind the wall
        // The wanted pick. For {3, 4} blocked, both listed kinds fail and the shared fallback 19
        // is taken; with all four blocked only 2 is left, which has no camera point to block.
        int              expected;
    } cases[] = {
        {20000, {}, 3}, {20000, {3}, 4}, {20000, {3, 4}, 19}, {20000, {3, 4, 19}, 20}, {20000, {3, 4, 19, 20}, 2},
        {12, {}, 19}, // outside the table
    };
    for (const Case& c : cases)
    {
        ModeWorld          w("BackWall"); // z = 3
        CPlayerProperties& p = w.player->CurrentProperties();
        for (int kind : {3, 4, 19, 20})
        {
            const bool             blocked = std::count(c.blocked.begin(), c.blocked.end(), kind) > 0;
            // Kinds up to 18 share a key layout in which role 2 is the distance back, while 19 and
            // 20 have keys of their own.
            CPlayerProperties::Key z       = kind <= 18   ? CPlayerProperties::GunFuKey(kind, 2)
                                             : kind == 19 ? CPlayerProperties::TCZO
                                                          : CPlayerProperties::FLZO;
            // 5 puts the camera point behind the wall at z = 3, and 1 keeps it in front.
            p.Set(z, blocked ? 5.0f : 1.0f);
        }
        w.player->SetMode(c.mode);
        // The static rests at 3 rather than at "no override", so it is set to -1 for this scope.
        ScopedGlobal<int> noOverride(CCorvaneCameraBehavior::s_eGFCameraMode, -1);
        EXPECT_EQ(w.behavior->GetGunFuCameraMode(*w.player), c.expected) << c.mode << " " << c.blocked.size();
        // Kinds without a camera point are always usable.
        for (int kind : {0, 1, 2})
            EXPECT_EQ(w.behavior->EvaluateGFCamera(kind, *w.player), kind);
    }
}

// The first frame picks 3 whatever the override is. No animation end is registered afterwards, so
// the later frames do not pick: they hold 3 with an override of -1 and show 7 with an override of
// 7.
TEST(CorvaneCameraGunFu, NonPickingFramesKeepThePickOrShowTheOverride)
{
    for (int override : {-1, 7})
    {
        ModeWorld w;
        w.player->SetMode(20000);
        ScopedGlobal<int> mode(CCorvaneCameraBehavior::s_eGFCameraMode, override);
        w.behavior->SetMode(CCorvaneCameraBehavior::MODE_GUN_FU);
        w.GameFrame();
        EXPECT_EQ(w.behavior->m_GunFuCameraMode, 3);
        for (int i = 0; i < 3; i++)
        {
            w.GameFrame();
            EXPECT_EQ(w.behavior->m_GunFuCameraMode, override == -1 ? 3 : 7);
        }
        // The attack over, the camera heads back to Normal.
        w.player->SetMode(0);
        w.GameFrame();
        EXPECT_EQ(w.Mode(), CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
    }
    // Both guards have gone out of scope, so the static must be back at its resting value.
    EXPECT_EQ(CCorvaneCameraBehavior::s_eGFCameraMode, 3);
}

// Roles 0 to 2 are the camera offset to the right, up and back, 3 to 5 the look-at offset in the
// same order, 7 the rotation rate and 8 the field of view.
TEST(CorvaneCameraGunFu, CameraParametersComeFromTheKindsKeysInThePlayersAxes)
{
    ModeWorld w;
    // A quarter turn separates the player's axes from the world's, so an offset left in world axes
    // would fail.
    w.player->SetRotations(0.0f, kPi / 2.0f, 0.0f);
    CPlayerProperties& p         = w.player->CurrentProperties();
    const float        values[9] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f, 0.25f, 45.0f};
    for (int role = 0; role < 9; role++)
    {
        p.Set(CPlayerProperties::GunFuKey(6, role), values[role]);
        // Kind 20 gets doubled values, which shows that it reads its own keys. Adding the role to
        // the first key relies on these nine keys standing together in the enum, in role order.
        p.Set(CPlayerProperties::Key(CPlayerProperties::FLXO + role), values[role] * 2.0f);
    }
    EXPECT_STREQ(CPlayerProperties::Name(CPlayerProperties::GunFuKey(6, 0)), "GX1B");
    EXPECT_STREQ(CPlayerProperties::Name(CPlayerProperties::GunFuKey(18, 8)), "GF7B");
    const vector3 right = w.player->RightwardInWorld(), up = w.player->UpwardInWorld(),
                  back = w.player->BackwardInWorld();
    for (int kind : {6, 20})
    {
        const float                             k = kind == 6 ? 1.0f : 2.0f;
        CCorvaneCameraBehavior::SGFCameraParams params;
        params.m_Mode = kind;
        w.behavior->GetCameraParams(params, *w.player);
        ExpectNear(params.m_CameraOffset, (right * 1.0f + up * 2.0f + back * 3.0f) * k);
        ExpectNear(params.m_LookAtOffset, (right * 4.0f + up * 5.0f + back * 6.0f) * k);
        EXPECT_FLOAT_EQ(params.m_RotationRate, 0.25f * k);
        EXPECT_FLOAT_EQ(params.m_FieldOfView, 45.0f * k);
    }
    // These kinds have no keys, so they must come back with a zero offset and 60 degrees even
    // though the keys of other kinds are set.
    for (int kind : {0, 1, 2})
    {
        CCorvaneCameraBehavior::SGFCameraParams params;
        params.m_Mode = kind;
        w.behavior->GetCameraParams(params, *w.player);
        ExpectNear(params.m_CameraOffset, vector3(0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(params.m_FieldOfView, 60.0f);
    }
}

// ---- Gun-fu camera motions -----------------------------------------------------

TEST(CorvaneCameraGunFu, ThePointCameraTurnsItsOffsetAndKeepsItWhileTheKindStays)
{
    ModeWorld                               w;
    CCorvaneCameraBehavior::SGFCameraParams params;
    params.m_Mode         = 3;
    params.m_CameraOffset = vector3(0.0f, 2.0f, 3.0f);
    params.m_RotationRate = 1.0f;
    // A quarter of a unit turns a quarter round.
    w.behavior->UpdateGunFuPointCam(*w.player, *w.gameCamera, 0.25f, params);
    // The update compares the kind with this member but leaves setting it to the caller. Without
    // this line the next call would load the offset afresh instead of turning the kept one.
    w.behavior->m_GunFuCameraMode = 3;
    ExpectNear(w.behavior->m_GunFuCameraOffset, vector3(3.0f, 2.0f, 0.0f));
    EXPECT_TRUE(w.gameCamera->m_ControlFlags & CBlendedCamera::CONTROL_POSITION_CUT);
    EXPECT_TRUE(w.gameCamera->m_ControlFlags & CBlendedCamera::CONTROL_LOOKAT_CUT);
    EXPECT_STREQ(w.gameCamera->m_PositionPoints.back().m_Name, "Ballistic");
    EXPECT_NEAR(w.gameCamera->XFOVRadians(), kPi / 3.0f, 1e-5f);
    // The same parameters go in, but the turn continues from the kept (3, 2, 0). Starting again
    // from the parameters would give (3, 2, 0) a second time.
    w.behavior->UpdateGunFuPointCam(*w.player, *w.gameCamera, 0.25f, params);
    ExpectNear(w.behavior->m_GunFuCameraOffset, vector3(0.0f, 2.0f, -3.0f));
    // Another kind reloads its own offset.
    params.m_Mode         = 4;
    params.m_RotationRate = 0.0f;
    w.behavior->UpdateGunFuPointCam(*w.player, *w.gameCamera, 0.25f, params);
    ExpectNear(w.behavior->m_GunFuCameraOffset, vector3(0.0f, 2.0f, 3.0f));
}

// The contact replaces the stored offset, so z drops from 5 to about 3. As the kind stays the
// same, the second call works from the shortened offset and does not bring back the 5.
TEST(CorvaneCameraGunFu, ThePointCameraIsShortenedByWallsAndStaysShort)
{
    ModeWorld                               w("BackWall"); // z = 3
    CCorvaneCameraBehavior::SGFCameraParams params;
    params.m_Mode         = 3;
    params.m_CameraOffset = vector3(0.0f, 0.0f, 5.0f);
    w.behavior->UpdateGunFuPointCam(*w.player, *w.gameCamera, w.dt, params);
    w.behavior->m_GunFuCameraMode = 3;
    EXPECT_NEAR(w.behavior->m_GunFuCameraOffset.z, 3.0f, 0.02f);
    EXPECT_NEAR(w.behavior->m_GunFuCameraOffset.y, 1.5f, 1e-3f); // from the aim origin
    w.behavior->UpdateGunFuPointCam(*w.player, *w.gameCamera, w.dt, params);
    EXPECT_NEAR(w.behavior->m_GunFuCameraOffset.z, 3.0f, 0.02f);
}

// The speed falls in a straight line once the target is gone: 30 steps of 0.1 are 3 of the 6
// units, leaving 1 - 3/6 = 0.5.
TEST(CorvaneCameraGunFu, TheCircularCameraSlowsToAStopOverSixUnitsWithoutATarget)
{
    ModeWorld          w;
    CPlayerProperties& p = w.player->CurrentProperties();
    p.Set(CPlayerProperties::SART, 1.0f);
    p.Set(CPlayerProperties::SAMD, 4.0f);
    p.Set(CPlayerProperties::SABS, 1.0f);
    CActor* target = w.AddFocus(vector3(0.0f, 0.0f, -5.0f));
    w.player->SetCurrentTargets(target, nullptr);
    // This call with a target brings the speed to 1; the slowing below starts from that value.
    w.behavior->UpdateGunFuCircular(*w.player, *w.gameCamera, 0.1f);
    EXPECT_FLOAT_EQ(w.behavior->m_CircularSpeed, 1.0f);
    EXPECT_STREQ(w.gameCamera->m_PositionPoints.back().m_Name, "CCB/GF-C");
    w.player->SetCurrentTargets(nullptr, nullptr);
    for (int i = 0; i < 30; i++)
        w.behavior->UpdateGunFuCircular(*w.player, *w.gameCamera, 0.1f);
    EXPECT_NEAR(w.behavior->m_CircularSpeed, 0.5f, 1e-4f);
    // Brings the total to 7 units, past the end of the slowing, so the speed must stop at 0 and
    // not turn negative.
    for (int i = 0; i < 40; i++)
        w.behavior->UpdateGunFuCircular(*w.player, *w.gameCamera, 0.1f);
    EXPECT_FLOAT_EQ(w.behavior->m_CircularSpeed, 0.0f);
}

TEST(CorvaneCameraGunFu, TheShoulderCamerasStayPutCloseToTheirPoints)
{
    ModeWorld w;
    CActor*   target                                   = w.AddFocus(vector3(0.0f, 0.0f, -6.0f));
    w.player->PlayerController().m_SpecialAttackTarget = target;
    // Behind the player, away from the target: (0, 1, 3).
    const vector3 point(0.0f, 1.0f, 3.0f);
    struct Case
    {
        vector3 camera;
        bool    moves;
    } cases[] = {{point + vector3(0.09f, 0.0f, 0.0f), false}, {point + vector3(0.2f, 0.0f, 0.0f), true}};
    for (const Case& c : cases)
    {
        w.gameCamera->SetPosition(c.camera);
        w.behavior->UpdateGunFuMarrickToTarget(*w.player, *w.gameCamera, 0.1f);
        ExpectNear(w.behavior->m_GunFuCameraPoint, point);
        ExpectNear(w.behavior->m_GunFuLookAtPoint, target->m_Position);
        if (c.moves)
            ExpectNear(w.gameCamera->m_Position, c.camera + (point - c.camera) * 0.5f);
        else
            ExpectNear(w.gameCamera->m_Position, c.camera);
    }
    // From behind the target back at the player.
    w.behavior->UpdateGunFuTargetToMarrick(*w.player, *w.gameCamera, 0.1f);
    // The same construction with the roles swapped: 3 beyond the target at z = -6 gives z = -9,
    // again 1 up.
    ExpectNear(w.behavior->m_GunFuCameraPoint, vector3(0.0f, 1.0f, -9.0f));
    ExpectNear(w.behavior->m_GunFuLookAtPoint, w.player->m_Position);
    // Without a target nothing moves.
    w.player->PlayerController().m_SpecialAttackTarget = nullptr;
    const vector3 before                               = w.gameCamera->m_Position;
    w.behavior->UpdateGunFuTargetToMarrick(*w.player, *w.gameCamera, 0.1f);
    ExpectNear(w.gameCamera->m_Position, before);
}

// The world does hold a player, but the camera's focus is another actor. The modes go by the
// focus, so they must push no position point and leave the behaviour where it was.
TEST(CorvaneCameraGunFu, WithoutAPlayerTheModesDoNothing)
{
    ModeWorld w;
    CActor*   other = w.AddFocus(vector3(0.0f, 0.0f, 0.0f));
    w.gameCamera->SetFocusActor(other, 1);
    const vector3 before = w.behavior->m_Position;
    for (int mode : {CCorvaneCameraBehavior::MODE_GUN_FU, CCorvaneCameraBehavior::MODE_CORNER_LOOK,
                     CCorvaneCameraBehavior::MODE_NORMAL})
    {
        w.behavior->SetMode(mode);
        w.behavior->Update(w.dt);
        EXPECT_TRUE(w.gameCamera->m_PositionPoints.empty()) << mode;
        ExpectNear(w.behavior->m_Position, before);
    }
}
