/*
 * Finds a target, turns the gun's bones toward it and fires through a mode change. The tasks pass
 * the data along: detection fills m_DetectedTargets, the vision check thins it out, selection sets
 * m_Target and firing tries to enter the mode "Fire". The bone callbacks read m_Target, work out
 * yaw and pitch, and for an automatic turret leave m_OnTarget, which its next firing decision
 * reads. An operated turret gets its target through HandleMessage or HandleHey instead. Setup
 * copies m_TTyp to m_CurrentType, on which the tasks branch, so it has to run before them.
 */
#include "assembly/Turret.h"

#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "base/CSchizoRotation.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"
#include "rules/GamePathNode.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Spares each row the offset expression; the macro is undefined again right after the table.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CTurret, field)), nullptr                                                   \
    }
// The angles "MaxX", "MaxY", "XSpd" and "YSpd" are not listed here, because they need converting
// to radians and go through AngleTags.
const CProperty CTurret::MemberProperties[] = {
    ROW("IgMX", TYPE_BOOL, m_IgMX),  ROW("IgMY", TYPE_BOOL, m_IgMY),  ROW("PMod", TYPE_INT, m_PMod),
    ROW("ATRa", TYPE_FLOAT, m_ATRa), ROW("TTyp", TYPE_INT, m_TTyp),   ROW("ETTy", TYPE_INT, m_ETTy),
    ROW("XBon", TYPE_INT, m_XBon),   ROW("YBon", TYPE_INT, m_YBon),   ROW("TErr", TYPE_FLOAT, m_TErr),
    ROW("FAng", TYPE_FLOAT, m_FAng), ROW("SFre", TYPE_FLOAT, m_SFre), {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked cast: whoever calls a thunk or a task must pass a CTurret.
CTurret& Turret(CActor& a) { return static_cast<CTurret&>(a); }

// The mode table needs plain functions. Each thunk forwards to a virtual method, so a derived
// turret can change a mode by overriding it without a table of its own.
void TurretSetupInactiveThunk(CActor& a) { Turret(a).SetupInactiveMode(); }
void TurretAdvanceInactiveThunk(CActor& a, float dt) { Turret(a).AdvanceInactiveMode(dt); }
void TurretExitInactiveThunk(CActor& a) { Turret(a).ExitInactiveMode(); }
void TurretSetupFireThunk(CActor& a) { Turret(a).SetupFireMode(); }
void TurretAdvanceFireThunk(CActor& a, float dt) { Turret(a).AdvanceFireMode(dt); }
void TurretExitFireThunk(CActor& a) { Turret(a).ExitFireMode(); }
void TurretSetupReloadThunk(CActor& a) { Turret(a).SetupReloadMode(); }
void TurretAdvanceReloadThunk(CActor& a, float dt) { Turret(a).AdvanceReloadMode(dt); }
void TurretExitReloadThunk(CActor& a) { Turret(a).ExitReloadMode(); }
void TurretSetupIdleThunk(CActor& a) { Turret(a).SetupIdleMode(); }
void TurretAdvanceIdleThunk(CActor& a, float dt) { Turret(a).AdvanceIdleMode(dt); }
void TurretExitIdleThunk(CActor& a) { Turret(a).ExitIdleMode(); }

// The angle properties, read in degrees.
struct AngleTag
{
    const char* tag;
    f32 CTurret::*field;
};
const AngleTag AngleTags[] = {
    {"MaxX", &CTurret::m_MaxX},
    {"MaxY", &CTurret::m_MaxY},
    {"XSpd", &CTurret::m_XSpd},
    {"YSpd", &CTurret::m_YSpd},
};

bool TypeNameIs(const CActor& actor, const char* name)
{
    // Either the class name or the type's own name may match, ignoring case; an actor without type
    // information matches nothing.
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type && (x_stricmp(type->m_ClassName.c_str(), name) == 0 || x_stricmp(type->Name(), name) == 0);
}

float GroundOffset(const CActor& actor)
{
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type ? type->m_GroundOffset : 0.0f;
}

radian3 TurretAngles(const CActor& actor)
{
    // A rotation is held either as a quaternion or as angles, and the flag tells which of the two
    // is current.
    return actor.m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(actor.m_Rotation.m_Quaternion)
                                             : actor.m_Rotation.m_Angles;
}

// The aim error's component: an edge of size centred on zero.
float AimErrorDraw(float size) { return size * (float(x_irand(0, 32768)) / 32768.0f) - size / 2.0f; }

// The limit test of a yaw or pitch: inside with 0.01 of slack, else the
// nearer limit (+ on a tie).
bool Limit(float& angle, float limit)
{
    // Adding a full turn to both sides leaves the test as -limit - 0.01 to limit + 0.01. With a
    // limit of 0.5, an angle of 0.505 passes unchanged.
    const float a = angle + 2.0f * X_PI;
    if (a >= 2.0f * X_PI - limit - 0.01f && a <= 2.0f * X_PI + limit + 0.01f)
        return true;
    // With a limit of 0.5, an angle of -0.6 is 1.1 from +0.5 and 0.1 from -0.5, so it becomes
    // -0.5.
    angle = std::fabs(angle - limit) <= std::fabs(angle + limit) ? limit : -limit;
    return false;
}

int BoneCount(const CGeometry* geometry)
{
    CMesh* mesh = geometry ? geometry->m_pMesh : nullptr;
    // Only a dynamic mesh is asked for bones. Any other counts as having none, so every bone
    // number is then refused.
    if (!mesh || mesh->m_Type != CMesh::TYPE_DYNAMIC)
        return 0;
    const CDynamicMeshBase* dynamic = dynamic_cast<const CDynamicMeshBase*>(mesh);
    return dynamic ? dynamic->BoneCount() : 0;
}
} // namespace

// The order matters: each task works on what the one before it left, from the candidates through
// the visible ones to the target and the shot. The null ends the list.
const ModeTaskFunction CTurret::TurretTasks[] = {&CTurret::TaskDetectTargets, &CBaseAI::TaskVisionCheck,
                                                 &CTurret::TaskSelectTarget, &CTurret::TaskFireAtTarget, nullptr};

// All four modes run the same tasks, so targets are followed even while the gun is inactive or
// firing; FireWeapon itself insists on the idle mode. The row with the null name ends the table.
const CActorModeInfo CTurret::m_ModeTable[] = {
    {MODE_INACTIVE, "Inactive", &TurretSetupInactiveThunk, &TurretAdvanceInactiveThunk, &TurretExitInactiveThunk, 0, 0,
     TurretTasks},
    {MODE_FIRE, "Fire", &TurretSetupFireThunk, &TurretAdvanceFireThunk, &TurretExitFireThunk, 0, 0, TurretTasks},
    {MODE_RELOAD, "Reload", &TurretSetupReloadThunk, &TurretAdvanceReloadThunk, &TurretExitReloadThunk, 0, 0,
     TurretTasks},
    {MODE_IDLE, "Idle", &TurretSetupIdleThunk, &TurretAdvanceIdleThunk, &TurretExitIdleThunk, 0, 0, TurretTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CTurret::m_ModeHierarchy{m_ModeTable, nullptr};

CTurret::CTurret() { Init(); }

CTurret::~CTurret()
{
    m_Target = nullptr;
    m_DetectedTargets.clear();
}

void CTurret::Init()
{
    m_Target = nullptr;
    m_ATRa   = 0.0f;
    m_TErr   = 0.0f;
    m_FAng   = 359.0f;
    m_SFre   = 1.0f;
    m_IgMX = m_IgMY = 0;
    m_VisionCursor = m_ShotsLeft = m_XBon = m_YBon = 0;
    // Each flag lets the next callback of its bone copy the animated matrix once.
    m_CaptureX = m_CaptureY = 1;
    m_XMatrix.Identity();
    m_YMatrix.Identity();
    SetMode(MODE_INACTIVE);
}

bool CTurret::ParseProperty(CTextFileParser& parser)
{
    // The angle tags are tried first. A value of 90 is stored as about 1.5708; a tag whose number
    // cannot be read fails the property at once.
    for (const AngleTag& a : AngleTags)
        if (parser == a.tag)
        {
            float degrees = 0.0f;
            if (!parser.Get(&degrees))
                return false;
            this->*a.field = degrees * kDegreesToRadians;
            return true;
        }
    return parser.GetProperty(this, MemberProperties) || CBaseAI::ParseProperty(parser);
}

matrix4 CTurret::OwnRotation() const { return matrix4(TurretAngles(*this)); }

void CTurret::Setup()
{
    CActor::Setup();
    m_DetectedTargets.clear();
    m_CurrentType = m_TTyp;
    // Until a callback stores something better, both bones start from the turret's own rotation.
    m_XMatrix     = OwnRotation();
    m_YMatrix     = m_XMatrix;
    // The error itself is drawn later, by the first callback that has a target.
    m_NewAimError = 1;
    m_AimError    = vector3(0.0f, 0.0f, 0.0f);
    m_OnTarget    = 0;
}

void CTurret::HandleAllResourcesLoaded(CGeometry* geometry)
{
    CBaseAI::HandleAllResourcesLoaded(geometry);
    const CGeometry* mesh  = m_pGeometry ? m_pGeometry : geometry;
    const int        bones = BoneCount(mesh);
    // A bone the skeleton lacks would be an override nobody calls; without
    // geometry there is nothing to override.
    auto valid = [&](int bone)
    {
        if (!mesh)
            return false;
        if (bone >= 0 && bone < bones)
            return true;
        GameServices::LogWarning("Turret %s: bone %d is not in its skeleton of %d bones", IdText(), bone, bones);
        return false;
    };
    // Equal bone numbers, which is also the default of 0 and 0, mean one bone does both turns. It
    // gets a single combined callback, since two separate ones would compete for the same bone.
    if (m_XBon == m_YBon)
    {
        m_SingleBone = 1;
        if (valid(m_XBon))
            InitializeBoneOverride(m_XBon, &XYRotationCallBack, this, 1);
        return;
    }
    m_SingleBone = 0;
    // The turret is handed over as user data, which the static callbacks cast back to reach the
    // object.
    if (valid(m_XBon))
        InitializeBoneOverride(m_XBon, &XRotationCallBack, this, 1);
    if (valid(m_YBon))
        InitializeBoneOverride(m_YBon, &YRotationCallBack, this, 1);
}

void CTurret::ReleaseOperator()
{
    // Only an operated turret controls its target. For the other types the target is merely aimed
    // at and is left alone.
    if (m_CurrentType == TYPE_OPERATED && m_Target)
    {
        m_Target->TurnOff();
        m_Target = nullptr;
    }
}

int CTurret::HandleMessage(CActor* sender, int message, const void* a, const void* b)
{
    if (message == MESSAGE_TARGET && sender)
    {
        // The old operator is switched off before the new one takes its place, as its reference is
        // lost afterwards.
        ReleaseOperator();
        m_Target = sender;
    }
    return CActor::HandleMessage(sender, message, a, b);
}

void CTurret::HandleHey(CActor&, CActor* subject, const char*, float)
{
    if (!subject)
        return;
    // The player becomes the target whatever the turret's type; the shot count is left as it was.
    if (TypeNameIs(*subject, "Player"))
    {
        ReleaseOperator();
        m_Target = subject;
        return;
    }
    if (m_CurrentType != TYPE_OPERATED || m_ETTy != 1)
        return;
    const CPathFollower* follower = CPathFollower::Find(*subject);
    const CPath*         path     = follower ? follower->Path() : nullptr;
    // A node past the path's end gives no count.
    if (!path || follower->m_CurrentNode < 0 || follower->m_CurrentNode >= path->NodeCount())
        return;
    // The path node the subject is at sets how many shots the operator may fire. It replaces the
    // count rather than adding to it.
    if (const CGamePathNode* node = dynamic_cast<const CGamePathNode*>(path->GetPoint(follower->m_CurrentNode)))
        m_ShotsLeft = node->m_Shot;
}

void CTurret::TurnOn()
{
    CActor::TurnOn();
    if (m_CurrentType == TYPE_OPERATED && m_Target && !m_Target->IsDead())
        m_Target->TurnOn();
    // FireWeapon fires only from the idle mode, so this is what makes the gun ready.
    SetMode(MODE_IDLE);
}

void CTurret::TurnOff()
{
    CActor::TurnOff();
    if (m_CurrentType == TYPE_OPERATED && m_Target && !m_Target->IsDead())
    {
        // A living operator is also let go, so a later TurnOn has nobody to switch on until a new
        // one is given.
        m_Target->TurnOff();
        m_Target = nullptr;
    }
    SetMode(MODE_INACTIVE);
}

void CTurret::HandleEndOfAnimation()
{
    // Replaces the actor's own: a turret raises no end-of-animation cause.
    if (m_pMode && m_pMode->m_CurrentId == MODE_FIRE)
        SetMode(MODE_IDLE);
}

void CTurret::SetTurretType(int type)
{
    m_CurrentType = type;
    m_TTyp        = type;
    // The old target is dropped without being switched off, even if it was an operator.
    m_Target      = nullptr;
}

void CTurret::SetEnemyTurretType(int type)
{
    if (m_CurrentType == TYPE_OPERATED)
        m_ETTy = type;
}

// ---- Tasks ----------------------------------------------------------------------

int CTurret::TaskDetectTargets(CActor& actor)
{
    Turret(actor).DetectTargets();
    return 1;
}
int CTurret::TaskSelectTarget(CActor& actor)
{
    Turret(actor).SelectTarget();
    return 1;
}
int CTurret::TaskFireAtTarget(CActor& actor)
{
    Turret(actor).FireAtTarget();
    return 1;
}

void CTurret::DetectTargets()
{
    if (m_CurrentType != TYPE_AUTOMATIC)
        return;
    // Each pass starts afresh: the target stays empty until SelectTarget has chosen from the new
    // list.
    m_DetectedTargets.clear();
    m_VisionCursor     = 0;
    m_Target           = nullptr;
    // Comparing squares avoids a root. The test below is strict, so a range of 0 detects nobody.
    const float range2 = m_ATRa * m_ATRa;
    for (CBaseAI* ai = CInlineGlobalLister<CBaseAI>::Front(); ai; ai = ai->CInlineGlobalLister<CBaseAI>::NextListed())
    {
        if (ai == this || ai->m_pLevel != m_pLevel || ai->IsHidden() || (ai->m_AIType != 2 && ai->m_AIType != 3))
            continue;
        if ((ai->m_Position - m_Position).LengthSquared() < range2)
            m_DetectedTargets.emplace_back(ai);
    }
}

int CTurret::VisionCheck()
{
    // Returns 1 when there is nothing, or nothing more, to check.
    if (m_CurrentType != TYPE_AUTOMATIC || (m_PublicSettings & PUBLIC_OFF) || m_DetectedTargets.empty() ||
        m_VisionCursor >= int(m_DetectedTargets.size()))
        return 1;
    // One candidate is checked per call. A visible one moves the cursor on; an unseen or vanished
    // one is erased, which brings the next under the same cursor. With A, B, C and B hidden, the
    // cursor goes 0, 1, 1, 2 and the calls return 0, 0, 1, leaving A and C.
    CActor* candidate = m_DetectedTargets[(size_t)m_VisionCursor].get();
    m_VisionTarget    = candidate;
    // Cleared first, so a check that does not report the candidate as visible counts as unseen.
    m_TargetVisible   = 0;
    if (candidate)
        CBaseAI::VisionCheck();
    if (candidate && m_TargetVisible)
        ++m_VisionCursor;
    else
        m_DetectedTargets.erase(m_DetectedTargets.begin() + m_VisionCursor);
    return m_VisionCursor >= int(m_DetectedTargets.size()) ? 1 : 0;
}

void CTurret::SelectTarget()
{
    if (m_CurrentType == TYPE_AUTOMATIC)
    {
        CActor* best  = nullptr;
        float   best2 = 0.0f;
        for (const safe_ptr<CActor>& c : m_DetectedTargets)
        {
            if (!c)
                continue;
            const float d2 = (c->m_Position - m_Position).LengthSquared();
            // The nearest wins, and on equal distances the one earlier in the list. With no
            // candidate left the target becomes null.
            if (!best || d2 < best2)
            {
                best  = c.get();
                best2 = d2;
            }
        }
        m_Target = best;
    }
    else if (m_CurrentType == TYPE_OPERATED && m_Target && m_Target->IsDead())
    {
        // The dead operator is forgotten before the turret switches itself off, so TurnOff finds
        // no target to deal with.
        m_Target    = nullptr;
        m_ShotsLeft = 0;
        TurnOff();
    }
}

void CTurret::FireAtTarget()
{
    if (m_PublicSettings & PUBLIC_OFF)
        return;
    if (m_CurrentType == TYPE_AUTOMATIC)
    {
        // m_OnTarget comes from the latest bone callback, so the shot relies on the last pose
        // having been within the limits.
        if (m_Target && m_OnTarget == 1)
            FireWeapon();
    }
    else if (m_CurrentType == TYPE_OPERATED)
    {
        // With m_ETTy at 0 the operator fires freely; at 1 each shot uses up one of m_ShotsLeft,
        // but only when FireWeapon really entered "Fire".
        if (m_ETTy == 0)
            FireWeapon();
        else if (m_ETTy == 1 && m_ShotsLeft > 0 && FireWeapon() == 1)
            --m_ShotsLeft;
    }
}

int CTurret::FireWeapon()
{
    // A random share of the calls goes through: with m_SFre at 0.25 a draw of 0.2 may fire and 0.6
    // may not, so about one call in four passes.
    const float r = float(x_irand(0, 32768)) / 32767.0f;
    if (r > m_SFre)
        return 0;
    if (m_Target && CActorHealth::Health(*m_Target) <= 0.0f)
        return 0;
    // A shot under way is not restarted, and an inactive turret does not fire.
    if (!m_pMode || m_pMode->m_CurrentId != MODE_IDLE)
        return 0;
    SetMode(MODE_FIRE);
    return 1;
}

// ---- Bone callbacks --------------------------------------------------------------

const matrix4& CTurret::XRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                          void* turret)
{
    return static_cast<CTurret*>(turret)->RotationCallBack(parent, local, offset, bone, CALLBACK_X);
}
const matrix4& CTurret::YRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                          void* turret)
{
    return static_cast<CTurret*>(turret)->RotationCallBack(parent, local, offset, bone, CALLBACK_Y);
}
const matrix4& CTurret::XYRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                           void* turret)
{
    return static_cast<CTurret*>(turret)->RotationCallBack(parent, local, offset, bone, CALLBACK_XY);
}

const matrix4& CTurret::RotationCallBack(const matrix4* parent, const matrix4* local, const vector3&, int, int kind)
{
    // The combined callback shares the yaw bone's matrix.
    matrix4& stored = kind == CALLBACK_X ? m_XMatrix : m_YMatrix;
    // 1. The pivot, raised by the ground offset in the turret's frame.
    const matrix4& toWorld = ObjectToWorld();
    matrix4        pivot   = parent ? *parent * toWorld : toWorld;
    matrix4        turn    = toWorld;
    // Without its translation the matrix turns the offset as a direction, not as a point in the
    // world.
    turn.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    pivot.SetTranslation(pivot.GetTranslation() + turn.TransformDirection(vector3(0.0f, GroundOffset(*this), 0.0f)));
    const vector3 T  = pivot.GetTranslation();
    matrix4       Rp = pivot;
    Rp.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    // 2. The bone's own animated matrix, once.
    if (kind == CALLBACK_X && m_CaptureX == 1 && local)
    {
        // The copy is taken before the target is looked at, so a turret with nothing to aim at
        // returns its animated pose.
        m_CaptureX = 0;
        m_XMatrix  = *local;
    }
    else if (kind == CALLBACK_Y && m_CaptureY == 1 && local)
    {
        m_CaptureY = 0;
        m_YMatrix  = *local;
    }
    // 3. The aim point.
    vector3 A;
    // Without a target, an automatic or operated turret returns the stored matrix and so holds its
    // last pose, while an aim-only one looks at a point straight ahead, along its own negative z.
    if (CActor* target = m_Target.get())
    {
        A = target->m_Position;
        if (const CBaseAI* ai = ActorAs<CBaseAI>(target))
            A.y += GroundOffset(*ai) * ai->m_Scale.y + ai->AimAtHeight() + AimAtHeight();
        if (m_NewAimError == 1)
        {
            // One error lasts until SetupFireMode asks for another, so the gun does not tremble
            // from frame to frame. With m_TErr at 2, each axis is off by up to 1.
            m_NewAimError = 0;
            m_AimError.z  = AimErrorDraw(m_TErr);
            m_AimError.y  = AimErrorDraw(m_TErr);
            m_AimError.x  = AimErrorDraw(m_TErr);
        }
        A += m_AimError;
    }
    else if (m_CurrentType == TYPE_AUTOMATIC || m_CurrentType == TYPE_OPERATED)
        return stored;
    else
        A = m_Position + turn.TransformDirection(vector3(0.0f, 0.0f, -10.0f));
    // 4. The angles in the turret's frame.
    matrix4 inverseOwn = OwnRotation();
    inverseOwn.Transpose(); // a pure rotation
    // The vector runs from the aim point back to the pivot, because the gun faces negative z. A
    // target 10 ahead and 10 up gives (0, -10, 10): yaw 0 and pitch +0.785.
    const vector3 D     = inverseOwn.TransformDirection(T - A);
    float         yaw   = std::atan2(D.x, D.z);
    float         pitch = -std::atan2(D.y, std::sqrt(D.x * D.x + D.z * D.z));
    // 5. The limits of the automatic turret.
    if (m_CurrentType == TYPE_AUTOMATIC)
    {
        // Both angles are tested for either bone, before the yaw bone's pitch is cleared below. An
        // angle beyond its limit is held at the limit, and the gun waits there without firing.
        m_OnTarget = 1;
        if (m_IgMY != 1 && !Limit(yaw, m_MaxY))
            m_OnTarget = 0;
        if (m_IgMX != 1 && !Limit(pitch, m_MaxX))
            m_OnTarget = 0;
    }
    // 6. A two-bone turret's yaw bone turns about y only.
    if (kind == CALLBACK_Y && !m_SingleBone)
        pitch = 0.0f;
    // 7. The matrix.
    const radian3 own       = TurretAngles(*this);
    // Yaw and pitch were measured in the turret's frame, so its own angles are added back; roll is
    // left for later.
    matrix4       M         = matrix4(radian3(pitch + own.pitch, yaw + own.yaw, 0.0f));
    matrix4       inverseRp = Rp;
    // The inverse takes out the rotation the bone inherits from its parents, which would otherwise
    // be applied twice. A pivot that cannot be inverted leaves the matrix as it is.
    if (!inverseRp.Invert())
        inverseRp.Identity();
    M = M * inverseRp;
    for (int i = 0; i < 3; ++i)
    {
        // The actor's scale is put back row by row: x on row 0, y on row 1, z on row 2.
        const float s = i == 0 ? m_Scale.x : i == 1 ? m_Scale.y : m_Scale.z;
        for (int c = 0; c < 3; ++c)
            M(i, c) *= s;
    }
    if (own.roll != 0.0f)
    {
        const matrix4 Z(radian3(0.0f, 0.0f, own.roll));
        M = Z * M;
    }
    M.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    // 8.
    stored = M;
    // The reference is to a member, so it outlives the call, but the next callback using the same
    // matrix overwrites it.
    return stored;
}
