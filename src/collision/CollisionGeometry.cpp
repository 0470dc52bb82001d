/*
 * Keeps an actor's list of owned parts and answers sweeps and overlap questions against them. A
 * sweep walks the parts in order, uses CSweepFrames to carry the world start and movement into
 * each part's frame, lets the part test itself, and brings a winning contact back to the object
 * frame. Contact times are fractions of the movement, so they compare across frames unchanged. The
 * overlap queries start from an object-frame centre instead. Changes to the list clear
 * m_SphereIsCurrent, which makes SetSphere rebuild the bounding sphere.
 */
#include "collision/CollisionGeometry.h"

#include "actors/Actor.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "data/GameServices.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/DebugPrimitives.h"

namespace
{
const color ColorForInactiveCollisionParts(40, 40, 40, 255);

// The world's faces are drawn only near the one player of the topmost game
// level, or near the level's camera; other octrees draw every face.
void LimitOctreeDrawing(const CActor& actor)
{
    // The limit is static and outlives the call, so it is cleared first; otherwise the last world
    // octree's limit would apply to the next actor's.
    CCollisionOctree::m_DebugMaxRenderingDistance = 0.0f;
    const float distance                          = DebugSettings::CollisionRendering.m_Distance;
    if (!(actor.m_TypeFlags & 0x2) || distance <= 0.0f)
        return;
    const CActor* focus = nullptr;
    // With no game level, or a player count other than 1, the camera of the actor's own level
    // stands in. Finding no focus leaves the distance at 0.
    if (const CLevel* top = g_Game ? g_Game->TopmostLevel(LEVEL_KIND_GAME, false, false) : nullptr;
        top && top->PlayerCount() == 1)
        focus = top->Player(0);
    else if (actor.m_pLevel)
        focus = actor.m_pLevel->m_pCurrentCamera;
    if (!focus)
        return;
    CCollisionOctree::m_DebugMaxRenderingDistance = distance;
    CCollisionOctree::m_DebugMaxRenderingPoint    = focus->m_Position;
}

// Carries the sweep into each part's frame once per call, and the part's
// answer back into the object frame.
class CSweepFrames
{
public:
    CSweepFrames(const CActor& actor, const vector3& start, const vector3& movement)
        : m_Actor(actor), m_Start(start), m_Movement(movement)
    {
    }

    // The start and movement in the part's frame.
    void Enter(const CCollisionPart& p, vector3& s, vector3& m)
    {
        // The hot point's matrix leads to the world, so its inverse takes the world sweep straight
        // into the part's frame. The matrix is kept for Leave, which must therefore follow the
        // Enter for the same part.
        if (p.m_Info.m_HotPoint >= 0)
        {
            m_Actor.GetCollisionHotPoint(p.m_Info.m_HotPoint, m_HotPoint);
            matrix4 inverse = m_HotPoint;
            inverse.InvertAffine();
            s = inverse.TransformPoint(m_Start);
            m = inverse.TransformDirection(m_Movement);
            return;
        }
        // The object-frame sweep is the same for all parts without a hot point, so it is computed
        // once, when the first such part turns up.
        if (!m_HaveObject)
        {
            const matrix4& w2o = m_Actor.WorldToObject();
            m_ObjectStart      = w2o.TransformPoint(m_Start);
            m_ObjectMovement   = w2o.TransformDirection(m_Movement);
            m_HaveObject       = true;
        }
        // Only the start is shifted: with the part at (0, 2, 0), object start (0, 5, 0) becomes
        // (0, 3, 0), and Leave adds the 2 back to the contact point.
        s = m_ObjectStart - p.m_Info.m_Position;
        m = m_ObjectMovement;
    }

    // The hit, found in the part's frame by the last Enter, in the object frame.
    void Leave(const CCollisionPart& p, CCollision& c)
    {
        if (p.m_Info.m_HotPoint >= 0)
        {
            const matrix4& w2o = m_Actor.WorldToObject();
            // Scale in either matrix can change the normal's length, so it is made unit again; one
            // too short to divide by is left as it is.
            vector3        n   = w2o.TransformDirection(m_HotPoint.TransformDirection(c.m_Contact.m_Normal));
            const float    l2  = n.LengthSquared();
            if (l2 >= 1e-25f)
                n *= 1.0f / x_sqrt(l2);
            c.m_Contact.m_Normal = n;
            c.m_Contact.m_Point  = w2o.TransformPoint(m_HotPoint.TransformPoint(c.m_Contact.m_Point));
            return;
        }
        c.m_Contact.m_Point += p.m_Info.m_Position;
    }

private:
    const CActor&  m_Actor;
    const vector3& m_Start;
    const vector3& m_Movement;
    bool           m_HaveObject = false;
    vector3        m_ObjectStart, m_ObjectMovement;
    matrix4        m_HotPoint;
};
} // namespace

void CCollisionGeometry::Clear()
{
    while (!m_Parts.empty())
    {
        delete m_Parts.back();
        m_Parts.pop_back();
    }
    m_SphereIsCurrent = 0;
}

// The part is not deleted and no pointer comes back, so the caller must already hold one. Later
// parts move down one index, so an index stored in an earlier collision may then name another
// part.
void CCollisionGeometry::RemovePart(int index)
{
    if (index < 0 || index >= int(m_Parts.size()))
        return;
    m_Parts.erase(m_Parts.begin() + index);
    m_SphereIsCurrent = 0;
}

// Part indices are signed bytes: a geometry holds at most 127 parts, and a
// part beyond them is refused (and destroyed) with a warning.
CCollisionPart* CCollisionGeometry::AddPart(CCollisionPart* part, const CActor& actor)
{
    if (m_Parts.size() >= MAX_PARTS)
    {
        GameServices::LogWarning("Collision geometry of %s already has %d parts: part refused", actor.IdText(),
                                 int(MAX_PARTS));
        delete part;
        return nullptr;
    }
    m_Parts.push_back(part);
    // Cleared before SetSphere to force a rebuild with the new part, and again afterwards because
    // the caller may still alter the returned part; the next SetSphere then picks that up.
    m_SphereIsCurrent = 0;
    SetSphere(&actor);
    m_SphereIsCurrent = 0;
    return part;
}

CCollisionPart* CCollisionGeometry::AddPart(CCollisionPart* part, const vector3& position, const CActor& actor)
{
    // Set before the part is added, since AddPart computes the bounding sphere from it.
    part->m_Info.m_Position = position;
    return AddPart(part, actor);
}

CCollisionPart* CCollisionGeometry::AddSpherePart(float radius, const CActor& actor)
{
    CSphereCollisionPart* p = new CSphereCollisionPart;
    p->SetRadius(radius);
    return AddPart(p, actor);
}

void CCollisionGeometry::AddSphereParts(int count, float radius, const CActor& actor)
{
    if (count <= 0)
        return;
    // Caps useless work: 1000 asked of an empty geometry makes 128 tries, of which 127 are kept
    // and one is refused.
    if (size_t(count) > MAX_PARTS)
        count = int(MAX_PARTS) + 1; // the first beyond the room warns
    m_Parts.reserve(m_Parts.size() + size_t(count));
    for (int i = 0; i < count; i++)
        AddSpherePart(radius, actor);
}

CCollisionPart* CCollisionGeometry::AddEllipsoidPart(const vector3& radii, const CActor& actor)
{
    CSphereCollisionPart* p = new CSphereCollisionPart;
    p->SetRadius(radii);
    return AddPart(p, actor);
}

CCollisionPart* CCollisionGeometry::AddBoxPart(const vector3& size, const CActor& actor)
{
    // The size is the full extent and the part takes half: (2, 4, 6) becomes (1, 2, 3).
    CBoxCollisionPart* p = new CBoxCollisionPart(size * 0.5f);
    p->SetRadius();
    return AddPart(p, actor);
}

CCollisionPart* CCollisionGeometry::AddCylinderPart(const vector3& size, const CActor& actor)
{
    return AddCylinderPart(size, vector3(0.0f, 0.0f, 0.0f), actor);
}

CCollisionPart* CCollisionGeometry::AddCylinderPart(const vector3& size, const vector3& position, const CActor& actor)
{
    CCylinderCollisionPart* p = new CCylinderCollisionPart(size);
    p->SetRadius();
    return AddPart(p, position, actor);
}

// Works in two stages. The local sphere is rebuilt only while m_SphereIsCurrent is 0; the world
// sphere is derived from it on every call, as the actor may have moved. A null actor still
// refreshes the local sphere but zeroes the world one.
void CCollisionGeometry::SetSphere(const CActor* actor)
{
    if (!m_SphereIsCurrent)
    {
        // Set before the loop so that a part on a hot point can clear it again, which makes the
        // next call rebuild.
        m_SphereIsCurrent = 1;
        m_LocalSphere.Zero();
        for (const CCollisionPart* p : m_Parts)
        {
            // Parts on hot points move with the animation.
            if (p->m_Info.m_HotPoint >= 0)
                m_SphereIsCurrent = 0;
            if (!p->IsEnabled())
                continue;
            const vector3 centre = p->m_Info.m_Position;
            const float   rho    = p->m_Radius;
            vector3&      M      = m_LocalSphere.Center;
            float&        Q      = m_LocalSphere.Radius;
            if (Q == 0.0f)
            {
                M = centre;
                Q = rho;
                continue;
            }
            // A sphere already inside the running one changes nothing: radius 5 at the origin
            // covers radius 1 at distance 3, as 3 + 1 is not above 5.
            if (!(Q < (centre - M).Length() + rho))
                continue;
            vector3 v = M - centre;
            if (v.LengthSquared() < 1e-7f)
            {
                // Tiny offsets are scaled up before being judged, so their direction survives:
                // 0.0001 has square 1e-8, under the limit, but becomes 100. Centres still together
                // after that have no direction, and the larger radius wins.
                v *= 1e6f;
                if (v.LengthSquared() < 1e-7f)
                {
                    if (rho > Q)
                        Q = rho;
                    continue;
                }
            }
            v *= 1.0f / v.Length();
            const vector3 A = M + v * Q;
            const vector3 B = centre - v * rho;
            M               = (A + B) * 0.5f;
            Q               = (A - B).Length() * 0.5f;
        }
    }
    if (!actor)
    {
        m_WorldSphere.Zero();
        return;
    }
    m_WorldSphere.Center = actor->WorldPosition(m_LocalSphere.Center);
    m_WorldSphere.Radius = m_LocalSphere.Radius * actor->m_Scale.x;
}

void CCollisionGeometry::Render(const CActor& actor, color col) const
{
    if (DebugSettings::CollisionRendering.m_BoundingSpheres)
    {
        DRAW_SetL2W(nullptr, nullptr);
        Rendering::RenderSphereWireFrame(actor.m_Position, actor.m_BoundingRadius, color(140, 80, 0, 255), 12.0f);
    }
    for (const CCollisionPart* p : m_Parts)
    {
        const color c = p->IsEnabled() ? col : ColorForInactiveCollisionParts;
        matrix4     l2w;
        if (p->m_Info.m_HotPoint >= 0)
            actor.GetCollisionHotPoint(p->m_Info.m_HotPoint, l2w);
        else
        {
            l2w = actor.ObjectToWorld();
            // The offset is turned into the world and added to the translation, so the part's
            // origin lands at m_Position in the object frame.
            l2w.SetTranslation(l2w.GetTranslation() + actor.WorldDirection(p->m_Info.m_Position));
        }
        if (p->Kind() == CCollisionPart::KIND_OCTREE)
            LimitOctreeDrawing(actor);
        DRAW_SetL2W(&l2w, nullptr);
        p->Render(c);
    }
}

bool CCollisionGeometry::FindClosestBlockingCollisionFromSphere(CCollision& result, const CActor& actor,
                                                                const vector3& start, const vector3& movement,
                                                                float radius) const
{
    CSweepFrames frames(actor, start, movement);
    int          best = -1;
    CCollision   kept;
    for (int i = 0; i < int(m_Parts.size()); i++)
    {
        const CCollisionPart& p = *m_Parts[i];
        if (!p.IsEnabled() || (p.m_Info.m_Flags & CCollisionPart::CPartInfo::FLAG_NON_BLOCKING))
            continue;
        vector3 s, m;
        frames.Enter(p, s, m);
        if (!p.FindCollision(result, s, m, radius))
            continue;
        // A farther hit has already overwritten result, which is why the best is held in kept and
        // copied back at the end. On equal times the earlier part stays. kept holds nothing until
        // the first hit, hence the test on best.
        if (best >= 0 && !(result.m_Contact.m_Time < kept.m_Contact.m_Time))
            continue;
        frames.Leave(p, result);
        best = i;
        kept = result;
    }
    if (best < 0)
        return false;
    result                   = kept;
    result.m_TargetPartIndex = s8(best);
    return true;
}

// Unlike the closest search, this one competes with the contact time already in result: a part
// answers true only when it improves on it. The last part to answer is therefore the nearest, and
// its index is the one reported.
bool CCollisionGeometry::FindBetter(CCollision& result, const CActor& actor, const vector3& start,
                                    const vector3& movement, float radius, Filter filter, unsigned int mask,
                                    int types) const
{
    CSweepFrames frames(actor, start, movement);
    int          last = -1;
    for (int i = 0; i < int(m_Parts.size()); i++)
    {
        const CCollisionPart&            p = *m_Parts[i];
        const CCollisionPart::CPartInfo& f = p.m_Info;
        if (!p.IsEnabled())
            continue;
        // FILTER_BLOCKING ignores the mask; the masked filters ignore the non-blocking flag. Mask
        // 4 takes flags 6 and skips flags 2, and mask 0 takes both.
        if (filter == FILTER_BLOCKING ? (f.m_Flags & CCollisionPart::CPartInfo::FLAG_NON_BLOCKING) != 0
                                      : (mask && !(mask & f.m_Flags)))
            continue;
        // Exclusion beats inclusion: types 3 meets m_Types 1, but m_ExcludedTypes 2 still rejects
        // the part. Types 0 rejects every part.
        if (filter == FILTER_MASK_AND_TYPES && (!(types & f.m_Types) || (types & f.m_ExcludedTypes)))
            continue;
        vector3 s, m;
        frames.Enter(p, s, m);
        if (!p.FindBetterCollision(result, s, m, radius))
            continue;
        frames.Leave(p, result);
        last = i;
    }
    if (last < 0)
        return false;
    result.m_TargetPartIndex = s8(last);
    return true;
}

bool CCollisionGeometry::FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor,
                                                               const vector3& start, const vector3& movement,
                                                               float radius) const
{
    return FindBetter(result, actor, start, movement, radius, FILTER_BLOCKING, 0, 0);
}

bool CCollisionGeometry::FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor,
                                                               const vector3& start, const vector3& movement,
                                                               float radius, unsigned int mask) const
{
    return FindBetter(result, actor, start, movement, radius, FILTER_MASK, mask, 0);
}

bool CCollisionGeometry::FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor,
                                                               const vector3& start, const vector3& movement,
                                                               float radius, unsigned int mask, int types) const
{
    return FindBetter(result, actor, start, movement, radius, FILTER_MASK_AND_TYPES, mask, types);
}

bool CCollisionGeometry::ContainsPoint(const vector3& point) const
{
    for (const CCollisionPart* p : m_Parts)
        if (p->IsEnabled() && p->ContainsPoint(point - p->m_Info.m_Position))
            return true;
    return false;
}

// The nearest found point over the enabled parts that pass the mask. ask
// (part, centre, axis, found) asks one part in its own frame; a part on a
// hot point gets the centre, and the axis as a direction, carried into the
// hot point's frame.
template <class Ask>
int CCollisionGeometry::ClosestPart(vector3& point, const vector3& centre, const vector3& axis, const CActor& actor,
                                    unsigned int mask, Ask ask) const
{
    // The caller's point is written only for a new best, so it keeps its value when -1 is
    // returned.
    int   best  = -1;
    float bestD = 0.0f;
    for (int i = 0; i < int(m_Parts.size()); i++)
    {
        const CCollisionPart& p = *m_Parts[i];
        if (!p.IsEnabled() || (mask && !(mask & p.m_Info.m_Flags)))
            continue;
        vector3 found;
        if (p.m_Info.m_HotPoint >= 0)
        {
            matrix4 H;
            actor.GetCollisionHotPoint(p.m_Info.m_HotPoint, H);
            matrix4 inverse = H;
            inverse.InvertAffine();
            // The centre and axis come in the object frame, so they pass through the world to
            // reach the hot point, and the found point returns the same way.
            const vector3 c = inverse.TransformPoint(actor.WorldPosition(centre));
            const vector3 a = inverse.TransformDirection(actor.UnscaledWorldDirection(axis));
            if (!ask(p, c, a, found))
                continue;
            found = actor.LocalPosition(H.TransformPoint(found));
        }
        else
        {
            if (!ask(p, centre - p.m_Info.m_Position, axis, found))
                continue;
            found += p.m_Info.m_Position;
        }
        // Both kinds of part have their found point in the object frame by now, so squared
        // distances compare directly; a tie keeps the earlier part.
        const float d = (found - centre).LengthSquared();
        if (best < 0 || d < bestD)
        {
            best  = i;
            bestD = d;
            point = found;
        }
    }
    return best;
}

int CCollisionGeometry::ClosestPartWhichIntersectsSphere(vector3& point, const vector3& centre, float radius,
                                                         const CActor& actor, unsigned int mask) const
{
    // A sphere has no axis, so the up vector only fills the parameter and the lambda drops it.
    return ClosestPart(point, centre, vector3(0.0f, 1.0f, 0.0f), actor, mask,
                       [radius](const CCollisionPart& p, const vector3& c, const vector3&, vector3& found)
                       { return p.FindIntersectionWithSphere(found, c, radius); });
}

int CCollisionGeometry::ClosestPartWhichIntersectsCylinder(vector3& point, const vector3& centre, float radius,
                                                           float height, const vector3& axis, const CActor& actor,
                                                           unsigned int mask) const
{
    // The axis goes through ClosestPart and not the capture, because it must be turned for parts
    // on hot points. Radius and height reach each part unchanged.
    return ClosestPart(point, centre, axis, actor, mask,
                       [radius, height](const CCollisionPart& p, const vector3& c, const vector3& a, vector3& found)
                       { return p.FindIntersectionWithCylinder(found, c, radius, height, a); });
}
