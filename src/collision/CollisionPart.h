// One shape of an actor's collision geometry, in the actor's unscaled space.
// Only spheres exist so far; the shape kinds come with the collision code.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

class CTextFileParser;

class CCollisionPart
{
public:
    enum KindType
    {
        KIND_NONE     = 0,
        KIND_SPHERE   = 1,
        KIND_BOX      = 2,
        KIND_CYLINDER = 3,
        KIND_OCTREE   = 4,
    };

    // The description of one part of an actor type, read from its
    // collision-part block.
    class CPartInfo
    {
    public:
        enum
        {
            FLAG_SHORTCUT_MOVING = 0x01,
            FLAG_NON_BLOCKING    = 0x02,
            FLAG_MESH_PROXY      = 0x04, // not made when an actor of the type is set up
            FLAG_HITS_WORLD      = 0x08,
            FLAG_HITS_ACTORS     = 0x10,
            FLAG_HITS_PARTICLES  = 0x20,
            FLAG_HIT_BY_ATTACKS  = 0x40,
            FLAG_CLASSES         = 0x78,
        };

        CPartInfo();

        // True when the current record was one of the part's properties.
        bool ParseProperty(CTextFileParser& parser);
        // The part this describes, or null for kind 0; the caller owns it.
        CCollisionPart* New() const;

        vector3       m_Position;
        vector3       m_Size;
        s16           m_Bone;
        s8            m_HotPoint;
        u8            m_Kind;
        u8            m_Flags;
        s32           m_MaterialType;
        s32           m_Types;
        s32           m_ExcludedTypes;
        x_std::string m_Name;
    };

    CCollisionPart(const vector3& position, float radius) : m_Position(position), m_Radius(radius) {}
    virtual ~CCollisionPart() {}
    // Sizes the part from its shape.
    virtual void SetRadius() {}

    vector3 m_Position;
    float   m_Radius;
};
