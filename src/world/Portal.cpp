/*
 * Watches actors near a portal and, when one passes from the front of its plane to the back,
 * carries it to the attached target, into another level if need be. HandleFingeredActor picks the
 * target and works out the through matrix and the yaw change; AddActorToMonitor refreshes both and
 * records the actor's side. Update re-tests that side, and a crossing moves the position by the
 * matrix and turns angles, velocity and movement by the yaw change, before the target portal, the
 * camera and the level links are told.
 */
#include "world/Portal.h"

#include "base/CSchizoRotation.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "world/PortalManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

s32 CPortal::m_AutomaticPortalsAreEnabled = 1;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CPortal::m_MemberProperties[] = {
           {"p_on", CProperty::TYPE_BOOL, int(offsetof(CPortal, m_On)), nullptr},
           {"p_mr", CProperty::TYPE_BOOL, int(offsetof(CPortal, m_Mirror)), nullptr},
           {"p_sn", CProperty::TYPE_BOOL, int(offsetof(CPortal, m_Sn)), nullptr},
           {"p_xf", CProperty::TYPE_FLOAT, int(offsetof(CPortal, m_Xf)), nullptr},
           {"p_yf", CProperty::TYPE_FLOAT, int(offsetof(CPortal, m_Yf)), nullptr},
           {"p_xr", CProperty::TYPE_U32, int(offsetof(CPortal, m_Xr)), nullptr},
           {"p_yr", CProperty::TYPE_U32, int(offsetof(CPortal, m_Yr)), nullptr},
           {"p_td", CProperty::TYPE_FLOAT, int(offsetof(CPortal, m_TriggerDistance)), nullptr},
           {"p_tn", CProperty::TYPE_STRING, int(offsetof(CPortal, m_TargetName)), nullptr},
           {"p_l", CProperty::TYPE_STRING, int(offsetof(CPortal, m_TargetLevelName)), nullptr},
           {"p_f", CProperty::TYPE_U32, int(offsetof(CPortal, m_PortalFlags)), nullptr},
           {nullptr, CProperty::TYPE_NONE, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The yaw rotation by a half turn.
matrix4 HalfTurn()
{
    // The half turn negates x and z and keeps y, so an actor that goes into the front of one
    // portal comes out of the front of the other.
    float si = 0.0f, co = 0.0f;
    x_sincos(X_PI, si, co);
    matrix4 r;
    r.Identity();
    r.m[0][0] = co;
    r.m[0][2] = -si;
    r.m[2][0] = si;
    r.m[2][2] = co;
    return r;
}

float Yaw(const CActor& a)
{
    return a.m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(a.m_Rotation.m_Quaternion).yaw
                                         : a.m_Rotation.m_Angles.yaw;
}

void BringUpToDate(const CActor& a)
{
    if (a.m_DirtyFlags >= CActor::DIRTY_SCALE)
        a.RecomputeMatrices(a.Parent() ? a.ParentObjectToWorldMatrix() : nullptr);
}
} // namespace

CPortal::CPortal() { Initialize(); }

CPortal::~CPortal()
{
    if (m_Sn && m_pGeometry)
        m_pGeometry->ForceMaterial(-1);
    // Whoever still lists the portal must not draw it once it is gone.
    if (m_pLevel && m_pLevel->PortalManager())
        m_pLevel->PortalManager()->Remove(this);
}

void CPortal::HandleBeingRemovedFromLevel()
{
    if (m_pLevel && m_pLevel->PortalManager())
        m_pLevel->PortalManager()->Remove(this);
    CActor::HandleBeingRemovedFromLevel();
}

void CPortal::Initialize()
{
    m_On = m_Mirror = m_Sn = 0;
    m_Xf = m_Yf      = 0.0f;
    m_pPortalManager = nullptr;
    m_Xr = m_Yr        = 0;
    m_TriggerDistance  = 0.0f;
    m_TriggerMinHeight = m_TriggerMaxHeight = 0.0f;
    m_PortalFlags                           = 0;
    m_ThroughMatrix.Identity();
    m_InverseThroughMatrix.Identity();
    m_RotationThroughPortal = 0.0f;
}

bool CPortal::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, m_MemberProperties))
    {
        if (parser == "p_l" && g_Game)
            g_Game->ChangeToDataFileName(m_TargetLevelName);
        return true;
    }
    return CActor::ParseProperty(parser);
}

void CPortal::Setup()
{
    // The two values are turned from degrees to radians in place: 90 becomes about 1.5708. A
    // second Setup without a new parse would scale them again.
    m_Xf *= 0.017453292f;
    m_Yf *= 0.017453292f;
    CActor::Setup();
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
    m_pPortalManager = m_pLevel ? m_pLevel->PortalManager() : nullptr;
    if (m_TriggerDistance == 0.0f)
        return;
    const vector3* bounds = Bounds();
    if (!bounds)
    {
        if (g_Game)
            g_Game->LogWarning("Portal did not have necessary bounds information.");
        return;
    }
    const float cy = bounds[0].y, sy = bounds[1].y, s = m_Scale.y;
    // The height band is 1.4 times the bounds' height about their centre: a centre of 1, a height
    // of 2 and a scale of 1 give -0.4 to 2.4.
    m_TriggerMinHeight = (cy - 1.4f * 0.5f * sy) * s;
    m_TriggerMaxHeight = (cy + 1.4f * 0.5f * sy) * s;
}

void CPortal::Update(float dt)
{
    m_NearbyActors.Reduce();
    UpdateNearbyActors(dt);
    CActor::Update(dt);
    if (m_TriggerDistance != 0.0f)
        UpdateAutomaticPortal(dt);
    // Only the portal manager draws the portal's mesh.
    SetRendered(0);
}

void CPortal::HandleFingeredActor(CActor* actor)
{
    if (!actor)
        return;
    // A portal has one target at most. Naming the portal itself disconnects it and forgets the
    // watched actors; a null actor changes nothing.
    m_AttachedActors.clear();
    if (actor == this)
    {
        m_NearbyActors.Clear();
        return;
    }
    m_AttachedActors.push_back(safe_ptr<CActor>(actor));
    BuildThroughMatrices();
    CalculateRotationThroughPortal();
}

CActor* CPortal::GetAttachedActor() const { return m_AttachedActors.empty() ? nullptr : m_AttachedActors[0].get(); }

CPortal* CPortal::GetAttachedPortal() const
{
    CActor* a = GetAttachedActor();
    return a && dynamic_cast_type_is_in_hierarchy(&m_dynamic_cast_info, a->dynamic_cast_info())
               ? static_cast<CPortal*>(a)
               : nullptr;
}

int CPortal::InterLevelPortal() const
{
    const CActor* t = GetAttachedActor();
    return t && t->m_pLevel != m_pLevel ? 1 : 0;
}

void CPortal::BuildThroughMatrices()
{
    CActor* t = GetAttachedActor();
    if (!t)
        return;
    // The matrix carries no scale.
    const vector3 portalScale = m_Scale, targetScale = t->m_Scale;
    SetScale(vector3(1.0f, 1.0f, 1.0f));
    t->SetScale(vector3(1.0f, 1.0f, 1.0f));
    BringUpToDate(*t);
    BringUpToDate(*this);
    if (m_DirtyFlags)
        RecomputeWorldToObject();
    m_DirtyFlags           = 0;
    // Read left to right: from the world into this portal's space, half a turn, then out of the
    // target's space into the world. A point at (0, 0, 1) in the portal's space ends at (0, 0, -1)
    // in the target's.
    m_ThroughMatrix        = m_WorldToObject * HalfTurn() * t->ObjectToWorld();
    m_InverseThroughMatrix = m_ThroughMatrix;
    m_InverseThroughMatrix.Invert();
    SetScale(portalScale);
    t->SetScale(targetScale);
}

void CPortal::CalculateRotationThroughPortal()
{
    // Portals with yaws of 0 and 180 degrees give 360 degrees, so an actor walks straight on;
    // equal yaws give half a turn. Pitch and roll are left out here, though m_ThroughMatrix
    // carries them for positions.
    if (const CActor* t = GetAttachedActor())
        m_RotationThroughPortal = x_ModAngle2(X_PI + Yaw(*t) - Yaw(*this));
}

// The front is the side ForwardInWorld points away from, and offset moves the tested plane towards
// it. With the portal at 0, forward along +z and offset 0.5 the plane is at z -0.5, so z -0.7 is
// in front and z -0.3 is not. A point on the plane counts as not in front.
int CPortal::InFrontOfPortal(const vector3& point, float offset) const
{
    vector3 o = m_Position;
    if (offset != 0.0f)
        o += BackwardInWorld() * offset;
    return ForwardInWorld().Dot(point - o) < 0.0f ? 1 : 0;
}

void CPortal::AddActorToMonitor(CActor* actor, float radius)
{
    if (m_AttachedActors.empty() || !actor)
        return;
    CNearbyActorInfo* info = m_NearbyActors.Add(actor);
    info->m_Radius         = radius;
    // Recording the side now keeps the first update from taking an actor that starts behind the
    // portal for one that has crossed.
    info->m_InFront        = InFrontOfPortal(actor->m_Position, radius);
    // Either end may have moved since the target was chosen, so both results are worked out
    // afresh.
    BuildThroughMatrices();
    CalculateRotationThroughPortal();
}

void CPortal::UpdateNearbyActors(float)
{
    for (auto it = m_NearbyActors.begin(); it != m_NearbyActors.end();)
    {
        CActor* actor = m_NearbyActors.Actor(it);
        if (!actor)
        {
            ++it;
            continue;
        }
        CNearbyActorInfo& info = m_NearbyActors.Info(it);
        const int         was  = info.m_InFront;
        info.m_InFront         = InFrontOfPortal(actor->m_Position, info.m_Radius);
        // Only front to back is a crossing; going the other way just updates the flag.
        if (was && !info.m_InFront)
        {
            // The crossing may change the list (a camera stops watching its
            // focus): the walk starts again, and the entries already tested
            // find their flags unchanged.
            m_NearbyActors.Remove(it);
            MoveActorThroughPortal(actor);
            it = m_NearbyActors.begin();
        }
        else
            ++it;
    }
}

void CPortal::MoveActorThroughPortal(CActor* actor)
{
    if (CActor* t = GetAttachedActor(); t && actor)
    {
        actor->HandleImpendingPortalCrossing(this);
        if (InterLevelPortal())
        {
            if (m_pLevel && m_pLevel->PortalManager())
                m_pLevel->PortalManager()->RemoveCrossPortalActor(actor);
            // A level's camera or player stays one in the level it enters:
            // removing it drops it from the old level's lists, and adding it
            // alone would leave the new level without a view of it.
            CCamera* camera =
                CActor::dynamic_cast_type_is_in_hierarchy(&CCamera::m_dynamic_cast_info, actor->dynamic_cast_info())
                    ? static_cast<CCamera*>(actor)
                    : nullptr;
            const bool viewing =
                camera && m_pLevel &&
                std::find(m_pLevel->m_Cameras.begin(), m_pLevel->m_Cameras.end(), camera) != m_pLevel->m_Cameras.end();
            const bool playing = m_pLevel && std::find(m_pLevel->m_Players.begin(), m_pLevel->m_Players.end(), actor) !=
                                                 m_pLevel->m_Players.end();
            if (m_pLevel)
                m_pLevel->RemoveActor(actor);
            if (t->m_pLevel)
            {
                t->m_pLevel->AddActor(actor, nullptr);
                if (viewing)
                    t->m_pLevel->AddCamera(camera);
                if (playing)
                    t->m_pLevel->NotePlayer(actor);
            }
        }
        actor->SetPosition(m_ThroughMatrix.TransformPoint(actor->m_Position));
        radian3 angles;
        actor->GetRotations(&angles);
        angles.yaw += m_RotationThroughPortal;
        actor->SetRotations(angles);

        float si = 0.0f, co = 0.0f;
        x_sincos(m_RotationThroughPortal, si, co);
        vector3 v(0.0f, 0.0f, 0.0f);
        if (actor->m_pPhysics)
            v = actor->m_pPhysics->m_Velocity;
        else
            actor->AddPhysics();
        // A turn about y that keeps the speed: at 90 degrees si is 1 and co is 0, and (0, 0, 3)
        // becomes (3, 0, 0). m_Movement gets the same turn, or the pending move would still go the
        // old way.
        if (actor->m_pPhysics)
            actor->m_pPhysics->m_Velocity = vector3(co * v.x + si * v.z, v.y, co * v.z - si * v.x);
        const vector3 m   = actor->m_Movement;
        actor->m_Movement = vector3(co * m.x + si * m.z, m.y, co * m.z - si * m.x);

        // Comes after the move, so the target portal gets the actor with its new position and
        // velocity.
        if (CPortal* back = GetAttachedPortal())
            back->ReceiveActor(actor, *this);
        actor->HandlePortalCrossed(this, t);
        // When the camera itself has just changed levels the old level may have none left, so the
        // target's level is asked next.
        CCamera* camera = m_pLevel ? m_pLevel->Camera(0) : nullptr;
        if (!camera && t->m_pLevel)
            camera = t->m_pLevel->Camera(0);
        if (camera)
            camera->ActorCrossedPortal(actor, this, t);
        TriggerCausesDueToActorCrossing(actor);
    }
    if (m_TriggerDistance != 0.0f)
        DoAutomaticManagementAfterActorMovedThroughPortal(actor);
}

void CPortal::TriggerCausesDueToActorCrossing(CActor* actor)
{
    if (!InterLevelPortal() || !actor)
        return;
    CLevel* target  = GetAttachedActor()->m_pLevel;
    u32     leaving = 0, entering = 0;
    if (actor->m_TypeFlags & TYPE_PLAYER)
    {
        leaving |= 8;
        entering |= 1;
    }
    if (actor->m_TypeFlags & TYPE_CAMERA)
    {
        leaving |= 0x10;
        entering |= 2;
    }
    // Tested after the move, so it holds when neither player nor camera is left in the old level.
    // If the camera is the last of them to leave, leaving is 0x10 plus 0x20, or 0x30, and entering
    // is 2 plus 4, or 6.
    if (m_pLevel && !m_pLevel->Player(0) && !m_pLevel->Camera(0))
    {
        leaving |= 0x20;
        entering |= 4;
    }
    if (leaving && m_pLevel)
        m_pLevel->TriggerLinks(CAUSE_LEVEL, actor, &leaving);
    if (entering && target)
        target->TriggerLinks(CAUSE_LEVEL, actor, &entering);
}

// Reflects in the plane through p with normal n, which must have unit length. The translation sits
// in the last row, so points multiply as rows. With p (0, 0, 3) and n (0, 0, 1), m[2][2] is -1 and
// m[3][2] is 6, so z 1 goes to 5.
void BuildMirrorMatrix(matrix4& m, const vector3& p, const vector3& n)
{
    const float e = p.Dot(n);
    m.Identity();
    const float c[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * c[i] * c[j];
        m.m[3][i] = 2.0f * e * c[i];
    }
}
