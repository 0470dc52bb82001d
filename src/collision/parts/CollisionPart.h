// One simple solid of an actor's collision shape, centred on its own frame's
// origin: a sphere or ellipsoid, a box, an upright cylinder or a triangle
// octree. Every kind answers the same sweeps and static questions.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

class CCollision;
class CTextFileParser;

class CCollisionPart
{
public:
    enum KindType : u8
    {
        KIND_NONE     = 0,
        KIND_SPHERE   = 1, // also ellipsoids
        KIND_BOX      = 2,
        KIND_CYLINDER = 3,
        KIND_OCTREE   = 4,
    };
    // The description of a part, as an actor type's "Coll" block gives it.
    class CPartInfo
    {
    public:
        // Flag bits ("c_f"); the classes say which queries meet the part.
        enum : u8
        {
            FLAG_SHORTCUT_MOVING = 0x01, // when read: classes 0x10, 0x20, 0x40
            FLAG_NON_BLOCKING    = 0x02, // skipped by the unmasked sweeps
            FLAG_MESH_PROXY      = 0x04, // not made when an actor of the type is set up
            FLAG_HITS_WORLD      = 0x08,
            FLAG_HITS_ACTORS     = 0x10,
            FLAG_HITS_PARTICLES  = 0x20,
            FLAG_HIT_BY_ATTACKS  = 0x40,
            FLAG_CLASSES         = 0x78,
        };

        // True when the property was one of the block's.
        bool ParseProperty(CTextFileParser& parser);
        // The part described, or null when the kind is unset.
        CCollisionPart* New() const;

        vector3       m_Position      = vector3(0.0f, 0.0f, 0.0f); // "Pos"
        vector3       m_Size          = vector3(0.0f, 0.0f, 0.0f); // "Size": full size
        s16           m_Bone          = -1;                        // "Bone"
        s8            m_HotPoint      = -1;
        KindType      m_Kind          = KIND_NONE;    // "Type"
        u8            m_Flags         = FLAG_CLASSES; // "c_f"
        s32           m_MaterialType  = 0;            // "c_mt"
        s32           m_Types         = -1;           // "c_t": other actors' lists met; 0 stands for all
        s32           m_ExcludedTypes = 0;            // "c_u"
        x_std::string m_Name;                         // "c_n"
    };

    explicit CCollisionPart(KindType kind);
    virtual ~CCollisionPart() {}
    CCollisionPart(const CCollisionPart&)            = delete;
    CCollisionPart& operator=(const CCollisionPart&) = delete;

    virtual void SetRadius(float r) { m_Radius = r; }
    // The bounding radius from the part's own dimensions.
    virtual void SetRadius() = 0;
    // Sweeps a sphere from start by movement; resets result with the contact.
    virtual bool FindCollision(CCollision& result, const vector3& start, const vector3& movement,
                               float radius) const = 0;
    // The same, writing only a contact strictly earlier than result's.
    virtual bool  FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                                      float radius) const          = 0;
    virtual float SignedDistanceToBoundary(const vector3& p) const = 0;
    virtual bool  ContainsPoint(const vector3& p) const { return SignedDistanceToBoundary(p) <= 0.0f; }
    virtual bool  TestIntersectionWithSphere(const vector3& centre, float radius) const;
    virtual bool  FindIntersectionWithCylinder(vector3& point, const vector3& centre, float radius, float height,
                                               const vector3& axis) const                               = 0;
    virtual bool  FindIntersectionWithSphere(vector3& point, const vector3& centre, float radius) const = 0;
    // Debug drawing: the wire frame at the part's origin, through the
    // local-to-world drawing matrix the geometry has set.
    virtual void Render(color col) const = 0;

    KindType Kind() const { return m_Info.m_Kind; }
    bool     IsEnabled() const { return m_Enabled != 0; }

    CPartInfo m_Info;
    float     m_Radius  = 0.0f; // about the part's origin
    u8        m_Enabled = 1;

protected:
    void Initialize()
    {
        m_Radius  = 0.0f;
        m_Enabled = 1;
    }
};
