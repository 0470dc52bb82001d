/*
 * Implements the base actor: its defaults, its life cycle, the causes it raises into links, and
 * its places in the level's collision, update and render grids. Setup comes first, then Begin,
 * then Update each frame; Setup and Begin pass on to the children, and private flags keep each
 * from doing its own work twice. Behaviours hang in one list per kind; Update runs the updated
 * ones, then handles a change of carrier, the children, the channels and the push-out check.
 * Hiding, colliding and ending change flags that the grid placement methods read. End leaves
 * deletion to the level.
 */
#include "actors/Actor.h"

#include "actors/ActorLinks.h"
#include "actors/ActorTimers.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ChannelConnection.h"
#include "collision/ActorMover.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "collision/physics/BasicPhysicsBehaviour.h"
#include "collision/physics/GroundInfo.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "links/Link.h"
#include "links/LinkCauseIterator.h"
#include "render/ActorDrawInfo.h"
#include "world/ActorRegions.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <new>

CActor::CCount                       CActor::m_TotalCount = {0, 0};
CActor::CUpdateInfo                  CActor::m_CurrentUpdateInfo;
// The null parent marks the root, where dynamic_cast_type_is_in_hierarchy stops walking.
const CActor::dynamic_cast_info_type CActor::m_dynamic_cast_info = {nullptr};

const vector3 CActor::m_XAxis(1.0f, 0.0f, 0.0f);
const vector3 CActor::m_YAxis(0.0f, 1.0f, 0.0f);
const vector3 CActor::m_ZAxis(0.0f, 0.0f, 1.0f);
// An unrotated actor faces down negative z, with x to its right and y up.
const vector3 CActor::m_Forward(0.0f, 0.0f, -1.0f);
const vector3 CActor::m_Backward(0.0f, 0.0f, 1.0f);
const vector3 CActor::m_Rightward(1.0f, 0.0f, 0.0f);
const vector3 CActor::m_Leftward(-1.0f, 0.0f, 0.0f);
const vector3 CActor::m_Upward(0.0f, 1.0f, 0.0f);
const vector3 CActor::m_Downward(0.0f, -1.0f, 0.0f);
const vector3 CActor::m_ZeroVector(0.0f, 0.0f, 0.0f);

// Set to 1 while Update does an actor's own work and 0 while it updates the children. It is a
// flag, not a counter: a child's Update leaves it 0, so the parent has to set it again afterwards.
int           IsDoingBaseUpdate = 0;
const radian3 ZeroRotations(0.0f, 0.0f, 0.0f);
// cos(pi/3) and cos(5 pi/6), exact so that a normal of y 0.5 is a floor.
const float Cosine_SlopeToConsiderWall    = 0.5f;
const float Cosine_SlopeToConsiderCeiling = -0.8660254f;

namespace
{
// The game settings' actor defaults: every distance unlimited, updated every
// frame.
constexpr float kDefaultDistance       = 1e28f;
constexpr u8    kDefaultDeferredUpdate = 0;

// The data of cause 8: updated again, no longer updated.
const int kUpdatedAgain    = 1;
const int kNoLongerUpdated = 2;
} // namespace

// ---- Construction and destruction -------------------------------------------

CActor::CActor()
    : m_pParent(nullptr), m_pGeometry(nullptr), m_pCollisionGeometry(nullptr), m_pPhysics(nullptr),
      m_pFloatingPhysics(nullptr), m_pAngularPhysics(nullptr), m_pMode(nullptr), m_pLinks(nullptr),
      m_pDrawInfo(nullptr), m_pTypeInfo(nullptr), m_pChannelConnections(nullptr), m_pTimeEvents(nullptr)
{
    // Rotation starts in angle form, but the quaternion is made identity too, so both forms agree
    // on no rotation.
    m_Rotation.m_UsesQuaternion = 0;
    m_Rotation.m_Quaternion.Identity();
    m_Rotation.m_Angles.Zero();
    Initialize();
    m_TotalCount.m_Current++;
    // The peak only grows: with 5 actors alive, deleting one and making another leaves it at 5.
    if (m_TotalCount.m_Current > m_TotalCount.m_Peak)
        m_TotalCount.m_Peak = m_TotalCount.m_Current;
}

// A failed allocation gives null instead of throwing, so callers have to test the result.
CActor* CActor::Make() { return new (std::nothrow) CActor; }

// Sets plain state only and leaves the owned pointers alone; the constructor nulls those itself.
// It forgets grid handles and behaviour lists without releasing them, so it may only run on an
// actor that has neither.
void CActor::Initialize()
{
    m_RenderOrder          = 0;
    m_UpdateOrder          = 0;
    m_UpdateListIndex      = 0;
    m_RenderListIndex      = 0;
    m_DirtyFlags           = DIRTY_ALL;
    m_StateFlags           = 0;
    m_TypeFlags            = 0;
    m_Flags                = 0;
    m_PublicSettings       = 0;
    m_GameSpecificSettings = 0;
    m_PrivateFlags         = 0;
    m_Position.Zero();
    m_BoundingRadius          = 0.0f;
    m_pLevel                  = nullptr;
    m_UpdateDistance          = kDefaultDistance;
    m_NormalDrawDistance      = kDefaultDistance;
    m_MaxDrawDistance         = kDefaultDistance;
    m_UpdateCost              = 0.0f;
    m_PreviousCollisionStatus = 0;
    m_CollisionStatus         = 0;
    m_TransformKind           = TRANSFORM_TRANSLATED;
    m_GroupNumber             = 0;
    m_AnimationFinished       = 0;
    m_AnimationLock           = 0;
    m_NudgedThisFrame         = 0;
    m_NudgedLastFrame         = 0;
    m_JustReset               = 0;
    m_ParticlesSuppressed     = 1;
    m_TimeSource              = 0;
    m_DeferredUpdate          = kDefaultDeferredUpdate;
    m_RenderOffset            = 0.0f;
    m_Orientation.Zero();
    m_Movement.Zero();
    m_Shove.Zero();
    m_ObjectToWorld.Identity();
    m_WorldToObject.Identity();
    m_UpdateInterval      = 0.01666f;
    m_LastUpdateTime      = 0.0f;
    m_InstanceId          = 0;
    m_SolidMask           = 0;
    m_GhostMask           = 0;
    m_IgnoreMask          = 0;
    m_CollisionGridHandle = nullptr;
    m_RenderGridHandle    = nullptr;
    m_UpdateGridHandle    = nullptr;
    for (CActorBehaviour*& head : m_Behaviours)
        head = nullptr;
    ForceRefresh();
    ResetScale();
}

// The setters called with null near the end release what they hold, while the other members are
// deleted directly.
CActor::~CActor()
{
    // A child deleted on its own leaves no dangling link in its parent.
    if (m_pParent)
        m_pParent->PrivatelyDetachChild(this);
    // Needs m_pLevel and the grid handles still in place, since the removal does nothing without
    // them.
    RemoveGridPlacements();
    // A parent destroys its children.
    while (CActor* child = m_Children.first())
    {
        // Detached before deletion, so that first() yields another child on the next round and
        // never a deleted one.
        PrivatelyDetachChild(child);
        delete child;
    }
    // Leave the carrier, then let the passengers go.
    if (CActorCarrier* carrier = CActorCarrier::Find(*this))
    {
        carrier->RemoveCarrier(*this);
        carrier->RemoveAllPassengers(*this);
    }
    if (m_pChannelConnections)
    {
        // The record owns its connections: each is deleted before the record that lists them.
        for (CChannelConnection* c : m_pChannelConnections->m_ChannelConnections)
            delete c;
        delete m_pChannelConnections;
        m_pChannelConnections = nullptr;
    }
    delete m_pDrawInfo;
    m_pDrawInfo = nullptr;
    delete m_pPhysics;
    m_pPhysics = nullptr;
    for (CActorBehaviour*& head : m_Behaviours)
        CActorBehaviour::ClearList(head);
    m_pLinks = nullptr;
    m_TotalCount.m_Current--;
    delete m_pAngularPhysics;
    m_Pusher = nullptr;
    delete m_pFloatingPhysics;
    delete m_pCollisionGeometry;
    SetGeometry(nullptr);
    SetTimeEvents(nullptr);
    // Going through the setter gives back the reference taken on the type info.
    SetActorTypeInfo(nullptr);
    // The safe-pointer ring is cleared by the base's destructor, last.
}

// Walks from INFO up through its parents, comparing addresses. A type counts as in its own
// hierarchy, and a null INFO gives false.
bool CActor::dynamic_cast_type_is_in_hierarchy(const dynamic_cast_info_type* wanted, const dynamic_cast_info_type* info)
{
    for (; info; info = info->m_pParent)
        if (info == wanted)
            return true;
    return false;
}

void CActor::SetActorTypeInfo(const CActorTypeInfo* t)
{
    // Setting the same type again must not reach the release below, which could drop the last
    // reference before a new one is taken.
    if (t == m_pTypeInfo)
        return;
    if (m_pTypeInfo)
        m_pTypeInfo->RemoveReference();
    m_pTypeInfo = t;
    if (t)
        t->AddReference();
}

// Names that begin with '<' are placeholders. This class knows none, so it warns and returns null;
// other names, null included, come back unchanged. Callers must cope with null.
const char* CActor::ChooseActorTypeName(const char* name)
{
    if (name && name[0] == '<')
    {
        GameServices::LogWarning("Actor placeholder not recognized: %s", name);
        return nullptr;
    }
    return name;
}

// Follows the same placeholder rule as ChooseActorTypeName.
const char* CActor::ChooseParticleName(const char* name)
{
    if (name && name[0] == '<')
    {
        GameServices::LogWarning("Particle placeholder not recognized: %s", name);
        return nullptr;
    }
    return name;
}

// ---- Behaviours ---------------------------------------------------------------

CActorBehaviour* CActor::AddBehaviour(CActorBehaviour* behaviour)
{
    // Kind() indexes the array of list heads directly, so it has to be a valid kind.
    behaviour->InsertIntoList(m_Behaviours[behaviour->Kind()]);
    if (behaviour->Kind() == CActorBehaviour::KIND_RENDERED)
        EvaluateRenderSimplicity();
    return behaviour;
}

// Only unlinks: the caller gets the behaviour back and has to delete it, as Update does. Null
// means it was not in this actor's list.
CActorBehaviour* CActor::RemoveBehaviour(CActorBehaviour* behaviour)
{
    return behaviour->RemoveFromList(m_Behaviours[behaviour->Kind()]) ? behaviour : nullptr;
}

CActorBehaviour* CActor::RemoveFirstBehaviour(CActorBehaviour::BehaviourKindType kind, const void* id)
{
    return CActorBehaviour::RemoveFromList(m_Behaviours[kind], id);
}

void CActor::TurnOnBehaviours()
{
    for (CActorBehaviour* head : m_Behaviours)
        CActorBehaviour::TurnOnBehaviours(*this, head);
}

void CActor::TurnOffBehaviours()
{
    for (CActorBehaviour* head : m_Behaviours)
        CActorBehaviour::TurnOffBehaviours(*this, head);
}

void CActor::ResetBehaviours()
{
    for (CActorBehaviour* head : m_Behaviours)
        CActorBehaviour::ResetBehaviours(*this, head);
}

// ---- Causes ---------------------------------------------------------------------

// The type's links first, then the instance's; causes below 32 are filtered
// by each list's mask first. Pending events join the actor's link record;
// records of causes that start recharging join its list (or become it).
void CActor::HandleCause(short cause, CActor* other, const void* data)
{
    // Both Trigger calls below work on this one list head; it is null when the actor has no link
    // record or nothing is recharging.
    CRechargingCause* recharging = m_pLinks ? m_pLinks->m_Recharging.m_pHead : nullptr;
    const CLinks*     typeLinks  = m_pTypeInfo ? m_pTypeInfo->m_pGeneralLinks : nullptr;
    if (typeLinks && typeLinks->MayHave(cause))
        if (CPendingEvent* pending =
                typeLinks->Trigger(cause, CActorLinks::LevelOf(*this), other, this, data, recharging))
            CActorLinks::AddActorLinks(*this)->m_PendingEvents.Add(pending);
    // The record is read afresh here, because events of the type's links may have added or removed
    // it.
    if (m_pLinks && m_pLinks->m_Links.MayHave(cause))
    {
        const CLinks&  links   = m_pLinks->m_Links;
        CPendingEvent* pending = links.Trigger(cause, CActorLinks::LevelOf(*this), other, this, data, recharging);
        // The links' events may have removed the actor's link record.
        if (pending)
            CActorLinks::AddActorLinks(*this)->m_PendingEvents.Add(pending);
    }
    // Covers the case where no list existed to join. An actor without a link record whose type
    // link starts recharging gets a record here, with the new list as its head.
    if (recharging && (!m_pLinks || !m_pLinks->m_Recharging.m_pHead))
        CActorLinks::AddActorLinks(*this)->m_Recharging.m_pHead = recharging;
}

// Looks at the instance's links before the type's, the reverse of HandleCause. On success the
// iterator stands at the first match.
bool CActor::FindFirstCause(short cause, CLinkCauseIterator& it) const
{
    if (it.Begin(m_pLinks ? &m_pLinks->m_Links : nullptr, cause))
        return true;
    return it.Begin(m_pTypeInfo ? m_pTypeInfo->m_pGeneralLinks : nullptr, cause);
}

void CActor::HandleChangeInUpdateStatus(int updating)
{
    // The data is passed by address, so it points to constants that outlive the call.
    HandleCause(CAUSE_UPDATE_STATUS, nullptr, updating ? &kUpdatedAgain : &kNoLongerUpdated);
}

void CActor::HandleChangeInRenderStatus(int rendering)
{
    // Particles show when the actor is rendered or when the keep-visible flag is set; with
    // RENDERING 0 and the flag set they are not suppressed.
    SuppressParticles(!(rendering > 0 || (m_PrivateFlags & PRIVATE_KEEP_PARTICLES_VISIBLE)));
}

// Behaviours and the path follower are resumed even if the actor was already on, but the cause is
// raised only on a real change from off to on.
void CActor::TurnOn()
{
    TurnOnBehaviours();
    if (CPathFollower* follower = CPathFollower::Find(*this))
        follower->Unpause();
    if (m_PublicSettings & PUBLIC_OFF)
    {
        // Cleared before the cause is raised, so an event that asks for the state sees the actor
        // on.
        m_PublicSettings &= ~u32(PUBLIC_OFF);
        HandleCause(CAUSE_TURN_ON, nullptr, nullptr);
    }
}

void CActor::TurnOff()
{
    if (m_PublicSettings & PUBLIC_OFF)
        return;
    // Set before anything else runs, so a behaviour or event that calls TurnOff again returns at
    // once.
    m_PublicSettings |= PUBLIC_OFF;
    TurnOffBehaviours();
    HandleCause(CAUSE_TURN_OFF, nullptr, nullptr);
}

void CActor::HandlePortalCrossed(CPortal*, CActor*)
{
    // Empties the list of regions but keeps the behaviour itself.
    if (CActorBehaviour* b = FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id))
        static_cast<CActorRegions*>(b)->m_Regions.clear();
}

// ---- Life cycle -------------------------------------------------------------------

void CActor::Setup()
{
    // The block runs once per actor. The loop over the children stands outside it, so a repeated
    // call still reaches children attached since the first one.
    if (!(m_PrivateFlags & PRIVATE_SET_UP))
    {
        if (m_TypeFlags & TYPE_IMMOVABLE)
            m_PublicSettings |= PUBLIC_IMMOVABLE;
        CreateModeTableLookup();
        // The type's geometry, with the collision octree its file may hold.
        if (!(m_PrivateFlags & PRIVATE_ENDED) && GeometryFileName()[0])
            LoadGeometry(GeometryFileName(), 1);

        // Regions: a buoyant actor takes part unless it never does.
        if (m_pFloatingPhysics && !(m_PrivateFlags & PRIVATE_NEVER_IN_REGIONS))
        {
            const float* v = m_pFloatingPhysics->m_Values;
            if (v[0] > 0.0f || (!(m_TypeFlags & TYPE_NO_PLACEMENT_NOTES) && v[5] > 0.0f))
                m_PublicSettings |= PUBLIC_IN_REGIONS;
        }
        // Tested only now because the buoyancy check above may just have set the flag.
        if (m_PublicSettings & PUBLIC_IN_REGIONS)
            CActorRegions::AddRegions(*this);

        // Later rotations turn about the placed axes.
        if (m_PublicSettings & PUBLIC_ROTATION_IS_ORIENTATION)
        {
            radian3 placed;
            // The angles have to be read before they are zeroed. An actor placed at 90 degrees
            // about y ends with that as its orientation and a rotation of zero.
            GetRotations(&placed);
            SetOrientation(placed);
            SetRotations(ZeroRotations);
        }

        // Comes after the swap above, so the record is added with the orientation set and the
        // rotation already zero.
        if (m_PublicSettings & PUBLIC_REMEMBER_INITIAL_VALUES)
            CActorInitialValues::AddInitialValues(*this);
        // The path named by id in the level's paths.
        if (CActorPath* path = CActorPath::Find(*this); path && path->m_PathId != 0 && !path->m_pPath)
        {
            // A missing level or path set counts as not found and ends in the warning; the actor
            // then simply has no path.
            const CPath* found =
                m_pLevel && m_pLevel->m_pPaths ? m_pLevel->m_pPaths->PathWithId(path->m_PathId) : nullptr;
            if (found)
                SetupPath(found);
            else
                GameServices::LogWarning("Could not find path id %i", path->m_PathId);
        }

        // The initial on/off state: clearing or setting the bit first makes
        // the call switch and raise its cause.
        if (m_PublicSettings & PUBLIC_OFF)
        {
            m_PublicSettings &= ~u32(PUBLIC_OFF);
            TurnOff();
        }
        else
        {
            m_PublicSettings |= PUBLIC_OFF;
            TurnOn();
        }

        SetGridPlacements();
        CLinkCauseIterator it;
        // Records once that the instance or its type has a link for this cause.
        if (FindFirstCause(CAUSE_UPDATE_STATUS, it))
            m_PrivateFlags |= PRIVATE_WANTS_UPDATE_STATUS;
        CActorMover::AddMover(*this);
        // An immovable type gets a friction of 1 unless it already has one: 0 or no physics
        // becomes 1, while 0.4 stays. AddPhysics must leave m_pPhysics set, as the next line
        // writes through it.
        if ((m_TypeFlags & TYPE_IMMOVABLE) && (!m_pPhysics || m_pPhysics->m_Friction == 0.0f))
        {
            AddPhysics();
            m_pPhysics->m_Friction = 1.0f;
        }
    }
    m_PrivateFlags |= PRIVATE_SET_UP;
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c))
        if (!(c->m_PrivateFlags & PRIVATE_SET_UP))
            c->Setup();
}

void CActor::Begin()
{
    if (m_PrivateFlags & PRIVATE_BEGUN)
        return;
    // Set first, so that an event of the begin cause that calls Begin again finds it done. The
    // grids and the world sphere are brought up to date before that cause is raised.
    m_PrivateFlags |= PRIVATE_BEGUN;
    SetGridPlacements();
    if (m_pCollisionGeometry)
        m_pCollisionGeometry->SetSphere(this);
    RefreshWorldSphere();

    HandleCause(CAUSE_BEGIN, nullptr, nullptr);
    if (CPlatformBehaviour* platform = CPlatformBehaviour::Find(*this))
        platform->Begin(*this);

    // Children begin after their parent's own cause and platform, and those already begun are
    // skipped.
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c))
        if (!(c->m_PrivateFlags & PRIVATE_BEGUN))
            c->Begin();
    // A class with a single mode shows that mode's animation without
    // entering it.
    if (!(m_pMode && m_pMode->m_pCurrentRow))
        if (const CActorModeInfo* table = ModeTable(); table && table[0].m_Id != 0 && table[1].m_Id == 0)
            PlayAnyModeAnimationFrom(table[0].m_Id);
    // Clears a collision flag that no shape backs.
    if (!m_pCollisionGeometry)
        SetCollides(false);
    WarnAboutScale();
    EvaluateRenderSimplicity();
}

// Only actors that collide are expected to be scaled the same on every axis.
void CActor::WarnAboutScale() const
{
    if (!(m_SolidMask || m_GhostMask) || !m_pCollisionGeometry || (m_TypeFlags & TYPE_NO_PLACEMENT_NOTES))
        return;
    const vector3& s = m_Scale;
    if (s.x == s.y && s.y == s.z)
        return;
    // Difference as a share of the first value, without sign. A zero first value would divide by
    // zero, so it gives 1000, which lands in the worst band.
    auto relative = [](float a, float b)
    {
        if (a == 0.0f)
            return 1000.0f;
        float r = (a - b) / a;
        return r < 0.0f ? -r : r;
    };
    float m = relative(s.x, s.y);
    // The largest of the three pairs counts. For a scale of 1, 1.1, 1 they give 0.1, about 0.09
    // and 0, so the actor is called worryingly scaled.
    if (float d = relative(s.y, s.z); d > m)
        m = d;
    if (float d = relative(s.z, s.x); d > m)
        m = d;
    const char* format = nullptr;
    // Tested from the worst band down, so the first match wins. Below 0.01 no warning is given: 1
    // against 1.005 passes silently.
    if (m >= 0.2f)
        format = "%s is BADLY non-uniformly scaled[%7.2f,%7.2f,%7.2f] at [%4.0f,%4.0f,%4.0f]";
    else if (m >= 0.08f)
        format = "%s is worryingly non-uniformly scaled[%7.2f,%7.2f,%7.2f] at [%4.0f,%4.0f,%4.0f]";
    else if (m >= 0.01f)
        format = "%s is mildy non-uniformly scaled[%7.2f,%7.2f,%7.2f] at [%4.0f,%4.0f,%4.0f]";
    if (format)
        GameServices::LogWarning(format, IdText(), double(s.x), double(s.y), double(s.z), double(m_Position.x),
                                 double(m_Position.y), double(m_Position.z));
}

void CActor::Update(float dt)
{
    IsDoingBaseUpdate = 1;
    // Setting the flag after the warning keeps it from being repeated every frame; it also means
    // that a later Setup skips the actor's own part.
    if (!(m_PrivateFlags & PRIVATE_SET_UP))
    {
        GameServices::LogWarning("Never setup: %s", IdText());
        m_PrivateFlags |= PRIVATE_SET_UP;
    }
    if (!(m_PrivateFlags & PRIVATE_BEGUN))
    {
        GameServices::LogWarning("Begin() never called for: %s", IdText());
        m_PrivateFlags |= PRIVATE_BEGUN;
    }

    CCollisionSubspace subspace;

    // Last frame's values are saved before the current ones are cleared; swapping the lines would
    // lose them.
    m_NudgedLastFrame         = m_NudgedThisFrame;
    m_NudgedThisFrame         = 0;
    m_JustReset               = 0;
    m_PreviousCollisionStatus = m_CollisionStatus;
    // Bits 16 and 32 outlast the frame: a status of 53 becomes 48.
    m_CollisionStatus &= 16 | 32;

    CUpdateInfo& info = m_CurrentUpdateInfo;
    info.m_PhysicsStep.Zero();
    // PushOutCheck measures from here how far the actor got during this frame.
    info.m_StartPosition = m_Position;
    info.m_PushOutArmed  = (m_PrivateFlags & PRIVATE_SHOVE_PENDING) ? 1 : 0;

    // A frame whose moves found no ground.
    if (CGroundInfo* ground = CGroundInfo::Find(*this); ground && ground->m_Tracking && !ground->m_HasGround)
        ground->m_FramesWithoutGround++;

    // Collisions during the move name the carrier anew.
    if (m_StateFlags & STATE_HAS_CARRIER)
        CActorCarrier::RemoveCarrierFrom(*this);

    // The updated behaviours in list order; an ended one is unlinked and
    // deleted instead. The successor is read first, so a behaviour may end
    // itself or add others.
    if (CActorBehaviour* b = m_Behaviours[CActorBehaviour::KIND_UPDATED])
    {
        info.m_pSubspace = &subspace;
        while (b)
        {
            CActorBehaviour* next = b->Next();
            if (b->HasEnded())
            {
                // Deleted only if it really was in the list, since otherwise this actor has no
                // claim to it.
                if (RemoveBehaviour(b))
                    delete b;
            }
            else
                b->Update(*this, dt);
            b = next;
        }
        // The subspace is a local of this call, so the shared record must not keep its address.
        m_CurrentUpdateInfo.m_pSubspace = nullptr;
    }

    if (CActorCarrier* carrier = CActorCarrier::Find(*this))
    {
        CActor* previous = carrier->m_PreviousCarrier;
        // The carrier was dropped before the move and may have been named again by a collision.
        // Standing on the same one as before raises nothing; stepping off it reports a change from
        // that carrier to null.
        if (previous != carrier->m_pCarrier)
        {
            CActor* current = carrier->m_pCarrier;
            HandleCarrierChange(previous, current);
            carrier->m_PreviousCarrier = current;
        }
    }

    if (!m_Children.empty())
    {
        IsDoingBaseUpdate = 0;
        UpdateChildren(dt);
        IsDoingBaseUpdate = 1;
    }

    // Skipped when there are neither connections nor driven parts.
    if (m_pChannelConnections &&
        (!m_pChannelConnections->m_ChannelConnections.empty() || !m_pChannelConnections->m_DrivenMachineParts.empty()))
        DriveMachineParts(dt);

    if (m_CurrentUpdateInfo.m_PushOutArmed)
        PushOutCheck();
    IsDoingBaseUpdate = 0;
}

// After a shove, an actor that did not get out of the way by most of the
// push is pushed on, and crushed when it moved less still.
void CActor::PushOutCheck()
{
    const CUpdateInfo& info   = m_CurrentUpdateInfo;
    CActor*            pusher = m_Pusher;
    if (!(m_PublicSettings & PUBLIC_PUSH_OUT_CHECK) || (pusher && !(pusher->m_PublicSettings & PUBLIC_MAY_PUSH)))
    {
        m_Pusher = nullptr;
        return;
    }
    // P is how far the actor moved along the push and D how far it should have; this needs a
    // direction of unit length. With D 10, a P of 9.6 is enough, 9 brings a further shove of 0.95,
    // and 5 brings one of 4.75 and crushing, as it is below 8.
    float p = Dot(m_Position - info.m_StartPosition, info.m_PushOutDirection);
    float d = info.m_PushOutDepth;
    if (p >= 0.95f * d)
    {
        m_Pusher = nullptr;
        return;
    }
    vector3 direction = info.m_PushOutDirection;
    GetShoved(direction * (0.95f * (d - p)), pusher, nullptr);
    if (p < 0.8f * d)
    {
        // The pusher may be null; the actor is then still crushed, with nobody named.
        if (pusher)
            pusher->HandleCrushingOther(*this);
        HandleBeingCrushed(pusher);
    }
}

// The record comes with the behaviour that applies gravity and moves the
// actor by its velocity.
void CActor::AddPhysics()
{
    if (!m_pPhysics)
        CActorBasicPhysicsBehaviour::AddActorBasicPhysics(*this);
}

void CActor::End()
{
    if (m_PrivateFlags & PRIVATE_ENDED)
        return;
    m_PublicSettings |= PUBLIC_HIDDEN;
    // From here on the three placement methods refuse to add the actor, so a later
    // SetGridPlacements cannot bring it back.
    m_PrivateFlags |= PRIVATE_ENDED;
    RemoveGridPlacements();
    EndFollowingParticles(nullptr);
    // The level removes and deletes it at its next clean-up.
    if (m_pLevel)
        m_pLevel->EndActor(this);
}

void CActor::SetActive(int active)
{
    bool hidden = IsHidden();
    // Already in the wanted state: only the grids are refreshed, and a running hide timer is left
    // alone.
    if (active ? !hidden : hidden)
    {
        SetGridPlacements();
        return;
    }
    CActorTimers* timers = static_cast<CActorTimers*>(FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
    if (active)
    {
        m_PublicSettings &= ~u32(PUBLIC_HIDDEN);
        SuppressParticles(false);
        if (timers)
            timers->m_HideTime = 0.0f;
    }
    else
    {
        m_PublicSettings |= PUBLIC_HIDDEN;
        SuppressParticles(true);
        if (timers)
            timers->m_HideTime = -1.0f;
    }
    m_PrivateFlags &= ~u32(PRIVATE_HIDE_TIMER);
    SetGridPlacements();
}

// Zero shows the actor, a positive time hides it for that long, and a negative one hides it
// without starting a timer.
void CActor::Hide(float seconds)
{
    if (seconds == 0.0f)
        SetActive(1);
    else
    {
        // Has to come before the timer is set, because SetActive resets the hide time and clears
        // the timer flag.
        SetActive(0);
        if (seconds > 0.0f)
            CActorTimers::AddTimers(*this)->SetHideTimer(*this, seconds);
    }
    // Repeated after the timer is set: the timer flag is what lets a hidden actor stay in the
    // update grids.
    SetGridPlacements();
}

void CActor::UpdateHideTimer(float dt)
{
    CActorTimers* timers = static_cast<CActorTimers*>(FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
    if (!timers)
        return;
    // With 0.5 left, a step of 0.2 stores 0.3; once the result is zero or less the actor is shown
    // and nothing is stored here.
    float left = timers->m_HideTime - dt;
    if (left <= 0.0f)
        SetActive(1);
    else
        timers->m_HideTime = left;
}

void CActor::SetCollision(float radius, int addSphere)
{
    if (!m_pCollisionGeometry)
        m_pCollisionGeometry = new CCollisionGeometry;
    // An existing shape is emptied and reused, so earlier parts do not pile up.
    m_pCollisionGeometry->Clear();
    if (addSphere)
        m_pCollisionGeometry->AddSpherePart(radius, *this);
    // This bounding sphere is set even when no sphere part was added.
    m_pCollisionGeometry->m_LocalSphere     = sphere(vector3(0.0f, 0.0f, 0.0f), radius);
    m_pCollisionGeometry->m_SphereIsCurrent = 1;
    // The shape must exist by now, since SetCollides would otherwise turn collisions off.
    if ((m_SolidMask || m_GhostMask) && !(m_PrivateFlags & PRIVATE_NEVER_COLLIDES))
        SetCollides(true);
    RefreshWorldSphere();
}

// Collisions can only be on while the actor has a shape.
void CActor::SetCollides(bool on)
{
    const u32 was = m_PublicSettings;
    if (on && m_pCollisionGeometry)
        m_PublicSettings |= PUBLIC_COLLIDES;
    else
        m_PublicSettings &= ~u32(PUBLIC_COLLIDES);
    // The grids are touched only when the flag really changed.
    if (was != m_PublicSettings)
        SetGridPlacements();
}

// The level's three grid sets: collision (actors with a collision shape, and
// regions), update and render (top actors only; the parent does its
// children's work).
void CActor::SetCollisionGridPlacement()
{
    if (m_pLevel && !(m_PrivateFlags & PRIVATE_ENDED) &&
        (m_pCollisionGeometry || (m_PublicSettings & PUBLIC_COLLIDES) || (m_TypeFlags & 0x80)))
        m_pLevel->m_CollisionGrids.AddActor(*this, m_CollisionGridHandle);
    else
        RemoveCollisionGridPlacement();
}

void CActor::SetUpdateGridPlacement()
{
    // A hidden or never-updating actor stays out of the update grids, except while a hide timer
    // runs: it needs updates to be shown again.
    const bool idle =
        (m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NEVER_UPDATES)) && !(m_PrivateFlags & PRIVATE_HIDE_TIMER);
    if (!m_pLevel || m_pParent || idle || (m_PrivateFlags & PRIVATE_ENDED))
        RemoveUpdateGridPlacement();
    else
        m_pLevel->m_UpdateGrids.AddActor(*this, (m_PublicSettings & PUBLIC_ALWAYS_UPDATES) ? 1e28f : m_UpdateDistance,
                                         m_UpdateGridHandle);
}

void CActor::SetRenderGridPlacement()
{
    // Failing one of these conditions also takes out an actor that was placed earlier.
    if (m_pLevel && !m_pParent && !(m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED)) &&
        !(m_PrivateFlags & (PRIVATE_NOTHING_TO_RENDER | PRIVATE_ENDED)))
        m_pLevel->m_RenderGrids.AddActor(*this, m_RenderGridHandle);
    else
        RemoveRenderGridPlacement();
}

void CActor::RemoveCollisionGridPlacement()
{
    // No handle means not placed, so repeated removal does nothing. The level must still be set,
    // or the placement would stay behind.
    if (m_CollisionGridHandle && m_pLevel)
        m_pLevel->m_CollisionGrids.RemoveActor(*this, m_CollisionGridHandle);
}

void CActor::RemoveUpdateGridPlacement()
{
    if (m_UpdateGridHandle && m_pLevel)
        m_pLevel->m_UpdateGrids.RemoveActor(*this, m_UpdateGridHandle);
}

void CActor::RemoveRenderGridPlacement()
{
    if (m_RenderGridHandle && m_pLevel)
        m_pLevel->m_RenderGrids.RemoveActor(*this, m_RenderGridHandle);
}

// Call this after changing a flag, parent or level that the placements depend on. Each of the
// three decides for itself whether to add or remove, so extra calls are allowed.
void CActor::SetGridPlacements()
{
    SetCollisionGridPlacement();
    SetRenderGridPlacement();
    SetUpdateGridPlacement();
}

// Ignores the flags and takes the actor out of all three sets, as End and the destructor need.
void CActor::RemoveGridPlacements()
{
    RemoveCollisionGridPlacement();
    RemoveRenderGridPlacement();
    RemoveUpdateGridPlacement();
}
