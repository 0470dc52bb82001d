// Events that start or stop effects on actors: a branching lightning bolt
// from the source to the target (or the end of the bolts striking the
// target), a named morph expression played on the target, and the end of
// the particles that follow the target.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"
#include "render/Mesh.h"

struct CProperty;

class CLinkEventLightningStrike : public CLinkEvent
{
public:
    CLinkEventLightningStrike();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;
    static CLinkEvent* Make();

    x_std::string m_SourceHotPoint;        // "shpn"
    x_std::string m_TargetHotPoint;        // "thpn"
    x_std::string m_ParticleName;          // "pfn": the swoosh that draws the branches
    f32           m_SineWaveScale;         // "sws"
    f32           m_SegmentVariance;       // "sv", degrees
    f32           m_SegmentLength;         // "sl"
    f32           m_SegmentLengthVariance; // "slv"
    s32           m_MinBlendFrames;        // "mbf"
    s32           m_Lifetime;              // "lt": of the main branch
    s32           m_BranchLifetime[2];     // "nsbl", "xsbl"
    s32           m_BranchSegments[2];     // "nsbn", "xsbn"
    s32           m_SpawnBranches = 0;     // "sb"
    s32           m_On            = 1;     // "on": 0 ends the bolts striking the target

    static const CProperty m_MemberProperties[];
};

// The first target decides the morph index and the frame rate of the times
// for every later application.
class CLinkEventMorphExpression : public CLinkEvent
{
public:
    CLinkEventMorphExpression();
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    mutable s32                  m_Resolved = 0;
    mutable CMorphExpressionData m_Data; // times read in frames ("A", "S", "R"), played in seconds
    x_std::string                m_Name; // "N": the morph mode

    static const CProperty m_MemberProperties[];
};

class CParticleRemoveLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_END_FOLLOWING = 0,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action = ACTION_END_FOLLOWING; // "A"

    static const CProperty m_MemberProperties[];
};
