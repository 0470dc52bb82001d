// The wall-hug modes: the player's back to a wall, sliding along it, the
// corner look at its end, blind fire round the corner and over shelves,
// stepping out into the corridor beyond and back, and leaving the wall.
#include "cameras/BlendedCamera.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/PlayerModeFunctions.h"
#include "player/PlayerModeHandler.h"
#include "player/Weapon.h"
#include "render/Material.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr s32   kNotAWallFace     = 0x00080000; // a face the corner test does not count as wall
constexpr int   kCornerLists      = 3;
constexpr float kHugDegrees       = X_PI / 180.0f;
constexpr float kCornerLookOffset = 0.65f;
constexpr float kCornerLookSettle = 2.5f;

enum : int
{
    TARGETING_NORMAL           = 1,
    TARGETING_LOCKED_TO_PLAYER = 2,
    TARGETING_GALLERY          = 3,
};

// Checks the engine's own type information before casting, so the callbacks below can accept a
// plain CActor. Another kind of actor gives null, and the callbacks then leave without touching
// anything.
CPlayer* HuggingPlayer(CActor& actor)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor.dynamic_cast_info())
               ? static_cast<CPlayer*>(&actor)
               : nullptr;
}

// Both ends count. Callers pass the one-pistol and rifle modes of a group, so the test holds only
// while that group is numbered in one unbroken run.
bool IsRowIn(int id, int first, int last) { return id >= first && id <= last; }

void SetBehaviorMode(CPlayer& player, int mode)
{
    if (CCorvaneCameraBehavior* behavior = player.CorvaneCameraBehavior())
        behavior->SetMode(mode);
}

void ShowTargetingIcons(CPlayer& player, int on)
{
    if (CPlayerHUD* hud = player.HUD())
        hud->SetTargetingIconsEnabled(on);
}

void SetTargeting(CPlayer& player, int type) { player.PlayerController().SetTargetingSystemType(type); }

// The normal points away from the wall, so the minus sign pushes the player into it and keeps
// contact. With k at 3 and a step of 0.02, that adds 0.06 against the normal.
void PressAgainst(CPlayer& player, const vector3& n, float k, float dt) { player.m_Movement += n * (-k * dt); }

// A face with no material counts as wall; only a material carrying the flag takes its face out of
// the corner test.
bool CountsAsWall(const CCollision& c) { return !(c.m_Material && (c.m_Material->m_Flags & kNotAWallFace)); }

// A zero-radius probe through the level that ignores the player.
bool HugCornerProbe(const CPlayer& player, CCollision& c, const vector3& start, const vector3& move)
{
    if (!player.m_pLevel)
        return false;
    return player.m_pLevel->FindClosestBlockingCollisionFromSphere(c, &player, kCornerLists, start, move, 0.0f, 0, 0, 0,
                                                                   nullptr, 10.0f);
}

// Position and rotation from a frame; the rotation's rows give the angles.
void SnapToFrame(CPlayer& player, const matrix4& m)
{
    const vector3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
    const float   x = std::asin(std::clamp(-r2.y, -1.0f, 1.0f));
    float         y = 0.0f, z;
    // Normally yaw and roll can be told apart: a third row of (1, 0, 0) gives pitch 0 and yaw 90
    // degrees. Near straight up or down both turn about the same axis, so yaw stays 0 and the
    // whole turn goes into z.
    if (std::fabs(std::cos(x)) > 0.0001f)
    {
        y = std::atan2(r2.x, r2.z);
        z = std::atan2(r0.y, r1.y);
    }
    else
        z = std::atan2(r0.z, r0.x);
    player.SetPosition(m.GetTranslation());
    player.SetRotations(x, y, z);
}

// The exit handlers use this to tell a mode that played to its end from one that was cut short;
// only the former snaps the player to a stored frame.
bool ModeAnimationEnded(const CPlayer& player) { return player.m_AnimationFinished != 0; }

const CPlayerProperties& HugProperties(CPlayer& player) { return player.CurrentProperties(); }
} // namespace

// ---- Getting onto the wall ---------------------------------------------------------

void WallHugModeFunctions::EnterWallHugMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_WALL_HUG);
    player->SetArmsInFiringPosition(0);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    // After a mode with the shelf flag, targeting and icons stay as they were, so gallery
    // targeting set up for the shelf is not replaced by the locked kind.
    if (!(player->m_leftModeFlags & PMF_SHELF))
    {
        SetTargeting(*player, TARGETING_LOCKED_TO_PLAYER);
        ShowTargetingIcons(*player, 0);
    }
}

void WallHugModeFunctions::AdvanceWallHugMode(CActor& actor, float dt)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    const vector3 n       = player->WallHugNormal();
    // BlendToHeading returns true while there is turning left to do. Facing along the normal puts
    // the player's back to the wall, and mode 0 follows only once that is reached.
    const bool    turning = player->BlendToHeading(n, dt);
    PressAgainst(*player, n, 3.0f, dt);
    if (!turning)
        player->SetMode(0);
}

void WallHugModeFunctions::AdvanceWallHugIdleMode(CActor& actor, float dt)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    const vector3 n = player->WallHugNormal();
    PressAgainst(*player, n, 3.0f, dt);
    player->BlendToHeading(n, dt);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    // EnterShelfFireToWallhugDuckMode clears this flag on the way down from the shelf; the first
    // idle or sliding step afterwards sets it again.
    m_bHackDuckToShelfFireEnabled = 1;
    if (player->CanGoToShelfFire())
        SetupShelfFire(*player, 0);
    else
        ShowTargetingIcons(*player, 0);
}

void WallHugModeFunctions::AdvanceWallHugMoveLeftMode(CActor& actor, float dt)
{
    if (CPlayer* player = HuggingPlayer(actor))
    {
        AdvanceWallMoveMode(*player, 0, dt);
        player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    }
}

void WallHugModeFunctions::AdvanceWallHugMoveRightMode(CActor& actor, float dt)
{
    if (CPlayer* player = HuggingPlayer(actor))
    {
        AdvanceWallMoveMode(*player, 1, dt);
        player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    }
}

void WallHugModeFunctions::AdvanceWallHugDiveMode(CActor& actor, float)
{
    if (CPlayer* player = HuggingPlayer(actor))
    {
        player->SetArmsInFiringPosition(0);
        player->SetWeaponAccuracy(CWeapon::ACCURACY_EVADE);
    }
}

// ---- Sliding and the corner test ----------------------------------------------------

void WallHugModeFunctions::AdvanceWallMoveMode(CPlayer& player, int right, float dt)
{
    if (CCorvaneCameraBehavior* behavior = player.CorvaneCameraBehavior())
        behavior->m_WallMove = 1;
    // The corner probes run along the player's own right axis, so they wait until the heading has
    // settled. During a turn that axis is skewed, and a probe could miss the wall or strike it
    // early.
    const bool aligned = !player.BlendToHeading(player.WallHugNormal(), dt);
    // Read before the corner test, which can change the movement type itself; the corner look is
    // therefore chosen by the stance the step began with.
    const bool ducking = player.MovementType() == CPlayer::MOVEMENT_DUCKING;
    CCollision collision;
    if (IsInCornerLookPosition(player, collision, right, aligned ? 1 : 0))
    {
        const int grip = player.WeaponGrip();
        // The modes of a group run one pistol, two pistols, rifle, so the grip becomes an offset
        // from the first. Grip 1 gives the one-pistol mode plus 1; a grip other than 0 or 1 lands
        // on the rifle row.
        const int row  = grip == 1 ? 1 : grip == 0 ? 0 : 2;
        // 1 stands for left and 2 for right. SetBlindFireMode reads the value back later to choose
        // its side.
        if (CCorvaneCameraBehavior* behavior = player.CorvaneCameraBehavior())
            behavior->SetCornerLookDirection(right ? 2 : 1);
        const int first = right ? (ducking ? CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_ONE_PISTOL
                                           : CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_ONE_PISTOL)
                                : (ducking ? CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_LEFT_ONE_PISTOL
                                           : CPlayer::MODE_WALL_HUG_CORNER_LOOK_LEFT_ONE_PISTOL);
        player.SetMode(first + row);
        return;
    }
    const bool gallery = player.MovementType() == CPlayer::MOVEMENT_DUCKING && player.CanGoToShelfFire();
    SetTargeting(player, gallery ? TARGETING_GALLERY : TARGETING_LOCKED_TO_PLAYER);
    // The record holds the face the probes struck last, or the hugged wall if they struck none.
    // Sliding into a side wall thus hands over that wall's normal, and the player turns to it and
    // hugs it from then on.
    const vector3 m = collision.FaceNormal();
    player.BlendToHeading(m, dt);
    PressAgainst(player, m, 1.0f, dt);
    player.SetWallHugNormal(m);
    player.SetWeaponAccuracy(CWeapon::ACCURACY_WALKING);
    if (player.CanGoToShelfFire())
        SetupShelfFire(player, 0);
    else
        ShowTargetingIcons(player, 0);
    m_bHackDuckToShelfFireEnabled = 1;
}

// Returns 1 when the wall ends beside the player and 0 when the slide should go on, leaving in
// collision the face to hug next. Two probes look sideways for an obstacle, then two look past
// that side for more wall. Outside shelf fire it also sets the movement type to suit the height of
// what it finds. With check at 0 nothing is probed.
int WallHugModeFunctions::IsInCornerLookPosition(CPlayer& player, CCollision& collision, int right, int check)
{
    // Seeded with the hugged wall, so a slide with no wall beside it keeps its normal.
    collision.Reset(nullptr, nullptr);
    collision.m_Contact.m_Normal = player.WallHugNormal();
    if (!check)
        return 0;
    const vector3 side    = player.RightwardInWorld() * DISTANCE_FROM_PLAYER_FOR_CORNER;
    const vector3 dir     = right ? side : -side;
    const vector3 centre  = player.CentreHeight();
    const vector3 head    = centre + vector3(0.0f, 1.5f, 0.0f);
    const vector3 mid     = centre + vector3(0.0f, 0.75f, 0.0f);
    const bool    shelf   = player.m_bShelfFire != 0;
    int           clear   = 1;
    bool          blocked = false;
    // The record keeps the last probe that hit.
    const auto probe = [&](const vector3& start, const vector3& move)
    {
        CCollision c;
        if (!HugCornerProbe(player, c, start, move))
            return false;
        collision = c;
        return true;
    };

    if (probe(head, dir))
    {
        blocked = CountsAsWall(collision);
        // A face in the way at head height that is not wall leaves blocked false, so the later
        // tests still run; where wall follows, the slide then goes on whatever the angle of that
        // wall.
        clear   = 0;
    }
    if (!blocked && probe(mid, dir) && CountsAsWall(collision))
    {
        // Measures how far before the end of its reach the probe stopped. With a reach of 0.5, a
        // hit at 0.497 is short by 0.003 and ignored, while one at 0.45 is short by 0.05 and
        // blocks.
        const float shortBy = dir.Length() - (collision.m_Contact.m_Point - mid).Length();
        if (shortBy > 0.005f)
        {
            blocked = true;
            if (!shelf)
            {
                // No wall at head height but one at the middle means low cover beside the player,
                // so it ducks.
                clear = 0;
                player.SetMovementType(CPlayer::MOVEMENT_DUCKING);
            }
        }
    }
    if (blocked)
        return 0;

    // Is there still wall behind the player just past its side?
    const vector3 travel = (shelf ? player.ForwardInWorld() : player.BackwardInWorld()) * 0.5f;
    // Draws the start back by the same 0.005 the side probe tolerates, so a face ignored at the
    // end of the reach does not come to lie between the player and the start point.
    const vector3 inward = dir.GetNormalized() * -0.005f;
    bool          corner = false;
    // Wall at head height is tall enough to stand behind, except in a duck region; wall found only
    // at middle height calls for ducking. The head goes first because a tall wall would pass the
    // middle probe as well.
    if (probe(head + dir + inward, travel) && CountsAsWall(collision))
    {
        corner = true;
        if (!shelf)
            player.SetMovementType(player.m_bInDuckRegion ? CPlayer::MOVEMENT_DUCKING : CPlayer::MOVEMENT_STANDING);
    }
    else if (probe(mid + dir + inward, travel) && CountsAsWall(collision))
    {
        corner = true;
        if (!shelf)
            player.SetMovementType(CPlayer::MOVEMENT_DUCKING);
    }
    if (!corner)
        return 1;
    if (!clear)
        return 0;
    // Only a wall near parallel to the hugged one continues it.
    static const float kParallel = std::cos(0.80285144f);
    // The limit is the cosine of 46 degrees, about 0.695. A wall bending by 30 degrees gives 0.866
    // and the slide continues; one turning by 60 gives 0.5 and counts as a corner. The upper bound
    // leaves slack for rounding in the normals.
    const float        along     = std::fabs(collision.FaceNormal().Dot(player.WallHugNormal()));
    return along >= kParallel && along <= 1.001f ? 0 : 1;
}

// ---- Corner look --------------------------------------------------------------------

void WallHugModeFunctions::EnterCornerLookMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetCameraType(CPlayer::CAMERA_GAME);
    const int  id      = player->CurrentModeId();
    const bool atRight = IsRowIn(id, CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_ONE_PISTOL,
                                 CPlayer::MODE_WALL_HUG_CORNER_LOOK_RIGHT_RIFLE) ||
                         IsRowIn(id, CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_ONE_PISTOL,
                                 CPlayer::MODE_WALL_HUG_DUCK_CORNER_LOOK_RIGHT_RIFLE);
    CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
    if (CCamera* camera = player->Camera())
    {
        if (behavior)
            behavior->SetPosition(camera->m_Position);
        if (CActor::dynamic_cast_type_is_in_hierarchy(&CBlendedCamera::m_dynamic_cast_info,
                                                      camera->dynamic_cast_info()))
            static_cast<CBlendedCamera*>(camera)->m_SettleTimeLeft = kCornerLookSettle;
    }
    CPlayerModeHandler& handler = player->ModeHandler();
    radian3             r;
    player->GetRotations(&r);
    matrix4 look(r);
    // The player faces out from the wall and needs half a turn to look past the corner. The
    // translation is written afterwards, so the turn acts on the rotation alone.
    look.RotateY(X_PI);
    look.SetTranslation(player->m_Position +
                        (atRight ? player->RightwardInWorld() : player->LeftwardInWorld()) * kCornerLookOffset);
    // Both frames outlive this mode: a finished step out snaps to the look frame, and a finished
    // step back returns to the corner frame. The corner look has to be entered before either is
    // used.
    handler.m_cornerLookMatrix = look;
    handler.m_cornerMatrix     = player->ObjectToWorld();
    handler.m_CornerPoint      = player->m_Position;
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    const CPlayerProperties& p = HugProperties(*player);
    const float              k = kHugDegrees;
    // The left side mirrors the right, which swaps the yaw limits as well as their signs so the
    // minimum stays below the maximum: -10 to 60 becomes -60 to 10.
    if (atRight)
        player->PlayerController().SetShootingGalleryExtents(k * p.m_CornerLookMinimumYaw, k * p.m_CornerLookMaximumYaw,
                                                             k * p.m_CornerLookMinimumPitch,
                                                             k * p.m_CornerLookMaximumPitch);
    else
        player->PlayerController().SetShootingGalleryExtents(
            -k * p.m_CornerLookMaximumYaw, -k * p.m_CornerLookMinimumYaw, k * p.m_CornerLookMinimumPitch,
            k * p.m_CornerLookMaximumPitch);
    SetTargeting(*player, TARGETING_GALLERY);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    ShowTargetingIcons(*player, 1);
}

void WallHugModeFunctions::AdvanceCornerLookMode(CActor& actor, float dt)
{
    if (CPlayer* player = HuggingPlayer(actor))
        player->BlendToHeading(player->WallHugNormal(), dt);
}

void WallHugModeFunctions::ExitCornerLookMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_WALL_HUG);
    SetTargeting(*player, TARGETING_LOCKED_TO_PLAYER);
    ShowTargetingIcons(*player, 0);
}

// ---- Blind fire -----------------------------------------------------------------------

void WallHugModeFunctions::EnterBlindFireMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    // No limits are set here; gallery targeting works with the extents last given to the
    // controller, such as those of the corner look.
    SetTargeting(*player, TARGETING_GALLERY);
    ShowTargetingIcons(*player, 1);
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_CORNER_LOOK);
}

void WallHugModeFunctions::EnterShelfBlindFireMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    // With the player's back to the wall, backward is the direction over the shelf.
    player->PlayerController().SetDefaultTargetVector(player->BackwardInWorld());
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    SetTargeting(*player, TARGETING_GALLERY);
    ShowTargetingIcons(*player, 1);
}

void CPlayerModeHandler::SetBlindFireMode(int shelf)
{
    CPlayer* player = Player();
    if (!player)
        return;
    const int grip   = player->WeaponGrip();
    int       result = player->CurrentModeId();
    // Other grips skip the choice, and the mode already running is asked for again.
    if (grip >= 0 && grip <= 2)
    {
        if (shelf)
            result = CPlayer::MODE_WALL_HUG_DUCK_TO_SHELF_BLIND_FIRE_ONE_PISTOL + grip;
        else
        {
            const CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
            const bool                    left     = behavior && behavior->CurrentCornerLookDirection() == 1;
            const bool                    ducked   = player->MovementType() == CPlayer::MOVEMENT_DUCKING;
            const int blind = (left ? (ducked ? CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_ONE_PISTOL
                                              : CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL)
                                    : (ducked ? CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_RIGHT_ONE_PISTOL
                                              : CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_ONE_PISTOL)) +
                              grip;
            const int toBlind = (left ? (ducked ? CPlayer::MODE_WALL_HUG_DUCK_CL_TO_BF_LEFT_ONE_PISTOL
                                                : CPlayer::MODE_WALL_HUG_CL_TO_BF_LEFT_ONE_PISTOL)
                                      : (ducked ? CPlayer::MODE_WALL_HUG_DUCK_CL_TO_BF_RIGHT_ONE_PISTOL
                                                : CPlayer::MODE_WALL_HUG_CL_TO_BF_RIGHT_ONE_PISTOL)) +
                                grip;
            // A player already in the matching blind fire mode stays there; from elsewhere the
            // transition comes first. For grip 1, ducking on the left, that is the duck left
            // one-pistol transition plus 1.
            if (result != blind)
                result = toBlind;
        }
    }
    player->SetMode(result);
}

// ---- Stepping out and back -----------------------------------------------------------

void WallHugModeFunctions::EnterWallHugStepOutMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    SetTargeting(*player, TARGETING_GALLERY);
    ShowTargetingIcons(*player, 1);
    const int  id = player->CurrentModeId();
    const bool right =
        IsRowIn(id, CPlayer::MODE_WALL_HUG_STEP_OUT_RIGHT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_STEP_OUT_RIGHT_RIFLE) ||
        IsRowIn(id, CPlayer::MODE_WALL_HUG_DUCK_STEP_OUT_RIGHT_ONE_PISTOL,
                CPlayer::MODE_WALL_HUG_DUCK_STEP_OUT_RIGHT_RIFLE) ||
        IsRowIn(id, CPlayer::MODE_WALL_HUG_DIVE_RIGHT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_DIVE_RIGHT_RIFLE);
    CCorridorInfo::FindCorridor(*player, player->ModeHandler().m_corridorInfo,
                                right ? player->RightwardInWorld() : player->LeftwardInWorld(), CCorridorInfo::WIDE);
}

void WallHugModeFunctions::AdvanceWallHugStepOutMode(CActor&, float) {}

// Settles the player on the look frame only after the animation has run out; an interrupted step
// out leaves the player where it was.
void WallHugModeFunctions::ExitWallHugStepOutMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (player && ModeAnimationEnded(*player))
        SnapToFrame(*player, player->ModeHandler().m_cornerLookMatrix);
}

void WallHugModeFunctions::EnterWallHugStepBackMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetArmsInFiringPosition(0);
    const int  id = player->CurrentModeId();
    const bool left =
        IsRowIn(id, CPlayer::MODE_WALL_HUG_STEP_BACK_LEFT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_STEP_BACK_LEFT_RIFLE) ||
        IsRowIn(id, CPlayer::MODE_WALL_HUG_DUCK_STEP_BACK_LEFT_ONE_PISTOL,
                CPlayer::MODE_WALL_HUG_DUCK_STEP_BACK_LEFT_RIFLE);
    if (CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        behavior->SetCornerLookDirection(left ? 1 : 2);
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_CORNER_LOOK);
    ShowTargetingIcons(*player, 0);
}

void WallHugModeFunctions::AdvanceWallHugStepBackMode(CActor& actor, float)
{
    if (CPlayer* player = HuggingPlayer(actor))
        player->SetWeaponAccuracy(CWeapon::ACCURACY_WALKING);
}

void WallHugModeFunctions::ExitWallHugStepBackMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player || !ModeAnimationEnded(*player))
        return;
    // Puts the player back where the corner look began, wiping out any drift from the animations.
    // The shelf test comes afterwards, so it judges the restored place.
    SnapToFrame(*player, player->ModeHandler().m_cornerMatrix);
    if (player->CanGoToShelfFire())
        player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
}

// ---- Leaving the wall ----------------------------------------------------------------

void WallHugModeFunctions::EnterWallHugLeaveWallMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetArmsInFiringPosition(0);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    player->PlayerController().ResetTargetingValues();
}

void WallHugModeFunctions::AdvanceWallHugLeaveWallMode(CActor& actor, float dt)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    const vector3 n       = player->WallHugNormal();
    // Turns to face against the normal at twice the usual rate while drifting off the wall: a step
    // of 0.02 blends as 0.04 and adds 0.005 along the normal.
    const bool    turning = player->BlendToHeading(-n, 2.0f * dt);
    player->m_Movement += n * (0.25f * dt);
    if (turning)
        return;
    player->SetState(int(CPlayer::STATE_NORMAL));
    player->SetMode(0);
    player->ModeHandler().PlayIdleTurnAnimation(0, 0);
}

// ---- Shelf fire ------------------------------------------------------------------------

void WallHugModeFunctions::SetupShelfFire(CPlayer& player, int entering)
{
    const CPlayerProperties& p = HugProperties(player);
    const float              k = kHugDegrees;
    // Nonzero takes the limits for standing fire over the shelf, 0 those for ducking behind it.
    // Unlike the corner look, neither set is mirrored.
    if (entering)
        player.PlayerController().SetShootingGalleryExtents(k * p.m_ShelfFireMinimumYaw, k * p.m_ShelfFireMaximumYaw,
                                                            k * p.m_ShelfFireMinimumPitch,
                                                            k * p.m_ShelfFireMaximumPitch);
    else
        player.PlayerController().SetShootingGalleryExtents(
            k * p.m_DuckShelfFireMinimumYaw, k * p.m_DuckShelfFireMaximumYaw, k * p.m_DuckShelfFireMinimumPitch,
            k * p.m_DuckShelfFireMaximumPitch);
    SetTargeting(player, TARGETING_GALLERY);
    ShowTargetingIcons(player, 1);
}

void WallHugModeFunctions::EnterShelfFireMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->PlayerController().SetDefaultTargetVector(player->BackwardInWorld());
    ShowTargetingIcons(*player, 1);
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_TJUNCTION);
    m_bHackShelfFireToDuckEnabled = 0;
}

void WallHugModeFunctions::EnterWallhugToShelfFireDuckMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    if (CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        behavior->SetYOffset(HugProperties(*player).m_CameraYOffset);
    // IsInCornerLookPosition reads this flag: while it is set, the probes for more wall go forward
    // instead of backward, and the movement type is left alone.
    player->m_bShelfFire = 1;
    player->SetMovementType(CPlayer::MOVEMENT_STANDING);
    SetupShelfFire(*player, 1);
    player->ModeHandler().HandleArrivedAtShelfEndPoint(0);
}

void WallHugModeFunctions::ExitWallhugToShelfFireDuckMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    const vector3 n = player->WallHugNormal();
    radian3       r;
    player->GetRotations(&r);
    // Replaces only the yaw, so pitch and roll carry over. A normal of (1, 0, 0) gives 90 degrees,
    // straight out from the wall.
    r.yaw = std::atan2(n.x, n.z);
    player->SetRotations(r);
}

void WallHugModeFunctions::EnterShelfFireToWallhugDuckMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    player->SetArmsInFiringPosition(0);
    player->SetWeaponAccuracy(CWeapon::ACCURACY_BLIND_FIRE);
    SetBehaviorMode(*player, CCorvaneCameraBehavior::MODE_WALL_HUG);
    if (CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        behavior->SetYOffset(HugProperties(*player).m_CameraDuckYOffset);
    player->m_bShelfFire = 0;
    player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
    SetupShelfFire(*player, 0);
    m_bHackDuckToShelfFireEnabled = 0;
}

void WallHugModeFunctions::AdvanceShelfFireToWallhugDuckMode(CActor&, float) {}

void WallHugModeFunctions::ExitShelfFireToWallhugDuckMode(CActor& actor)
{
    CPlayer* player = HuggingPlayer(actor);
    if (!player)
        return;
    const vector3 n = player->WallHugNormal();
    const vector3 u = player->UpwardInWorld();
    const float   x = std::asin(-std::clamp(u.z, -1.0f, 1.0f));
    // For an upright player, up is (0, 1, 0): pitch and roll come out as 0 and yaw as the heading
    // against the normal, so a normal of (1, 0, 0) gives -90 degrees. Near straight up or down,
    // yaw is fixed at 0 and the last angle takes the remaining turn.
    if (std::fabs(std::cos(x)) > 0.0001f)
        player->SetRotations(x, std::atan2(n.y * u.x - n.x * u.y, -n.z), std::atan2(u.x, u.y));
    else
        player->SetRotations(x, 0.0f, std::atan2(-n.x, n.z * u.y - n.y * u.z));
}
