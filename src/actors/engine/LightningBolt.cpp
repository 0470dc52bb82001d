/*
 * Builds the points of an electric bolt afresh on each update and feeds them to swooshes for
 * drawing. Update finds the two end points, then takes the branches in list order: UpdateBranch
 * chains the points, and SwooshifyBranch replaces the previous particle and swoosh with new ones.
 * The main branch has to come first, because side branches start from its points and borrow its
 * direction. Both actors must be set before the first Update, which otherwise ends the bolt. A
 * live swoosh holds a pointer into its branch until KillSwoosh cuts it.
 */
#include "actors/engine/LightningBolt.h"

#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/Swoosh.h"

#include <algorithm>
#include <cmath>

std::vector<CLightning*> CLightning::m_LightningManager;

namespace
{
// The largest change of a point's direction per frame: sin of 10 degrees.
const float MAX_DIRECTION_CHANGE = 0.17365f;

// The actor's hot point in the world, when it has that one.
bool HotPointPosition(const CActor& actor, s8 index, vector3& out)
{
    const CHotPoints* points = actor.m_pTypeInfo ? actor.m_pTypeInfo->m_pHotPoints : nullptr;
    // A negative index, or one past the actor's table, leaves out untouched; Update then falls
    // back to the actor's own position.
    if (index < 0 || !points || index >= points->Count())
        return false;
    matrix4 m;
    actor.GetHotPoint(index, m);
    out = m.GetTranslation();
    return true;
}
} // namespace

CLightning::CLightning() : m_MaxDirection(std::sin(DEFAULT_SEGMENT_VARIANCE))
{
    m_Branches.emplace_back();
    // UpdateBranch does not grow the array, so this is the longest chain the bolt can have, both
    // ends included.
    m_Branches.front().m_Nodes.resize(MAIN_BRANCH_NODES);
    m_LightningManager.push_back(this);
}

CLightning::~CLightning()
{
    m_LightningManager.erase(std::remove(m_LightningManager.begin(), m_LightningManager.end(), this),
                             m_LightningManager.end());
    m_Source = nullptr;
    m_Target = nullptr;
    // The swooshes are released before the branches go, since a live one still has the address of
    // its branch's m_SwooshEnded.
    KillAllSwooshes();
    m_Branches.clear();
}

void CLightning::SetActors(CActor* source, CActor* target)
{
    m_Source = source;
    m_Target = target;
}

void CLightning::SetSpawnedBranchLifetimeRange(int min, int max)
{
    m_SpawnedBranchLifetime[0] = min;
    m_SpawnedBranchLifetime[1] = max;
}

void CLightning::SetSpawnedBranchNumSegmentRange(int min, int max)
{
    m_SpawnedBranchSegments[0] = min;
    m_SpawnedBranchSegments[1] = max;
}

void CLightning::Begin()
{
    CActor::Begin();
    if (CActor* source = m_Source)
        SetPosition(source->m_Position);
}

vector3 CLightning::SourcePoint() const { return m_SourceHotPoint >= 0 ? m_SourcePoint : m_Source->m_Position; }
vector3 CLightning::TargetPoint() const { return m_TargetHotPoint >= 0 ? m_TargetPoint : m_Target->m_Position; }

void CLightning::Update(float dt)
{
    CActor* source = m_Source;
    CActor* target = m_Target;
    if (!source || !target || m_Branches.empty())
    {
        End();
        return;
    }
    SetPosition(source->m_Position);
    if (m_SourceHotPoint >= 0 && !HotPointPosition(*source, m_SourceHotPoint, m_SourcePoint))
        m_SourcePoint = source->m_Position;
    if (m_TargetHotPoint >= 0 && !HotPointPosition(*target, m_TargetHotPoint, m_TargetPoint))
        m_TargetPoint = target->m_Position;

    vector3 direction = TargetPoint() - SourcePoint();
    // Coinciding end points would make this a division by zero, so a tiny difference is left
    // unscaled.
    if (direction.LengthSquared() >= 1e-25f)
        direction *= 1.0f / direction.Length();
    m_Branches.front().m_Direction = direction;

    int mainCount = m_Branches.front().m_Count;
    for (auto it = m_Branches.begin(); it != m_Branches.end();)
    {
        CBranch&   b      = *it;
        // Once the main branch is erased, a side branch becomes the first in the list; its parent
        // node, 1 or more, keeps it from being taken for the main one.
        const bool isMain = it == m_Branches.begin() && b.m_ParentNode == -1;
        // A side branch also goes when the bolt has become too short to hold its parent point:
        // with 12 points in use, parent 11 survives and parent 12 does not. mainCount is already
        // this frame's count when the side branches are reached.
        if (b.m_Lifetime == 0 || b.m_ParentNode >= mainCount)
        {
            if (isMain)
                mainCount = -1; // every side branch goes next
            else
                --m_SpawnedBranchCount;
            KillSwoosh(b);
            it = m_Branches.erase(it);
            continue;
        }
        UpdateBranch(b);
        if (isMain)
            mainCount = b.m_Count;
        // This bends the main branch's points in place, so the side branches, updated later in the
        // loop, start on the bent bolt.
        SwooshifyBranch(dt, b);
        // A lifetime of 20 gives 20 updates: it reaches 0 after the last, and the next Update
        // erases the branch. A lifetime of -1 is not counted down.
        if (b.m_Lifetime > 0)
            --b.m_Lifetime;
        ++it;
    }
    CActor::Update(dt);
}

void CLightning::UpdateBranch(CBranch& b)
{
    const bool     isMain = IsMainBranch(b);
    const CBranch& main   = m_Branches.front();
    vector3        start;
    if (isMain)
        start = SourcePoint();
    else
    {
        start         = main.m_Nodes[(size_t)b.m_ParentNode].m_Position;
        b.m_Direction = main.m_Direction;
    }
    if (b.m_Nodes.empty())
        return;
    b.m_Nodes[0].m_Position = start;
    // The main chain keeps its last slot free for the target point; a side branch may use all of
    // its slots.
    const int     last      = isMain ? (int)b.m_Nodes.size() - 1 : (int)b.m_Nodes.size();
    const vector3 end       = TargetPoint();
    const vector3 d         = b.m_Direction;
    // A point's progress is its projection on the branch direction. Passing the target's
    // projection ends the chain, however far to the side the point lies.
    const float   endAlong  = end.Dot(d);

    int  i       = 1;
    bool crossed = false;
    for (; i < last; ++i)
    {
        if (m_SpawnBranches && isMain && m_SpawnedBranchCount < MAX_SIDE_BRANCHES && x_irand(0, 99) < 5)
        {
            CBranch side;
            // A negative count would become a huge size_t, so it is raised to 0; such a branch has
            // no points.
            side.m_Nodes.resize((size_t)std::max(0, x_irand(m_SpawnedBranchSegments[0], m_SpawnedBranchSegments[1])));
            side.m_Direction  = d;
            side.m_Lifetime   = x_irand(m_SpawnedBranchLifetime[0], m_SpawnedBranchLifetime[1]);
            side.m_ParentNode = i;
            // List elements keep their addresses, so b and main stay valid here, and Update's loop
            // still reaches the new branch this frame.
            m_Branches.push_back(std::move(side));
            ++m_SpawnedBranchCount;
        }

        CBranch::CBranchNode& node = b.m_Nodes[(size_t)i];
        if (node.m_FramesLeft <= 0)
        {
            // x, y, z drawn in that order: a call's arguments have none, and
            // the bolt would take another shape with another compiler.
            vector3 goal;
            goal.x                 = x_frand(-m_MaxDirection, m_MaxDirection);
            goal.y                 = x_frand(-m_MaxDirection, m_MaxDirection);
            goal.z                 = x_frand(-m_MaxDirection, m_MaxDirection);
            const vector3 change   = goal - node.m_Direction;
            const float   most     = std::max({std::fabs(change.x), std::fabs(change.y), std::fabs(change.z)});
            // The blend time follows the largest component of the change. Directions between
            // -0.866 and 0.866 can differ by 1.732, and 1.732 / 0.17365 = 9.97 gives 10 frames; a
            // small change still takes m_MinBlendFrames.
            const int     frames   = std::max({(int)x_round(most / MAX_DIRECTION_CHANGE, 1.0f), 1, m_MinBlendFrames});
            node.m_DirectionStep   = change * (1.0f / (float)frames);
            const float goalLength = m_SegmentLength + x_frand(-m_SegmentLengthVariance, m_SegmentLengthVariance);
            // A node not used before has no length to blend from and takes the goal at once.
            if (node.m_Length < 1e-5f)
            {
                node.m_Length     = goalLength;
                node.m_LengthStep = 0.0f;
            }
            else
                node.m_LengthStep = (goalLength - node.m_Length) / (float)frames;
            node.m_FramesLeft = frames;
        }
        const vector3 newDirection = node.m_Direction + node.m_DirectionStep;
        // The wander is added to the branch direction before normalizing, so a segment leans away
        // from it rather than turning freely: d = (1, 0, 0) with a wander of (0, 0.866, 0) leans
        // about 41 degrees.
        vector3       w            = d + newDirection;
        w.Normalize();
        const float newLength = node.m_Length + node.m_LengthStep;
        node.m_Position       = b.m_Nodes[(size_t)i - 1].m_Position + w * newLength;
        --node.m_FramesLeft;
        if (node.m_Position.Dot(d) > endAlong)
        {
            crossed = true;
            break;
        }
        node.m_Direction = newDirection;
        node.m_Length    = newLength;
    }
    if (isMain)
    {
        if (!crossed)
            GameServices::LogWarning(
                "Exceeded max point buffer size for lightning. Additional points will be thrown away.");
        // i is the point that crossed or, if none did, the spare last slot; either way the
        // target's position replaces it.
        b.m_Nodes[(size_t)i].m_Position = end;
        b.m_Count                       = i + 1;
    }
    else
        b.m_Count = i;
}

void CLightning::SwooshifyBranch(float dt, CBranch& b)
{
    KillSwoosh(b);
    b.m_pEmitter =
        SpawnParticle(m_ParticleName.c_str(), PARTICLE_INDEPENDENT, 0, 0, 0, 0, m_ZeroVector, ZeroRotations, -1, 0);
    if (!b.m_pEmitter)
    {
        GameServices::LogWarning("Unable to spawn particle for lighting. Lightning was not rendered");
        return;
    }
    // The particle's swoosh, fed with the branch's points instead of
    // following the particle.
    CParticleContainer* container = m_pLevel ? m_pLevel->m_pParticles : nullptr;
    const CPartDef*     def       = b.m_pEmitter->m_pPartDef;
    if (!container || !container->m_pSwooshSystem || !def || def->m_SwooshName.empty())
        return;
    float t = container->m_CurrentTime;
    // The particle makes its swoosh at its first advance; one not yet
    // advanced is given the swoosh here, so it makes no second one.
    CSwoosh* swoosh = b.m_pEmitter->m_pSwoosh;
    if (!swoosh)
        b.m_pEmitter->m_pSwoosh = swoosh =
            SwooshNew(container->m_pSwooshSystem, def->m_SwooshName.c_str(), nullptr, nullptr, nullptr, t, this);
    b.m_pSwoosh = swoosh;
    if (!swoosh)
        return;
    // The flag is cleared before its address is handed out, or the end of the previous swoosh
    // would stop the loop below at once.
    b.m_SwooshEnded        = 0;
    swoosh->m_pDeadNotify  = &b.m_SwooshEnded;
    swoosh->m_ManualPoints = 1;

    const bool    bow  = IsMainBranch(b) && m_SineWaveScale != 0.0f;
    // Half a sine wave is spread over the chain: with 4 points theta runs 0, 45, 90, 135 degrees,
    // so the start stays put and the third point rises by the full m_SineWaveScale. The shift does
    // not add up over frames, as UpdateBranch rebuilds the positions from the source.
    const float   step = b.m_Count > 0 ? X_PI / (float)b.m_Count : 0.0f;
    const vector3 unit(1.0f, 1.0f, 1.0f);
    float         theta = 0.0f;
    // Both signs of a finished swoosh are tested before each point, the flag first, so that a
    // swoosh that has reported its end is not touched.
    for (int i = 0; i < b.m_Count && !b.m_SwooshEnded && !swoosh->m_Dead; ++i)
    {
        vector3& p = b.m_Nodes[(size_t)i].m_Position;
        if (bow)
        {
            p.y += m_SineWaveScale * std::sin(theta);
            theta += step;
        }
        t += dt;
        swoosh->DropInNewPoint(t, p, 0.0f, unit);
    }
    const bool running = !b.m_SwooshEnded && !swoosh->m_Dead;
    if (running && b.m_Count > 0)
        swoosh->DropInNewPoint(t + dt, b.m_Nodes[(size_t)b.m_Count - 1].m_Position, 0.0f, unit);
    if (b.m_SwooshEnded || swoosh->m_Dead)
        KillSwoosh(b);
}

// The swoosh no longer holds the branch's word: the branch may go before
// the swoosh system destroys the swoosh.
void CLightning::KillSwoosh(CBranch& b)
{
    if (b.m_pEmitter)
        b.m_pEmitter->Kill();
    if (b.m_pSwoosh && !b.m_SwooshEnded)
    {
        b.m_pSwoosh->Finish();
        b.m_pSwoosh->m_pDeadNotify = nullptr;
    }
    b.m_pSwoosh  = nullptr;
    b.m_pEmitter = nullptr;
}

void CLightning::KillAllSwooshes()
{
    for (CBranch& b : m_Branches)
        KillSwoosh(b);
}

void CLightning::End()
{
    m_Source = nullptr;
    m_Target = nullptr;
    KillAllSwooshes();
    CActor::End();
}

void CLightning::HandleChangeInUpdateStatus(int updated)
{
    // Without updates nothing would replace the current swooshes, so they are finished here; the
    // next Update makes new ones.
    if (!updated)
        KillAllSwooshes();
    CActor::HandleChangeInUpdateStatus(updated);
}
