// The level's collision and region queries: candidates from the collision
// grids (or a list prepared by the caller) pass cheap tests on stamps, masks
// and bounds before the actors' exact tests improve one collision record.
#include "actors/Actor.h"
#include "actors/ActorList.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/CollisionPart.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"
#include "world/Region.h"

namespace
{
constexpr int   kCandidates = CCollisionSubspace::MAX_ACTORS;
// Contact times are fractions of the move, so a real contact between 0 and 1 is earlier than this
// starting value and replaces it.
constexpr float kNoContact  = 100000.0f;

typedef CQuickVectorN<CActor*, kCandidates> CCandidates;

// Stops the timer on each way out, early returns included. HandleGhostCollisions holds one while
// HandleMoveCollision opens another on the same timer, so starts and ends nest and must stay
// balanced.
class CTimer
{
public:
    explicit CTimer(CEventTimer& t) : m_Timer(t) { m_Timer.Start(); }
    ~CTimer() { m_Timer.TrueEnd(); }

private:
    CEventTimer& m_Timer;
};

// One flag for each kind of query that warns. They are not reset here, so each kind logs at most
// once.
bool s_WarnedSolid, s_WarnedTurn, s_WarnedSphere;

// A full list cannot show whether more actors were waiting, so merely reaching the capacity is
// enough to warn.
void WarnWhenFull(const CQuickVector<CActor*>& v, bool& warned)
{
    if (v.full() && !warned)
    {
        warned = true;
        GameServices::LogWarning("More than %i actors found in collision test.", kCandidates);
    }
}

bool Meets(u32 a, u32 b) { return (a & b) != 0; }
// The type bits double as list membership: the solid, ghost and ignore masks are all compared with
// them.
u32  Lists(const CActor& a) { return u32(a.m_TypeFlags); }

// One-sided: it asks only whether m ignores o, so callers that care about both directions test
// both.
bool Ignores(const CActor& m, const CActor& o) { return Meets(Lists(o), m.m_IgnoreMask); }
bool Considers(const CActor& m, const CActor& o) { return Meets(Lists(o), m.m_SolidMask | m.m_GhostMask); }

// The mover's solid mask must name the target, and neither side may ghost or ignore the other. The
// target's solid mask is not asked. With a mover of type 8 and solid mask 2, a target of type 2
// blocks it unless the target's ghost or ignore mask contains 8.
bool IsSolidPair(const CActor& m, const CActor& o)
{
    return m.Collides() && o.Collides() && Meets(Lists(o), m.m_SolidMask) &&
           !Meets(Lists(m), o.m_GhostMask | o.m_IgnoreMask) && !Meets(Lists(o), m.m_GhostMask | m.m_IgnoreMask);
}

// One side's ghost mask is enough, provided neither ignores the other and the mover has the target
// in its solid or ghost mask. A target that ghosts the mover therefore turns the mover's solid
// match into a ghost pair.
bool IsGhostPair(const CActor& m, const CActor& o)
{
    return m.Collides() && o.Collides() && (Meets(Lists(m), o.m_GhostMask) || Meets(Lists(o), m.m_GhostMask)) &&
           !Ignores(m, o) && !Ignores(o, m) && Considers(m, o);
}

// The candidate's world sphere as a box must overlap the query box strictly.
bool PassesBox(const CActor& a, const Intersection::CBox& box)
{
    // This is a coarse test: a sphere near a corner of the box can pass without touching it, and
    // the exact test then decides.
    const float    r = a.m_BoundingRadius;
    const vector3& p = a.m_Position;
    return p.x - r < box.m_Max.x && p.x + r > box.m_Min.x && p.y - r < box.m_Max.y && p.y + r > box.m_Min.y &&
           p.z - r < box.m_Max.z && p.z + r > box.m_Min.z;
}

// Squared distance below (r1 + r2) squared, summed x, z, y with an early exit.
bool SpheresMeet(const vector3& c1, float r1, const vector3& c2, float r2)
{
    // Radii 1 and 2 give a limit of 9, so centres 3 apart only touch and do not meet. The negated
    // comparisons also turn away a distance that is not a number.
    const float limit = (r1 + r2) * (r1 + r2);
    float       d     = (c1.x - c2.x) * (c1.x - c2.x);
    if (!(d < limit))
        return false;
    d += (c1.z - c2.z) * (c1.z - c2.z);
    if (!(d < limit))
        return false;
    d += (c1.y - c2.y) * (c1.y - c2.y);
    return d < limit;
}

// Centred on the geometry rather than on the actor's position, unlike WorldSphere. The radius
// follows the x scale alone, and an actor without geometry becomes a point.
sphere GeometrySphere(const CActor& a)
{
    if (!a.m_pCollisionGeometry)
        return sphere(a.m_Position, 0.0f);
    const sphere& s = a.m_pCollisionGeometry->m_LocalSphere;
    return sphere(a.WorldPosition(s.Center), s.Radius * a.m_Scale.x);
}

sphere WorldSphere(const CActor& a) { return sphere(a.m_Position, a.m_BoundingRadius); }

// A record that holds no contact (and no stale target) before any test.
void Fresh(CCollision& c)
{
    c.Reset(nullptr, nullptr);
    c.m_Contact.m_Time = kNoContact;
    c.m_SourceVelocity.Zero();
    c.m_SourceStart.Zero();
    c.m_Movement.Zero();
}

// Counts each candidate looked at, while CountQuick counts those turned away by the cheap tests;
// the difference is the number that went on to exact tests.
void CountTest() { DebugEventCounters::ActorCollisionTestsToActor.Add(); }
void CountQuick() { DebugEventCounters::ActorQuickCollisionTestsToActor.Add(); }
} // namespace

// Collects the actors once for several later queries. m_Box must be set beforehand, and actors
// that enter the box afterwards are not picked up until the next call.
void CCollisionSubspace::SetActors(const CLevel& level, int lists)
{
    m_Actors.clear();
    level.ListCollidingActors(m_Actors, m_Box, lists);
}

void CLevel::SetupWorldCollisionOctree()
{
    // Cleared first, so a world actor without a suitable part does not leave the previous octree
    // in use. Only the first collision part is considered.
    m_pWorldCollisionOctree = nullptr;
    if (!m_pWorldActor || !m_pWorldActor->m_pCollisionGeometry || m_pWorldActor->m_pCollisionGeometry->m_Parts.empty())
        return;
    if (auto* part = dynamic_cast<const COctreeCollisionPart*>(m_pWorldActor->m_pCollisionGeometry->m_Parts[0]))
        m_pWorldCollisionOctree = part->m_Octree;
}

void CLevel::ListCollidingActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int lists) const
{
    // The value is compared whole, not bit by bit: 8 asks for the players, 2 for the world actor
    // and 10 for both, while a mask such as 12 goes to the grids.
    if (lists == 10 || lists == 8)
    {
        for (CActor* p : m_Players)
            if (p && p->Collides() && PassesBox(*p, box))
                out.push_back(p);
        // The world actor is added without a box or Collides test; the sweeps apply their own
        // tests to it.
        if (lists == 10 && m_pWorldActor)
            out.push_back(m_pWorldActor);
        return;
    }
    if (lists == 2)
    {
        if (m_pWorldActor)
            out.push_back(m_pWorldActor);
        return;
    }
    m_CollisionGrids.ListActors(out, box, lists);
}

// The solid sweep of a mover against candidates; the box test or, with a
// subspace, a sphere test on the collision geometries.
namespace
{
// The caller must have advanced the query counter, since an actor carrying the current stamp is
// skipped. A null box selects the sphere test used for subspaces.
bool SolidSweep(const CLevel& level, CCollision& c, const CActor& m, const vector3& d,
                const CQuickVector<CActor*>& candidates, const Intersection::CBox* box)
{
    const u32 step  = level.m_CollisionQueryCounter;
    bool      found = false;
    sphere    ms(m.m_Position, 0.0f);
    if (!box)
    {
        ms = GeometrySphere(m);
        // Widening by the length of the move covers the mover everywhere along it: radius 1 and a
        // move of 3 give a sphere of radius 4 around the start.
        ms.Radius += d.Length();
    }
    for (CActor* o : candidates)
    {
        CountTest();
        if (o->m_CollisionStamp == step || o == &m || !IsSolidPair(m, *o))
        {
            CountQuick();
            continue;
        }
        bool near;
        if (box)
            near = PassesBox(*o, *box);
        else
        {
            const sphere os = GeometrySphere(*o);
            near            = SpheresMeet(ms.Center, ms.Radius, os.Center, os.Radius);
        }
        if (!near)
        {
            CountQuick();
            continue;
        }
        // Stamped just before the exact test, so an actor listed more than once goes through that
        // costly step only once per query.
        o->m_CollisionStamp = step;
        // The record carries the best contact so far and true means this one beats it, so after
        // the loop source and target belong to the best contact found.
        if (m.FindBetterBlockingPartCollisionToActor(c, *o, d))
        {
            c.SetSourceAndTargetInfo(&m, o, m.m_Position, d);
            found = true;
        }
    }
    return found;
}
} // namespace

namespace
{
// The three forms of the solid sweep differ in their candidates: listed
// here (null), handed in, or a subspace's (no box test).
enum class CFrom
{
    GRIDS,
    LIST,
    SUBSPACE,
};

bool SolidCollision(const CLevel& level, CCollision& c, const CActor& m, const vector3& d,
                    const CQuickVector<CActor*>* given, CFrom from)
{
    CTimer timer(DebugEventTimers::CollisionTimer);
    // A new number makes the stamps of earlier queries stale without a pass over the actors to
    // clear them.
    level.m_CollisionQueryCounter++;
    Fresh(c);
    // The record is already fresh here, so after a false result the caller finds no contact left
    // from an earlier query.
    if (!m.Collides() || !m.m_SolidMask)
        return false;
    if (from == CFrom::SUBSPACE)
        return SolidSweep(level, c, m, d, *given, nullptr);
    Intersection::CBox box;
    box.Enclose(WorldSphere(m), d);
    if (from == CFrom::LIST)
        return SolidSweep(level, c, m, d, *given, &box);
    CCandidates candidates;
    // The solid mask doubles as the list selector, so a mover with mask 10 takes the short route
    // through players and world actor.
    level.ListCollidingActors(candidates, box, int(m.m_SolidMask));
    WarnWhenFull(candidates, s_WarnedSolid);
    return SolidSweep(level, c, m, d, candidates, &box);
}
} // namespace

bool CLevel::FindClosestSolidCollision(CCollision& c, const CActor& m, const vector3& d) const
{
    return SolidCollision(*this, c, m, d, nullptr, CFrom::GRIDS);
}

// Only the actors handed in can be hit, so the list must cover the whole path; masks and box are
// still tested here.
bool CLevel::FindClosestSolidCollision(CCollision& c, const CActor& m, const vector3& d,
                                       const CQuickVector<CActor*>& candidates) const
{
    return SolidCollision(*this, c, m, d, &candidates, CFrom::LIST);
}

// The subspace must have been filled for lists that cover the mover's solid mask, because nothing
// is gathered here.
bool CLevel::FindClosestSolidCollision(CCollision& c, const CActor& m, const vector3& d,
                                       CCollisionSubspace& subspace) const
{
    return SolidCollision(*this, c, m, d, &subspace.m_Actors, CFrom::SUBSPACE);
}

bool CLevel::FindClosestSolidCollisionOnTurn(CCollision& c, vector3& move, const CActor* m, const quaternion& q,
                                             const CQuickVector<CActor*>& candidates) const
{
    CTimer    timer(DebugEventTimers::CollisionTimer);
    const u32 step = ++m_CollisionQueryCounter;
    Fresh(c);
    if (!m || !m->Collides() || !m->m_SolidMask)
        return false;
    WarnWhenFull(candidates, s_WarnedTurn);
    bool found = false;
    for (CActor* o : candidates)
    {
        CountTest();
        // The bounding sphere is centred on the mover's position, which a turn leaves in place, so
        // it needs no widening for the motion.
        if (o->m_CollisionStamp == step || o == m || !IsSolidPair(*m, *o) ||
            !SpheresMeet(m->m_Position, m->m_BoundingRadius, o->m_Position, o->m_BoundingRadius))
        {
            CountQuick();
            continue;
        }
        o->m_CollisionStamp = step;
        // The turn as the translation it gives the candidate's position.
        const vector3 l = m->LocalPosition(o->m_Position);
        // A candidate at local (2,0,0) under a half turn about y would go to (-2,0,0), so it is
        // tested with a translation of (-4,0,0) turned into world space.
        const vector3 d = m->WorldDirection(q.Rotate(l) - l);
        if (m->FindBetterBlockingPartCollisionToActor(c, *o, d))
        {
            c.SetSourceAndTargetInfo(m, o, m->m_Position, d);
            // Each candidate has its own translation, so the caller gets the one that belongs to
            // the best contact. Without a hit, move is left as it was.
            move  = d;
            found = true;
        }
    }
    return found;
}

// Scaling never collides through the level.
bool CLevel::FindClosestSolidCollisionOnScale(CCollision&, const CActor*, const vector3&) const
{
    CTimer timer(DebugEventTimers::CollisionTimer);
    return false;
}

void CLevel::HandleScaleCollisions(CActor&, const vector3&, bool, const CActor*)
{
    CTimer timer(DebugEventTimers::CollisionTimer);
}

bool CLevel::FindClosestBlockingCollisionFromSphere(CCollision& c, const CActor* ignored, int lists,
                                                    const vector3& start, const vector3& move, float radius,
                                                    unsigned int partMask, int types, int excluded,
                                                    const CCollisionSubspace* subspace, float maxStep) const
{
    CTimer timer(DebugEventTimers::CollisionTimer);
    Fresh(c);
    if (!lists)
        return false;
    vector3  s = start, v = move;
    unsigned n = 1;
    float    L = move.Length();
    // A maxStep of zero or less, or a move no longer than maxStep, is swept in one piece.
    if (maxStep > 0.0f && L > maxStep)
    {
        // An endless sweep is cut to the world's search box; without a
        // world octree, to what the sub-step count can hold.
        if (L > 4000000000.0f)
        {
            const float reach =
                m_pWorldCollisionOctree
                    ? (m_pWorldCollisionOctree->m_RootBounds.m_Max - m_pWorldCollisionOctree->m_RootBounds.m_Min)
                          .Length()
                    : maxStep * 100000.0f;
            v *= reach / L;
            L = reach;
        }
        // Sub-steps are capped so a huge sweep cannot run for ever.
        const float steps = L / maxStep;
        // Adding one after truncation keeps each piece within maxStep below the cap: length 10
        // with maxStep 4 gives 2.5, hence 3 pieces of about 3.33.
        n                 = steps < 100000.0f ? unsigned(steps) + 1 : 100000u;
        v                 = v * (1.0f / float(n));
    }
    bool     hit = false;
    unsigned k   = 0;
    // The sub-steps run from start to end, so the first one with a hit holds the earliest contact
    // and the rest can be skipped.
    for (; k < n && !hit; k++)
    {
        // Each sub-step needs its own stamp, or an actor tested and missed in one would be passed
        // over in the next.
        const u32          step = ++m_CollisionQueryCounter;
        Intersection::CBox box;
        box.Enclose(s, radius, v);
        CCandidates                  local;
        const CQuickVector<CActor*>* candidates = &local;
        if (subspace)
            candidates = &subspace->m_Actors;
        else
            ListCollidingActors(local, box, lists);
        WarnWhenFull(*candidates, s_WarnedSphere);
        for (CActor* a : *candidates)
        {
            // The list mask is checked only for a subspace, whose actors may have been gathered
            // for other lists; otherwise the listing has already selected by it.
            if (a->m_CollisionStamp == step || a == ignored || !a->Collides() ||
                (subspace && !Meets(Lists(*a), u32(lists))) || (excluded && Meets(Lists(*a), u32(excluded))) ||
                !PassesBox(*a, box))
                continue;
            a->m_CollisionStamp = step;
            bool better;
            // A nonzero types value takes the fullest form, where partMask is passed even if zero.
            // Otherwise a zero partMask means no restriction is passed at all.
            if (types)
                better = a->FindBetterBlockingCollisionFromSphere(c, s, v, radius, partMask, types);
            else if (partMask)
                better = a->FindBetterBlockingCollisionFromSphere(c, s, v, radius, partMask);
            else
                better = a->FindBetterBlockingCollisionFromSphere(c, s, v, radius);
            // The remaining candidates of this sub-step are still tested, as one of them may be
            // hit earlier.
            hit |= better;
        }
        if (!hit)
            s += v;
    }
    if (hit && n >= 2)
    {
        // Turns the fraction of a sub-step into one of the whole length; k has already moved past
        // the sub-step that hit. With length 10 in 3 pieces, a hit halfway through the second
        // gives (1 + 0.5) * 3.33 / 10 = 0.5.
        c.m_Contact.m_Time = (float(k - 1) + c.m_Contact.m_Time) * v.Length() / L;
        c.m_SourceStart    = start;
        c.m_Movement       = move;
    }
    return hit;
}

// Reports each touching pair of enabled mover part and candidate, not just the nearest contact, so
// one candidate can be handled several times in a call.
void CLevel::HandleGhostCollisions(CActor& m, const vector3& d, const CQuickVector<CActor*>& candidates,
                                   const CActor* ignored)
{
    CTimer    timer(DebugEventTimers::CollisionTimer);
    const u32 step = ++m_CollisionQueryCounter;
    if (!m.Collides() || !m.m_GhostMask || !m.m_pCollisionGeometry)
        return;
    Intersection::CBox box;
    box.Enclose(WorldSphere(m), d);
    for (CActor* o : candidates)
    {
        CountTest();
        if (o->m_CollisionStamp == step || o == &m || o == ignored || !IsGhostPair(m, *o) || !PassesBox(*o, box))
        {
            CountQuick();
            continue;
        }
        o->m_CollisionStamp = step;
        const int parts     = int(m.m_pCollisionGeometry->m_Parts.size());
        for (int i = 0; i < parts && i < 127; i++)
        {
            if (!m.m_pCollisionGeometry->m_Parts[size_t(i)]->IsEnabled())
                continue;
            // A new record for each part, since a shared one would let an earlier part's contact
            // hide a later one's.
            CCollision c;
            c.Reset(nullptr, nullptr);
            c.m_SourceVelocity.Zero();
            c.m_SourceStart = m.m_Position;
            c.m_Movement    = d;
            Fresh(c);
            if (m.FindBetterPartCollisionToActor(c, i, *o, d))
            {
                // Made anew for each contact and not read afterwards, so what the handlers answer
                // here does not change the movement.
                CCollisionResponse response;
                HandleMoveCollision(m, *o, c, response);
            }
        }
    }
}

// Tells the target first and the mover second, each only if its own solid or ghost mask names the
// other. One side can therefore be told while the other is not.
void CLevel::HandleMoveCollision(CActor& m, CActor& o, CCollision& c, CCollisionResponse& response)
{
    CTimer timer(DebugEventTimers::CollisionTimer);
    if (m.m_pPhysics)
        c.m_SourceVelocity = m.m_pPhysics->m_Velocity;
    else
        c.m_SourceVelocity.Zero();
    const bool both = m.Collides() && o.Collides() && !Ignores(m, o) && !Ignores(o, m);
    if (both && Considers(o, m))
    {
        const bool r          = o.HandleCollisionFromActor(m, c);
        // Both votes are needed to keep moving: once the flag is 0, a later yes from a target
        // cannot raise it again.
        response.m_KeepMoving = (response.m_KeepMoving && r) ? 1 : 0;
    }
    if (both && Considers(m, o))
        m.HandleCollisionToActor(o, c, response);
}

namespace
{
// Visits the regions that hold the point: a merged region stands for the
// larger region it was merged into.
template <class Has, class Add>
int VisitRegions(const CLevel& level, const vector3& point, const CCollisionSubspace* subspace, const CActor* excluded,
                 Has has, Add add)
{
    CTimer timer(DebugEventTimers::RegionCheckTimer);
    // Without a world octree no region is reported, whatever the grids or the subspace hold.
    if (!level.m_pWorldCollisionOctree)
        return 0;
    CCandidates                  local;
    const CQuickVector<CActor*>* candidates = &local;
    if (subspace)
        candidates = &subspace->m_Regions;
    else
        level.m_CollisionGrids.ListActors(local, point, 0x80);
    int added = 0;
    for (CActor* a : *candidates)
    {
        // The region bit is tested again because a subspace list is used as given. Regions that
        // are off, hidden or without geometry hold no point.
        if (!(Lists(*a) & 0x80) || (a->m_PublicSettings & (CActor::PUBLIC_OFF | CActor::PUBLIC_HIDDEN)) ||
            a == excluded || !a->m_pCollisionGeometry)
            continue;
        CRegion* r = CActor::dynamic_cast_type_is_in_hierarchy(&CRegion::m_dynamic_cast_info, a->dynamic_cast_info())
                         ? static_cast<CRegion*>(a)
                         : nullptr;
        if (!r)
            continue;
        DebugEventCounters::ActorRegionTests.Add();
        if (CRegion* p = r->m_pMergedInto)
        {
            // Several merged pieces can lead to the same larger region, so the check for one
            // already listed comes before the costlier point test.
            if ((p->m_PublicSettings & (CActor::PUBLIC_OFF | CActor::PUBLIC_HIDDEN)) || has(p))
                continue;
            if (p->ContainsPoint(point) && add(p))
                added++;
        }
        else if (r->ContainsPoint(point) && !has(r) && add(r))
            added++;
    }
    return added;
}
} // namespace

// Adds to what the list already holds and returns only the number of new regions, so repeated
// calls can gather into one list. A region that push_back refuses is not counted.
int CLevel::FindRegions(CQuickVector<CRegion*>& out, const vector3& point, const CCollisionSubspace* subspace,
                        const CActor* excluded) const
{
    return VisitRegions(
        *this, point, subspace, excluded, [&](CRegion* r) { return out.Has(r); },
        [&](CRegion* r) { return out.push_back(r); });
}

int CLevel::FindRegions(CActorList<CRegion>& out, const vector3& point, const CCollisionSubspace* subspace,
                        const CActor* excluded) const
{
    return VisitRegions(
        *this, point, subspace, excluded, [&](CRegion* r) { return out.Has(r); },
        [&](CRegion* r)
        {
            out.Add(r);
            return true;
        });
}

CRegion* CLevel::FluidRegionContaining(const vector3& point) const
{
    CQuickVectorN<CRegion*, 40> regions;
    // A count of zero, which includes a level without a world octree, ends the search with null.
    if (!FindRegions(regions, point, nullptr, nullptr))
        return nullptr;
    return CRegion::FirstFluidRegion(regions);
}
