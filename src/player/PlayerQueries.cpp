// The player's movement classes and what it asks the level about its
// surroundings: the ground, the shadow under it, actors near it and in
// sight, and walls to hug.
#include "actors/ActorTypeInfo.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerModeFunctions.h"
#include "render/Material.h"

#include <algorithm>
#include <cmath>

namespace
{
// Collision lists of the sweeps below.
constexpr int MASK_GROUND = 0x106;
constexpr int MASK_UNDER  = 0x2;
constexpr int MASK_WALLS  = 0x3;
constexpr int MASK_SIGHT  = 0x40000003;
// Passed with the sight rays.
constexpr int SIGHT_EXCLUDED = 0x02000000;
// Material flags: the surface is in shadow; the player may not hug it.
constexpr s32 MATERIAL_SHADOW = 0x00200000;
constexpr s32 MATERIAL_NO_HUG = 0x00080000;
// The skill that lets the player fire over a shelf.
constexpr int SKILL_SHELF_FIRE = 11;

constexpr float kQuarter      = X_PI / 4.0f;
// The forward sector's 45 degrees plus the same 10 that kWidening adds to the other classes.
constexpr float kForwardReach = 0.9599311f; // 55 degrees
constexpr float kWidening     = 0.1745329f; // 10 degrees

// A hit without a material counts as having no flags, so it is neither in shadow nor barred from
// hugging.
s32 MaterialFlags(const CCollision& c) { return c.m_Material ? c.m_Material->m_Flags : 0; }

// One blocking sweep that ignores the player.
bool Sweep(const CPlayer& player, CCollision& c, int mask, const vector3& start, const vector3& move, float radius,
           int excluded = 0)
{
    if (!player.m_pLevel)
        return false;
    // The move is a whole displacement, not a direction: its length is how far the sweep reaches.
    return player.m_pLevel->FindClosestBlockingCollisionFromSphere(c, &player, mask, start, move, radius, 0, 0,
                                                                   excluded, nullptr, 10.0f);
}

bool Ray(const CPlayer& player, CCollision& c, int mask, const vector3& start, const vector3& move)
{
    return Sweep(player, c, mask, start, move, 0.0f);
}

// The class of an angle from the aim, 0 to 2 pi.
CPlayer::PlayerMovement RawMovement(float angle)
{
    // Forward wraps around zero, so it needs two tests joined by "or". The later tests rely on the
    // earlier ones having returned: 100 degrees fails here and is caught by the 135-degree limit
    // as right.
    if (angle >= 7.0f * kQuarter || angle <= kQuarter)
        return CPlayer::MOVEMENT_FORWARD;
    if (angle <= 3.0f * kQuarter)
        return CPlayer::MOVEMENT_RIGHT;
    if (angle <= 5.0f * kQuarter)
        return CPlayer::MOVEMENT_BACKWARD;
    return CPlayer::MOVEMENT_LEFT;
}

// Whether the angle still lies in the cached class's widened range.
bool StaysIn(CPlayer::PlayerMovement cached, float angle)
{
    // Neighbouring ranges overlap, which stops the class flickering at a border. From forward, 50
    // degrees is still forward and 56 becomes right; from right, the angle must drop below 35
    // before forward returns.
    switch (cached)
    {
    case CPlayer::MOVEMENT_FORWARD:
        return angle >= 2.0f * X_PI - kForwardReach || angle <= kForwardReach;
    case CPlayer::MOVEMENT_RIGHT:
        return angle >= kQuarter - kWidening && angle <= 3.0f * kQuarter + kWidening;
    case CPlayer::MOVEMENT_BACKWARD:
        return angle >= 3.0f * kQuarter - kWidening && angle <= 5.0f * kQuarter + kWidening;
    case CPlayer::MOVEMENT_LEFT:
        return angle >= 5.0f * kQuarter - kWidening && angle <= 7.0f * kQuarter + kWidening;
    default:
        return false;
    }
}
} // namespace

// The ground offset grows with the actor's vertical scale; without type info this is simply the
// position.
vector3 CPlayer::CentreHeight() const
{
    const float offset = m_pTypeInfo ? m_pTypeInfo->m_GroundOffset : 0.0f;
    return m_Position + vector3(0.0f, offset * m_Scale.y, 0.0f);
}

int CPlayer::CurrentModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

// Classifies the desired heading relative to the aim, and remembers the class in m_movement so
// that the next call can apply the widened ranges.
CPlayer::PlayerMovement CPlayer::CurrentPlayerMovement()
{
    if (!(m_updateFlags & 1))
        return m_movement;
    const vector3 h = m_desiredHeading;
    // This return leaves m_movement untouched, so the class from before the stop is still the one
    // compared when the player moves again.
    if (h.LengthSquared() <= 0.001f || CurrentModeId() == MODE_FALL)
        return MOVEMENT_NONE;

    // The inverse of the aim matrix brings the world heading into the aim's frame, where -z is
    // ahead and +x is right.
    matrix4 toAim = m_PlayerController.TargetingMatrix();
    toAim.InvertAffine();
    const vector3 l = toAim.TransformDirection(vector3(h.x, 0.0f, h.z));
    vector3       ra(0.0f, 0.0f, -1.0f);
    vector3       rb(1.0f, 0.0f, 0.0f);
    if (StateId() == STATE_WALLHUG)
    {
        // Against a wall both axes turn round, so a heading opposite to the aim counts as forward
        // and left and right swap with it.
        ra = -ra;
        rb = -rb;
    }
    const float lengths = ra.Length() * l.Length();
    float       angle   = 0.0f;
    // Rounding can push the cosine slightly past 1, for which acos would return NaN.
    if (lengths != 0.0f)
        angle = std::acos(std::clamp(ra.Dot(l) / lengths, -1.0f, 1.0f));
    // acos only covers 0 to 180 degrees, so the side axis decides the half. A heading along -x
    // measures 90, has a negative side and becomes 270, which is left.
    if (rb.Dot(l) < 0.0f)
        angle = 2.0f * X_PI - angle;

    const PlayerMovement raw = RawMovement(angle);
    if (raw != m_movement && !(m_movement != MOVEMENT_NONE && StaysIn(m_movement, angle)))
        m_movement = raw;
    return m_movement;
}

// Turns part of the way towards a horizontal direction and returns whether it turned at all; the y
// component plays no part in the test for a missing direction.
bool CPlayer::BlendToHeading(const vector3& direction, float dt)
{
    if (std::fabs(direction.x) < 0.001f && std::fabs(direction.z) < 0.001f)
        return false;
    const float error = x_ModAngle2(YawTo(m_Position + direction));
    if (std::fabs(error) <= 0.001f)
        return false;
    radian3 r;
    GetRotations(&r);
    // Each call closes a share of the remaining error, so the turn eases out: speed 6 with dt 0.05
    // closes 30 percent. The cap at 1 keeps a long frame from swinging past the heading.
    r.yaw += std::min(m_turnSpeed * dt, 1.0f) * error;
    SetRotations(r);
    return true;
}

bool CPlayer::IsTouchingGround() const
{
    CCollision c;
    return Sweep(*this, c, MASK_GROUND, m_Position, vector3(0.0f, -1.0f, 0.0f), 1.0f);
}

// The caller may pass null when only the answer matters; a local then receives the collision.
bool CPlayer::GetCollisionUnderPlayer(float distance, CCollision* out) const
{
    CCollision  c;
    CCollision& result = out ? *out : c;
    return Sweep(*this, result, MASK_UNDER, m_Position, vector3(0.0f, -distance, 0.0f), 1.0f);
}

// Returns nothing: it sets the target shade, and leaves the previous one in place when there is no
// ground within 10 units, as during a high jump.
void CPlayer::IsInShadow()
{
    CCollision c;
    if (GetCollisionUnderPlayer(10.0f, &c))
        m_shadowTarget = (MaterialFlags(c) & MATERIAL_SHADOW) ? 0.125f : 1.0f;
}

// The distance limit is squared, so 4 means 2 units. Returns null when no actor passes.
CActor* CPlayer::FindClosestActorForType(int typeMask, float maxDistanceSquared, int mustBeVisible)
{
    if (!m_pLevel)
        return nullptr;
    CActor* best         = nullptr;
    float   bestDistance = 1e10f;
    m_pLevel->ForEachActor(
        [&](CActor* a)
        {
            if (!a || a == this || !(a->m_TypeFlags & typeMask) || (a->m_PublicSettings & PUBLIC_HELD))
                return;
            const float d = (a->m_Position - m_Position).LengthSquared();
            // Distance is tested before sight, so rays are cast only for actors that would beat
            // the best so far. Of two at equal distance the first one visited stays.
            if (d >= maxDistanceSquared || d >= bestDistance)
                return;
            if (mustBeVisible)
            {
                // Index -1 makes CanSeeActor aim at the actor's position.
                const int head = a->m_pTypeInfo ? a->m_pTypeInfo->FindHotPointIndex("AimHead") : -1;
                int       done = 0;
                if (!CanSeeActor(*a, head, &done))
                    return;
            }
            best         = a;
            bestDistance = d;
        });
    return best;
}

// Sets done to 1 once a sight test has really run; a false with done at 0 only says that there was
// no camera.
bool CPlayer::CanSeeActor(const CActor& target, int hotPoint, int* done) const
{
    if (done)
        *done = 0;
    // Without a camera there is no eye to look from.
    if (!m_pCamera)
        return false;
    vector3 end = target.m_Position;
    if (hotPoint >= 0 && target.m_pTypeInfo && target.m_pTypeInfo->m_pHotPoints &&
        hotPoint < target.m_pTypeInfo->m_pHotPoints->Count())
    {
        matrix4 m;
        target.GetHotPoint((signed char)hotPoint, m);
        end = m.GetTranslation();
    }
    const vector3 start = m_pCamera->ObjectToWorld().GetTranslation();
    const vector3 whole = end - start;
    // Long lines are cut into pieces of at least 10 units: 35 units give 3 sweeps of about 11.7,
    // while anything under 20 is a single sweep.
    const int     parts = int(whole.Length() / 10.0f);
    CCollision    c;
    bool          hit = false;
    if (parts < 2)
        hit = Sweep(*this, c, MASK_SIGHT, start, whole, 0.0f, SIGHT_EXCLUDED);
    else
    {
        const vector3 step = whole / float(parts);
        // Going outwards and stopping at the first hit leaves the obstruction nearest the camera
        // in c.
        for (int i = 0; i < parts && !hit; i++)
            hit = Sweep(*this, c, MASK_SIGHT, start + step * float(i), step, 0.0f, SIGHT_EXCLUDED);
    }
    if (done)
        *done = 1;
    // The target itself must be what stopped the ray. A ray that reaches the end without a hit
    // counts as not seen.
    return hit && c.m_Target == &target;
}

// Tries the four sides in the order ahead, right, behind, left and takes the first that passes.
// The out collision is written only on success, but shelf changes with each side tried, so it
// means nothing after a false.
bool CPlayer::IsNearHuggableWall(CCollision& out, int& shelf) const
{
    const bool low = m_MovementType == MOVEMENT_DUCKING || m_MovementType == MOVEMENT_EVADING ||
                     m_MovementType == MOVEMENT_EVADING_FROM_DUCK;
    const vector3 centre = CentreHeight();
    const vector3 high   = centre + vector3(0.0f, low ? 0.6f : 1.5f, 0.0f);
    const vector3 bottom = centre + vector3(0.0f, 0.15f, 0.0f);
    // Slightly below the minimum shelf height, so that a shelf of exactly that height is still
    // hit.
    const vector3 ledge  = centre + vector3(0.0f, WallHugModeFunctions::MIN_SHELF_HEIGHT - 0.02f, 0.0f);
    const float   reach  = m_Properties.m_MaximumWallHugDistance;
    const vector3 up(0.0f, 1.0f, 0.0f);
    const vector3 directions[] = {vector3(0.0f, 0.0f, -1.0f), vector3(1.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 1.0f),
                                  vector3(-1.0f, 0.0f, 0.0f)};
    for (const vector3& local : directions)
    {
        const vector3 d = WorldDirection(local).GetNormalized() * 2.0f;
        shelf           = low ? 1 : 0;
        CCollision first;
        bool       hit = Ray(*this, first, MASK_WALLS, high, d);
        // An upright player whose high ray passes over the obstacle tries again at ledge height; a
        // hit there marks a shelf. A low player is always treated as at a shelf.
        if (!hit && !low)
        {
            hit   = Ray(*this, first, MASK_WALLS, ledge, d);
            shelf = hit ? 1 : 0;
        }
        if (!hit)
            continue;
        const vector3 n = first.FaceNormal();
        // Only upright surfaces qualify: any noticeable vertical part in the normal means a slope.
        if (std::fabs(n.y) > 0.001f || (MaterialFlags(first) & MATERIAL_NO_HUG))
            continue;
        // A horizontal offset along the wall. Both side rays must hit, so the wall has to extend
        // about 0.35 to either side of the player.
        const vector3 side = up.Cross(n) * 0.35f;
        const vector3 from = shelf ? ledge : high;
        CCollision    a, b;
        if (!Ray(*this, a, MASK_WALLS, from + side, n * -2.0f) || !Ray(*this, b, MASK_WALLS, from - side, n * -2.0f))
            continue;
        CCollision lowHit;
        if (!Ray(*this, lowHit, MASK_WALLS, bottom, n * -2.0f))
            continue;
        // Reach is measured at the low ray's contact, although the rays themselves go 2 units.
        if ((lowHit.m_Contact.m_Point - bottom).LengthSquared() > reach * reach)
            continue;
        // Each contact is projected on the low wall's normal and may stand out at most 0.03 from
        // the first one. With the first at 5.00, a side at 5.05 is refused and one at 4.90 passes,
        // so bulges fail and recesses do not.
        const vector3 flat  = lowHit.FaceNormal();
        const float   plane = flat.Dot(first.m_Contact.m_Point);
        if (flat.Dot(a.m_Contact.m_Point) - plane > 0.03f || flat.Dot(b.m_Contact.m_Point) - plane > 0.03f ||
            flat.Dot(lowHit.m_Contact.m_Point) - plane > 0.03f)
            continue;
        out = lowHit;
        return true;
    }
    return false;
}

// Needs the wall-hug state, the global switch and the skill, and then one unit of free space
// behind the player just above the tallest shelf.
bool CPlayer::CanGoToShelfFire() const
{
    if (StateId() != STATE_WALLHUG || !WallHugModeFunctions::m_bHackDuckToShelfFireEnabled ||
        !m_Inventory.IsSkillEnabled(SKILL_SHELF_FIRE))
        return false;
    const vector3 from = CentreHeight() + vector3(0.0f, WallHugModeFunctions::MAX_SHELF_HEIGHT + 0.05f, 0.0f);
    CCollision    c;
    return !Ray(*this, c, MASK_WALLS, from, WorldDirection(vector3(0.0f, 0.0f, 1.0f)).GetNormalized());
}
