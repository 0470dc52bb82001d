/*
 * Keeps the player in view by choosing a camera position and a look-at point in a way that depends
 * on the current mode. An update steps the clock and the player's controller before the base
 * update. The mode functions derive a goal from the player's frame, ease toward it, pull it in
 * when something blocks the line to the player, and pass the result to the camera. The follow
 * modes also carry a distance fraction and a remembered obstacle from one update to the next, and
 * they must set the camera axis before the occlusion test reads it.
 */
#include "player/CorvaneCameraBehavior.h"

#include "actors/ActorMode.h"
#include "base/x_time.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "game/DebugToolServices.h"
#include "game/level/Level.h"
#include "player/CorvaneCamera.h"
#include "player/Player.h"
#include "rules/CorvaneActor.h"

#include <algorithm>
#include <cmath>

int CCorvaneCameraBehavior::s_eGFCameraMode = 3;

// Each row pairs a mode with its enter, advance and exit functions, null where the mode needs
// none. The row with a null name closes the table and must stay last.
const CActorModeInfo CCorvaneCameraBehavior::m_modeTable[] = {
    {MODE_NORMAL, "Normal", nullptr, &AdvanceNormalMode, nullptr, 100, 0, nullptr},
    {MODE_TRANS_TO_NORMAL, "TransToNormal", &EnterTransToNormalMode, &AdvanceTransToNormalMode, &ExitTransToNormalMode,
     100, 0, nullptr},
    {MODE_CORNER_LOOK, "CornerLook", &EnterCornerLookMode, &AdvanceCornerLookMode, nullptr, 100, 0, nullptr},
    {MODE_WALL_HUG, "WallHug", nullptr, &AdvanceWallHugMode, nullptr, 100, 0, nullptr},
    {MODE_TJUNCTION, "TJunction", nullptr, &AdvanceTJunctionMode, nullptr, 100, 0, nullptr},
    {MODE_SHOOTING_GALLERY, "ShootingGallery", nullptr, nullptr, nullptr, 100, 0, nullptr},
    {MODE_GUN_FU, "GunFu", &EnterGunFuMode, &AdvanceGunFuMode, &ExitGunFuMode, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

namespace
{
typedef CPlayerProperties P;

vector3 Flat(vector3 v)
{
    v.y = 0.0f;
    return v;
}

// The angle between two vectors, 0 when either has no length.
float AngleBetween(const vector3& a, const vector3& b)
{
    const float den = a.Length() * b.Length();
    // Written as a negation so that a NaN length also gives 0.
    if (!(den > 0.0f))
        return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return
    // NaN.
    return std::acos(std::clamp(a.Dot(b) / den, -1.0f, 1.0f));
}

constexpr int kAllTypes = -1;
} // namespace

CCorvaneCameraBehavior::CCorvaneCameraBehavior() { Initialize(); }

// Unit length, except that a vector too short to normalise is first scaled
// up, and left as it is when it is still too short.
vector3 CCorvaneCameraBehavior::Direction(vector3 v)
{
    // A vector 1e-4 long has a squared length of 1e-8, so it is scaled to 100 and then normalised.
    // One of 1e-10 is still too short after scaling and comes back 1e-4 long, so callers cannot
    // count on unit length.
    if (v.LengthSquared() < 1e-7f)
    {
        v *= 1e6f;
        if (v.LengthSquared() < 1e-7f)
            return v;
    }
    return v * (1.0f / v.Length());
}

bool CCorvaneCameraBehavior::Sweep(CCollision& c, int types, const vector3& start, const vector3& move, float radius,
                                   int excluded) const
{
    // Without a level nothing blocks. A radius of 0 makes the sweep a plain ray.
    return m_pLevel && m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, types, start, move, radius, 0, 0,
                                                                        excluded, nullptr, 10.0f);
}

void CCorvaneCameraBehavior::Initialize()
{
    m_YOffset              = 1.0f;
    m_DesiredHorizontal    = 5.0f;
    m_DesiredVertical      = 3.0f;
    m_WallHugRotationSpeed = m_OtherRotationSpeed = 0.0f;
    m_Tuning[0]                                   = 10.0f;
    m_Tuning[1]                                   = 2.5f;
    m_MinimumHorizontal                           = 3.0f;
    m_MinimumVertical                             = 2.0f;
    m_MaximumHorizontal = m_MaximumVertical = 100.0f;
    // Forces the first corner look to compute its position even if its direction equals the stored
    // previous one.
    m_CornerLookRefresh                     = 1;
    // Starts the clock here, so the first clock step measures only the time since this call.
    m_LastClockTime                         = x_GetTime();
    m_SolidMask &= ~u32(CPlayer::TYPE_PLAYER);
    m_TurnOnTime = 3.0f;
    SetMode(MODE_NORMAL);
    m_Pitch       = -0.26f;
    m_UpdateOrder = 0;
}

void CCorvaneCameraBehavior::Setup()
{
    // The wall-hug and corner-look blends start from the behaviour's own position, so it takes
    // over the camera's to avoid a jump.
    if (CBlendedCamera* camera = Camera())
        SetPosition(camera->m_Position);
    SetMode(MODE_NORMAL);
    m_UpdateOrder = 0;
}

void CCorvaneCameraBehavior::Update(float dt)
{
    const f64 now   = x_GetTime();
    // Measured from the clock at each update whatever dt is, so it still advances while game time
    // stands still.
    m_ClockStep     = float((now - m_LastClockTime) / 10.0);
    m_LastClockTime = now;
    if (CPlayer* player = FocusPlayer())
        player->PlayerController().Update(dt);
    CCameraBehavior::Update(dt);
}

const CActorModeInfo* CCorvaneCameraBehavior::ModeTable() const { return m_modeTable; }

CCorvaneCamera* CCorvaneCameraBehavior::GetCorvaneCamera() const { return CameraCast<CCorvaneCamera>(Camera()); }

CPlayer* CCorvaneCameraBehavior::FocusPlayer() const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    return third ? CameraCast<CPlayer>(third->m_FocusActor.get()) : nullptr;
}

vector3 CCorvaneCameraBehavior::BlendVector3Linear(const vector3& from, const vector3& to, float t)
{
    if (from == to)
        return from;
    // t is not clamped. Callers pass a rate times dt, which must stay at or below 1 to avoid
    // passing the target: a rate of 2.5 with a dt of 0.1 covers a quarter of the way.
    return from + (to - from) * t;
}

// ---- Normal and TransToNormal ------------------------------------------------

namespace
{
void AdvanceFollow(CActor& actor, float dt, int transition)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CCorvaneCamera*         camera = b.GetCorvaneCamera();
    CPlayer*                player = b.FocusPlayer();
    if (!camera || !player)
        return;
    // A special-attack pause stops game time; the camera keeps moving by the clock.
    const float step = player->State() == CPlayer::STATE_SPECIAL_ATTACK_TARGET && dt == 0.0f ? b.m_ClockStep : dt;
    b.UpdateCameraPosition(*player, *camera, step, transition);
    b.UpdateLookAtPosition(*player, *camera, step, transition);
    if (transition)
    {
        // Counts down by the same step that moved the camera, so a transition also runs on during
        // a special-attack pause.
        b.m_TransitionLeft -= step;
        if (b.m_TransitionLeft <= 0.0f)
            b.SetMode(CCorvaneCameraBehavior::MODE_NORMAL);
    }
}
} // namespace

void CCorvaneCameraBehavior::AdvanceNormalMode(CActor& actor, float dt) { AdvanceFollow(actor, dt, 0); }
void CCorvaneCameraBehavior::AdvanceTransToNormalMode(CActor& actor, float dt) { AdvanceFollow(actor, dt, 1); }

void CCorvaneCameraBehavior::EnterTransToNormalMode(CActor& actor)
{
    CCorvaneCameraBehavior& b = static_cast<CCorvaneCameraBehavior&>(actor);
    // The duration is read once, on entry, so it has to be set before the mode is switched.
    b.m_TransitionLeft        = b.m_TransitionDuration;
}

void CCorvaneCameraBehavior::ExitTransToNormalMode(CActor& actor)
{
    static_cast<CCorvaneCameraBehavior&>(actor).m_TransitionLeft = 0.0f;
}

void CCorvaneCameraBehavior::UpdateLookAtPosition(CActor& actor, CCorvaneCamera& camera, float dt, int transition)
{
    CPlayer* player = CameraCast<CPlayer>(&actor);
    // A player gone ahead through a portal is looked at where it is seen, on
    // the camera's side.
    const vector3 target = camera.FocusActorPortalUntransformMatrix().TransformPoint(
        player ? player->PlayerController().TargetingMatrix().GetTranslation() : actor.m_Position);
    // Without a player the rate is 0, so a transition leaves the look-at point where it is.
    const float   rate = player ? player->CurrentProperties().Get(P::CLAS) : 0.0f;
    const vector3 look = transition ? BlendVector3Linear(camera.m_LookAtPosition, target, 5.0f * rate * dt) : target;
    // While the camera has a flagged point, the look-at is only added as a low-priority request
    // instead of being set outright.
    if (camera.m_FlaggedPointNow)
        camera.AddLookAtPosition(look, 1.0f, CBlendedCamera::PRIORITY_LOW, 0, "CorvaneCameraBehavior");
    else
        camera.SetLookAtPosition(look);
}

void CCorvaneCameraBehavior::UpdateCameraPosition(CActor& actor, CCorvaneCamera& camera, float dt, int transition)
{
    CPlayer* player = CameraCast<CPlayer>(&actor);
    if (!player)
        return;
    const CPlayerProperties& props = player->CurrentProperties();
    const float              mcd   = props.Get(P::MCD);
    matrix4                  m     = player->PlayerController().TargetingMatrix();
    // The translation is saved before the tilt clears it from the matrix.
    const vector3            T     = m.GetTranslation();
    if (m_Pitch != 0.0f)
    {
        // The tilt turns the frame about its own X axis.
        matrix4 rx;
        rx.Identity();
        const float c = std::cos(m_Pitch), s = std::sin(m_Pitch);
        rx.SetRow(1, vector3(0.0f, c, s));
        // With the default pitch of -0.26 the new third row is about 0.97 of the old one plus 0.26
        // of the second, which tips the camera axis toward the frame's second axis.
        rx.SetRow(2, vector3(0.0f, -s, c));
        m.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
        m = rx * m;
    }
    const vector3 a = Direction(m.GetRow(2));
    // The occlusion tests below sweep along this member, so it must hold the axis of this update
    // before they are called.
    m_CameraAxis    = a;
    const vector3 K = camera.m_Position;
    // D is the last distance laid along the present axis. Blending from D rather than from K makes
    // the camera follow a turn at once and eases only its distance.
    const vector3 D = T + a * (mcd * m_DistanceFraction);

    vector3 q(0.0f, 0.0f, 0.0f);
    float   frac = 1.0f;
    vector3 P;
    // This call also refreshes m_ForwardHit and its point, which the wall limit further down
    // relies on, so it cannot be skipped or moved below that limit.
    if (IsFocusActorOccludedFromPosition(K, q, frac))
    {
        // The CAMP property is the floor for the fraction, and the distance to q is a second
        // floor. With an mcd of 6, a fraction of 0.3 and a floor of 0.5 the distance is 3, but a q
        // 4 units away raises it to 4.
        frac = std::max(frac, props.Get(P::CAMP));
        P    = T + a * (mcd * frac);
        if ((P - T).Length() < (q - T).Length())
            P = T + a * (q - T).Length();
    }
    else
        P = T + a * mcd;

    const float cbs = props.Get(P::CBS);
    if (transition)
        P = BlendVector3Linear(K, P, 5.0f * cbs * dt);
    else if ((D - T).Length() < (P - T).Length())
        P = BlendVector3Linear(D, P, cbs / 4.0f * dt); // moving out is four times slower
    else
        P = BlendVector3Linear(D, P, cbs * dt);

    // Applied after the blend, so the camera comes in front of an obstacle at once instead of
    // easing through it. A hit 4 units away with a CWB of 0.5 limits the distance to 3.5.
    if (m_ForwardHit)
    {
        const float b = (m_ForwardHitPoint - T).Length() - props.Get(P::CWB);
        if ((P - T).Length() > b)
            P = T + a * b;
    }
    // Stored as a share of mcd for the next update's D: 3 units out of 6 gives 0.5. This happens
    // before the debug return below, so the fraction keeps changing even while the camera is not
    // moved.
    m_DistanceFraction = mcd > 0.0f ? std::clamp((P - T).Length() / mcd, 0.0f, 1.0f) : 0.0f;

    if (m_pLevel && DebugToolServices::DemonCount(m_pLevel->m_pDebugDemons) > 0)
        return;
    AddPositionToCamera(P, CBlendedCamera::PRIORITY_LOW, 0, "CorvaneCameraBehavior");
    SetPosition(P);
    m_CornerLookPosition = P;
    camera.m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
    // Game actors in the line of sight fade for the frame.
    CCollision c;
    // The sweep reports the closest hit only, so at most one actor is asked to fade per update.
    if (Sweep(c, kAllTypes, P, T - P, 1.0f, 0))
        if (CCorvaneActor* hit = CameraCast<CCorvaneActor>(c.m_Target))
            hit->RequestFade();
}

// ---- Occlusion tests ---------------------------------------------------------

bool CCorvaneCameraBehavior::IsFocusActorOccludedFromPosition(vector3 position, vector3& hit) const
{
    const CPlayer* player = FocusPlayer();
    if (!player)
        return false;
    const vector3 T = player->PlayerController().TargetingMatrix().GetTranslation();
    CCollision    c;
    // Cast from the target outward, so the hit is the obstacle nearest the player and a camera
    // placed there keeps a clear line. Player types are excluded because the ray starts at the
    // player. When the result is false, hit is left unchanged.
    if (!Sweep(c, SweepTypes, T, position - T, 0.0f, CPlayer::TYPE_PLAYER))
        return false;
    hit = c.SourcePosition();
    return true;
}

// Halves its way to the edge of an obstacle on one side: a hit moves the probe toward the axis, a
// clear ray moves it outward. With an mco of 4 the first probe aims 2 to the side; if it hits, the
// next aims at 1, and if that is clear, the third aims at 1.5. The last hit found is the one
// reported.
bool CCorvaneCameraBehavior::IsFocusActorOccludedInDirection(vector3& point, float& fraction, vector3 side)
{
    fraction              = 1.0f;
    const CPlayer* player = FocusPlayer();
    if (!player)
        return false;
    const CPlayerProperties& props = player->CurrentProperties();
    const float              mcd = props.Get(P::MCD), mco = props.Get(P::MCO);
    const vector3            V  = m_CameraAxis * mcd;
    const float              vv = V.LengthSquared();
    if (!(mcd > 0.0f) || !(mco > 0.0f) || !(vv > 0.0f))
        return false;
    const vector3 T     = player->PlayerController().TargetingMatrix().GetTranslation();
    vector3       X     = T + V + side * (mco / 2.0f);
    float         step  = mco / 4.0f;
    bool          found = false;
    vector3       k(0.0f, 0.0f, 0.0f);
    float         distance = 0.0f;
    for (int i = 0; i < props.m_SideProbeSteps; i++)
    {
        const vector3 d = Direction(X - T) * mcd;
        CCollision    c;
        // Faces flagged 0x10 never hide the player from the side.
        if (Sweep(c, SweepTypes, T, d, props.Get(P::CRR), 0) && c.m_Face && !(c.m_Face->Flags() & 0x10))
        {
            k                = c.SourcePosition();
            const vector3 kt = k - T;
            // The hit's distance from the camera axis, measured at right angles to it: the part of
            // kt along V is taken away and the rest is its length.
            distance         = (V * (V.Dot(kt) / vv) - kt).Length();
            X -= side * step;
            found = true;
        }
        else
            X += side * step;
        step /= 2.0f;
    }
    if (!found)
        return false;
    point    = k;
    fraction = distance / mco;
    return true;
}

int CCorvaneCameraBehavior::IsFocusActorOccludedFromPosition(vector3 p, vector3& point, float& fraction)
{
    // Cleared on every call so that an obstacle from an earlier update cannot limit the distance
    // now. Without a player the old memory flag is returned, and point and fraction are not
    // written.
    m_ForwardHit          = 0;
    const CPlayer* player = FocusPlayer();
    if (!player)
        return m_OcclusionRemembered;
    const CPlayerProperties& props = player->CurrentProperties();
    const float              mcd = props.Get(P::MCD), mco = props.Get(P::MCO);
    const vector3            T  = player->PlayerController().TargetingMatrix().GetTranslation();
    const vector3            V  = m_CameraAxis * mcd;
    const float              vv = V.LengthSquared();
    point                       = T;
    if (!(mcd > 0.0f) || !(mco > 0.0f) || !(vv > 0.0f))
    {
        // Nothing to measure against: no memory, the whole side width.
        m_OcclusionRemembered = 0;
        fraction              = 1.0f;
        return 0;
    }
    // The remembered point is fixed in the world, so measuring it from the present target shows
    // how far the player has moved relative to it.
    const vector3 R = m_OcclusionPoint - T;

    CCollision c;
    if (Sweep(c, SweepTypes, T, V, 0.0f, 0))
    {
        // The sweep excludes no types, so its closest hit may be the player, which does not count
        // as an obstacle.
        m_ForwardHit = !CameraCast<CPlayer>(c.m_Target);
        if (m_ForwardHit)
            m_ForwardHitPoint = c.SourcePosition();
    }

    bool    haveQ = false;
    vector3 Q(0.0f, 0.0f, 0.0f);
    if (m_OcclusionRemembered == 1)
    {
        Q       = V * (V.Dot(R) / vv);
        haveQ   = true;
        // Q is a multiple of V, so this product is negative exactly when the remembered point lies
        // behind the target as seen along the axis. Values near zero are flattened to count as in
        // front.
        float g = (V.x * Q.x) * (V.y * Q.y) * (V.z * Q.z);
        if (std::fabs(g) < 1e-7f)
            g = 0.0f;
        const float   angle = AngleBetween(V, R);
        const vector3 Rf    = Flat(R);
        // The memory is dropped once the point is behind, further than mcd on the ground, too far
        // from the axis, or at a wider angle than MCA.
        const bool    keep  = g >= 0.0f && Rf.x * Rf.x + Rf.z * Rf.z <= mcd * mcd && m_OcclusionDistance <= mco * mco &&
                          angle <= props.Get(P::MCA);
        if (!keep)
            m_OcclusionRemembered = 0;
    }

    // Probes to both sides; the nearer obstacle wins, the left on a tie.
    CCorvaneCamera* camera = GetCorvaneCamera();
    const CActor&   frame  = camera ? static_cast<const CActor&>(*camera) : static_cast<const CActor&>(*this);
    vector3         lp, rp, sp;
    float           lf = 1.0f, rf = 1.0f, sf = 1.0f;
    const bool      lh = IsFocusActorOccludedInDirection(lp, lf, frame.LeftwardInWorld());
    const bool      rh = IsFocusActorOccludedInDirection(rp, rf, frame.RightwardInWorld());
    // A smaller fraction means the obstacle lies closer to the camera axis.
    if (lh && (!rh || lf <= rf))
    {
        sp = lp;
        sf = lf;
    }
    else if (rh)
    {
        sp = rp;
        sf = rf;
    }
    const bool fresh = lh || rh;

    if (!m_OcclusionRemembered && fresh)
    {
        m_OcclusionPoint      = sp;
        // Stored squared, and the root is taken again for the returned fraction: a side fraction
        // of 0.5 with an mco of 4 stores 4, and sqrt(4) / 4 gives 0.5 back.
        m_OcclusionDistance   = (sf * mco) * (sf * mco);
        m_OcclusionRemembered = 1;
        Q                     = V * (V.Dot(sp - T) / vv);
        haveQ                 = true;
    }
    else if (m_OcclusionRemembered)
    {
        const vector3 Rf    = Flat(R);
        m_OcclusionDistance = (Q - Rf).LengthSquared();
        if (fresh)
        {
            const float   x  = 2.0f * sf * mco;
            const vector3 Vf = Flat(V);
            const vector3 Q2 = Vf * (Vf.Dot(Rf) / vv);
            if (m_OcclusionDistance > x || (p - T).LengthSquared() > Q2.LengthSquared())
            {
                m_OcclusionPoint    = sp;
                m_OcclusionDistance = x;
            }
        }
    }
    point    = haveQ ? T + Q : T;
    // The early return above guarantees that mco is greater than 0 here. When the function returns
    // 0, the caller ignores both point and fraction.
    fraction = std::sqrt(m_OcclusionDistance) / mco;
    return m_OcclusionRemembered;
}

// ---- Wall-hug, corner-look, T-junction -------------------------------------

void CCorvaneCameraBehavior::AdvanceWallHugMode(CActor& actor, float dt)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CCorvaneCamera*         camera = b.GetCorvaneCamera();
    CPlayer*                player = b.FocusPlayer();
    if (!camera || !player)
        return;
    b.UpdateWallHugPosition(*player, *camera, dt);
    // The last argument makes the look-at ease toward the player for as long as the mode lasts.
    b.UpdateLookAtPosition(*player, *camera, dt, 1);
}

void CCorvaneCameraBehavior::UpdateWallHugPosition(CActor& actor, CCorvaneCamera& camera, float dt)
{
    CPlayer* player = CameraCast<CPlayer>(&actor);
    if (!player)
        return;
    const vector3 r = Direction(m_Position - actor.m_Position);
    const vector3 n = player->WallHugNormal();
    const float   H = m_DesiredHorizontal;
    vector3       G, P;
    // Without rotation the goal lies straight out from the wall along its normal, at the height of
    // m_YOffset. With rotation it keeps the present bearing r and is raised by m_DesiredVertical
    // too, which with the default values puts it 4 units up.
    if (std::fabs(m_WallHugRotationSpeed) <= 0.0001f)
    {
        G = actor.m_Position + n * H + vector3(0.0f, m_YOffset, 0.0f);
        P = BlendVector3Linear(m_Position, G, 2.5f * dt);
    }
    else
    {
        G = actor.m_Position + vector3(r.x * H, m_DesiredVertical + m_YOffset, r.z * H);
        P = BlendVector3Linear(m_Position, G, 2.5f * dt);
        // The sideways drift is added after the blend, so the blend does not weaken it. The test
        // that follows allows 45 degrees from the normal, and height above the actor counts toward
        // that angle.
        P += camera.RightwardInWorld() * (m_WallHugRotationSpeed * dt);
        // Drifting a quarter turn off the wall's normal snaps back.
        if (std::fabs(AngleBetween(P - actor.m_Position, n)) >= X_PI / 4.0f)
            P = G;
    }
    vector3 hit;
    // The goal is tested rather than the blended position, and a hit moves the camera there in one
    // step without easing.
    if (IsFocusActorOccludedFromPosition(G, hit))
        P = G = hit;
    SetPosition(P);
    AddPositionToCamera(P, CBlendedCamera::PRIORITY_MEDIUM, 0, nullptr);
    camera.m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
}

void CCorvaneCameraBehavior::EnterCornerLookMode(CActor& actor)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CPlayer*                player = b.FocusPlayer();
    if (!b.GetCorvaneCamera() || !player)
        return;
    float h = std::fabs(b.m_CornerLook.m_Horizontal);
    if (b.m_CornerLookDirection == 1)
        h = -h;
    // An unchanged direction keeps the stored position and look-at, so re-entering the mode does
    // not recompute them unless a refresh was requested.
    if (b.m_CornerLookDirection == b.m_PreviousCornerLookDirection && !b.m_CornerLookRefresh)
        return;
    // Outside the wall-hug state the whole offset is mirrored, except m_YOffset, which is added
    // unsigned: a vertical of 0.5 with an offset of 1 gives 1.5 in wall hug and 0.5 otherwise.
    const float    s = player->State() == CPlayer::STATE_WALLHUG ? 1.0f : -1.0f;
    const vector3  L(s * h, s * b.m_CornerLook.m_Vertical + b.m_YOffset, s * b.m_CornerLook.m_Forward);
    const matrix4& w                = player->ObjectToWorld();
    // The offset is turned by the player's frame and then shifted from the player's position to
    // the corner point, so it is measured from the corner.
    b.m_CornerLookPosition          = w.TransformPoint(L) + (player->ModeHandler().m_CornerPoint - player->m_Position);
    b.m_CornerLookAt                = b.m_CornerLookPosition + player->BackwardInWorld() * (10.0f * s);
    b.m_CornerLookRefresh           = 0;
    b.m_PreviousCornerLookDirection = b.m_CornerLookDirection;
    // Blind fire is aimed at the same point the camera looks at, so this has to follow the
    // computation of m_CornerLookAt.
    player->PlayerController().SetupBlindFireTargeting(b.m_CornerLookAt);
}

void CCorvaneCameraBehavior::AdvanceCornerLookMode(CActor& actor, float dt)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CCorvaneCamera*         camera = b.GetCorvaneCamera();
    CPlayer*                player = b.FocusPlayer();
    if (!camera || !player)
        return;
    b.UpdateCornerLookPosition(*player, *camera, dt);
}

void CCorvaneCameraBehavior::UpdateCornerLookPosition(CActor&, CCorvaneCamera& camera, float dt)
{
    vector3 P = BlendVector3Linear(m_Position, m_CornerLookPosition, 2.5f * dt);
    vector3 hit;
    // Here the blended position is tested, not the goal, so the camera eases along until the
    // obstacle actually cuts its line.
    if (IsFocusActorOccludedFromPosition(P, hit))
        P = hit;
    AddPositionToCamera(P, CBlendedCamera::PRIORITY_LOW, 0, nullptr);
    const vector3 A = BlendVector3Linear(camera.m_LookAtPosition, m_CornerLookAt, 2.5f * dt);
    if (!camera.m_FlaggedPointNow)
        camera.SetLookAtPosition(A);
    camera.m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
    SetPosition(P);
}

void CCorvaneCameraBehavior::AdvanceTJunctionMode(CActor& actor, float dt)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CCorvaneCamera*         camera = b.GetCorvaneCamera();
    CPlayer*                player = b.FocusPlayer();
    if (!camera || !player)
        return;
    const CPlayerProperties& props = player->CurrentProperties();
    const vector3            Lf    = player->LeftwardInWorld();
    const vector3            Z     = player->PlayerController().TargetingMatrix().GetRow(2);
    // The goal is built from the player's position, but its backward part follows the targeting
    // frame, so it swings with the aim while the sideways part follows the body.
    vector3                  G =
        player->m_Position + Z * props.Get(P::TJBO) + Lf * props.Get(P::TJLO) + vector3(0.0f, props.Get(P::TJYO), 0.0f);
    vector3 hit;
    if (b.IsFocusActorOccludedFromPosition(G, hit))
        G = hit;
    vector3       A = player->m_Position + Lf * props.Get(P::TJLL) + vector3(0.0f, props.Get(P::TJLY), 0.0f);
    // Blends from the camera's position, not the behaviour's own, after any obstacle has already
    // pulled the goal in.
    const vector3 P = BlendVector3Linear(camera->m_Position, G, dt * props.Get(P::TJPB));
    A               = BlendVector3Linear(camera->m_LookAtPosition, A, dt * props.Get(P::TJLB));
    b.AddPositionToCamera(P, CBlendedCamera::PRIORITY_LOW, 0, nullptr);
    camera->SetLookAtPosition(A);
    b.SetPosition(P);
    camera->m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
    // Makes the next corner look compute its position afresh even if its direction is the same as
    // before.
    b.m_CornerLookRefresh = 1;
}
