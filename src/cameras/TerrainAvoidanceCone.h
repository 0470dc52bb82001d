// Probes the space between a point that must stay visible (the apex) and a
// candidate camera position (the base centre): a ring of base points round
// the candidate, a line cast from near the apex to each, and the sum of
// their offsets, each shortened to where its line is blocked. Geometry on
// one side shrinks that side's offsets, so the sum points away from it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CLevel;

class CTerrainAvoidanceCone
{
public:
    enum
    {
        MAX_BASE_POINTS = 32
    };
    enum eResult
    {
        ALL_CLEAR  = 0,
        SOME_CLEAR = 1,
        NONE_CLEAR = 2,
    };

    CTerrainAvoidanceCone() { Initialize(); }
    void Initialize();
    void SetBaseRadius(float r) { m_BaseRadius = r; }
    void SetApexRadius(float r) { m_ApexRadius = r; }
    void SetNumberOfBasePoints(int n) { m_BasePointCount = n < 0 ? 0 : n > MAX_BASE_POINTS ? MAX_BASE_POINTS : n; }
    void SetParameters(float baseRadius, int alignedStart, int count, int basePointCollision);
    void GenerateLocalBasePoints();
    void BasePointsToWorldCoords();
    int  SideCasts(vector3& out);
    int  GetAverageBasePoint(vector3& out);

    const CLevel* m_pLevel = nullptr;
    vector3       m_Apex{0.0f, 0.0f, 0.0f};
    vector3       m_BaseCentre{0.0f, 0.0f, 0.0f};
    f32           m_BaseRadius         = 1.0f;
    f32           m_ApexRadius         = 0.0f;
    s32           m_BasePointCollision = 1;
    s32           m_AlignedStart       = 1;
    s32           m_BasePointCount     = 0;
    vector3       m_BasePoints[MAX_BASE_POINTS];
    s32           m_DebugDrawing   = 0;
    u32           m_CollisionTypes = 0x102;
};
