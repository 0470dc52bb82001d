// A geometry file's collision octree. Stand-in until the collision code
// arrives: the COLL form's chunk "INFO" gives the node count.
#pragma once

class Iff;

class CCollisionOctree
{
public:
    CCollisionOctree() = default;
    // Fills the octree from the form the reader is in.
    void Load(Iff* iff);

    int m_NodeCount = 0;
};
