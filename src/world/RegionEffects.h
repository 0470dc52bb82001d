// The force fields a region can hold, one of each class: a push about a
// point or along a path (scalar effects), or along, about or across the
// region's axes (spatial effects). They are plain settings records; the
// link events that set them up own them and hand the region a reference.
// Each physics step the region applies them to an actor inside it: the
// effect's mode says whether its force adds to the velocity, moves the
// actor or replaces its velocity.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CPath;
class CRegion;
class CTextFileParser;
struct CProperty;

class CRegionEffect
{
public:
    CRegionEffect() {}
    virtual ~CRegionEffect() {}
    CRegionEffect(const CRegionEffect&)            = delete;
    CRegionEffect& operator=(const CRegionEffect&) = delete;

    // True when the current property was one of the effect's keys.
    virtual bool ParseProperty(CTextFileParser& parser);

    u8 m_Mode = 0; // "Eff": 0 none, 1 force, 2 buoyant force, 3 displacement, 4 velocity

    // Hands the force f (in the world) to the actor as the mode says.
    void ApplyForce(const CRegion& region, CActor& actor, float dt, const vector3& f) const;

    static const CProperty MemberProperties[];
};

class CRegionScalarEffect : public CRegionEffect
{
public:
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Strength = 0.0f; // "St"
    f32 m_Range    = 0.0f; // "Ra"

    static const CProperty MemberProperties[];
};

class CRegionSpatialEffect : public CRegionEffect
{
public:
    bool ParseProperty(CTextFileParser& parser) override;

    u8  m_Relative    = 0;                  // "IsR": in the region's own axes
    f32 m_Strength[3] = {0.0f, 0.0f, 0.0f}; // "SX", "SY", "SZ"
    f32 m_Range[3]    = {0.0f, 0.0f, 0.0f}; // "RX", "RY", "RZ"

    static const CProperty MemberProperties[];

protected:
    // The actor's position about the region: in its local space when
    // relative, else only shifted.
    vector3 Offset(const CRegion& region, const CActor& actor) const;
};

class CRegionPointEffect : public CRegionScalarEffect
{
public:
    void Apply(CRegion& region, CActor& actor, float dt) const;
};

class CRegionPathEffect : public CRegionScalarEffect
{
public:
    bool ParseProperty(CTextFileParser& parser) override;
    // The region keeps the path; the push runs along it from its first node
    // to its last, with a pull towards it.
    void Apply(CRegion& region, CActor& actor, float dt, const CPath& path) const;

    f32 m_InwardStrength = 0.0f; // "InS"
    f32 m_InwardRange    = 0.0f; // "InR"
    s32 m_Horizontal     = 0;    // "Hor": the inward pull ignores height

    static const CProperty MemberProperties[];
};

class CRegionLinearEffect : public CRegionSpatialEffect
{
public:
    void Apply(CRegion& region, CActor& actor, float dt) const;
};

class CRegionAxialEffect : public CRegionSpatialEffect
{
public:
    void Apply(CRegion& region, CActor& actor, float dt) const;
};

class CRegionPlanarEffect : public CRegionSpatialEffect
{
public:
    void Apply(CRegion& region, CActor& actor, float dt) const;
};

class CRegionCircularEffect : public CRegionSpatialEffect
{
public:
    void Apply(CRegion& region, CActor& actor, float dt) const;
};
