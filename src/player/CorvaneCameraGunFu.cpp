// The special-attack cameras of the game camera behaviour: which kind a frame
// shows, and how each kind moves.
#include "actors/ActorMode.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef CPlayerProperties P;

// Each id's candidates, tried in order; ids are listed once each.
const s8 kC3_4[]   = {3, 4, 0};
// The closing 0 stops the loop in GetGunFuCameraMode, which is why kind 0 can't be listed as a
// candidate.
const s8 kC3_6[]   = {3, 4, 5, 6, 0};
// The names give the end of the first pair and of the last one, not a range: this list holds 3, 4
// and 7, 8 but not 5 or 6.
const s8 kC3_8[]   = {3, 4, 7, 8, 0};
const s8 kC3_10[]  = {3, 4, 9, 10, 0};
const s8 kC3_12[]  = {3, 4, 11, 12, 0};
const s8 kC3_14[]  = {3, 4, 13, 14, 0};
const s8 kC3_16[]  = {3, 4, 15, 16, 0};
const s8 kC3_18[]  = {3, 4, 17, 18, 0};
const s8 kC5_6[]   = {5, 6, 0};
const s8 kC5_8[]   = {5, 6, 7, 8, 0};
const s8 kC5_10[]  = {5, 6, 9, 10, 0};
const s8 kC5_12[]  = {5, 6, 11, 12, 0};
const s8 kC5_14[]  = {5, 6, 13, 14, 0};
const s8 kC5_16[]  = {5, 6, 15, 16, 0};
const s8 kC5_18[]  = {5, 6, 17, 18, 0};
const s8 kC7_8[]   = {7, 8, 0};
const s8 kC7_10[]  = {7, 8, 9, 10, 0};
const s8 kC7_12[]  = {7, 8, 11, 12, 0};
const s8 kC7_14[]  = {7, 8, 13, 14, 0};
const s8 kC7_16[]  = {7, 8, 15, 16, 0};
const s8 kC7_18[]  = {7, 8, 17, 18, 0};
const s8 kC9_10[]  = {9, 10, 0};
const s8 kC9_12[]  = {9, 10, 11, 12, 0};
const s8 kC9_14[]  = {9, 10, 13, 14, 0};
const s8 kC9_16[]  = {9, 10, 15, 16, 0};
const s8 kC9_18[]  = {9, 10, 17, 18, 0};
const s8 kC11_12[] = {11, 12, 0};
const s8 kC11_14[] = {11, 12, 13, 14, 0};
const s8 kC11_16[] = {11, 12, 15, 16, 0};
const s8 kC11_18[] = {11, 12, 17, 18, 0};
const s8 kC13_14[] = {13, 14, 0};
const s8 kC13_16[] = {13, 14, 15, 16, 0};
const s8 kC13_18[] = {13, 14, 17, 18, 0};
const s8 kC15_16[] = {15, 16, 0};
const s8 kC15_18[] = {15, 16, 17, 18, 0};
const s8 kC17_18[] = {17, 18, 0};

// Candidates by id - 20000.
const s8* const kCandidates[78] = {
    kC3_4,   kC3_6,   kC3_6,   kC3_8,   kC3_10,  kC3_10,  kC3_12,  kC3_14,  kC3_14,  kC3_16,  kC3_18,  kC3_18,  kC5_6,
    kC5_6,   kC5_8,   kC5_10,  kC5_10,  kC5_12,  kC5_14,  kC5_14,  kC5_16,  kC5_18,  kC5_18,  kC5_6,   kC5_8,   kC5_10,
    kC5_10,  kC5_12,  kC5_14,  kC5_14,  kC5_16,  kC5_18,  kC5_18,  kC7_8,   kC7_10,  kC7_10,  kC7_12,  kC7_14,  kC7_14,
    kC7_16,  kC7_18,  kC7_18,  kC9_10,  kC9_10,  kC9_12,  kC9_14,  kC9_14,  kC9_16,  kC9_18,  kC9_18,  kC9_10,  kC9_12,
    kC9_14,  kC9_14,  kC9_16,  kC9_18,  kC9_18,  kC11_12, kC11_14, kC11_14, kC11_16, kC11_18, kC11_18, kC13_14, kC13_14,
    kC13_16, kC13_18, kC13_18, kC13_14, kC13_16, kC13_18, kC13_18, kC15_16, kC15_18, kC15_18, kC17_18, kC17_18, kC17_18,
};

// Turns v by w radians about the vertical axis and keeps its height. A positive angle carries +z
// towards +x: (0, 0, 1) turned by a quarter turn becomes (1, 0, 0).
vector3 RotateAboutY(const vector3& v, float w)
{
    const float c = std::cos(w), s = std::sin(w);
    return vector3(c * v.x + s * v.z, v.y, c * v.z - s * v.x);
}

int CurrentModeId(const CPlayer& player) { return player.CurrentModeId(); }
} // namespace

const s8* CCorvaneCameraBehavior::GunFuCandidates(int modeId)
{
    // The upper bound must match the table size: 20077 gives index 77, the last entry. Id 20003
    // gives index 3, which is kC3_8.
    return modeId >= 20000 && modeId < 20078 ? kCandidates[modeId - 20000] : nullptr;
}

// A pick leaves the counter at 1, and RegisterEndofGFAnim has to be called three times to bring it
// through 2 and 3 back to 0. One picked camera therefore lasts over several animations. An end
// registered while the counter is 0 moves it to 1 and puts the pick off.
bool CCorvaneCameraBehavior::IsTimeToPickNewCamera()
{
    if (m_GunFuPickCounter != 0)
        return false;
    m_GunFuPickCounter = 1;
    return true;
}

// On a pick, the candidates of the player's mode are tried in list order, then kinds 19 and 20,
// and the first with a clear path wins. Kind 2 closes the chain because it needs no clear point,
// so a pick ends with a usable kind.
CCorvaneCameraBehavior::EGunFuCameraMode CCorvaneCameraBehavior::GetGunFuCameraMode(const CPlayer& player)
{
    // Between picks the kind is held without testing its path again; UpdateGunFuPointCam deals
    // with obstacles that turn up meanwhile.
    if (!IsTimeToPickNewCamera())
        return s_eGFCameraMode != -1 ? s_eGFCameraMode : m_GunFuCameraMode;
    // A null list, for an id outside the table, skips straight to the shared kinds 19 and 20.
    if (const s8* kinds = GunFuCandidates(CurrentModeId(player)))
        for (; *kinds; kinds++)
            if (EvaluateGFCamera(*kinds, player) != -1)
                return *kinds;
    if (EvaluateGFCamera(19, player) != -1)
        return 19;
    if (EvaluateGFCamera(20, player) != -1)
        return 20;
    return 2;
}

// A kind is usable when a 0.5 sphere from the aim origin reaches its camera
// point without meeting anything but a player; the kinds without a point
// always are.
CCorvaneCameraBehavior::EGunFuCameraMode CCorvaneCameraBehavior::EvaluateGFCamera(EGunFuCameraMode kind,
                                                                                  const CPlayer&   player)
{
    // A fresh struct for each test, since GetCameraParams adds to the offsets it is given.
    SGFCameraParams params;
    params.m_Mode = kind;
    GetCameraParams(params, player);
    if (kind < 3 || kind > 20)
        return kind;
    // The sweep starts at the aim origin while the camera point is measured from the player's
    // position, so the move has to be the difference of the two points and not the offset itself.
    const vector3 T       = player.PlayerController().TargetingMatrix().GetTranslation();
    params.m_TestPosition = player.m_Position + params.m_CameraOffset;
    CCollision c;
    // A type mask of -1 has all bits set, so this test is stricter than the SweepTypes sweep that
    // later moves the camera.
    if (Sweep(c, -1, T, params.m_TestPosition - T, 0.5f, 0) && !CameraCast<CPlayer>(c.m_Target))
        return -1;
    return kind;
}

void CCorvaneCameraBehavior::GetCameraParams(SGFCameraParams& params, const CPlayer& player) const
{
    // The other kinds have no properties of this sort, and the caller's defaults stay in place.
    if (params.m_Mode < 3 || params.m_Mode > 20)
        return;
    const CPlayerProperties& props = player.CurrentProperties();
    // Roles 0 to 2 are the camera offset, 3 to 5 the look-at offset, 6 the blend, 7 the rotation
    // rate and 8 the field of view. GUN_FU_ROLES must stay at 9 or more for the reads below.
    float                    v[CPlayerProperties::GUN_FU_ROLES];
    for (int role = 0; role < CPlayerProperties::GUN_FU_ROLES; role++)
    {
        // Kinds 3 to 18 get their key from GunFuKey. Kinds 19 and 20 count up from TCXO and FLXO,
        // so the keys after those two must stay consecutive and in role order: kind 20, role 2
        // reads FLXO + 2.
        P::Key key = params.m_Mode <= 18 ? P::GunFuKey(params.m_Mode, role)
                                         : P::Key((params.m_Mode == 19 ? P::TCXO : P::FLXO) + role);
        v[role]    = props.Get(key);
    }
    // The third axis points backward, so a positive v[2] puts the camera behind the player. Values
    // 1, 2, 3 mean one to the right, two up and three behind.
    const vector3 right = player.RightwardInWorld(), up = player.UpwardInWorld(), back = player.BackwardInWorld();
    params.m_CameraOffset += right * v[0] + up * v[1] + back * v[2];
    params.m_LookAtOffset += right * v[3] + up * v[4] + back * v[5];
    params.m_Blend        = v[6];
    params.m_RotationRate = v[7];
    params.m_FieldOfView  = v[8];
}

// Chooses the kind for this frame, fills its parameters and hands over to the matching update
// function. Without a camera or a focus player nothing changes.
void CCorvaneCameraBehavior::AdvanceGunFuMode(CActor& actor, float dt)
{
    CCorvaneCameraBehavior& b      = static_cast<CCorvaneCameraBehavior&>(actor);
    CCorvaneCamera*         camera = b.GetCorvaneCamera();
    CPlayer*                player = b.FocusPlayer();
    if (!camera || !player)
        return;
    const int id = CurrentModeId(*player);
    // The special attack is over once the player's mode id leaves the range that kCandidates
    // covers. The frame ends here, so no gun-fu camera is updated after the mode change.
    if (id < 20000 || id >= 20078)
    {
        b.SetMode(MODE_TRANS_TO_NORMAL);
        return;
    }
    const EGunFuCameraMode kind = b.GetGunFuCameraMode(*player);
    SGFCameraParams        params;
    params.m_Mode = kind;
    // Fills params for the point cameras; for kinds 0, 1 and 2 it returns at once and the struct
    // goes unread.
    b.GetCameraParams(params, *player);
    if (kind == 0)
        b.UpdateGunFuMarrickToTarget(*player, *camera, dt);
    else if (kind == 1)
        b.UpdateGunFuTargetToMarrick(*player, *camera, dt);
    else if (kind == 2)
        b.UpdateGunFuCircular(*player, *camera, dt);
    else
        b.UpdateGunFuPointCam(*player, *camera, dt, params);
    // Must come last. Stored any earlier, it would already equal params.m_Mode inside
    // UpdateGunFuPointCam, and a new kind would keep the offsets of the one before.
    b.m_GunFuCameraMode = kind;
}

void CCorvaneCameraBehavior::UpdateGunFuPointCam(CPlayer& player, CCorvaneCamera& camera, float dt,
                                                 const SGFCameraParams& params)
{
    // The offsets are loaded once, when the kind changes. After that the shot moves with the
    // player's position but does not turn when the player turns.
    if (params.m_Mode != m_GunFuCameraMode)
    {
        m_GunFuCameraOffset = params.m_CameraOffset;
        m_GunFuLookAtOffset = params.m_LookAtOffset;
    }
    // Turns to radians: a rate of 0.25 and a dt of 0.5 give about 0.785.
    const float w       = 2.0f * X_PI * params.m_RotationRate * dt;
    m_GunFuCameraOffset = RotateAboutY(m_GunFuCameraOffset, w);
    m_GunFuLookAtOffset = RotateAboutY(m_GunFuLookAtOffset, w);
    const vector3 T     = player.PlayerController().TargetingMatrix().GetTranslation();
    CCollision    c;
    // A hit shortens the stored offset itself, so the following frames go on turning the pulled-in
    // offset and the camera doesn't jump back out when the obstacle has passed.
    if (Sweep(c, SweepTypes, T, m_GunFuCameraOffset, 0.0f, 0) && !CameraCast<CPlayer>(c.m_Target))
        m_GunFuCameraOffset = c.SourcePosition() - player.m_Position;
    camera.m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT | CBlendedCamera::CONTROL_LOOKAT_CUT;
    AddPositionToCamera(player.m_Position + m_GunFuCameraOffset, CBlendedCamera::PRIORITY_LOW, 0, "Ballistic");
    camera.AddLookAtPosition(player.m_Position + m_GunFuLookAtOffset, 1.0f, CBlendedCamera::PRIORITY_LOW, 0,
                             "Ballistic");
    // Degrees to radians: 90 becomes about 1.571. The other gun-fu kinds leave the field of view
    // as it is.
    camera.SetXFOVRadians(2.0f * X_PI * params.m_FieldOfView / 360.0f);
}

void CCorvaneCameraBehavior::UpdateGunFuCircular(CPlayer& player, CCorvaneCamera& camera, float dt)
{
    const CPlayerProperties& props = player.CurrentProperties();
    // The point circled and looked at: the aim origin raised by SALO.
    const vector3            A =
        player.PlayerController().TargetingMatrix().GetTranslation() + vector3(0.0f, props.Get(P::SALO), 0.0f);
    // Only the direction comes from the camera's present position. The length is reset to SAMD
    // each frame, so the orbit continues from wherever the camera is.
    vector3 d       = Direction(camera.m_Position - A) * props.Get(P::SAMD);
    CActor *primary = nullptr, *secondary = nullptr;
    player.GetCurrentTargets(primary, secondary);
    // Without a primary target the orbit slows by one sixth per unit of time and stops at 0; a
    // speed of 0.5 takes 3 units to die out.
    if (primary)
        m_CircularSpeed = props.Get(P::SART);
    else
        m_CircularSpeed = std::max(m_CircularSpeed - dt / 6.0f, 0.0f);
    d            = RotateAboutY(d, 2.0f * X_PI * m_CircularSpeed * dt);
    // The height is set after the length, so SAMD is not the final distance: (3, 0, 4) with a SAYO
    // of 2 becomes (3, 2, 4).
    d.y          = props.Get(P::SAYO);
    m_CameraAxis = Direction(d);
    CCollision c;
    vector3    P = A + d;
    // P is now the local vector, yet P::CRR still means the typedef, because a name before :: is
    // looked up only among types and namespaces. Players are left out through the excluded mask
    // here, so the target of the hit needs no test.
    if (Sweep(c, SweepTypes, A, d, props.Get(P::CRR), CPlayer::TYPE_PLAYER))
        P = c.SourcePosition();
    // Blending comes after the sweep, so a pull-in caused by a wall is approached over several
    // frames too.
    P = BlendVector3Linear(camera.m_Position, P, props.Get(P::SABS) * dt);
    camera.m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
    AddPositionToCamera(P, CBlendedCamera::PRIORITY_LOW, 0, "CCB/GF-C");
    camera.AddLookAtPosition(A, 1.0f, CBlendedCamera::PRIORITY_LOW, 0, "CCB/GF-C");
    SetPosition(P);
    m_CornerLookPosition = P;
}

namespace
{
// The shoulder cameras: from one actor's side of the line towards the other.
void ShoulderCamera(CCorvaneCameraBehavior& b, CCorvaneCamera& camera, float dt, const vector3& start,
                    const vector3& from, const vector3& to, int types)
{
    // Three units from the near actor, straight away from the other one, then one unit up. With
    // from at the origin and to at (0, 0, 10), d is (0, 1, -3).
    vector3 d = CCorvaneCameraBehavior::Direction(from - to) * 3.0f;
    d.y += 1.0f;
    CCollision    c;
    // A free path puts the camera at from + d, even where the sweep began at another point, such
    // as the aim origin.
    const vector3 P      = b.Sweep(c, types, start, d, 0.0f, 0) ? c.SourcePosition() : from + d;
    b.m_GunFuCameraPoint = P;
    b.m_GunFuLookAtPoint = to;
    // 0.01 is a squared length, so the camera rests once it is within 0.1 units of its goal.
    if ((camera.m_Position - P).LengthSquared() > 0.01f)
    {
        // At a dt of 0.02 this asks for a tenth of the remaining way. The step is taken from what
        // is left, so the camera slows as it gets near.
        const vector3 Q = CCorvaneCameraBehavior::BlendVector3Linear(camera.m_Position, P, 5.0f * dt);
        camera.SetPosition(Q);
        b.SetPosition(Q);
    }
    // The look-at point has the same dead zone but a higher rate, 8 against 5, so the aim settles
    // sooner than the position.
    if ((camera.m_LookAtPosition - b.m_GunFuLookAtPoint).LengthSquared() > 0.01f)
        camera.SetLookAtPosition(
            CCorvaneCameraBehavior::BlendVector3Linear(camera.m_LookAtPosition, b.m_GunFuLookAtPoint, 8.0f * dt));
}
} // namespace

void CCorvaneCameraBehavior::UpdateGunFuMarrickToTarget(CPlayer& player, CCorvaneCamera& camera, float dt)
{
    // With no special-attack target there is no line to frame, and the camera keeps its last
    // position and look-at point.
    CActor* target = player.PlayerController().SpecialAttackTarget();
    if (!target)
        return;
    // Mask 2 is just the low bit of SweepTypes, so actors that match only 0x40000000 don't stop
    // this camera.
    ShoulderCamera(*this, camera, dt, player.PlayerController().TargetingMatrix().GetTranslation(), player.m_Position,
                   target->m_Position, 2);
}

void CCorvaneCameraBehavior::UpdateGunFuTargetToMarrick(CPlayer& player, CCorvaneCamera& camera, float dt)
{
    CActor* target = player.PlayerController().SpecialAttackTarget();
    if (!target)
        return;
    // The two actors swap places: the camera stands behind the target and looks at the player.
    // This sweep uses both bits of SweepTypes.
    ShoulderCamera(*this, camera, dt, target->m_Position, target->m_Position, player.m_Position, SweepTypes);
}
