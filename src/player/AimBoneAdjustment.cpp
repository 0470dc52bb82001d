// The player's body bends toward the aim: spine, head and arms are turned by
// adjust-angles bone overrides on top of the playing animation.
#include "player/AimBoneAdjustment.h"

#include "ai/AIBoneOverride.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/Weapon.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef CBoneOverrideCalculator::CBoneInfo Info;
constexpr float                            kDeg = 0.017453292f;
// Bone -1 ends a table: LookUpBoneInfo has no length to go by, so each table must have this as its
// last row.
constexpr Info                             kEnd{-1, 0.0f, 0.0f};

constexpr float kQuarterPi = 0.7853982f;
// Bone, reference bone and blend rate of each override; the head's rate is "HTS".
struct CArmBone
{
    int   m_Bone;
    int   m_Reference;
    float m_BlendRate;
};
constexpr CArmBone kArmBones[]   = {{1, 0, 0.35f},   {2, 1, 0.35f},   {3, 2, 0.35f}, {4, 3, -1.0f},
                                    {17, 16, 0.45f}, {16, 15, 0.45f}, {7, 6, 0.45f}, {8, 7, 0.45f}};
constexpr int      kArmHeadBone  = 4;
constexpr float    kArmHeadLimit = 0.5235988f;
// The bones the aim turns, in this order; 1 and 3 keep their angles.
constexpr int kAimedBones[] = {2, 16, 7, 4, 8, 17};
} // namespace

// Rows are the bone, then its angle at fraction -1 and at +1, in radians. These are macros because
// several arrays share the same rows, and an array cannot be initialised from another array.
#define PISTOL_YAW                                                                                                     \
    {                                                                                                                  \
        {2, -23.5f * kDeg, 30.0f * kDeg}, {16, -20.25f * kDeg, 10.0f * kDeg}, {7, -20.25f * kDeg, 10.0f * kDeg},       \
            {4, -20.25f * kDeg, 10.0f * kDeg}, kEnd                                                                    \
    }
// Differs from the yaw rows in bones 16 and 7 only, which reach 20 degrees instead of 10 at +1.
#define PISTOL_PITCH                                                                                                   \
    {                                                                                                                  \
        {2, -23.5f * kDeg, 30.0f * kDeg}, {16, -20.25f * kDeg, 20.0f * kDeg}, {7, -20.25f * kDeg, 20.0f * kDeg},       \
            {4, -20.25f * kDeg, 10.0f * kDeg}, kEnd                                                                    \
    }
// The rifle rows hold bones 1, 2 and 3 only, so a lookup of 16, 7, 4, 8 or 17 gives 0.
#define RIFLE_YAW                                                                                                      \
    {                                                                                                                  \
        {1, -2.25f * kDeg, 10.0f * kDeg}, {2, -23.5f * kDeg, 30.0f * kDeg}, {3, -20.25f * kDeg, 10.0f * kDeg}, kEnd    \
    }
// Each angle is the PISTOL_PITCH value with its sign turned, so on a shelf the same aim pitches
// the bones the opposite way.
#define SHELF_PISTOL_PITCH                                                                                             \
    {                                                                                                                  \
        {2, 23.5f * kDeg, -30.0f * kDeg}, {16, 20.25f * kDeg, -20.0f * kDeg}, {7, 20.25f * kDeg, -20.0f * kDeg},       \
            {4, 20.25f * kDeg, -10.0f * kDeg}, kEnd                                                                    \
    }

const Info CBoneOverrideCalculator::m_NormalOnePistolYawAdjusts[]     = PISTOL_YAW;
const Info CBoneOverrideCalculator::m_NormalTwoPistolsYawAdjusts[]    = PISTOL_YAW;
const Info CBoneOverrideCalculator::m_NormalRLYawAdjusts[]            = PISTOL_YAW;
const Info CBoneOverrideCalculator::m_ShelfFireTwoPistolsYawAdjusts[] = PISTOL_YAW;
const Info CBoneOverrideCalculator::m_NormalOnePistolPitchAdjusts[]   = PISTOL_PITCH;
const Info CBoneOverrideCalculator::m_NormalTwoPistolsPitchAdjusts[]  = PISTOL_PITCH;
const Info CBoneOverrideCalculator::m_NormalRLPitchAdjusts[]          = PISTOL_PITCH;
const Info CBoneOverrideCalculator::m_NormalRifleYawAdjusts[]         = RIFLE_YAW;
const Info CBoneOverrideCalculator::m_ShelfFireRifleYawAdjusts[]      = RIFLE_YAW;
const Info CBoneOverrideCalculator::m_NormalRiflePitchAdjusts[]       = {
          {1, -20.0f * kDeg, 10.0f * kDeg}, {2, -20.0f * kDeg, 30.0f * kDeg}, {3, -10.0f * kDeg, 10.0f * kDeg}, kEnd};
// The normal rifle pitch rows with every sign turned, as SHELF_PISTOL_PITCH does for the pistols.
const Info CBoneOverrideCalculator::m_ShelfFireRiflePitchAdjusts[] = {
    {1, 20.0f * kDeg, -10.0f * kDeg}, {2, 20.0f * kDeg, -30.0f * kDeg}, {3, 10.0f * kDeg, -10.0f * kDeg}, kEnd};
// Matches PISTOL_YAW except for bone 4, which turns up to 40.25 and 20 degrees here instead of
// 20.25 and 10.
const Info CBoneOverrideCalculator::m_ShelfFireOnePistolYawAdjusts[]    = {{2, -23.5f * kDeg, 30.0f * kDeg},
                                                                           {16, -20.25f * kDeg, 10.0f * kDeg},
                                                                           {7, -20.25f * kDeg, 10.0f * kDeg},
                                                                           {4, -40.25f * kDeg, 20.0f * kDeg},
                                                                           kEnd};
const Info CBoneOverrideCalculator::m_ShelfFireOnePistolPitchAdjusts[]  = SHELF_PISTOL_PITCH;
const Info CBoneOverrideCalculator::m_ShelfFireTwoPistolsPitchAdjusts[] = SHELF_PISTOL_PITCH;
// Blind fire turns a single bone, 17 on the left and 8 on the right. The signs differ by axis: a
// positive pitch fraction gives a negative angle, a positive yaw fraction a positive one.
const Info CBoneOverrideCalculator::m_BlindFireLeftPitchAdjusts[]       = {{17, 20.0f * kDeg, -20.0f * kDeg}, kEnd};
const Info CBoneOverrideCalculator::m_BlindFireLeftYawAdjusts[]         = {{17, -20.0f * kDeg, 20.0f * kDeg}, kEnd};
const Info CBoneOverrideCalculator::m_BlindFireRightPitchAdjusts[]      = {{8, 20.0f * kDeg, -20.0f * kDeg}, kEnd};
const Info CBoneOverrideCalculator::m_BlindFireRightYawAdjusts[]        = {{8, -20.0f * kDeg, 20.0f * kDeg}, kEnd};

#undef PISTOL_YAW
#undef PISTOL_PITCH
#undef RIFLE_YAW
#undef SHELF_PISTOL_PITCH

// A linear search that stops at the first match. A null table counts as empty, out is left
// untouched on failure, and the pose is not used.
bool CBoneOverrideCalculator::LookUpBoneInfo(const CBoneInfo* table, int bone, PoseType, CBoneInfo& out)
{
    for (; table && table->m_Bone != -1; ++table)
        if (table->m_Bone == bone)
        {
            out = *table;
            return true;
        }
    return false;
}

float CBoneOverrideCalculator::CalculateAdjustForBone(int bone, PoseType pose, AdjustType type, float t)
{
    // The rows below must follow the numeric order of PoseType, since the pose is used directly as
    // the index. The rifle blind-fire poses share the tables of the other blind-fire poses.
    const bool yaw = type == ADJUST_YAW;
    // By pose, the pitch table then the yaw table.
    static const CBoneInfo* const tables[11][2] = {
        {m_NormalOnePistolPitchAdjusts, m_NormalOnePistolYawAdjusts},
        {m_NormalTwoPistolsPitchAdjusts, m_NormalTwoPistolsYawAdjusts},
        {m_NormalRiflePitchAdjusts, m_NormalRifleYawAdjusts},
        {m_NormalRLPitchAdjusts, m_NormalRLYawAdjusts},
        {m_BlindFireLeftPitchAdjusts, m_BlindFireLeftYawAdjusts},
        {m_BlindFireRightPitchAdjusts, m_BlindFireRightYawAdjusts},
        {m_BlindFireLeftPitchAdjusts, m_BlindFireLeftYawAdjusts},
        {m_BlindFireRightPitchAdjusts, m_BlindFireRightYawAdjusts},
        {m_ShelfFireOnePistolPitchAdjusts, m_ShelfFireOnePistolYawAdjusts},
        {m_ShelfFireTwoPistolsPitchAdjusts, m_ShelfFireTwoPistolsYawAdjusts},
        {m_ShelfFireRiflePitchAdjusts, m_ShelfFireRifleYawAdjusts},
    };
    // Guards the table index; the bound must grow with the rows when a pose is added.
    if ((int)pose < 0 || (int)pose > 10)
        return 0.0f;
    CBoneInfo info;
    if (!LookUpBoneInfo(tables[pose][yaw ? 1 : 0], bone, pose, info))
        return 0.0f;
    // Linear on each side of zero, with a slope of its own for each. For bone 2 in the pistol yaw
    // table, t = -0.5 gives -11.75 degrees and t = 0.5 gives 15.
    return t <= 0.0f ? -t * info.m_AtMinusOne : t * info.m_AtPlusOne;
}

// ---- The player's arms -----------------------------------------------------------

void CPlayer::SetupBoneOverrides()
{
    for (const CArmBone& b : kArmBones)
    {
        CAIBoneOverride* o = InitBoneOverride(b.m_Bone, b.m_Reference);
        if (!o)
            continue;
        o->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
        o->m_Active    = 1;
        o->m_BlendRate = b.m_Bone == kArmHeadBone ? m_Properties.Get(CPlayerProperties::HTS) : b.m_BlendRate;
        if (b.m_Bone == 2)
            o->SetPitchConstraints(0.0f, 0.0f);
        if (b.m_Bone == kArmHeadBone)
            o->SetPitchConstraints(-kArmHeadLimit, kArmHeadLimit);
    }
}

void CPlayer::ZeroBoneOverrides()
{
    // Only the targets are cleared; the overrides stay active and keep their mode and blend rate.
    for (const CArmBone& b : kArmBones)
        if (CAIBoneOverride* o = GetBoneOverride(b.m_Bone))
            o->m_TargetAngles = vector3(0.0f, 0.0f, 0.0f);
}

int CPlayer::ArmsInFiringPosition() const
{
    const u32 flags = ModeFlags();
    // Any of three conditions raises the arms, but a step out or back overrules them all.
    return (m_armsInFiringPosition || IsInCorridor() || m_bShelfFire) && !(flags & (PMF_STEP_OUT | PMF_STEP_BACK));
}

void CPlayer::UpdateArmPositions(float dt)
{
    UpdateArmPositions(dt, m_PlayerController.TargetPosition(), CWeapon::WeaponGrip(WeaponGrip()));
}

void CPlayer::UpdateArmPositions(float, const vector3& target, CWeapon::WeaponGrip grip)
{
    const u32 flags = ModeFlags();
    // Blind fire and shelf are tested separately, so aiming goes on in those modes even while
    // ArmsInFiringPosition is false, as during a step out.
    if (!ArmsInFiringPosition() && !(flags & (PMF_BLIND_FIRE | PMF_SHELF)))
    {
        // The Normal state's head tracking owns the head while the arms are
        // down; zeroing it here would undo that every frame.
        const CAIBoneOverride* head = GetBoneOverride(kArmHeadBone);
        // Saved first because ZeroBoneOverrides also clears the head. In states other than
        // STATE_NORMAL the head goes to zero with the rest.
        const vector3          kept = head ? head->m_TargetAngles : vector3(0.0f, 0.0f, 0.0f);
        ZeroBoneOverrides();
        if (State() == STATE_NORMAL)
            if (CAIBoneOverride* h = GetBoneOverride(kArmHeadBone))
                h->m_TargetAngles = kept;
        return;
    }
    typedef CBoneOverrideCalculator C;
    // Stays in force when no branch below matches the grip. The last branch casts the grip
    // straight to a pose, so poses 0 to 3 must keep the numbers of the matching grips.
    C::PoseType                     pose = C::POSE_NORMAL_ONE_PISTOL;
    // Blind fire wins when the shelf flag is set as well. Without a camera behavior the pose falls
    // to the right side.
    if (flags & PMF_BLIND_FIRE)
    {
        const CCorvaneCameraBehavior* behavior = CorvaneCameraBehavior();
        const bool                    left     = behavior && behavior->CurrentCornerLookDirection() == 1;
        if (grip == CWeapon::GRIP_RIFLE)
            pose = left ? C::POSE_BLIND_FIRE_LEFT_RIFLE : C::POSE_BLIND_FIRE_RIGHT_RIFLE;
        else if (grip == CWeapon::GRIP_ONE_PISTOL || grip == CWeapon::GRIP_TWO_PISTOLS)
            pose = left ? C::POSE_BLIND_FIRE_LEFT : C::POSE_BLIND_FIRE_RIGHT;
    }
    else if (flags & PMF_SHELF)
    {
        if (grip == CWeapon::GRIP_RIFLE)
            pose = C::POSE_SHELF_FIRE_RIFLE;
        else if (grip == CWeapon::GRIP_TWO_PISTOLS)
            pose = C::POSE_SHELF_FIRE_TWO_PISTOLS;
        else if (grip == CWeapon::GRIP_ONE_PISTOL)
            pose = C::POSE_SHELF_FIRE_ONE_PISTOL;
    }
    else if (grip >= CWeapon::GRIP_ONE_PISTOL && grip <= CWeapon::GRIP_ROCKET_LAUNCHER)
        pose = C::PoseType(grip);

    float yaw   = YawTo(target);
    float pitch = PitchTo(target);
    // At a corner or on a shelf the yaw is turned by half a circle: 170 degrees becomes -10.
    if (flags & (PMF_AT_CORNER | PMF_SHELF))
        yaw -= X_PI;
    // The wrap must come before the clamp. A yaw of -170 degrees less 180 is -350, which would
    // clamp to -45 although it means +10.
    yaw            = x_ModAngle2(yaw);
    // An aim of 22.5 degrees gives a fraction of 0.5, and anything past 45 stays at 1 or -1.
    const float ty = std::clamp(yaw, -kQuarterPi, kQuarterPi) / kQuarterPi;
    const float tp = std::clamp(pitch, -kQuarterPi, kQuarterPi) / kQuarterPi;
    // The whole list is written whatever the pose. A bone with no row in the pose's tables gets 0,
    // so no angle is left over from an earlier pose. Pitch goes into x and yaw into y.
    for (int bone : kAimedBones)
        if (CAIBoneOverride* o = GetBoneOverride(bone))
            o->m_TargetAngles = vector3(C::CalculateAdjustForBone(bone, pose, C::ADJUST_PITCH, tp),
                                        C::CalculateAdjustForBone(bone, pose, C::ADJUST_YAW, ty), 0.0f);
}
