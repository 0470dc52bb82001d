/*
 * Decides which enemies may attack a target and where around it they may stand. A token takes two
 * steps: RequestAttack queues a refused caller, the next Update picks the nearest attacker queued
 * for that target, and the chosen one is granted a token when it asks again. Melee positions are
 * given at once, from slots kept in the target's tracked entry. Both kinds of request create or
 * renew that entry, which expires when nobody asks for a while. Removal from the tracked and
 * attack lists moves the last entry into the gap, so indexes and entry pointers don't survive it.
 */
#include "ai/AIAttackMediator.h"

#include "ai/BaseAI.h"
#include "ai/EnemyServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "rules/ActorAs.h"

namespace
{
bool PresentAndAwake(const CActor* actor) { return actor && !actor->IsDead() && !actor->IsHidden(); }

// A melee slot is really taken by a live, visible enemy character.
bool HoldsMeleeSlot(const CActor* holder) { return PresentAndAwake(holder) && EnemyServices::IsBadguy(holder); }

// The slot of the target-relative yaw, 0-7; slot 0 is centred on yaw 0.
int PreferredMeleeSlot(const CActor& attacker, const CActor& target)
{
    const float degrees = x_ModAngle(target.WorldYawTo(attacker) + 22.5f * X_PI / 180.0f) * (180.0f / X_PI);
    // 0.0222 is just under 1/45: a yaw of 90 gives 112.5 degrees, times 0.0222 is 2.4975, slot 2.
    // The half sector added above centres each slot on its yaw, so 350 wraps to 12.5 and lands in
    // slot 0.
    int         slot    = int(0.0222f * degrees);
    if (slot < 0)
        slot = 0;
    if (slot >= CAIAttackMediator::MELEE_SLOTS)
        slot = CAIAttackMediator::MELEE_SLOTS - 1;
    return slot;
}

// p, p+1, p-1, p-2 ... p-6.
const int kMeleeSlotOrder[CAIAttackMediator::MELEE_SLOTS] = {0, 1, -1, -2, -3, -4, -5, -6};
} // namespace

CAIAttackMediator::CAIAttackMediator() { Init(); }

CAIAttackMediator::~CAIAttackMediator() { ClearLists(); }

void CAIAttackMediator::Init()
{
    ClearLists();
    // Each mediator takes the next of the 15 frame slots, so that several of them do their
    // infrequent work on different frames. Calling Init again takes a new slot.
    m_InfrequentSlot         = m_InfrequentUpdateCount;
    m_InfrequentUpdateCount  = u8((m_InfrequentUpdateCount + 1) % INFREQUENT_SLOTS);
    m_MaxSimultaneousAttacks = 1;
    m_pPlayer                = nullptr;
}

// No properties of its own.
bool CAIAttackMediator::ParseProperty(CTextFileParser& parser) { return CActor::ParseProperty(parser); }

void CAIAttackMediator::Setup() { CActor::Setup(); }

void CAIAttackMediator::Update(float dt)
{
    ProcessAttackRequests();
    UpdateTrackedTargets(dt);
    if (ShouldDoInfrequentUpdate())
        DoInfrequentUpdate(dt);
}

// Slot 3 is due on frames 3, 18, 33 and so on. Without a game the frame counts as 0, so slot 0
// alone is due.
bool CAIAttackMediator::ShouldDoInfrequentUpdate() const
{
    const u32 frame = g_Game ? g_Game->m_FrameCount : 0;
    return m_InfrequentSlot == frame % INFREQUENT_SLOTS;
}

// Frees places held by the dead or hidden. It can run this rarely because NumAttackingTarget and
// HoldsMeleeSlot check the holders themselves.
void CAIAttackMediator::DoInfrequentUpdate(float)
{
    RebuildTrackedTargetList();
    RebuildAttacksList();
}

// ---- Tokens ----------------------------------------------------------------------------------

bool CAIAttackMediator::RequestAttack(CActor* attacker, CActor* target, int flag)
{
    if (!attacker || !target)
        return false;
    sTrackedTarget* entry = TrackedTarget(target);
    if (!entry)
        entry = TrackTarget(target);
    if (!entry)
        return false;
    entry->m_Lifetime = kTargetLifetime;
    // Giving up the old token first keeps an attacker at one token at most and leaves its own out
    // of the count below. A holder that asks again while another attacker is chosen therefore
    // loses its token.
    ReleaseAttack(attacker);
    if (NumAttackingTarget(target) < m_MaxSimultaneousAttacks && entry->m_pChosenAttacker == attacker)
    {
        AddAttack(attacker, target);
        return true;
    }
    AddRequest(attacker, target, flag);
    return false;
}

void CAIAttackMediator::ReleaseAttack(CActor* attacker)
{
    // Backwards, because removal moves the last entry into index i; that entry has already been
    // checked.
    for (int i = m_AttackCount - 1; i >= 0; --i)
        if (m_Attacks[i].m_Attacker.get() == attacker)
            RemoveAttackAtIndex(i);
}

int CAIAttackMediator::NumAttackingTarget(CActor* target)
{
    if (!target)
        return 0;
    int n = 0;
    for (int i = 0; i < m_AttackCount; ++i)
        if (m_Attacks[i].m_Target.get() == target && PresentAndAwake(m_Attacks[i].m_Attacker.get()))
            ++n;
    return n;
}

void CAIAttackMediator::AddAttack(CActor* attacker, CActor* target)
{
    if (m_AttackCount >= MAX_ATTACKS)
        return;
    m_Attacks[m_AttackCount].m_Target   = target;
    m_Attacks[m_AttackCount].m_Attacker = attacker;
    ++m_AttackCount;
}

void CAIAttackMediator::RemoveAttackAtIndex(int i)
{
    if (i < 0 || i >= m_AttackCount)
        return;
    const int last = m_AttackCount - 1;
    if (i != last)
    {
        m_Attacks[i].m_Target   = m_Attacks[last].m_Target.get();
        m_Attacks[i].m_Attacker = m_Attacks[last].m_Attacker.get();
    }
    m_Attacks[last].m_Target   = nullptr;
    m_Attacks[last].m_Attacker = nullptr;
    m_AttackCount              = last;
}

// A full queue drops the request; the caller is refused either way and can ask again. Distances
// stay squared because they are only compared: 3 across and 4 along gives 25.
void CAIAttackMediator::AddRequest(CActor* attacker, CActor* target, int flag)
{
    if (m_RequestCount >= MAX_REQUESTS)
        return;
    const CBaseAI* a = ActorAs<CBaseAI>(attacker);
    const CBaseAI* t = ActorAs<CBaseAI>(target);
    float          d2;
    if (a && t)
        d2 = a->Distance2DSquaredBetweenAI(*t);
    else
    {
        const float dx = attacker->m_Position.x - target->m_Position.x;
        const float dz = attacker->m_Position.z - target->m_Position.z;
        d2             = dx * dx + dz * dz;
    }
    sAttackRequestData& r = m_Requests[m_RequestCount++];
    r.m_Target            = target;
    r.m_Attacker          = attacker;
    r.m_Distance          = d2;
    r.m_Flag              = flag;
    r.m_Processed         = 0;
}

void CAIAttackMediator::ClearAttackRequests()
{
    for (int i = 0; i < m_RequestCount; ++i)
    {
        m_Requests[i].m_Target   = nullptr;
        m_Requests[i].m_Attacker = nullptr;
    }
    m_RequestCount = 0;
}

// Requests with a dead or hidden attacker, or no target left, are marked processed on the way, so
// they can't start a round by themselves.
CActor* CAIAttackMediator::GetNextRequestTarget()
{
    for (int i = 0; i < m_RequestCount; ++i)
    {
        sAttackRequestData& r = m_Requests[i];
        if (r.m_Processed)
            continue;
        if (PresentAndAwake(r.m_Attacker.get()) && r.m_Target.get())
            return r.m_Target.get();
        r.m_Processed = 1;
    }
    return nullptr;
}

void CAIAttackMediator::ProcessAttackRequests()
{
    // Each round settles one target and marks all its requests processed, so the next call finds
    // another target and the loop ends.
    while (CActor* target = GetNextRequestTarget())
    {
        const sAttackRequestData* best = nullptr;
        for (int i = 0; i < m_RequestCount; ++i)
        {
            sAttackRequestData& r = m_Requests[i];
            if (r.m_Target.get() != target)
                continue;
            // Strictly less, so on a tie the earlier request wins: squared distances 25, 9, 9
            // choose the second.
            if (!best || r.m_Distance < best->m_Distance)
                best = &r;
            r.m_Processed = 1;
        }
        // The choice stays in the entry until a later update has requests for this target, so the
        // attacker can collect its token on a later call.
        if (sTrackedTarget* entry = TrackedTarget(target))
            entry->m_pChosenAttacker = best ? best->m_Attacker.get() : nullptr;
    }
    ClearAttackRequests();
}

// ---- Tracked targets --------------------------------------------------------------------------------

CAIAttackMediator::sTrackedTarget* CAIAttackMediator::TrackedTarget(const CActor* target)
{
    if (!target)
        return nullptr;
    for (int i = 0; i < m_TrackedTargetCount; ++i)
        if (m_TrackedTargets[i].m_Target.get() == target)
            return &m_TrackedTargets[i];
    return nullptr;
}

// Doesn't look for an existing entry, so call TrackedTarget first to avoid a duplicate. The
// lifetime starts at 0, and the caller must raise it or the next UpdateTrackedTargets removes the
// entry.
CAIAttackMediator::sTrackedTarget* CAIAttackMediator::TrackTarget(const CActor* target)
{
    if (!target || m_TrackedTargetCount >= MAX_TRACKED_TARGETS)
        return nullptr;
    sTrackedTarget& entry = m_TrackedTargets[m_TrackedTargetCount++];
    entry.m_Target        = const_cast<CActor*>(target);
    for (safe_ptr<CActor>& slot : entry.m_MeleeSlots)
        slot = nullptr;
    entry.m_pChosenAttacker = nullptr;
    entry.m_Lifetime        = 0.0f;
    return &entry;
}

// Melee slots and the chosen attacker go with the entry. Tokens live in m_Attacks and are left
// alone.
void CAIAttackMediator::RemoveTargetAtIndex(int i)
{
    if (i < 0 || i >= m_TrackedTargetCount)
        return;
    const int       last = m_TrackedTargetCount - 1;
    sTrackedTarget& to   = m_TrackedTargets[i];
    sTrackedTarget& from = m_TrackedTargets[last];
    if (i != last)
    {
        to.m_Target = from.m_Target.get();
        for (int k = 0; k < MELEE_SLOTS; ++k)
            to.m_MeleeSlots[k] = from.m_MeleeSlots[k].get();
        to.m_pChosenAttacker = from.m_pChosenAttacker;
        to.m_Lifetime        = from.m_Lifetime;
    }
    from.m_Target = nullptr;
    for (safe_ptr<CActor>& slot : from.m_MeleeSlots)
        slot = nullptr;
    from.m_pChosenAttacker = nullptr;
    from.m_Lifetime        = 0.0f;
    m_TrackedTargetCount   = last;
}

void CAIAttackMediator::UpdateTrackedTargets(float dt)
{
    for (int i = m_TrackedTargetCount - 1; i >= 0; --i)
    {
        m_TrackedTargets[i].m_Lifetime -= dt;
        if (m_TrackedTargets[i].m_Lifetime <= 0.0f)
            RemoveTargetAtIndex(i);
    }
}

void CAIAttackMediator::RebuildTrackedTargetList()
{
    for (int i = m_TrackedTargetCount - 1; i >= 0; --i)
    {
        sTrackedTarget& entry = m_TrackedTargets[i];
        if (!entry.m_Target.get())
        {
            RemoveTargetAtIndex(i);
            continue;
        }
        for (safe_ptr<CActor>& slot : entry.m_MeleeSlots)
            if (slot.get() && !PresentAndAwake(slot.get()))
                slot = nullptr;
    }
}

void CAIAttackMediator::RebuildAttacksList()
{
    for (int i = m_AttackCount - 1; i >= 0; --i)
        if (!m_Attacks[i].m_Target.get() || !PresentAndAwake(m_Attacks[i].m_Attacker.get()))
            RemoveAttackAtIndex(i);
}

void CAIAttackMediator::ClearLists()
{
    ClearAttackRequests();
    while (m_AttackCount > 0)
        RemoveAttackAtIndex(m_AttackCount - 1);
    while (m_TrackedTargetCount > 0)
        RemoveTargetAtIndex(m_TrackedTargetCount - 1);
}

// ---- Melee positions ----------------------------------------------------------------------------------

int CAIAttackMediator::RequestMeleePosition(CActor* attacker, CActor* target)
{
    return RequestMeleeSlot(attacker, target, false);
}

// Searches from the same preferred slot as RequestMeleePosition; the difference is that any holder
// blocks a slot, even one that is dead, hidden or not an enemy.
int CAIAttackMediator::RequestOppositeMeleePosition(CActor* attacker, CActor* target)
{
    return RequestMeleeSlot(attacker, target, true);
}

int CAIAttackMediator::RequestMeleeSlot(CActor* attacker, CActor* target, bool anyHolderBlocks)
{
    if (!attacker || !target)
        return -1;
    sTrackedTarget* entry = TrackedTarget(target);
    if (!entry)
        entry = TrackTarget(target);
    if (!entry)
        return -1;
    entry->m_Lifetime = kTargetLifetime;
    // The attacker's old slot is freed before the search, so it can get the same one again and
    // never holds two around one target.
    for (safe_ptr<CActor>& slot : entry->m_MeleeSlots)
        if (slot.get() == attacker)
            slot = nullptr;
    const int preferred = PreferredMeleeSlot(*attacker, *target);
    for (int step : kMeleeSlotOrder)
    {
        // Adding MELEE_SLOTS keeps the left side of % from going negative: preferred 2 tries 2, 3,
        // 1, 0, 7, 6, 5, 4, each slot once.
        const int     k      = (preferred + step + MELEE_SLOTS) % MELEE_SLOTS;
        const CActor* holder = entry->m_MeleeSlots[k].get();
        const bool    taken  = anyHolderBlocks ? holder != nullptr : HoldsMeleeSlot(holder);
        if (taken)
            continue;
        entry->m_MeleeSlots[k] = attacker;
        return k;
    }
    return -1;
}

int CAIAttackMediator::NumMeleePositionsFilled(CActor* target)
{
    const sTrackedTarget* entry = TrackedTarget(target);
    if (!entry)
        return 0;
    int n = 0;
    for (const safe_ptr<CActor>& slot : entry->m_MeleeSlots)
        if (HoldsMeleeSlot(slot.get()))
            ++n;
    return n;
}
