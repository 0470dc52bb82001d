/*
 * Works out the push of a region's force fields on one actor for one step. Each Apply takes the
 * actor's place relative to the region or path, builds a force from strength and range, and passes
 * it to ApplyForce, where m_Mode decides how it acts. Apart from the linear field, sizes follow
 * one rule: strength plus range times distance, held at 0 or above, with the strength's sign put
 * on afterwards. Strength 10 and range -2 give 10 at the centre, 4 at distance 3 and nothing from
 * 5 on. Applying changes no effect, so all state lives in the actor and region.
 */
#include "world/RegionEffects.h"

#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "data/TextFileParser.h"
#include "world/Path.h"
#include "world/Region.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The mode defaults to whatever the class sets; 0 makes each Apply return at once.
const CProperty        CRegionEffect::MemberProperties[] = {
           {"Eff", CProperty::TYPE_U8, int(offsetof(CRegionEffect, m_Mode)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CRegionScalarEffect::MemberProperties[] = {
    {"St", CProperty::TYPE_FLOAT, int(offsetof(CRegionScalarEffect, m_Strength)), nullptr},
    {"Ra", CProperty::TYPE_FLOAT, int(offsetof(CRegionScalarEffect, m_Range)), nullptr},
    {nullptr, 0, 0, nullptr},
};
// The X, Y and Z keys reach the elements of one array by byte offset, so m_Strength and m_Range
// must stay three adjacent floats.
const CProperty CRegionSpatialEffect::MemberProperties[] = {
    {"IsR", CProperty::TYPE_BOOL8, int(offsetof(CRegionSpatialEffect, m_Relative)), nullptr},
    {"SX", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength)), nullptr},
    {"SY", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength) + sizeof(f32)), nullptr},
    {"SZ", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength) + 2 * sizeof(f32)), nullptr},
    {"RX", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range)), nullptr},
    {"RY", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range) + sizeof(f32)), nullptr},
    {"RZ", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range) + 2 * sizeof(f32)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CRegionPathEffect::MemberProperties[] = {
    {"InS", CProperty::TYPE_FLOAT, int(offsetof(CRegionPathEffect, m_InwardStrength)), nullptr},
    {"InR", CProperty::TYPE_FLOAT, int(offsetof(CRegionPathEffect, m_InwardRange)), nullptr},
    {"Hor", CProperty::TYPE_BOOL, int(offsetof(CRegionPathEffect, m_Horizontal)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// A row of the table; a compiled file keeps a whole number written for a
// float key as an integer, which is taken too.
bool GetMember(CTextFileParser& p, void* object, const CProperty* table)
{
    // Null when the parser's current key is not in this table, which lets the caller try its base
    // class.
    const CProperty* row = p.FindProperty(table);
    if (!row)
        return false;
    if (p.GetProperty(object, *row))
        return true;
    int whole = 0;
    // Only float rows take the integer: "St" written as 5 is stored as 5.0, while a failed read
    // for another type stays a failure.
    if (row->type != CProperty::TYPE_FLOAT || !p.Get(&whole))
        return false;
    *reinterpret_cast<f32*>(static_cast<char*>(object) + row->offset) = f32(whole);
    return true;
}
} // namespace

bool CRegionEffect::ParseProperty(CTextFileParser& p) { return GetMember(p, this, MemberProperties); }

bool CRegionScalarEffect::ParseProperty(CTextFileParser& p)
{
    return GetMember(p, this, MemberProperties) || CRegionEffect::ParseProperty(p);
}

bool CRegionSpatialEffect::ParseProperty(CTextFileParser& p)
{
    return GetMember(p, this, MemberProperties) || CRegionEffect::ParseProperty(p);
}

bool CRegionPathEffect::ParseProperty(CTextFileParser& p)
{
    // The nearest table is tried first: "InS" is found here, "St" one class up and "Eff" in the
    // root class.
    return GetMember(p, this, MemberProperties) || CRegionScalarEffect::ParseProperty(p);
}

// ---- Applying the fields ------------------------------------------------------

namespace
{
// Zero counts as positive, so a field with strength 0 and a positive range still acts.
float   SignOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }
float   Abs(float x) { return x < 0.0f ? -x : x; }
// Stops a force that falls off with distance at 0, where it would otherwise turn round.
float   Magnitude(float m) { return m < 0.0f ? 0.0f : m; }
// Drops the part along axis k: (3, 4, 5) across axis 2 is (3, 4, 0), which FromAxis measures as 5.
vector3 Across(const vector3& p, int k)
{
    vector3 q = p;
    q[k]      = 0.0f;
    return q;
}
// The distance of p from axis k.
float FromAxis(const vector3& p, int k) { return Across(p, k).Length(); }
} // namespace

void CRegionEffect::ApplyForce(const CRegion& region, CActor& actor, float dt, const vector3& f) const
{
    CBasicPhysics* p = actor.m_pPhysics;
    switch (m_Mode)
    {
    // An ordinary push, weaker on heavy actors: force 3 on mass 2 over 0.01 s adds 3 * 100 * 0.01
    // * 0.5 = 1.5 to the velocity.
    case 1:
        if (p)
            p->m_Velocity += f * (100.0f * dt * p->m_InverseMass);
        break;
    // As mode 1, but scaled by the region's drag rate and the actor's own factor; if either is 0,
    // or the actor has no floating record, nothing is added.
    case 2:
        if (p)
        {
            const CFloatingPhysics* floating = actor.m_pFloatingPhysics;
            const float             drag = floating ? floating->m_Values[CFloatingPhysics::REGION_EFFECT_FACTOR] : 0.0f;
            p->m_Velocity += f * (region.m_DragRate * drag * 100.0f * dt * p->m_InverseMass);
        }
        break;
    // Adds to the actor's movement directly, whatever its mass, and leaves the velocity alone.
    case 3:
        actor.m_Movement += f * dt;
        break;
    // Sets the velocity outright, making physics first if need be. The pointer is read again
    // because p was fetched before AddPhysics.
    case 4:
        actor.AddPhysics();
        if (actor.m_pPhysics)
            actor.m_pPhysics->m_Velocity = f;
        break;
    default:
        break;
    }
}

vector3 CRegionSpatialEffect::Offset(const CRegion& region, const CActor& actor) const
{
    return m_Relative ? region.LocalPosition(actor.m_Position) : actor.m_Position - region.m_Position;
}

void CRegionPointEffect::Apply(CRegion& region, CActor& actor, float dt) const
{
    if (!m_Mode)
        return;
    const vector3 q = region.UnscaledLocalPosition(actor.m_Position);
    const float   d = q.Length();
    const float   s = m_Strength * region.Strength();
    vector3       f(0.0f, 0.0f, 0.0f);
    // Dividing by d leaves only the direction of q, so d of 0 has none and gives no force. A
    // positive s points against q, a negative one along it.
    if (d > 0.0f)
        f = q * (-SignOf(s) * Magnitude(Abs(s) + d * m_Range) / d);
    ApplyForce(region, actor, dt, f);
}

void CRegionLinearEffect::Apply(CRegion& region, CActor& actor, float dt) const
{
    if (!m_Mode)
        return;
    const float S = region.Strength();
    // The same push at any position; a relative field is laid along the region's axes instead of
    // the world's.
    vector3     f(m_Strength[0], m_Strength[1], m_Strength[2]);
    if (m_Relative)
        f = region.XAxisInWorld() * m_Strength[0] + region.YAxisInWorld() * m_Strength[1] +
            region.ZAxisInWorld() * m_Strength[2];
    ApplyForce(region, actor, dt, f * S);
}

void CRegionAxialEffect::Apply(CRegion& region, CActor& actor, float dt) const
{
    if (!m_Mode)
        return;
    const vector3 p = Offset(region, actor);
    const float   S = region.Strength();
    vector3       f(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; k++)
    {
        // On the axis itself there is no direction to pull in. Otherwise each axis adds its own
        // share: s of 4 with range 0 on axis 1, at (3, 7, 4), has d 5 and adds (-2.4, 0, -3.2).
        const float d = FromAxis(p, k);
        if (!(d > 0.0f))
            continue;
        const float s = m_Strength[k] * S;
        f += Across(p, k) * (-SignOf(s) * Magnitude(Abs(s) + d * m_Range[k]) / d);
    }
    ApplyForce(region, actor, dt, f);
}

void CRegionPlanarEffect::Apply(CRegion& region, CActor& actor, float dt) const
{
    if (!m_Mode)
        return;
    const vector3 p = Offset(region, actor);
    const float   S = region.Strength();
    vector3       f(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; k++)
    {
        const float s = m_Strength[k] * S;
        // Each component depends only on its own distance from the plane through the origin. With
        // s 2, range 1 and p[k] of -3 the result is +5, back towards the plane; a negative s
        // pushes away from it.
        f[k]          = -SignOf(p[k]) * SignOf(s) * Magnitude(Abs(s) + Abs(p[k]) * m_Range[k]);
    }
    // The components were found along the region's axes, so they are turned into world space
    // before being applied.
    if (m_Relative)
        f = region.XAxisInWorld() * f.x + region.YAxisInWorld() * f.y + region.ZAxisInWorld() * f.z;
    ApplyForce(region, actor, dt, f);
}

void CRegionCircularEffect::Apply(CRegion& region, CActor& actor, float dt) const
{
    if (!m_Mode)
        return;
    const vector3 p = Offset(region, actor);
    const float   S = region.Strength();
    // The level's axes are the world's.
    const vector3 axes[3] = {m_Relative ? region.XAxisInWorld() : vector3(1.0f, 0.0f, 0.0f),
                             m_Relative ? region.YAxisInWorld() : vector3(0.0f, 1.0f, 0.0f),
                             m_Relative ? region.ZAxisInWorld() : vector3(0.0f, 0.0f, 1.0f)};
    vector3 f(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; k++)
    {
        const float d = FromAxis(p, k);
        if (!(d > 0.0f))
            continue;
        const float s = m_Strength[k] * S;
        // The cross product is at right angles to both axis and offset, so the force runs round
        // the axis. For the world's z axis and an actor at +x, a positive s pushes towards +y.
        // With a unit axis the product has length d, which the division takes out.
        f += axes[k].Cross(Across(p, k)) * (SignOf(s) * Magnitude(d * m_Range[k] + Abs(s)) / d);
    }
    ApplyForce(region, actor, dt, f);
}

void CRegionPathEffect::Apply(CRegion& region, CActor& actor, float dt, const CPath& path) const
{
    if (!m_Mode || path.GetCount() < 1)
        return;
    const vector3 first = path.GetPointPosition(0);
    // The straight line from first node to last stands in for the path when placing the actor
    // along it.
    const vector3 axis  = path.GetPointPosition(path.GetCount() - 1) - first;
    const float   L     = axis.Length();
    // A path whose ends meet has no direction to push along.
    if (!(L > 0.0f))
        return;
    const vector3 at = actor.m_Position;
    // How far along that line the actor is. With L of 20 and a of 5, t is 0.25, used as a time on
    // the path; this holds because EstablishPathEffect has scaled the path's times to run from 0
    // to 1.
    const float   a  = (at - first).Dot(axis * (1.0f / L));
    const float   t  = std::clamp(a / L, 0.0f, 1.0f);
    const float   S  = region.Strength();

    const float   s       = m_Strength * S;
    const vector3 tangent = path.UnitTangent(t);
    // Range works on the distance from the start, so the push can grow or fade along the way;
    // behind the first node that distance counts as 0.
    const vector3 along   = tangent * (SignOf(s) * Magnitude(Abs(s) + m_Range * std::max(a, 0.0f)));

    const float inS = m_InwardStrength * S;
    const float inR = m_InwardRange * S;
    vector3     inward(0.0f, 0.0f, 0.0f);
    if (inS != 0.0f || inR != 0.0f)
    {
        // Starts at the actor's own position, so w is zero unless the path supplies a point.
        vector3 q = at;
        path.GetPosition(t, &q, nullptr, nullptr);
        vector3 w = q - at;
        // Leaves height out of the pull, so the actor is drawn sideways only.
        if (m_Horizontal)
            w.y = 0.0f;
        const float len = w.Length();
        // Too close to the path for a usable direction, and the division by len would blow up.
        if (len >= 0.0001f)
        {
            inward           = w * (Magnitude(len * inR + Abs(inS)) / len);
            // Takes out any part of the pull that works against travel. With the tangent along x,
            // (-3, 0, 4) has back -3 and becomes (0, 0, 4).
            const float back = inward.Dot(tangent);
            if (back < 0.0f)
                inward -= tangent * back;
        }
    }
    // Applied last, so a negative inward strength turns the finished pull into a push away from
    // the path.
    inward *= SignOf(inS);

    // Handled here because mode 4 replaces the velocity: two ApplyForce calls would leave only the
    // inward part. In modes 1 to 3 the calls below add up.
    if (m_Mode == 4)
    {
        actor.AddPhysics();
        if (actor.m_pPhysics)
            actor.m_pPhysics->m_Velocity = along + inward;
        return;
    }
    ApplyForce(region, actor, dt, along);
    ApplyForce(region, actor, dt, inward);
}
