/*
 * Decides whether a point lies in a level volume and applies that volume's effects to an actor.
 * Merged regions form a tree, linked both ways through m_pMergedInto and m_MergeLists; Merge keeps
 * it free of loops because ContainsPoint recurses through it with no depth limit. Force fields are
 * borrowed pointers, which WithdrawField must clear before their owner frees them. A path field
 * also needs EstablishPathEffect, directly or through SetupPath, since ApplyTo skips it while
 * m_pEffectPath is null.
 */
#include "world/Region.h"

#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/FloatingPhysics.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugEventTimers.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/RegionEffects.h"

#include <algorithm>
#include <cstddef>

CActor::CCount CRegion::m_TotalCount = {0, 0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CRegion::MemberProperties[] = {
           {"r_dr", CProperty::TYPE_FLOAT, int(offsetof(CRegion, m_DragRate)), nullptr},
           {"r_nk", CProperty::TYPE_INT, int(offsetof(CRegion, m_NudgeKind)), nullptr},
           {"r_np", CProperty::TYPE_FLOAT, int(offsetof(CRegion, m_NudgeStrength)), nullptr},
           {"r_at", CProperty::TYPE_INT, int(offsetof(CRegion, m_AffectedKinds)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Deeper merge trees than this are taken as broken rather than walked on.
constexpr int kMaxMergeDepth = 64;
} // namespace

CRegion::CRegion()
{
    m_TypeFlags = KIND_REGION;
    // A shape of no parts until set-up; regions never collide.
    SetCollision(0.0f, 0);
    SetCollides(false);
    if (++m_TotalCount.m_Current > m_TotalCount.m_Peak)
        m_TotalCount.m_Peak = m_TotalCount.m_Current;
}

// The merge links are plain pointers both ways: whichever region goes first
// unhooks itself, so that the other never reads a freed region.
CRegion::~CRegion()
{
    // Each call moves the list head on to the next link, which is what ends the loop.
    while (m_pCreatures)
        UnleashCreature(*m_pCreatures);
    if (m_pMergedInto)
        for (std::vector<CRegion*>& list : m_pMergedInto->m_MergeLists)
            std::erase(list, this);
    // The test leaves alone a region that already names another holder.
    for (std::vector<CRegion*>& list : m_MergeLists)
        for (CRegion* r : list)
            if (r->m_pMergedInto == this)
                r->m_pMergedInto = nullptr;
    m_TotalCount.m_Current--;
}

bool CRegion::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CRegion::Setup()
{
    // Set ahead of the base set-up, so that whatever goes by kind there sees a region.
    m_TypeFlags |= KIND_REGION;
    CActor::Setup();
    // Repeated after the base set-up, which may have changed what the constructor chose.
    SetCollides(false);
    // Nothing set up later may turn collision on.
    m_SolidMask = 0;
    m_GhostMask = 0;
    // A mask of 0 would make ApplyTo turn every actor away, so a missing or zero "r_at" falls back
    // to kind bit 1.
    if (m_AffectedKinds == 0)
        m_AffectedKinds = 1;
}

vector3 CRegion::ShapeSize()
{
    // Copied out first, so the caller can reset m_Scale and still have the size. A collision
    // record that already exists is kept with its parts.
    const vector3 size = m_Scale;
    if (!m_pCollisionGeometry)
        SetCollision(0.0f, 0);
    return size;
}

void CRegion::End()
{
    // A merged region, whether holder or held, stays in the level, because point tests still walk
    // through it. Only the destructor unhooks the links.
    if (m_pMergedInto)
    {
        GameServices::LogWarning("Cannot remove merged region '%s'", IdText());
        return;
    }
    if (!m_MergeLists[0].empty() || !m_MergeLists[1].empty())
    {
        GameServices::LogWarning("Cannot remove region '%s' with positive/negative merged regions", IdText());
        return;
    }
    CActor::End();
}

bool CRegion::Holds(const CRegion& other, int depth) const
{
    // A tree that is too deep answers true, and Merge then refuses, which also bounds this
    // recursion.
    if (&other == this || depth > kMaxMergeDepth)
        return true;
    for (const std::vector<CRegion*>& list : m_MergeLists)
        for (const CRegion* r : list)
            if (r->Holds(other, depth + 1))
                return true;
    return false;
}

bool CRegion::Merge(CActor& actor, int adds)
{
    // The kind bit is a quick first test; the class check is what the static_cast below relies on.
    if (!(actor.m_TypeFlags & KIND_REGION) ||
        !dynamic_cast_type_is_in_hierarchy(&m_dynamic_cast_info, actor.dynamic_cast_info()))
        return false;
    // Example for the next test: with B already in A's lists, B.Merge(A) finds B below A and is
    // refused.
    CRegion& region = static_cast<CRegion&>(actor);
    // A region inside itself would make every point test endless.
    if (region.Holds(*this, 0))
    {
        GameServices::LogWarning("Region '%s' not merged into '%s': it would contain itself", region.IdText(),
                                 IdText());
        return false;
    }
    // A region stays in one merge list only: the one it names as its holder.
    if (CRegion* previous = region.m_pMergedInto)
    {
        GameServices::LogWarning("Region '%s' merged into two different regions", IdText());
        // Both lists are searched, as the region does not record which one it is in. Merging again
        // into the same holder therefore moves it between adding and cutting.
        for (std::vector<CRegion*>& list : previous->m_MergeLists)
            std::erase(list, &region);
    }
    // The two links are set together; End and the destructor count on them agreeing.
    region.m_pMergedInto = this;
    m_MergeLists[adds ? 0 : 1].push_back(&region);
    return true;
}

bool CRegion::ContainsPoint(const vector3& point) const
{
    DebugEventCounters::RegionPointTests.Add();
    DebugEventTimers::RegionCheckTimer.Start();
    bool inside = false;
    // A region switched off holds no point, so as a cut region it cuts nothing and as an added one
    // it adds nothing. The single return at the end keeps the timer's start and end paired.
    if (!(m_PublicSettings & PUBLIC_OFF))
    {
        bool cut = false;
        // Cuts come first and win: a point in both a cut and an added region is outside.
        for (const CRegion* r : m_MergeLists[1])
            if (r->ContainsPoint(point))
            {
                cut = true;
                break;
            }
        if (!cut)
        {
            for (const CRegion* r : m_MergeLists[0])
                if (r->ContainsPoint(point))
                {
                    inside = true;
                    break;
                }
            // Merged regions were given the world point, as each converts it for itself; the
            // region's own shape needs it in local space.
            if (!inside && m_pCollisionGeometry)
                inside = m_pCollisionGeometry->ContainsPoint(LocalPosition(point));
        }
    }
    DebugEventTimers::RegionCheckTimer.TrueEnd();
    return inside;
}

bool CRegion::IsFluid() const { return m_pFloatingPhysics && m_pFloatingPhysics->Buoyancy() > 0.0f; }

CRegion* CRegion::FirstFluidRegion(const CQuickVector<CRegion*>& regions)
{
    for (CRegion* r : regions)
        if (r->IsFluid())
            return r;
    return nullptr;
}

void CRegion::WithdrawField(const CRegionEffect* effect)
{
    // The fields have different classes, so each is converted to the common base before comparing
    // addresses. This needs the full class definitions from RegionEffects.h.
    auto forget = [effect](auto*& field)
    {
        if (field && static_cast<const CRegionEffect*>(field) == effect)
            field = nullptr;
    };
    forget(m_pPointField);
    forget(m_pLinearField);
    forget(m_pAxialField);
    forget(m_pPlanarField);
    forget(m_pCircularField);
    forget(m_pPathField);
}

void CRegion::SetupPath(const CPath* path)
{
    // A path field of mode 0 does nothing, so it counts as absent and the path gets the base
    // class's treatment.
    if (m_pPathField && m_pPathField->m_Mode != 0)
    {
        // The record holds the path that the effect takes over.
        if (path)
            CActor::SetPath(path);
        EstablishPathEffect();
        return;
    }
    CActor::SetupPath(path);
}

void CRegion::EstablishPathEffect()
{
    if (!m_pPathField)
        return;
    // Taken before SetPath(nullptr) lets go of it. With no path on record, the one kept from an
    // earlier call stays.
    if (const CActorPath* record = CActorPath::Find(*this); record && record->m_pPath)
        m_pEffectPath = record->m_pPath;
    SetPath(nullptr);
    // The follower is handed over to be freed here; deleting null is harmless when there was none.
    delete CPathFollower::RemovePathFollower(*this);
    // The level owns its paths; the effect reads its times as fractions of
    // the way from the first node to the last.
    if (m_pEffectPath)
        const_cast<CPath*>(m_pEffectPath)->NormalizeToUnitySeparation();
}

int CRegion::ApplyTo(CActor& actor, float dt, vector3& gravity, float submersion)
{
    if (!(m_AffectedKinds & actor.m_TypeFlags))
        return 1;
    CBasicPhysics* p = actor.m_pPhysics;
    // Without physics, or with a mass of 0 or of 1e30 and up, the actor skips buoyancy, drag and
    // fields but still meets the damage and nudge below.
    if (p && p->m_Mass > 0.0f && p->m_Mass < 1e30f)
    {
        const CFloatingPhysics* floating = actor.m_pFloatingPhysics;
        const float             rho      = floating ? floating->Buoyancy() : 0.0f;
        const float             rhoR     = m_pFloatingPhysics ? m_pFloatingPhysics->Buoyancy() : 0.0f;
        if (rhoR > 0.0f && rho > 0.0f)
        {
            // Mass cancels against m_InverseMass, leaving gravity times (rho - rhoR) / rho. An
            // actor of 0.5 in a fluid of 1 gets -1, a full gravity upwards; one of 2 gets +0.5 and
            // sinks at half gravity; equal values hover. Submersion scales the result.
            const float k = -p->m_Mass * (rhoR - rho) / rho;
            p->m_Velocity += gravity * (k * submersion * dt * p->m_InverseMass);
            gravity.Zero(); // buoyancy already holds it
        }
        const float drag = floating ? floating->m_Values[CFloatingPhysics::REGION_EFFECT_FACTOR] : 0.0f;
        if (m_DragRate > 0.0f && drag > 0.0f)
        {
            const float speed = p->m_Velocity.Length();
            // Slower than this the drag is left out.
            if (speed >= 0.01f)
            {
                // The share of speed lost in this step, itself growing with speed. Rate 1, factor
                // 1, speed 6, mass 2 and a 1/60 step give 0.5, halving the velocity; at speed 12
                // it reaches 1 and the actor stops. The clamp keeps drag from reversing the
                // motion, and the cap on dt keeps a long frame from braking harder.
                const float f =
                    std::clamp(10.0f * m_DragRate * drag * speed * std::min(dt, 1.0f / 60.0f) / p->m_Mass, 0.0f, 1.0f);
                p->m_Velocity *= 1.0f - f;
            }
        }
        // Fields follow drag, so this step's push is not braked at once. Their order matters for
        // mode 4, which overwrites the velocity: a later field then discards what earlier ones
        // added.
        if (m_pPointField)
            m_pPointField->Apply(*this, actor, dt);
        if (m_pLinearField)
            m_pLinearField->Apply(*this, actor, dt);
        if (m_pAxialField)
            m_pAxialField->Apply(*this, actor, dt);
        if (m_pPlanarField)
            m_pPlanarField->Apply(*this, actor, dt);
        if (m_pCircularField)
            m_pCircularField->Apply(*this, actor, dt);
        if (m_pPathField && m_pEffectPath)
            m_pPathField->Apply(*this, actor, dt, *m_pEffectPath);
    }
    if (CDamageBehaviour* damage = CDamageBehaviour::Find(*this); damage && damage->DoesDamageTo(actor))
        damage->Apply(*this, actor, dt);
    if (m_NudgeKind != 0)
        actor.HandleNudge(unsigned(m_NudgeKind), m_NudgeStrength);
    return 1;
}

void CRegion::LeashCreature(CRegionCreatureLink& link)
{
    // Leaves the old list first, which also clears the link, so m_pPrevious is null as a list head
    // needs. The link itself is the list node and must not move in memory while leashed.
    UnleashCreature(link);
    link.m_pRegion = this;
    link.m_pNext   = m_pCreatures;
    if (m_pCreatures)
        m_pCreatures->m_pPrevious = &link;
    m_pCreatures = &link;
}

void CRegion::UnleashCreature(CRegionCreatureLink& link)
{
    if (!link.m_pRegion)
        return;
    // No previous link means this one is the head, so the region's own pointer moves on instead.
    if (link.m_pPrevious)
        link.m_pPrevious->m_pNext = link.m_pNext;
    else
        link.m_pRegion->m_pCreatures = link.m_pNext;
    if (link.m_pNext)
        link.m_pNext->m_pPrevious = link.m_pPrevious;
    // Clearing m_pRegion makes a repeated call return at the top.
    link = CRegionCreatureLink{};
}
