// The part of space that one actor's sequence of moves and turns stays in,
// with the candidate actors listed inside it once, so that every sweep of the
// sequence tests only those. An empty actor list means not filled yet.
#pragma once

#include "base/CQuickVector.h"
#include "base/math/Intersection.h"

class CActor;
class CLevel;

class CCollisionSubspace
{
public:
    enum
    {
        MAX_ACTORS  = 1000,
        MAX_REGIONS = 200,
    };

    CCollisionSubspace()
    {
        m_Box.m_Min.Zero();
        m_Box.m_Max.Zero();
    }

    // Empties the list and fills it with the level's candidates of lists
    // inside the box.
    void SetActors(const CLevel& level, int lists);

    Intersection::CBox                 m_Box;
    CQuickVectorN<CActor*, MAX_ACTORS> m_Actors;
    // The regions near the box, which the region behaviour fills and the
    // level's region query reads; empty means not filled yet.
    CQuickVectorN<CActor*, MAX_REGIONS> m_Regions;
};
