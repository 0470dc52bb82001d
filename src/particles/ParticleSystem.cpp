/*
 * Runs the life of a particle system's particles. Spawn puts a request through the limits, takes
 * memory from the pool and links the particle into the root list when it has no parent, into a
 * priority list and into the draw lists; RemoveListOne takes it out again. Advance walks the
 * roots, deleting finished ones and advancing the others. Render takes the camera, rebuilds the
 * cull planes and draws the orders of one pass. The priority lists serve both the random refusal
 * of spawns near the budget and the killing of less important particles to make room.
 */
#include "particles/ParticleSystem.h"

#include "base/x_random.h"
#include "data/GameServices.h"
#include "engine/gfx/view.h"
#include "particles/Effect.h"
#include "particles/Emit.h"
#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/ParticleGameServices.h"
#include "particles/RenderParticleTable.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"
#include "render/RenderGameServices.h"

#include <algorithm>
#include <new>

namespace
{
// An emitter definition whose effect is one simple particle definition.
bool EmitsSimple(const CEmitDef* def)
{
    // Exactly one item is required: an effect of two simple items still needs a full emitter.
    if (!def || !def->m_pEmitEffect || def->m_pEmitEffect->m_Items.size() != 1)
        return false;
    const CPartDef* emitted = def->m_pEmitEffect->m_Items[0].m_pPartDef;
    return emitted && emitted->Flag(CPartDef::PDF_SIMPLE_PARTICLE);
}

// Dead and childless: the walk deletes it.
bool Finished(const CParticle* p)
{
    // A removed particle is finished even with children left, while a dead emitter waits until its
    // child count and m_LivingCount are both zero.
    if (p->m_Flags & CParticle::PF_REMOVED)
        return true;
    if (p->IsAlive())
        return false;
    if (!p->IsEmitter())
        return true;
    const CEmit* e = static_cast<const CEmit*>(p);
    return e->GetChildCount() == 0 && e->m_LivingCount == 0;
}

} // namespace

CParticleSystem::CParticleSystem()
{
    m_CameraMatrix.Identity();
    // Heads and tails are sentinels that point at each other while a list is empty. Linking and
    // unlinking therefore need no null checks, and a null m_pPriorityPrev can mean that a particle
    // is in no list.
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < PRIORITIES; ++i)
        {
            m_PriorityHeads[kind][i].m_pPriorityNext = &m_PriorityTails[kind][i];
            m_PriorityTails[kind][i].m_pPriorityPrev = &m_PriorityHeads[kind][i];
        }
    // These two numbers must agree with what DrawOrderOf returns for sorted and for 3D
    // definitions.
    m_RenderOrder.m_SortedOrder = 1;
    m_RenderOrder.m_InlineOrder = 3;
    SetMemoryBuffer(nullptr);
}

CParticleSystem::~CParticleSystem()
{
    // The particles go back to the pool they came from, so this must happen before the pool is
    // changed.
    KillAll();
    // Leaving a shared pool unregisters from it.
    SetMemoryBuffer(nullptr);
    // SetMemoryBuffer unregisters only from the pool it leaves, so the registration with the own
    // pool is still open here.
    m_Memory.UnregisterParticleSystem(this);
}

void CParticleSystem::SetMemoryBuffer(CParticleSystemMemory* pool)
{
    // Live particles sit in the memory of the present pool and cannot move to another, so they end
    // here.
    if (m_ParticleCount + m_SimpleParticleCount > 0 || m_pRootList)
        KillAll();
    // Null selects the system's own pool, and nothing more is done when that is already in use.
    if (!pool)
    {
        if (m_pMemory == &m_Memory)
            return;
        pool = &m_Memory;
    }
    if (m_pMemory)
        m_pMemory->UnregisterParticleSystem(this);
    m_pMemory = pool;
    if (pool->RegisterParticleSystem(this))
        return;
    // A pool that refused this system may free its buffer under it: keep to the own, empty one.
    GameServices::LogWarning("Particle system not registered with its memory pool: no particles will spawn.");
    m_pMemory = &m_Memory;
    m_Memory.RegisterParticleSystem(this);
}

void CParticleSystem::Initialize(CEffectSys* effects, CSwooshSystem* swooshes, CLoadParticle* loader,
                                 CRenderParticleTable* table, CLevel* level, float frameRate, int capacity)
{
    // Must come before the counters and the root list are reset below; otherwise old particles
    // would stay in the priority lists with nothing left to delete them.
    KillAll();
    m_pEffectSys      = effects;
    m_pSwooshSystem   = swooshes;
    m_pLoader         = loader;
    m_pRenderTable    = table;
    m_pShimmerTexture = nullptr;
    if (table)
        table->m_pSystem = this;
    SetLevel(level);
    m_FrameRate     = frameRate;
    // At least 1, so the budget that the decline fractions are multiplied by is never zero or
    // negative.
    m_MaxParticles  = capacity < 1 ? 1 : capacity;
    m_ParticleCount = m_SimpleParticleCount = m_KilledForPriority = 0;
    m_pRootList                                                   = nullptr;
    m_LastCollisionNormal                                         = vector3(0.0f, 0.0f, 0.0f);
    m_pLastCollisionActor                                         = nullptr;
    m_FrameCount                                                  = 0;
    m_MaxTreeDepth                                                = MAX_TREE_DEPTH;
    m_Gravity                                                     = -9.8f;
    m_VisibilityTestShift                                         = 2;
    m_VisibilityRange                                             = 60.0f;
    m_PrevRealTime                                                = m_RealTime;
    m_RealTime = m_Time     = 0.0f;
    m_CullParticles         = 1;
    m_CullEmitters          = 1;
    m_FrameRateCulling      = 0;
    m_FrameRateCullDistance = 0.0f;
    m_FadeCullThreshold     = 0.0f;
    m_DeclineStartScale = m_DeclineEndScale = 1.0f;
    // Fractions of m_MaxParticles between which refusals rise from none to certain. With a budget
    // of 1000, priority 4 is refused now and then above a load of 750 and always from about 950.
    // Priority 0 starts at the full budget and so is not refused by this test.
    static const float kStart[PRIORITIES]   = {1.0f, 0.9f, 0.85f, 0.8f, 0.75f};
    static const float kEnd[PRIORITIES]     = {1.0f, 0.95f, 0.95f, 0.95f, 0.95f};
    std::copy(kStart, kStart + PRIORITIES, m_DeclineStart);
    std::copy(kEnd, kEnd + PRIORITIES, m_DeclineEnd);
    SetCullingMode(CULL_NEAR_SIDES_TOP_BOTTOM, 0.0f, 0.0f, 0.0f, 0.0f);
    // A second Initialize keeps an array that has already grown past 500, since Resize does not
    // shrink.
    if (m_RenderOrder.m_ListCount < 500)
        m_RenderOrder.Resize(500);
    PartRend_Setup();
}

// The planes last until the next Render, which clears them and builds its own from the culling
// mode. Planes beyond MAX_PLANES are dropped, and a negative count means none.
void CParticleSystem::SetCullingPlanes(const vector4* planes, int count)
{
    m_CullPlaneCount = std::clamp(count, 0, (int)MAX_PLANES);
    for (int i = 0; i < m_CullPlaneCount; ++i)
        m_CullPlanes[i] = planes[i];
}

// New roots go to the front, so one spawned while Advance walks the list is not reached by that
// same walk.
void CParticleSystem::AddToRootList(CParticle* p)
{
    p->m_pPrevSibling = nullptr;
    p->m_pNextSibling = m_pRootList;
    if (m_pRootList)
        m_pRootList->m_pPrevSibling = p;
    m_pRootList = p;
}

void CParticleSystem::PriorityListOf(const CParticle* p, int& kind, int& priority)
{
    const CPartDef* def = p->m_pPartDef;
    kind                = PARTICLE_LIST;
    if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
    {
        // Ranked by the particles it emits.
        const CEmitDef* emit = static_cast<const CEmit*>(p)->m_pEmitDef;
        // A simple emitter stays in the particle lists, not the emitter lists. If it has nothing
        // to emit, def is null and it ranks as priority 0, the most important.
        def                  = emit && emit->m_pEmitEffect && !emit->m_pEmitEffect->m_Items.empty()
                                   ? emit->m_pEmitEffect->m_Items[0].m_pPartDef
                                   : nullptr;
    }
    else if (p->IsEmitter())
        kind = EMITTER_LIST;
    priority = def ? PriorityIndex(def->m_Priority) : 0;
}

void CParticleSystem::AddToPriorityList(CParticle* p)
{
    // Already linked: a second insertion would break the list and count the particle twice.
    if (p->m_pPriorityPrev)
        return;
    int kind, priority;
    PriorityListOf(p, kind, priority);
    // The newest goes next to the head, which leaves the oldest at the tail, where KillForPriority
    // begins.
    CParticle* head                        = &m_PriorityHeads[kind][priority];
    p->m_pPriorityPrev                     = head;
    p->m_pPriorityNext                     = head->m_pPriorityNext;
    head->m_pPriorityNext->m_pPriorityPrev = p;
    head->m_pPriorityNext                  = p;
    ++m_ParticleCount;
}

void CParticleSystem::RemoveListOne(CParticle* p)
{
    // The count falls only for a particle that is still linked, so a second call does not lower it
    // again.
    if (p->m_pPriorityPrev)
    {
        p->m_pPriorityPrev->m_pPriorityNext = p->m_pPriorityNext;
        p->m_pPriorityNext->m_pPriorityPrev = p->m_pPriorityPrev;
        p->m_pPriorityPrev = p->m_pPriorityNext = nullptr;
        --m_ParticleCount;
    }
    // The draw order is worked out afresh from the definition, so the particle must still have the
    // one it was registered with.
    if (p->m_Flags & CParticle::PF_IN_RENDER_LIST)
        m_RenderOrder.RemoveParticle(p, DrawOrderOf(CParticleRenderOrderManager::RenderDefOf(p)));
    // Only the head of the root list moves on here; the sibling links are left as they are.
    if (m_pRootList == p)
        m_pRootList = p->m_pNextSibling;
}

void CParticleSystem::LogWarning(const char* text, const CPartDef* def)
{
    if (def)
        GameServices::LogWarning("%s  PartDef: %s.", text, def->m_Name.c_str());
    else
        GameServices::LogWarning("%s", text);
}

void CParticleSystem::LogWarning(const char* text, const CEmitDef* def)
{
    if (def)
        GameServices::LogWarning("%s  EmitDef: %s.", text, def->m_Name.c_str());
    else
        GameServices::LogWarning("%s", text);
}

// Hands the memory back to the pool through the overload for the particle's real class. The simple
// emitter is tested first because it is the narrower kind.
void CParticleSystem::Free(CParticle* p)
{
    if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
        m_pMemory->Delete(static_cast<CEmitSimple*>(p));
    else if (p->IsEmitter())
        m_pMemory->Delete(static_cast<CEmit*>(p));
    else
        m_pMemory->Delete(p);
}

// Makes one particle from the record, or returns null when a limit, chance, priority or memory
// refuses it. Memory is taken before the budget is checked, so a particle already allocated may
// have to be given back.
CParticle* CParticleSystem::Spawn(const CSpawnParticle& r)
{
    CPartDef* const def = r.m_pPartDef;
    // A maximum of -1 means no limit; with a maximum of 3, the fourth spawn is refused while three
    // are alive.
    if (def && def->m_MaxLiveCount != -1 && def->m_LiveCount >= def->m_MaxLiveCount)
        return nullptr;
    // Ends the recursion of a definition that, directly or through others, spawns itself.
    if (r.m_pParent && r.m_pParent->m_Generation >= m_MaxTreeDepth)
    {
        LogWarning("Attempted to spawn a particle below maximum tree depth.  Probably recursive spawn.", def);
        return nullptr;
    }
    // A definition outside 0..4 is gated as the least important; refusals
    // of the important ones are worth a warning.
    const int  gated = PriorityIndex(def ? def->m_Priority : 0);
    // Lower numbers are more important: with m_WarningPriority at 2, refusals of priorities 0 and
    // 1 are logged.
    const bool warn  = gated < m_WarningPriority;
    // A chance of 0.25 refuses about one spawn in four and 1 refuses all of them, as the random
    // value does not exceed 1.
    if (r.m_pEmitDef && r.m_pEmitDef->CHANCE_TO_KILL > 0.0f && !(x_frand(0.0f, 1.0f) > r.m_pEmitDef->CHANCE_TO_KILL))
    {
        if (warn)
            LogWarning("Emitter had chance to not emit so spawning was prevented.", r.m_pEmitDef);
        return nullptr;
    }
    // Only a child from a single item without an emitter definition is a plain particle, so a root
    // is always some kind of emitter.
    const bool plain  = r.m_pParent && !r.m_SeveralItems && !r.m_pEmitDef;
    const bool simple = !plain && EmitsSimple(r.m_pEmitDef);
    if (CheckPriorityBlockSpawning(gated, 1, 0))
    {
        if (warn)
            LogWarning("Particle not spawned due to priority.", r.m_pEmitDef);
        return nullptr;
    }
    auto allocate = [&]() -> CParticle*
    {
        if (plain)
            return m_pMemory->NewParticle(gated == 0 ? 1 : 0);
        if (simple)
            return m_pMemory->NewEmitterSimple();
        return m_pMemory->NewEmitter();
    };
    CParticle* p = allocate();
    // Nothing ranks below the last priority, so it has no room to gain. Emitters look for room
    // among emitters (mode 3) and plain particles among the particle lists (mode 1); a plain
    // particle of priority 0 may take from both (mode 2).
    if (!p && gated != PRIORITIES - 1)
    {
        // Room made by less important particles.
        KillForPriority(gated, plain ? (gated == 0 ? 2 : 1) : 3, 1, 0);
        p = allocate();
    }
    bool overBudget = false;
    // Simple particles weigh half: 900 particles and 200 simple ones reach a budget of 1000.
    if (m_ParticleCount + m_SimpleParticleCount / 2 >= m_MaxParticles)
    {
        // Over budget the least important go; only priority 0 stays itself.
        KillForPriority(0, 0, 1, 0);
        if (p && gated != 0)
        {
            // Not yet spawned or linked, so handing back the memory is enough.
            Free(p);
            p          = nullptr;
            overBudget = true;
        }
    }
    if (!p)
    {
        if (warn)
            LogWarning(overBudget ? "Particle not spawned due to limits." : "Particle not spawned due to memory.", def);
        return nullptr;
    }
    if (r.m_pSystem == this)
        p->Spawn(r);
    else
    {
        // The record names another system (or none): this one holds it.
        CSpawnParticle record = r;
        // The record is const and belongs to the caller, so the system is changed in a copy.
        record.m_pSystem      = this;
        p->Spawn(record);
    }
    // The lists are chosen by the particle's own parent, definition and flags, so linking waits
    // until its Spawn has run.
    if (!p->m_pParent)
        AddToRootList(p);
    AddToPriorityList(p);
    RegisterForDrawing(p);
    // Comes last so that the first advance works on a particle that is already linked.
    if (r.m_AdvanceAtSpawn)
        p->Advance();
    return p;
}

// The order of the tests decides for definitions with several traits: 3D wins over distortion, and
// distortion over sorting, so a distorting definition is not depth-sorted even with the sorted
// flag.
int CParticleSystem::DrawOrderOf(const CPartDef* def)
{
    if (!def)
        return 0;
    if (def->Flag(CPartDef::PDF_IS_3D))
        return 3;
    if (def->m_BlendMode == CPartDef::DISTORT)
        return 2;
    return def->Flag(CPartDef::PDF_SORTED_RENDER) ? 1 : 0;
}

void CParticleSystem::RegisterForDrawing(CParticle* p)
{
    const CPartDef* rendered = CParticleRenderOrderManager::RenderDefOf(p);
    if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
    {
        if (!rendered)
            return;
        const int order = DrawOrderOf(rendered);
        // A refused index gets one larger array and one more try. With 500 lists, index 620 fits
        // after growing to 750, while 800 would still be refused.
        if (!m_RenderOrder.AddParticle(p, order, rendered->m_FirstTextureIndex) &&
            m_RenderOrder.Resize(m_RenderOrder.m_ListCount + 250))
            m_RenderOrder.AddParticle(p, order, rendered->m_FirstTextureIndex);
        return;
    }
    if (!p->m_pPartDef || p->m_pPartDef->Flag(CPartDef::PDF_INVISIBLE))
        return;
    // The inline list needs no texture, and -1 passes the manager's range check. A flat particle
    // is not filed here but left to UpdateAnimation.
    if (p->m_pPartDef->Flag(CPartDef::PDF_IS_3D))
        m_RenderOrder.AddParticle(p, 3, -1);
    else
        p->UpdateAnimation();
}

// Returns 1 when the spawn is to be refused, with a chance that grows with the load. With a start
// of 750 and a range of 200, a load of 850 is refused for remainders 0 to 100, about half the
// time.
int CParticleSystem::CheckPriorityBlockSpawning(int priority, int particles, int simpleParticles)
{
    int start, range;
    DeclineRange(priority, start, range);
    // A start at or above the budget switches the refusal off for this priority.
    if (start >= m_MaxParticles)
        return 0;
    const long long load =
        (long long)m_ParticleCount + particles + ((long long)m_SimpleParticleCount + simpleParticles) / 2;
    if (load <= start)
        return 0;
    // With no range left the start is a hard limit; this also keeps zero out of the remainder
    // below.
    if (range <= 0)
        return 1;
    return load - start >= x_rand() % range ? 1 : 0;
}

int CParticleSystem::KillForPriority(int priority, int mode, int count, int extra)
{
    // A priority outside the lists counts as the least important, as it
    // does for the lists and the gate: nothing is less important.
    priority          = PriorityIndex(priority);
    // The extra amount counts in sevenths, rounded up: count 1 with extra 0 gives a target of 1,
    // and with extra 8 it gives 3.
    const int target  = count + (extra + 6) / 7;
    int       removed = 0;
    // Mode 1 searches plain particles only, mode 3 emitters only.
    const int firstKind = mode == 3 ? (int)EMITTER_LIST : (int)PARTICLE_LIST;
    const int lastKind  = mode == 1 ? (int)PARTICLE_LIST : (int)EMITTER_LIST;
    // Goes from the least important level towards the given one but stops short of it, so equals
    // are spared. For the last priority the loop does not run.
    for (int level = PRIORITIES - 1; level > priority && removed < target; --level)
        for (int kind = firstKind; kind <= lastKind && removed < target; ++kind)
        {
            CParticle* const head = &m_PriorityHeads[kind][level];
            for (CParticle* p = m_PriorityTails[kind][level].m_pPriorityPrev; p != head && removed < target;)
            {
                // Read before p can be removed and its links cleared.
                CParticle* const newer = p->m_pPriorityPrev;
                if (!p->m_pParent)
                {
                    // Roots stay: they are the effects themselves.
                }
                else if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
                {
                    CEmitSimple* s = static_cast<CEmitSimple*>(p);
                    // A record killed, or a whole pack given back, is room made.
                    while (mode < 2 && removed < target && s->m_LivingCount != 0)
                    {
                        // A call may return 0 and still have given a pack back, so both are
                        // checked. When neither shows progress the loop must stop, or it would run
                        // forever.
                        const int packs = s->m_PackCount;
                        if (s->KillForPriority(mode != 0 ? 1 : 0) == 0 && s->m_PackCount == packs)
                            break;
                        ++removed;
                    }
                }
                else if (!(p->m_Flags & CParticle::PF_BUSY))
                {
                    p->Remove();
                    ++removed;
                }
                p = newer;
            }
        }
    // Advance sets this back to zero, so it sums the kills since the last advance began.
    m_KilledForPriority += removed;
    return removed;
}

void CParticleSystem::Advance()
{
    m_FrameCount++;
    m_KilledForPriority = 0;
    for (CParticle* p = m_pRootList; p;)
    {
        // Saved first because Delete may free p.
        CParticle* next = p->m_pNextSibling;
        // The test comes before the advance, so a root that dies while advancing is deleted by the
        // next call at the earliest.
        if (Finished(p))
            p->Delete();
        else
            p->Advance();
        p = next;
    }
}

void CParticleSystem::KillAll()
{
    // Ends only because each Delete moves m_pRootList on, as RemoveListOne does for the head.
    while (m_pRootList)
        m_pRootList->Delete();
}

int CParticleSystem::KillAllOfType(const CStringHash& type)
{
    int count = 0;
    // The next root is read after the call, so a root must stay allocated while its particles are
    // being killed.
    for (CParticle* p = m_pRootList; p; p = p->m_pNextSibling)
        count += p->KillAllOfType(type);
    return count;
}

void CParticleSystem::Render(const matrix4& camera, int pass)
{
    // The given matrix becomes the system's camera, while the cull planes come from the level's
    // current camera. Both must be in place before anything is drawn.
    SetCamera(camera);
    SetCullingPlaneToCurrentCamera();
    UpdateFrameRateCulling();
    m_QuadsDrawn        = 0;
    m_SimpleRenderCount = 0;
    switch (pass)
    {
    case 1:
        // Unsorted flat particles come first, then the 3D ones, and the depth-sorted ones last,
        // over what is already there.
        RenderDrawOrder(0, 0);
        RenderDrawOrder(3, 0);
        RenderDrawOrder(1, 0);
        break;
    case 2:
        // No particle is given this order.
        RenderDrawOrder(4, 0);
        break;
    case 3:
        RenderDrawOrder(2, 1);
        break;
    default:
        break;
    }
}

void CParticleSystem::RenderDrawOrder(int order, int distortion)
{
    CParticleRenderOrderManager& lists = m_RenderOrder;
    if (order < 0 || order >= CParticleRenderOrderManager::DRAW_ORDERS)
        return;
    if (order == lists.m_SortedOrder)
    {
        if (!lists.m_pSortHead)
            return;
        // Depths change as the camera and the particles move, so the list is sorted anew for each
        // drawing.
        lists.SortTheSortList();
        PartRend_Initialize(this);
        // A sorted particle has no render neighbours: each node is a list of one.
        for (lists.m_pIterNode = lists.m_pSortHead; lists.m_pIterNode; lists.m_pIterNode = lists.m_pIterNode->m_pNext)
            PartRend_RenderList(lists.m_pIterNode->m_pParticle, distortion, m_pShimmerTexture);
        PartRend_Deinitialize();
        return;
    }
    if (order == lists.m_InlineOrder)
    {
        // The table draws the whole inline list from its first particle.
        if (m_pRenderTable && lists.m_InlineList.m_pHead)
            m_pRenderTable->Render3DParticles(lists.m_InlineList.m_pHead);
        return;
    }
    // The walk runs on a member instead of a local variable so that the manager's Resize can move
    // it to the new array.
    lists.m_pIterList = lists.m_ActiveHeads[order];
    if (!lists.m_pIterList)
        return;
    PartRend_Initialize(this);
    for (; lists.m_pIterList; lists.m_pIterList = lists.m_pIterList->m_pNext)
        PartRend_RenderList(lists.m_pIterList->m_pHead, distortion, m_pShimmerTexture);
    PartRend_Deinitialize();
}

void CParticleSystem::UpdateFrameRateCulling()
{
    // Intervals above 0.1 and 0.2 seconds mean fewer than 10 and 5 frames per second. The fade
    // threshold follows them even when m_FrameRateCulling is off.
    const float interval = m_RealTime - m_PrevRealTime;
    float       scale    = 1.0f;
    if (interval > 0.2f)
    {
        m_FadeCullThreshold = 0.2f;
        scale               = 0.2f;
    }
    else if (interval > 0.1f)
    {
        m_FadeCullThreshold = 0.15f;
        scale               = 0.4f;
    }
    else
        m_FadeCullThreshold = 0.0f;
    // Without frame-rate culling the configured declines stand.
    m_DeclineStartScale = m_FrameRateCulling ? scale : 1.0f;
    // The end moves only half as far as the start, which widens the range of random refusal. At a
    // scale of 0.4 the end scale is 0.7, so priority 4 with a budget of 1000 declines from about
    // 300 to 665 instead of 750 to 950.
    m_DeclineEndScale   = m_FrameRateCulling ? 0.5f * (1.0f + scale) : 1.0f;
}

// Turns the decline fractions of a priority into a load where refusals start and the distance to
// where they are certain. The range is zero or negative when the end does not lie above the start,
// and callers must allow for that.
void CParticleSystem::DeclineRange(int priority, int& start, int& range) const
{
    const int i = PriorityIndex(priority);
    // A start fraction of 100 or more stays out of the scaling.
    const bool  scaled = m_DeclineStart[i] < 100.0f;
    // Such a start lies at least 100 times above the budget, so CheckPriorityBlockSpawning does
    // not refuse that priority.
    const float s      = scaled ? m_DeclineStartScale : 1.0f;
    const float e      = scaled ? m_DeclineEndScale : 1.0f;
    start              = (int)(m_DeclineStart[i] * s * (float)m_MaxParticles);
    range              = (int)(m_DeclineEnd[i] * e * (float)m_MaxParticles) - start;
}

void CParticleSystem::SetLevel(CLevel* level)
{
    m_pLevel        = level;
    // Keeps the address of the slot, not the camera in it, so a later change of the level's camera
    // is seen at the next read.
    m_ppLevelCamera = ParticleGameServices::CurrentCameraSlot(level);
}

// Tells whether the particle's centre can be seen, from a fresh test on its turn and from the
// stored flag on other frames.
int CParticleSystem::ParticleCenterPointVisible(CParticle* p)
{
    // Spread over the frames by the particle's slot, one test in 2^shift frames each.
    const unsigned mask  = (1u << m_VisibilityTestShift) - 1u;
    // With a shift of 2 the mask is 3: a particle whose address divided by 32 ends in binary 01 is
    // tested on frames 1, 5, 9 and so on.
    const auto     phase = unsigned(reinterpret_cast<uintptr_t>(p) / 32u);
    if ((phase & mask) != (unsigned(m_FrameCount) & mask))
        return (p->m_Flags & CParticle::PF_CENTER_TEST_RESULT) ? 1 : 0;
    const vector3 camera  = m_CameraMatrix.GetTranslation();
    const vector3 toPoint = p->m_Matrix.GetTranslation() - camera;
    bool          visible = false;
    // Beyond the range, or without a level, the particle counts as not visible. Comparing squares,
    // 3600 for a range of 60, saves the square root.
    if (toPoint.LengthSquared() <= m_VisibilityRange * m_VisibilityRange && m_pLevel)
    {
        visible = !ParticleGameServices::SightBlocked(*m_pLevel, camera, toPoint);
    }
    // Both outcomes are stored, since the frames until the next test answer from this flag.
    p->m_Flags = visible ? (p->m_Flags | CParticle::PF_CENTER_TEST_RESULT)
                         : (p->m_Flags & ~u32(CParticle::PF_CENTER_TEST_RESULT));
    return visible ? 1 : 0;
}

void CParticleSystem::SetCullingMode(CullMode mode, float widenX, float widenY, float nearOffset, float farOffset)
{
    m_CullMode       = mode;
    m_CullWidenX     = widenX;
    m_CullWidenY     = widenY;
    m_CullNearOffset = nearOffset;
    m_CullFarOffset  = farOffset;
    // The old planes no longer fit the mode; the next Render builds new ones from the values
    // stored here.
    m_CullPlaneCount = 0;
}

namespace
{
// A plane of a view-space normal through a world point: the normal turned
// into world space (not normalised) and the distance from the point.
vector4 CullPlaneFromView(view& v, const vector3& viewNormal, const vector3& worldPoint)
{
    vector3 tip, origin;
    v.ConvertPoint(view::WORLD, tip, view::VIEW, viewNormal);
    v.ConvertPoint(view::WORLD, origin, view::VIEW, vector3(0.0f, 0.0f, 0.0f));
    // Subtracting the converted origin removes the camera's position and leaves only its rotation,
    // as a direction needs.
    const vector3 n = tip - origin;
    return vector4(n.x, n.y, n.z, -Dot(n, worldPoint));
}

CCamera* CurrentCullCamera(CCamera* const* slot) { return slot ? *slot : nullptr; }

view* CurrentCullView(CCamera* const* slot)
{
    CCamera* camera = CurrentCullCamera(slot);
    return camera ? &RenderGameServices::CameraView(*camera) : nullptr;
}

// The side planes through the eye, at half the field of view plus the
// widening: left and right (x), or top and bottom (y).
void SideCullPlanes(CCamera* const* slot, bool vertical, float widen, vector4& first, vector4& second)
{
    // Without a current camera the planes passed in stay as they were.
    view* v = CurrentCullView(slot);
    if (!v)
        return;
    float fov = 0.0f;
    if (vertical)
        v->GetYFOV(fov);
    else
        v->GetXFOV(fov);
    const float   t   = x_tan((fov + widen) * 0.5f);
    const vector3 eye = RenderGameServices::CameraPosition(*CurrentCullCamera(slot));
    const vector3 axis(vertical ? 0.0f : 1.0f, vertical ? 1.0f : 0.0f, 0.0f);
    // A point is inside where the plane gives a positive value. With a total angle of 90 degrees t
    // is 1, so the view point (1, 0, 2) gives -1 + 2 = 1 and is inside, while (3, 0, 2) gives -1
    // and is outside.
    first  = CullPlaneFromView(*v, vector3(-axis.x, -axis.y, t), eye);
    second = CullPlaneFromView(*v, vector3(axis.x, axis.y, t), eye);
}

// The near (or far) plane of the view moved by the offset, facing inward.
void DepthCullPlane(CCamera* const* slot, bool far, float offset, vector4& plane)
{
    view* v = CurrentCullView(slot);
    if (!v)
        return;
    float nearZ = 0.0f, farZ = 0.0f;
    v->GetZLimits(nearZ, farZ);
    vector3 at;
    // The offset is added to the view depth, so a negative one moves the near plane towards the
    // eye and a positive one moves the far plane away; both enlarge the kept space.
    v->ConvertPoint(view::WORLD, at, view::VIEW, vector3(0.0f, 0.0f, (far ? farZ : nearZ) + offset));
    plane = CullPlaneFromView(*v, vector3(0.0f, 0.0f, far ? -1.0f : 1.0f), at);
}
} // namespace

void CParticleSystem::GetLeftRightCullPlanes(float widen, vector4& left, vector4& right)
{
    SideCullPlanes(m_ppLevelCamera, false, widen, left, right);
}

void CParticleSystem::GetTopBottomCullPlanes(float widen, vector4& top, vector4& bottom)
{
    SideCullPlanes(m_ppLevelCamera, true, widen, top, bottom);
}

void CParticleSystem::GetNearCullPlane(float offset, vector4& plane)
{
    DepthCullPlane(m_ppLevelCamera, false, offset, plane);
}

void CParticleSystem::GetFarCullPlane(float offset, vector4& plane)
{
    DepthCullPlane(m_ppLevelCamera, true, offset, plane);
}

void CParticleSystem::SetCullingPlaneToCurrentCamera()
{
    // Cleared first, so without a current camera there are no planes left over from an earlier
    // frame.
    m_CullPlaneCount = 0;
    view* v          = CurrentCullView(m_ppLevelCamera);
    if (!v)
        return;
    m_FrameRateCullDistance = 0.0f;
    int  n                  = 0;
    // Each helper writes at n and moves it on, so the planes lie without gaps in the order of the
    // calls.
    auto sides              = [&]
    {
        GetLeftRightCullPlanes(m_CullWidenX, m_CullPlanes[n], m_CullPlanes[n + 1]);
        n += 2;
    };
    auto topBottom = [&]
    {
        GetTopBottomCullPlanes(m_CullWidenY, m_CullPlanes[n], m_CullPlanes[n + 1]);
        n += 2;
    };
    auto nearPlane = [&] { GetNearCullPlane(m_CullNearOffset, m_CullPlanes[n++]); };
    auto farPlane  = [&] { GetFarCullPlane(m_CullFarOffset, m_CullPlanes[n++]); };
    switch (m_CullMode)
    {
    case CULL_NONE:
        break;
    case CULL_CAMERA_PLANE:
    {
        matrix4 viewMatrix;
        v->GetW2VMatrix(viewMatrix);
        // The third row of the world-to-view matrix is the viewing direction in world space. The
        // plane through the eye along it cuts off what lies behind the camera.
        const vector3 forward = viewMatrix.GetRow(2);
        const vector3 eye     = RenderGameServices::CameraPosition(*CurrentCullCamera(m_ppLevelCamera));
        m_CullPlanes[n++]     = vector4(forward.x, forward.y, forward.z, -Dot(forward, eye));
        break;
    }
    case CULL_NEAR:
        nearPlane();
        break;
    case CULL_SIDES:
        sides();
        break;
    case CULL_TOP_BOTTOM:
        topBottom();
        break;
    case CULL_SIDES_TOP_BOTTOM:
        sides();
        topBottom();
        break;
    case CULL_SIDES_TOP_BOTTOM_FAR:
        sides();
        topBottom();
        farPlane();
        break;
    case CULL_NEAR_SIDES_TOP_BOTTOM:
        nearPlane();
        sides();
        topBottom();
        break;
    case CULL_ALL:
        // The largest set: near, two sides, top and bottom, and far make six planes, for which
        // m_CullPlanes must have room.
        nearPlane();
        sides();
        topBottom();
        farPlane();
        break;
    }
    // The modes with a near plane, which is the first entry of m_CullPlanes in each of them. The
    // plane count is still zero while the distance is determined.
    if (m_CullMode == CULL_NEAR || m_CullMode == CULL_NEAR_SIDES_TOP_BOTTOM || m_CullMode == CULL_ALL)
        m_FrameRateCullDistance = DetermineFrameRateCullDistance();
    m_CullPlaneCount = n;
}
