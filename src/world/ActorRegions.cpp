#include "world/ActorRegions.h"

#include "collision/BasicPhysics.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "data/GameServices.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"
#include "world/Region.h"

#include <algorithm>

const char  CActorRegions::m_IdPlaceholder = 0;
const void* CActorRegions::m_Id            = &CActorRegions::m_IdPlaceholder;

namespace
{
constexpr float kProbeHeight  = 0.3f;  // the deepest depth told apart
constexpr float kSurfaceDepth = 0.12f; // at the surface up to this depth

// The box's faces count as inside.
bool Inside(const Intersection::CBox& box, const vector3& p)
{
    return p.x >= box.m_Min.x && p.x <= box.m_Max.x && p.z >= box.m_Min.z && p.z <= box.m_Max.z && p.y >= box.m_Min.y &&
           p.y <= box.m_Max.y;
}

const CRegion* AsFluidRegion(const CActor* a)
{
    if (!a || !(a->m_TypeFlags & CRegion::KIND_REGION) || (a->m_PublicSettings & CActor::PUBLIC_OFF) ||
        !CActor::dynamic_cast_type_is_in_hierarchy(&CRegion::m_dynamic_cast_info, a->dynamic_cast_info()))
        return nullptr;
    const CRegion* r = static_cast<const CRegion*>(a);
    return r->IsFluid() ? r : nullptr;
}
} // namespace

CActorRegions::~CActorRegions() = default;

CActorRegions* CActorRegions::AddRegions(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorRegions>(KIND_UPDATED);
}

float EstimateDepth(const vector3& point, const CActor* const* first, const CActor* const* last)
{
    if (!first)
        return 0.0f;
    const vector3  probe = point + vector3(0.0f, kProbeHeight, 0.0f);
    const CRegion* holds = nullptr;
    for (const CActor* const* a = first; a != last; ++a)
    {
        const CRegion* r = AsFluidRegion(*a);
        if (!r)
            continue;
        if (r->ContainsPoint(probe))
            return kProbeHeight;
        if (!holds && r->ContainsPoint(point))
            holds = r;
    }
    if (!holds)
        return 0.0f;
    // The surface lies between the point and the probe: halve the gap.
    float lo = 0.01f, hi = kProbeHeight - 0.01f, depth = 0.0f;
    for (int round = 0; round < 5 && lo < hi; round++)
    {
        const float mid = (lo + hi) * 0.5f;
        depth           = mid;
        if (holds->ContainsPoint(point + vector3(0.0f, mid, 0.0f)))
            lo = mid + 0.01f;
        else
            hi = mid - 0.01f;
    }
    return depth;
}

void CActorRegions::Update(CActor& actor, float)
{
    const bool          tracking = (actor.m_PublicSettings & CActor::PUBLIC_IN_REGIONS) != 0;
    CCollisionSubspace* subspace = CActor::m_CurrentUpdateInfo.m_pSubspace;
    if ((!tracking && m_Regions.empty()) || !subspace)
        return;
    DebugEventTimers::ActorRegionTimer.Start();
    const vector3 at      = actor.m_Position;
    const bool    refresh = subspace->m_Regions.empty() || !Inside(subspace->m_Box, at);

    const bool wasInFluid = (actor.m_CollisionStatus & STATUS_IN_FLUID) != 0;
    actor.m_CollisionStatus &= u8(~(STATUS_IN_FLUID | STATUS_AT_SURFACE));

    // The list never holds more than the tables do (see below).
    CRegion* previous[MAX_REGIONS];
    int      previousCount = 0;
    for (size_t i = 0; i < m_Regions.size() && previousCount < MAX_REGIONS; i++)
        previous[previousCount++] = m_Regions.Actor(i);
    m_Regions.clear();

    if (tracking && actor.m_pLevel)
    {
        if (refresh)
        {
            // The grid squares list regions whose spheres miss the point by
            // far; only those reaching it or the depth probe above it stay.
            CQuickVectorN<CActor*, CCollisionSubspace::MAX_REGIONS> listed;
            actor.m_pLevel->m_CollisionGrids.ListActors(listed, at, CRegion::KIND_REGION);
            subspace->m_Regions.clear();
            for (CActor* r : listed)
            {
                const float reach = r->m_BoundingRadius + kProbeHeight;
                if ((r->m_Position - at).LengthSquared() <= reach * reach)
                    subspace->m_Regions.push_back(r);
            }
        }
        actor.m_pLevel->FindRegions(m_Regions, at, subspace, &actor);
        // Regions beyond the tables are not taken in at all, so that every
        // entry heard is matched by an exit later.
        if (m_Regions.size() > size_t(MAX_REGIONS))
        {
            GameServices::ReportSeriousError("More than %i regions overlap in one place.", int(MAX_REGIONS));
            m_Regions.resize(MAX_REGIONS);
        }
    }

    CRegion* entered[MAX_REGIONS];
    int      enteredCount = 0;
    bool     inFluid      = false;
    for (size_t i = 0; i < m_Regions.size(); i++)
    {
        CRegion* r = m_Regions.Actor(i);
        if (!r)
            continue;
        CRegion** known = std::find(previous, previous + previousCount, r);
        if (known != previous + previousCount)
            *known = previous[--previousCount];
        else if (enteredCount < MAX_REGIONS)
            entered[enteredCount++] = r;
        if (r->IsFluid())
            inFluid = true;
    }

    if (inFluid)
        actor.m_CollisionStatus |= STATUS_IN_FLUID;
    CFloatingPhysics* floating = actor.AddFloatingPhysics();
    if (floating)
    {
        float depth = 0.0f;
        if (inFluid && floating->m_Values[CFloatingPhysics::SURFACE_DAMPING] != 0.0f)
            depth = EstimateDepth(at, subspace->m_Regions.begin(), subspace->m_Regions.end());
        floating->m_Values[CFloatingPhysics::DEPTH] = depth;
        if (depth > 0.0f && depth <= kSurfaceDepth)
            actor.m_CollisionStatus |= STATUS_AT_SURFACE;
        if (inFluid && !wasInFluid)
        {
            actor.AddPhysics();
            if (actor.m_pPhysics)
                actor.m_pPhysics->m_Velocity.y *= 1.0f - floating->m_Values[CFloatingPhysics::ENTRY_DAMPING];
        }
    }

    // Every exit before any entry.
    DebugEventTimers::LinksTimer.Start();
    for (int i = 0; i < previousCount; i++)
        if (CRegion* r = previous[i])
        {
            actor.HandleExitFromRegion(*r);
            r->HandleExitByActor(actor);
        }
    for (int i = 0; i < enteredCount; i++)
    {
        actor.HandleEntryIntoRegion(*entered[i]);
        entered[i]->HandleEntryByActor(actor);
    }
    DebugEventTimers::LinksTimer.TrueEnd();
    DebugEventTimers::ActorRegionTimer.TrueEnd();
}

char* CActorRegions::Summarize(char* buffer, int size) const
{
    if (size <= 0)
        return buffer;
    *buffer         = 0;
    char*       p   = buffer;
    const char* end = buffer + size;
    for (size_t i = 0; i < m_Regions.size(); i++)
        if (const CRegion* r = m_Regions.Actor(i))
            p = SummaryAppend(p, end, "Region: %s\n", r->IdText());
    return p;
}
