// A collision part made from a geometry file's static collision octree.
// Octrees are stand-ins until the collision code arrives: the part has no
// extent of its own yet.
#pragma once

#include "collision/CollisionPart.h"

class CCollisionOctree;

class COctreeCollisionPart : public CCollisionPart
{
public:
    explicit COctreeCollisionPart(const CCollisionOctree* octree)
        : CCollisionPart(vector3(0.0f, 0.0f, 0.0f), 0.0f), m_pOctree(octree)
    {
        m_Info.m_Kind = KIND_OCTREE;
    }

    const CCollisionOctree*   m_pOctree;
    CCollisionPart::CPartInfo m_Info;
};
