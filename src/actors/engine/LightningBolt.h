// A jagged, flickering electric bolt between two actors: a chain of points
// from a source point to a target point whose directions wander towards
// random new ones every frame, anchored at both ends, with optional side
// branches that live for a while. Every frame each chain is handed to a
// swoosh of a particle spawned for it.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"

#include <list>
#include <vector>

class CEmit;
class CSwoosh;

class CLightning : public CActor
{
public:
    static constexpr float DEFAULT_SINEWAVE_SCALE              = 1.0f;
    static constexpr float DEFAULT_SEGMENT_LENGTH              = 0.35f;
    static constexpr float DEFAULT_SEGMENT_LENGTH_VARIANCE     = 0.15f;
    static constexpr float DEFAULT_SEGMENT_VARIANCE            = 1.0471976f; // 60 degrees
    static constexpr int   DEFAULT_MIN_BLEND_FRAMES            = 5;
    static constexpr int   DEFAULT_SPAWNED_BRANCH_MIN_LIFETIME = 20;
    static constexpr int   DEFAULT_SPAWNED_BRANCH_MAX_LIFETIME = 120;
    static constexpr int   DEFAULT_SPAWNED_BRANCH_MIN_SEGMENTS = 20;
    static constexpr int   DEFAULT_SPAWNED_BRANCH_MAX_SEGMENTS = 80;
    static constexpr int   MAIN_BRANCH_NODES                   = 200;
    static constexpr int   MAX_SIDE_BRANCHES                   = 3;

    class CBranch
    {
    public:
        struct CBranchNode
        {
            vector3 m_Position{0.0f, 0.0f, 0.0f};
            vector3 m_Direction{0.0f, 0.0f, 0.0f};
            vector3 m_DirectionStep{0.0f, 0.0f, 0.0f};
            float   m_Length     = 0.0f;
            float   m_LengthStep = 0.0f;
            int     m_FramesLeft = 0;
        };

        std::vector<CBranchNode> m_Nodes;
        vector3                  m_Direction{0.0f, 0.0f, 0.0f};
        CEmit*                   m_pEmitter    = nullptr;
        CSwoosh*                 m_pSwoosh     = nullptr;
        int                      m_SwooshEnded = 0;  // set by the swoosh when it dies
        int                      m_Count       = 0;  // points in use
        int                      m_Lifetime    = -1; // frames; -1 unlimited
        int                      m_ParentNode  = -1; // main-branch point a side branch starts from
    };

    CLightning();
    ~CLightning() override;

    void SetActors(CActor* source, CActor* target);
    void SetSpawnedBranchLifetimeRange(int min, int max);
    void SetSpawnedBranchNumSegmentRange(int min, int max);

    void Begin() override;
    void Update(float dt) override;
    void End() override;
    void HandleChangeInUpdateStatus(int updated) override;

    void        UpdateBranch(CBranch& branch);
    void        SwooshifyBranch(float dt, CBranch& branch);
    static void KillSwoosh(CBranch& branch);

    bool IsMainBranch(const CBranch& b) const { return !m_Branches.empty() && &m_Branches.front() == &b; }

    x_std::string      m_ParticleName;
    std::list<CBranch> m_Branches; // the main branch first; places never move
    safe_ptr<CActor>   m_Source;
    safe_ptr<CActor>   m_Target;
    s8                 m_SourceHotPoint = -1;
    s8                 m_TargetHotPoint = -1;
    vector3            m_SourcePoint{0.0f, 0.0f, 0.0f};
    vector3            m_TargetPoint{0.0f, 0.0f, 0.0f};
    float              m_SineWaveScale = DEFAULT_SINEWAVE_SCALE;
    float              m_MaxDirection; // sin of the default segment variance
    float              m_SegmentLength         = DEFAULT_SEGMENT_LENGTH;
    float              m_SegmentLengthVariance = DEFAULT_SEGMENT_LENGTH_VARIANCE;
    int                m_MinBlendFrames        = DEFAULT_MIN_BLEND_FRAMES;
    int                m_SpawnedBranchCount    = 0;
    int m_SpawnedBranchLifetime[2] = {DEFAULT_SPAWNED_BRANCH_MIN_LIFETIME, DEFAULT_SPAWNED_BRANCH_MAX_LIFETIME};
    int m_SpawnedBranchSegments[2] = {DEFAULT_SPAWNED_BRANCH_MIN_SEGMENTS, DEFAULT_SPAWNED_BRANCH_MAX_SEGMENTS};
    int m_SpawnBranches            = 0;

    // Every live bolt, so that a link can end those starting at an actor.
    static std::vector<CLightning*> m_LightningManager;

private:
    vector3 SourcePoint() const;
    vector3 TargetPoint() const;
    void    KillAllSwooshes();
};
