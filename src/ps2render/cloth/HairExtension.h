// The platform-independent half of hair and cloth on skinned meshes: the
// simulated vertex set, the collision primitives that follow the skeleton
// ("HCOL"), the triangles the normals are rebuilt from ("HCON") and the
// generic steps (Verlet, collision, breeze, normals, velocity reset). The
// console's half (PS2HairExtension.h) reads "HAIR", relaxes the constraints
// and hands the results to the skinned output.
#pragma once

#include "base/x_math.h"

#include <string>
#include <vector>

class Iff;
class CHairExtension;

class CConstraint
{
public:
    virtual ~CConstraint() = default;
    virtual void Relax(CHairExtension*) {}

    f32 m_RestLength        = 0.0f;
    f32 m_RestLengthSquared = 0.0f;
};

class CCollisionPrimitive
{
public:
    enum
    {
        TYPE_BASE    = 0,
        TYPE_PLANE   = 1,
        TYPE_CAPSULE = 2,
        TYPE_SPHERE  = 3,
    };
    virtual ~CCollisionPrimitive() = default;
    // RESULT receives the pushed-out point when POINT was inside (they may
    // be the same vector).
    virtual bool Intersect(vector3*, vector3*) { return false; }
    // Follows the bones; HISTORY holds the last centre and movement.
    virtual void Update(const matrix4*, vector4*) {}

    s32 m_BoneCount      = 0;
    s32 m_BoneIndices[3] = {0, 0, 0};
    f32 m_BoneWeights[3] = {0, 0, 0};
    s32 m_Type           = TYPE_BASE;
};

class CCollisionCapsule : public CCollisionPrimitive
{
public:
    CCollisionCapsule() { m_Type = TYPE_CAPSULE; }
    bool Intersect(vector3* result, vector3* point) override;
    void Update(const matrix4* bones, vector4* history) override;

    vector3 m_LocalCentre       = vector3(0, 0, 0);
    vector3 m_LocalHalfAxis     = vector3(0, 0, 0);
    vector3 m_WorldCentre       = vector3(0, 0, 0);
    vector3 m_WorldHalfAxis     = vector3(0, 0, 0);
    f32     m_Radius            = 0.0f;
    f32     m_EffectiveRadius   = 0.0f;
    f32     m_EffectiveRadiusSq = 0.0f;
    f32     m_BoundingRadius    = 0.0f;
    f32     m_BoundingRadiusSq  = 0.0f;
    f32     m_HalfAxisLengthSq  = 0.0001f;
    f32     m_Inflation         = 0.0f;
};

class CCollisionSphere : public CCollisionPrimitive
{
public:
    CCollisionSphere() { m_Type = TYPE_SPHERE; }
    bool Intersect(vector3* result, vector3* point) override;
    void Update(const matrix4* bones, vector4* history) override;

    vector3 m_LocalCentre       = vector3(0, 0, 0);
    vector3 m_WorldCentre       = vector3(0, 0, 0);
    f32     m_EffectiveRadius   = 0.0f;
    f32     m_Radius            = 0.0f;
    f32     m_EffectiveRadiusSq = 0.0f;
    f32     m_Inflation         = 0.0f;
};

class CCollisionPlane : public CCollisionPrimitive
{
public:
    CCollisionPlane() { m_Type = TYPE_PLANE; }
    bool Intersect(vector3* result, vector3* point) override;
    void Update(const matrix4* bones, vector4* history) override;

    vector3 m_LocalNormal   = vector3(0, 1, 0);
    f32     m_LocalDistance = 0.0f;
    vector3 m_WorldNormal   = vector3(0, 1, 0);
    f32     m_WorldDistance = 0.0f;
    s32     m_Enabled       = 1;
};

class CHairExtension
{
public:
    CHairExtension() = default;
    virtual ~CHairExtension();
    CHairExtension(const CHairExtension&)            = delete;
    CHairExtension& operator=(const CHairExtension&) = delete;

    // Each reads its chunk at the reader's position; false (WHY set, the
    // chunk's data dropped) when it does not hold together.
    virtual bool Load(Iff*) { return true; }
    virtual bool LoadCollision(Iff* iff);
    virtual bool LoadConnectivity(Iff* iff);
    virtual void Dump() {}
    virtual void SetTime(float, int) {}
    virtual void CalculateNormals(bool);
    virtual void DrawCollision(const matrix4* bones);
    virtual void Verlet(float t);
    virtual void ApplyFlexibility(int) {}
    virtual void NormalBookkeeping();
    virtual void CheckForInsaneVelocity();

    // The chunks' bytes already read (what the Iff loaders parse).
    bool ParseCollision(const u8* data, size_t bytes);
    bool ParseConnectivity(const u8* data, size_t bytes);

    void ProcessCollision(const matrix4* bones, vector4* history);
    void OccasionalBreeze(unsigned int frame);
    void Floor(int enable, const vector4& plane);
    // First and one-past-last vertex of normal batch G.
    void BatchRange(int g, int& first, int& end) const;

    s32                               m_ChunkIndex    = 0;
    s32                               m_VertexCount   = 0;
    s32                               m_FlexibleCount = 0;
    std::vector<s32>                  m_InfluenceCounts;
    std::vector<f32>                  m_Flexibility;
    s32                               m_ConstraintCount = 0;
    std::vector<CConstraint*>         m_Constraints; // owned
    s32                               m_Initialised    = 0;
    f32                               m_Gravity        = -0.02f;
    f32                               m_Time           = 1.0f;
    f32                               m_Damping        = 0.98f;
    vector3                           m_Acceleration   = vector3(0.0f, -0.02f, 0.0f);
    s32                               m_PrimitiveCount = 0;
    std::vector<CCollisionPrimitive*> m_Primitives; // owned; total + 1 entries once HCOL is read
    s32                               m_FloorIndex       = -1;
    s32                               m_NormalBatch      = 0;
    s32                               m_NormalBatchCount = 3;
    std::vector<s32>                  m_FaceCounters;
    s32                               m_TriangleCount = 0;
    std::vector<s32>                  m_Triangles;
    std::vector<u32>                  m_TriangleMasks;
    s32                               m_RelaxationPasses = 3;
    s32                               m_FrameOffsetBase  = 0;
    s32                               m_StepRate         = 60;
    f32                               m_TimeScale        = 30.0f;
    vector3*                          m_pPrevious        = nullptr; // bound per instance
    vector3*                          m_pCurrent         = nullptr;
    vector3*                          m_pNormals         = nullptr;
    vector3*                          m_pLastRoot        = nullptr;
    f32*                              m_pClock           = nullptr;
    f32                               m_StepLength       = 1.0f / 60.0f;
    // Bones the skeleton holds (what HCOL's bone indices are checked
    // against; 0 checks nothing).
    s32 m_SkeletonBones = 0;
    // Why the last chunk was refused.
    std::string m_Why;

    static f32 m_sSyncTime;

protected:
    void ClearPrimitives();
};
