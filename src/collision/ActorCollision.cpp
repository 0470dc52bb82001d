// The collision queries of CActor: its collision geometry put to use from
// the world. Queries run in the actor's unscaled object frame, so a world
// radius is divided by the actor's x scale.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/PS2_Draw.h"
#include "render/DebugPrimitives.h"

namespace
{
// Times a query by scope, so that each early return stops the timer too.
class CCollisionTiming
{
public:
    CCollisionTiming() { DebugEventTimers::CollisionTimer.Start(); }
    ~CCollisionTiming() { DebugEventTimers::CollisionTimer.TrueEnd(); }
};

// Radii in the object frame: the scaled flag is set by the matrices.
float ObjectRadius(const CActor& a, float radius)
{
    // Called for its side effect: it brings m_TransformKind up to date before the flag is read.
    // With an x scale of 2, a world radius of 0.5 becomes 0.25.
    a.ObjectToWorld();
    return (a.m_TransformKind & CActor::TRANSFORM_SCALED) ? radius / a.m_Scale.x : radius;
}

// A moving part of a meets other: class 8 against the world actor, else
// class 0x10, and its type masks must admit other's lists.
bool Eligible(const CCollisionPart& p, const CActor& other)
{
    const u32 listMask = u32(other.m_TypeFlags);
    const u8  wanted =
        (listMask & 2) ? CCollisionPart::CPartInfo::FLAG_HITS_WORLD : CCollisionPart::CPartInfo::FLAG_HITS_ACTORS;
    // One shared bit in the allowed types is enough to admit the pair, and one shared bit in the
    // excluded types is enough to reject it. With list mask 0x102, a part allowing 0x2 passes
    // unless it excludes 0x2 or 0x100.
    return p.IsEnabled() && (p.m_Info.m_Flags & wanted) && (u32(p.m_Info.m_Types) & listMask) &&
           !(u32(p.m_Info.m_ExcludedTypes) & listMask);
}
} // namespace

// The sphere sweeps: the geometry's query in the object frame, brought into
// the world with this actor as the target.
template <class Query>
static bool SweepActor(const CActor& a, CCollision& c, const vector3& start, const vector3& movement, float radius,
                       Query query)
{
    CCollisionTiming timing;
    // The order matters: the geometry pointer is tested before it is dereferenced, and the radius
    // is converted only for actors that can be hit. Start and movement are handed on in world
    // space.
    if (!a.Collides() || !a.m_pCollisionGeometry || !query(*a.m_pCollisionGeometry, ObjectRadius(a, radius)))
        return false;
    // The source is null because the sweep is made by a bare sphere. Callers sweeping on behalf of
    // an actor fill in the source themselves afterwards.
    c.SetSourceAndTargetInfo(nullptr, &a, start, movement);
    return true;
}

bool CActor::FindClosestBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                                    float radius) const
{
    return SweepActor(*this, c, start, movement, radius,
                      [&](const CCollisionGeometry& g, float r)
                      { return g.FindClosestBlockingCollisionFromSphere(c, *this, start, movement, r); });
}

// Here c is input as well as output. The part queries below pass one c through several calls and
// take true to mean that it now holds a better hit.
bool CActor::FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                                   float radius) const
{
    return SweepActor(*this, c, start, movement, radius,
                      [&](const CCollisionGeometry& g, float r)
                      { return g.FindBetterBlockingCollisionFromSphere(c, *this, start, movement, r); });
}

bool CActor::FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                                   float radius, unsigned int mask) const
{
    return SweepActor(*this, c, start, movement, radius,
                      [&](const CCollisionGeometry& g, float r)
                      { return g.FindBetterBlockingCollisionFromSphere(c, *this, start, movement, r, mask); });
}

// The mask and types go to the geometry unchanged. The sphere case of
// FindBetterPartCollisionToActor uses them to describe the moving actor, passing FLAG_HITS_ACTORS
// and its own type flags.
bool CActor::FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                                   float radius, unsigned int mask, int types) const
{
    return SweepActor(*this, c, start, movement, radius,
                      [&](const CCollisionGeometry& g, float r)
                      { return g.FindBetterBlockingCollisionFromSphere(c, *this, start, movement, r, mask, types); });
}

// Sweeps each eligible part of this actor against the other and keeps the best hit. The same c
// runs through the whole loop, so a later part has to beat the earlier ones.
bool CActor::FindBetterBlockingPartCollisionToActor(CCollision& c, const CActor& other, const vector3& movement) const
{
    CCollisionTiming timing;
    if (!Collides() || !other.Collides() || !m_pCollisionGeometry || !other.m_pCollisionGeometry)
        return false;
    bool      any   = false;
    const int count = int(m_pCollisionGeometry->m_Parts.size());
    // The limit of 128 keeps the index within s8, the type in which the part index is stored.
    for (int i = 0; i < count && i < 128; i++)
        if (Eligible(*m_pCollisionGeometry->m_Parts[i], other) && FindBetterPartCollisionToActor(c, i, other, movement))
        {
            c.m_SourcePartIndex = s8(i);
            any                 = true;
        }
    return any;
}

// Tests one part of this actor, moving by movement, against the whole of the other. It returns
// true only when c was improved, and c then names this actor as the source.
bool CActor::FindBetterPartCollisionToActor(CCollision& c, int index, const CActor& other,
                                            const vector3& movement) const
{
    if (!m_pCollisionGeometry || index < 0 || index >= int(m_pCollisionGeometry->m_Parts.size()) ||
        !other.m_pCollisionGeometry)
        return false;
    const CCollisionPart& p = *m_pCollisionGeometry->m_Parts[index];
    // Eligibility is checked again because this method can be called without the loop above. Parts
    // attached to a bone are not swept here.
    if (!Eligible(p, other) || p.m_Info.m_Bone >= 0)
        return false;
    // The part's position is turned as a direction, giving its world offset from the actor's
    // origin; adding m_Position gives the sphere's start.
    const vector3 offset = WorldDirection(p.m_Info.m_Position);
    const vector3 s      = m_Position + offset;
    bool          hit    = false;
    switch (p.Kind())
    {
    case CCollisionPart::KIND_SPHERE:
        // The sweep expects a world radius, so the part's own radius is multiplied by the scale
        // that ObjectRadius divides by for the target.
        hit = other.FindBetterBlockingCollisionFromSphere(c, s, movement, p.m_Radius * m_Scale.x,
                                                          CCollisionPart::CPartInfo::FLAG_HITS_ACTORS, m_TypeFlags);
        break;
    case CCollisionPart::KIND_BOX:
    case CCollisionPart::KIND_OCTREE:
    {
        // Boxes tied to a hot point are left out and report no hit.
        if (p.Kind() == CCollisionPart::KIND_BOX && p.m_Info.m_HotPoint >= 0)
            break;
        // Reversed: each of the other's parts sweeps back against this actor.
        const vector3 back = -movement;
        const u32     mine = u32(m_TypeFlags);
        const auto&   qs   = other.m_pCollisionGeometry->m_Parts;
        for (int j = 0; j < int(qs.size()) && j < 128; j++)
        {
            const CCollisionPart& q = *qs[j];
            // The same admission test as in Eligible with the roles exchanged: the other's part
            // must accept this actor's types.
            if (!q.IsEnabled() || !(q.m_Info.m_Flags & CCollisionPart::CPartInfo::FLAG_HITS_ACTORS) ||
                !(u32(q.m_Info.m_Types) & mine) || (u32(q.m_Info.m_ExcludedTypes) & mine))
                continue;
            if (p.Kind() == CCollisionPart::KIND_OCTREE && q.Kind() == CCollisionPart::KIND_OCTREE)
            {
                hit = false;
                continue;
            }
            const vector3 qs0 = other.WorldPosition(q.m_Info.m_Position) - offset;
            CCollision    scratch;
            // The result goes to a scratch collision, so a miss or a later hit leaves c intact.
            // The comparison is strict, so on equal times the hit already in c stays.
            if (!FindClosestBlockingCollisionFromSphere(scratch, qs0, back, q.m_Radius * other.m_Scale.x) ||
                !(scratch.m_Contact.m_Time < c.m_Contact.m_Time))
                continue;
            // The reversed sweep has the other actor as its source. Reverse then turns the result
            // round before it is copied to c, so that c describes this actor's move.
            scratch.SetSourceAndTargetInfo(&other, this, qs0, back);
            scratch.Reverse(qs0);
            c                   = scratch;
            // Set after the copy, which would otherwise overwrite it.
            c.m_TargetPartIndex = s8(j);
            hit                 = true;
        }
        break;
    }
    default:
        break;
    }
    if (!hit)
        return false;
    c.m_SourcePartIndex = s8(index);
    // Replaces the start recorded by the sweep, which was that of a part, with the actor's own
    // position and movement.
    c.SetSourceAndTargetInfo(this, &other, m_Position, movement);
    return true;
}

// Returns the index of the part found, or -1. The search runs in the object frame, and point is
// written, in world space, only when a part was found.
int CActor::ClosestPartWhichIntersectsSphere(vector3& point, const vector3& centre, float radius,
                                             unsigned int mask) const
{
    CCollisionTiming timing;
    if (!Collides() || !m_pCollisionGeometry)
        return -1;
    vector3   found;
    const int part = m_pCollisionGeometry->ClosestPartWhichIntersectsSphere(found, LocalPosition(centre),
                                                                            ObjectRadius(*this, radius), *this, mask);
    if (part >= 0)
        point = WorldPosition(found);
    return part;
}

int CActor::ClosestPartWhichIntersectsCylinder(vector3& point, const vector3& centre, float radius, float height,
                                               const vector3& axis, unsigned int mask) const
{
    CCollisionTiming timing;
    if (!Collides() || !m_pCollisionGeometry)
        return -1;
    // Refreshes m_TransformKind before the scaled flag is read.
    ObjectToWorld();
    const bool scaled = (m_TransformKind & TRANSFORM_SCALED) != 0;
    vector3    found;
    // Radius and height use different scales: with x scale 2 and y scale 3, radius 1 becomes 0.5
    // and height 3 becomes 1. The axis is only turned, not scaled.
    const int  part = m_pCollisionGeometry->ClosestPartWhichIntersectsCylinder(
         found, LocalPosition(centre), scaled ? radius / m_Scale.x : radius, scaled ? height / m_Scale.y : height,
         UnscaledLocalDirection(axis), *this, mask);
    if (part >= 0)
        point = WorldPosition(found);
    return part;
}

void CActor::RenderCollisionGeometry(color col) const
{
    const matrix4& o2w = ObjectToWorld();
    // Type flag 0x80 gets the geometry drawn even while the actor does not collide.
    if ((Collides() || (u32(m_TypeFlags) & 0x80)) && m_pCollisionGeometry)
    {
        m_pCollisionGeometry->Render(*this, col);
        if (const float length = DebugSettings::CollisionRendering.m_AxesLength; length > 0.0f)
        {
            // With the actor's matrix set, the axes can be given from the object's origin: x red,
            // y green and z blue. A length of zero turns them off.
            DRAW_SetL2W(&o2w, nullptr);
            Rendering::CBufferedLineSegmentVertexes lines;
            const color axes[3] = {color(255, 0, 0, 255), color(0, 255, 0, 255), color(0, 0, 255, 255)};
            for (int i = 0; i < 3; i++)
            {
                vector3 tip(0.0f, 0.0f, 0.0f);
                (&tip.x)[i] = length;
                lines.Add(vector3(0.0f, 0.0f, 0.0f), axes[i]);
                lines.Add(tip, axes[i]);
            }
            lines.Render();
        }
    }
    const float hotPointSize = DebugSettings::Show.m_HotpointSize;
    if (hotPointSize > 0.0f && m_pTypeInfo && m_pTypeInfo->m_pHotPoints)
    {
        // The actor's matrix is dropped here because each hot point is drawn with its own frame.
        DRAW_SetL2W(nullptr, nullptr);
        for (int i = 0; i < m_pTypeInfo->m_pHotPoints->Count(); i++)
        {
            matrix4 frame;
            GetHotPoint((signed char)i, frame);
            Rendering::RenderMatrix(frame, 0.5f * hotPointSize, color(0, 0, 0, 255));
        }
    }
}
