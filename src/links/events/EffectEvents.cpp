/*
 * Starts and stops effects on actors when a link fires. The lightning event either builds a bolt,
 * fills it in and hands it to the source's level, or ends the bolts aimed at the target. The morph
 * event looks up its name and converts its times on the first successful application, keeps both
 * in mutable members because Apply is const, and replays them afterwards. The last event ends the
 * particles that follow the target.
 */
#include "links/events/EffectEvents.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/engine/LightningBolt.h"
#include "base/x_math.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "render/Geometry.h"

#include <cstddef>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// In the two-element members, index 0 is the lower limit and index 1 the upper one, the order in
// which the constructor fills them and Apply passes them on.
const CProperty        CLinkEventLightningStrike::m_MemberProperties[] = {
           {"shpn", CProperty::TYPE_STRING, int(offsetof(CLinkEventLightningStrike, m_SourceHotPoint)), nullptr},
           {"thpn", CProperty::TYPE_STRING, int(offsetof(CLinkEventLightningStrike, m_TargetHotPoint)), nullptr},
           {"pfn", CProperty::TYPE_STRING, int(offsetof(CLinkEventLightningStrike, m_ParticleName)), nullptr},
           {"sws", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventLightningStrike, m_SineWaveScale)), nullptr},
           {"sv", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventLightningStrike, m_SegmentVariance)), nullptr},
           {"sl", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventLightningStrike, m_SegmentLength)), nullptr},
           {"slv", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventLightningStrike, m_SegmentLengthVariance)), nullptr},
           {"mbf", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_MinBlendFrames)), nullptr},
           {"lt", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_Lifetime)), nullptr},
           {"nsbl", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_BranchLifetime[0])), nullptr},
           {"xsbl", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_BranchLifetime[1])), nullptr},
           {"nsbn", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_BranchSegments[0])), nullptr},
           {"xsbn", CProperty::TYPE_INT, int(offsetof(CLinkEventLightningStrike, m_BranchSegments[1])), nullptr},
           {"sb", CProperty::TYPE_BOOL, int(offsetof(CLinkEventLightningStrike, m_SpawnBranches)), nullptr},
           {"on", CProperty::TYPE_BOOL, int(offsetof(CLinkEventLightningStrike, m_On)), nullptr},
           {nullptr, 0, 0, nullptr},
};
// The strength is written straight into the nested morph data, which is later given to PlayMorph
// as a whole.
const CProperty CLinkEventMorphExpression::m_MemberProperties[] = {
    {"N", CProperty::TYPE_STRING, int(offsetof(CLinkEventMorphExpression, m_Name)), nullptr},
    {"M", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventMorphExpression, m_Data.m_Strength)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CParticleRemoveLinkEvent::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CParticleRemoveLinkEvent, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Morph times are given in frames of this rate unless the mesh knows better.
const int DEFAULT_MORPH_RATE = 30;

// The hot point of that name on the actor's type; -1 without a name or a
// type, and, with a warning, for a name the type lacks.
s8 EffectHotPointIndex(const CActor& actor, const x_std::string& name, const char* warning)
{
    // A missing type is passed over silently; only a name that was looked up and not found is
    // reported.
    if (name.empty() || !actor.m_pTypeInfo)
        return -1;
    const int index = actor.m_pTypeInfo->FindHotPointIndex(name.c_str());
    if (index < 0)
    {
        // The warning is used as the format string, so each text passed in needs exactly one %s,
        // for the hot point name.
        GameServices::LogWarning(warning, name.c_str());
        return -1;
    }
    return s8(index);
}

// An integer key kept as a float.
bool GetWhole(CTextFileParser& p, const char* key, float& to)
{
    // Morph times are whole frames in the text but are later divided by a frame rate. Kept as an
    // int, 15 frames at 30 per second would come out as 0 instead of 0.5.
    int whole = 0;
    if (!p.Get(key, &whole))
        return false;
    to = float(whole);
    return true;
}
} // namespace

// The drawing values start from the bolt class's own defaults, so an event that names only a few
// keys still passes usable values for the rest.
CLinkEventLightningStrike::CLinkEventLightningStrike()
    : m_SineWaveScale(CLightning::DEFAULT_SINEWAVE_SCALE), m_SegmentVariance(CLightning::DEFAULT_SEGMENT_VARIANCE),
      m_SegmentLength(CLightning::DEFAULT_SEGMENT_LENGTH),
      m_SegmentLengthVariance(CLightning::DEFAULT_SEGMENT_LENGTH_VARIANCE),
      m_MinBlendFrames(CLightning::DEFAULT_MIN_BLEND_FRAMES),
      m_Lifetime(-1), m_BranchLifetime{CLightning::DEFAULT_SPAWNED_BRANCH_MIN_LIFETIME,
                                       CLightning::DEFAULT_SPAWNED_BRANCH_MAX_LIFETIME},
      m_BranchSegments{CLightning::DEFAULT_SPAWNED_BRANCH_MIN_SEGMENTS, CLightning::DEFAULT_SPAWNED_BRANCH_MAX_SEGMENTS}
{
}

CLinkEvent* CLinkEventLightningStrike::Make() { return new CLinkEventLightningStrike; }

bool CLinkEventLightningStrike::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventLightningStrike::Apply(CActor*, CActor* source, CActor* target) const
{
    // Switching off needs only the target: every bolt aimed at it ends, whichever actor it came
    // from.
    if (!m_On)
    {
        if (!target)
            return;
        // Ending a bolt may change the list: walk a copy.
        const std::vector<CLightning*> bolts = CLightning::m_LightningManager;
        for (CLightning* bolt : bolts)
            if (bolt->m_Target == target)
                bolt->End();
        return;
    }
    if (!source || !target)
        return;
    NarrateLink(target, "Lightning from %s to %s", source->IdText(), target->IdText());
    // Each name is looked up in the type of its own end of the bolt. This happens before the level
    // is tested, so a wrong name is reported even when no bolt can be made.
    const s8 from = EffectHotPointIndex(*source, m_SourceHotPoint,
                                        "Lightning: Unable to find source hotpoint %s will default to source's root");
    const s8 to   = EffectHotPointIndex(*target, m_TargetHotPoint,
                                        "Lightning: Unable to find target hotpoint %s will default to target's root");
    // A bolt lives in its source's level; without one nobody would own it.
    if (!source->m_pLevel)
        return;
    // The bolt is created only after the last early return, so no path leaves one without an
    // owner.
    CLightning* bolt = new CLightning;
    bolt->SetActors(source, target);
    bolt->m_SourceHotPoint              = from;
    bolt->m_TargetHotPoint              = to;
    bolt->m_ParticleName                = m_ParticleName;
    bolt->m_SineWaveScale               = m_SineWaveScale;
    // The variance is given in degrees, but the bolt wants its sine: 30 becomes 0.5 and 90 becomes
    // 1.
    bolt->m_MaxDirection                = x_sin(m_SegmentVariance * X_DEG_TO_RAD);
    bolt->m_SegmentLength               = m_SegmentLength;
    bolt->m_SegmentLengthVariance       = m_SegmentLengthVariance;
    bolt->m_MinBlendFrames              = m_MinBlendFrames;
    // The first branch is the main one, and it must already exist at this point because front() on
    // an empty list is undefined.
    bolt->m_Branches.front().m_Lifetime = m_Lifetime;
    bolt->SetSpawnedBranchLifetimeRange(m_BranchLifetime[0], m_BranchLifetime[1]);
    bolt->SetSpawnedBranchNumSegmentRange(m_BranchSegments[0], m_BranchSegments[1]);
    bolt->m_SpawnBranches = m_SpawnBranches;
    // Spawning comes last, so the level receives a bolt whose actors, hot points and ranges are
    // all set.
    source->m_pLevel->SpawnActor(bolt, nullptr);
}

// Without an "M" key the morph is played at strength zero.
CLinkEventMorphExpression::CLinkEventMorphExpression() { m_Data.m_Strength = 0.0f; }

bool CLinkEventMorphExpression::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
        return true;
    int mode = 0;
    if (p.Get("P", &mode))
    {
        // A mode outside 0 to 4 is replaced by 1, so 7 is stored as 1. The key still counts as
        // read and is not offered to the base class.
        m_Data.m_PlayMode = mode >= 0 && mode <= 4 ? mode : 1;
        return true;
    }
    return GetWhole(p, "A", m_Data.m_RampInTime) || GetWhole(p, "S", m_Data.m_HoldTime) ||
           GetWhole(p, "R", m_Data.m_RampOutTime) || CLinkEvent::ParseProperty(p);
}

void CLinkEventMorphExpression::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
    {
        GameServices::LogWarning("Attempted to change morph expression without a valid Target (morph mode name == '%s'",
                                 m_Name.c_str());
        return;
    }
    // Once resolved, the index and times are ready to play. Running the conversion again would
    // divide the times twice: 30 frames at 30 per second is 1 second, and a second pass would make
    // it 1/30.
    if (m_Resolved)
    {
        if (!target->PlayMorph(m_Data))
            GameServices::LogWarning(
                "Attempted to change morph expression on Actor: '%s' to Mode: '%s' (index '%d'), but it failed.",
                target->IdText(), m_Name.c_str(), m_Data.m_MorphIndex);
        return;
    }
    const int index = target->GetMorphIndex(m_Name.c_str());
    // A failed lookup returns with the times still in frames and the event unresolved, so the next
    // application tries again, perhaps on another target.
    if (index < 0)
    {
        GameServices::LogWarning("Attempted to find morph expression on Actor: '%s' for Mode: '%s', but it failed.",
                                 target->IdText(), m_Name.c_str());
        return;
    }
    m_Data.m_MorphIndex = index;
    // The default stays in force when the mesh is missing or reports a rate below 1, which also
    // keeps zero out of the divisions below.
    int rate            = DEFAULT_MORPH_RATE;
    if (const CMesh* mesh = target->m_pGeometry ? target->m_pGeometry->m_pMesh : nullptr)
    {
        const int meshRate = mesh->GetMorphSampleRate(index);
        if (meshRate < 1)
            GameServices::LogWarning("Attempted to change morph expression on an Actor with an invalid sample rate: "
                                     "'%s' to Mode: '%s'; SampleRate: %d.",
                                     target->IdText(), m_Name.c_str(), meshRate);
        else
            rate = meshRate;
    }
    else
        GameServices::LogWarning("Attempted to change morph expression on an Actor without a mesh: '%s' to Mode: '%s'.",
                                 target->IdText(), m_Name.c_str());
    // Frames become seconds here: 15 frames give 0.5 at a rate of 30 and 0.25 at a rate of 60.
    m_Data.m_RampInTime /= float(rate);
    m_Data.m_HoldTime /= float(rate);
    m_Data.m_RampOutTime /= float(rate);
    // Marked before the morph is played, because the times are converted by now even if PlayMorph
    // fails.
    m_Resolved = 1;
    if (!target->PlayMorph(m_Data))
        GameServices::LogWarning("Attempted to change morph expression on Actor: '%s' to Mode: '%s', but it failed.",
                                 target->IdText(), m_Name.c_str());
}

bool CParticleRemoveLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CParticleRemoveLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    // Any other action value, like a missing target, leaves the particles alone.
    if (m_Action == ACTION_END_FOLLOWING && target)
        target->EndFollowingParticles(nullptr);
}
