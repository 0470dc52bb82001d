// The actor's modes: row lookups along the chain of mode tables, changing
// and advancing the mode, mode animations and blends, and binding the type's
// mode records to the class's mode ids.
#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "actors/ActorModeBehaviour.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "debug/DebugI.h"

namespace
{
// Calls fn for each row of the class's tables, most derived first, until it
// returns true; returns that row or null.
template <class F> const CActorModeInfo* WalkRows(const CActor& actor, F fn)
{
    // Without a hierarchy the single ModeTable() is walked once. With one, the tables come from
    // the hierarchy alone and ModeTable() is not asked.
    const CActorModeHierarchy* h = actor.ModeHierarchy();
    const CActorModeInfo*      t = h ? h->m_pTable : actor.ModeTable();
    while (true)
    {
        // A null table counts as empty, so a class in the chain may have no rows of its own.
        for (const CActorModeInfo* row = t; row && row->m_Id != 0; ++row)
            if (fn(*row))
                return row;
        if (!h || !(h = h->m_pParent))
            return nullptr;
        t = h->m_pTable;
    }
}

// A null name matches nothing, not even another null.
bool SameName(const char* a, const char* b) { return a && b && x_stricmp(a, b) == 0; }

const CActorTypeInfo::CModeInformation* ModeInformation(const CActorTypeInfo* type, int id)
{
    if (!type)
        return nullptr;
    for (const CActorTypeInfo::CModeInformation* m : type->m_Modes)
        if (m && m->m_ModeId == id)
            return m;
    return nullptr;
}

// Binding writes the ids into the shared type once, on behalf of every
// actor of it.
CActorTypeInfo* Bindable(const CActorTypeInfo* type) { return const_cast<CActorTypeInfo*>(type); }
} // namespace

// ---- Tables and lookups -----------------------------------------------------

const CActorModeInfo* CActor::ModeTable() const { return m_pTypeInfo ? m_pTypeInfo->m_pUserModes : nullptr; }

const CActorModeInfo* CActor::ModeInfo(int id) const
{
    // The withdrawn flag is tested after the search on purpose: the first row with the id decides,
    // so a derived class's withdrawn row hides its base's row of the same id. Testing it inside
    // the search would let the walk go on to the base row.
    const CActorModeInfo* row = WalkRows(*this, [id](const CActorModeInfo& r) { return r.m_Id == id; });
    return row && !(row->m_Flags & CActorModeInfo::FLAG_WITHDRAWN) ? row : nullptr;
}

const CActorModeInfo* CActor::ModeInfo(const char* name) const
{
    if (!name)
        return nullptr;
    const CActorModeInfo* row = WalkRows(*this, [name](const CActorModeInfo& r) { return SameName(r.m_Name, name); });
    // A withdrawn row ends the lookup by name as well, before the user modes are tried.
    if (row)
        return row->m_Flags & CActorModeInfo::FLAG_WITHDRAWN ? nullptr : row;
    // A class with a table of its own still reaches its type's user modes.
    const CActorModeInfo* user = m_pTypeInfo ? m_pTypeInfo->m_pUserModes : nullptr;
    // When ModeTable() is the user table itself, there is no second table to search.
    if (user && user != ModeTable())
        for (const CActorModeInfo* r = user; r->m_Id != 0; ++r)
            if (SameName(r->m_Name, name))
                return r;
    return nullptr;
}

const char* CActor::ModeName() const
{
    const CActorModeInfo* row = m_pMode ? m_pMode->m_pCurrentRow : nullptr;
    return row && row->m_Name ? row->m_Name : "";
}

const char* CActor::ModeName(int id) const
{
    const CActorModeInfo* row = ModeInfo(id);
    return row && row->m_Name ? row->m_Name : "";
}

u32 CActor::ModeFlags() const { return m_pMode && m_pMode->m_pCurrentRow ? m_pMode->m_pCurrentRow->m_Flags : 0; }

bool CActor::HasAnyModeFlags(int mask) const { return (ModeFlags() & (u32)mask) != 0; }

// ---- The mode record --------------------------------------------------------

CActorModeBehaviour* CActor::AddActorMode() { return CActorModeBehaviour::AddActorMode(*this); }

void CActor::ResetModeInfo()
{
    if (m_pMode)
        m_pMode->Reset();
}

// Without a record the actor counts as updated and managed already.
void CActor::SetModeUpdated(int updated)
{
    if (!m_pMode && !updated)
        AddActorMode();
    if (m_pMode)
        m_pMode->m_Updated = updated;
}

void CActor::SetModeIsManaged(int managed)
{
    if (!m_pMode && !managed)
        AddActorMode();
    if (m_pMode)
        m_pMode->m_Managed = managed;
}

void CActor::SetModeTaskList(ModeTaskList list)
{
    // The record must exist by now; ChangeMode makes sure of it before calling. Start and position
    // are set together so that the list begins at its first task.
    m_pMode->m_pTaskStart = list;
    m_pMode->m_pTask      = list;
}

// ---- Changing modes ---------------------------------------------------------

int CActor::SetMode(int id, int checkPriority)
{
    // Asking for the current mode succeeds even while the mode is locked. An actor without a
    // record counts as being in mode 0, so asking it for 0 also succeeds and makes no record.
    if (id == (m_pMode ? m_pMode->m_CurrentId : 0))
        return 1;
    if (m_pMode && m_pMode->m_Lock)
        return 0;
    if (id == 0)
        return ChangeMode(nullptr, checkPriority);
    const CActorModeInfo* row = ModeInfo(id);
    return row ? ChangeMode(row, checkPriority) : 0;
}

int CActor::SetMode(const char* name, int checkPriority)
{
    // Here the lock is tested first, so while locked even the current mode's name gives 0, unlike
    // the lookup by id.
    if ((m_pMode && m_pMode->m_Lock) || !name)
        return 0;
    const CActorModeInfo* row = ModeInfo(name);
    return row ? ChangeMode(row, checkPriority) : 0;
}

int CActor::ChangeMode(const CActorModeInfo* row, int checkPriority)
{
    const CActorModeInfo* oldRow = m_pMode ? m_pMode->m_pCurrentRow : nullptr;
    const int             oldId  = m_pMode ? m_pMode->m_CurrentId : 0;
    // Past this point a null row implies a non-null oldRow, which the branch for leaving all modes
    // relies on when it follows oldRow unchecked.
    if (row == oldRow)
        return 1;
    // Set-up and exit functions run only for a managed actor that shows.
    auto guarded = [this](void (*fn)(CActor&))
    {
        // The record is looked up again at each call, since an exit function may have changed or
        // removed it.
        if (fn && m_pMode && m_pMode->m_Managed && !IsHidden())
            fn(*this);
    };
    if (!row)
    {
        // The exit function runs while the record still describes the old mode. Leaving for no
        // mode ignores checkPriority.
        guarded(oldRow->m_Exit);
        ResetModeInfo();
        HandleModeChange(oldRow->m_Name ? oldRow->m_Name : "");
        return 1;
    }
    // Equal priority is enough: from a row of priority 5, rows of 5 and 6 are let in and one of 4
    // is refused. This comes before the exit function, so a refused change leaves the old mode
    // untouched.
    if (checkPriority && oldRow && row->m_Priority < oldRow->m_Priority)
        return 0;
    if (oldRow)
        guarded(oldRow->m_Exit);
    RemoveParticlesOnModeChange();
    // Also clears the time in mode and the lock, so a lock set by the old mode's exit function
    // does not carry over. The updated and managed settings survive.
    ResetModeInfo();
    if (!m_pMode)
        AddActorMode();
    m_pMode->m_CurrentId   = row->m_Id;
    m_pMode->m_pCurrentRow = row;
    m_pMode->m_pDetails    = nullptr;
    SetModeTaskList(row->m_Tasks);
    if (const CActorTypeInfo::CModeInformation* info = ModeInformation(m_pTypeInfo, row->m_Id))
        m_pMode->m_pDetails = info->m_pDetails;
    // Must be set before the animation is played, as the blend is looked up from m_PreviousId to
    // m_CurrentId. Going from mode 3 to 7 stores 3; a different row with the same id stores 0.
    m_pMode->m_PreviousId = oldId != row->m_Id ? oldId : 0;
    // Started before the set-up function, which can therefore replace the animation.
    PlayAnyModeAnimation();
    guarded(row->m_Setup);
    // Sent last, when the new mode is in place. The name comes from the row saved at the top, so
    // it is right even if the set-up function changed the mode again.
    HandleModeChange(oldRow && oldRow->m_Name ? oldRow->m_Name : "");
    return 1;
}

void CActor::HandleModeChange(const char* previousModeName)
{
    // The actor handles its own cause first; its children and driven parts then get the parent's
    // cause with this actor as the sender.
    HandleCause(CAUSE_MODE_CHANGE, nullptr, previousModeName);
    for (CActor* c = m_Children.first(); c; c = m_Children.next(c))
        c->HandleCause(CAUSE_PARENT_MODE_CHANGE, this, previousModeName);
    for (int i = 0; i < DrivenMachinePartCount(); ++i)
        if (CActor* driven = DrivenMachinePart(i))
            driven->HandleCause(CAUSE_PARENT_MODE_CHANGE, this, previousModeName);
}

void CActor::UpdateMode(float dt)
{
    if (!m_pMode || !m_pMode->m_pCurrentRow)
        return;
    CActorMode& mode = *m_pMode;
    // Added before the advance function runs, so in a mode's first update that function already
    // sees a time of dt, not 0.
    mode.m_TimeInMode += dt;
    if (ModeAdvanceFunction advance = mode.m_pCurrentRow->m_Advance)
        advance(*this, dt);
    // The advance function may have left the mode or changed the record.
    if (!m_pMode || !m_pMode->m_pTask)
        return;
    // At most one task runs per update. With tasks A and B, A is called each update until it
    // returns non-zero, B is called from the next update on, and after B the list starts again at
    // A.
    ModeTaskList at = m_pMode->m_pTask;
    // An empty list ends up here, with nothing to call.
    if (!*at)
    {
        m_pMode->m_pTask = m_pMode->m_pTaskStart;
        return;
    }
    // A task that changes the mode keeps the position that change set.
    if ((*at)(*this) && m_pMode && m_pMode->m_pTask == at)
        m_pMode->m_pTask = at[1] ? at + 1 : m_pMode->m_pTaskStart;
}

// ---- Mode animations --------------------------------------------------------

const CAnimationVariation* CActor::GetModeAnimation(const CActorModeInfo* row) const
{
    if (!row || row->m_Id == 0 || !m_pTypeInfo)
        return nullptr;
    const CActorTypeInfo::CModeInformation* info = ModeInformation(m_pTypeInfo, row->m_Id);
    if (!info || info->m_Variations.empty())
        return nullptr;
    const std::vector<CAnimationVariation>& v = info->m_Variations;
    // A single variation is taken without a draw, so its frequency does not matter.
    if (v.size() == 1)
        return &v[0];
    float total = 0.0f;
    for (const CAnimationVariation& a : v)
        total += a.m_Frequency;
    // Each variation covers a stretch of the range as wide as its frequency. With frequencies 1
    // and 3 the total is 4: a draw of 2.5 leaves 1.5 after the first and -1.5 after the second, so
    // the second is taken.
    float r = x_frand(0.0f, total);
    for (const CAnimationVariation& a : v)
    {
        r -= a.m_Frequency;
        if (r <= 0.0f)
            return &a;
    }
    return nullptr;
}

const CAnimationVariation* CActor::AnyModeAnimation() const
{
    return GetModeAnimation(m_pMode ? m_pMode->m_pCurrentRow : nullptr);
}

const CAnimationVariation* CActor::AnyModeAnimationFor(int id) const { return GetModeAnimation(ModeInfo(id)); }

int CActor::PlayAnyModeAnimation()
{
    const CAnimationVariation* v = AnyModeAnimation();
    // With no animation for the mode, SetAnimation is not called and whatever was set before
    // stays.
    if (!v)
        return 0;
    CMesh::eBlendType blend;
    float             time;
    unsigned int      flags;
    GetTransitionDataBasedOnModeChange(blend, time, flags);
    SetAnimation(*v, blend, time, flags);
    return 1;
}

int CActor::PlayAnyModeAnimationFrom(int mode)
{
    const CAnimationVariation* v = AnyModeAnimationFor(mode);
    if (!v)
        return 0;
    CMesh::eBlendType blend;
    float             time;
    unsigned int      flags;
    // Blends from the current mode to the one asked for, but only the animation is set; the
    // actor's mode stays as it is.
    GetAnimationTransitionInfo(m_pMode ? m_pMode->m_CurrentId : 0, mode, blend, time, flags);
    SetAnimation(*v, blend, time, flags);
    return 1;
}

void CActor::GetTransitionDataBasedOnModeChange(CMesh::eBlendType& blend, float& blendTime, unsigned int& flags) const
{
    GetAnimationTransitionInfo(m_pMode ? m_pMode->m_PreviousId : 0, m_pMode ? m_pMode->m_CurrentId : 0, blend,
                               blendTime, flags);
}

// The default blend, replaced by the first record for the pair; flag bits
// add up.
void CActor::GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                        unsigned int& flags) const
{
    // The outputs are set before the type is checked, so the caller gets usable values even for an
    // actor without a type.
    flags     = 0;
    blend     = CMesh::BLEND_NONE;
    blendTime = 0.0f;
    if (!m_pTypeInfo)
        return;
    const CActorTypeInfo::CAnimationBlendValues& d = m_pTypeInfo->m_DefaultBlend;
    if (d.m_Present)
    {
        blend     = CMesh::eBlendType(d.m_BlendType);
        blendTime = d.m_BlendTime;
        flags |= (d.m_FlagA ? 1u : 0u) | (d.m_FlagB ? 2u : 0u);
    }
    for (const CActorTypeInfo::CTransition* t : m_pTypeInfo->m_Transitions)
    {
        if (!t || t->m_FromModeId != fromMode)
            continue;
        // The name must be non-empty too, so that a nameless target whose id is still 0 is not
        // taken for mode 0.
        for (const CActorTypeInfo::CTransition::CBlendTo& to : t->m_Targets)
            if (to.m_ToModeId == toMode && !to.m_ToModeName.empty())
            {
                blend     = CMesh::eBlendType(to.m_BlendType);
                blendTime = to.m_BlendTime;
                // Type and time replace the default's, but the bits are added to it: a default
                // with flag A (1) and a pair with flag B (2) give 3.
                flags |= (to.m_FlagA ? 1u : 0u) | (to.m_FlagB ? 2u : 0u);
                return;
            }
        // Only the first record for the from-mode is searched. If it lacks the target, the default
        // stands and later records for the same mode are not looked at.
        return;
    }
}

// ---- Binding the type's records to mode ids ----------------------------------

// Offers every row of the class's tables (but withdrawn ones) and then the
// type's user modes to entry, once per type: the type's bound word says it
// was done.
void CActor::BindModeRows(int CActorTypeInfo::*bound, void (CActor::*entry)(const CActorModeInfo&))
{
    if (!m_pTypeInfo || m_pTypeInfo->*bound)
        return;
    const CActorModeInfo* user    = m_pTypeInfo->m_pUserModes;
    const bool            ownUser = user && user != ModeTable() && user->m_Id != 0;
    // This walk only asks whether there is a row at all. With none, the bound word stays 0, so a
    // later call tries again.
    if (!WalkRows(*this, [](const CActorModeInfo&) { return true; }) && !ownUser)
        return;
    // Returning false keeps the walk going through all tables. The order matters: the entry
    // functions fill in only ids that are still 0, so the most derived row of a name sets the id.
    WalkRows(*this,
             [this, entry](const CActorModeInfo& r)
             {
                 if (!(r.m_Flags & CActorModeInfo::FLAG_WITHDRAWN))
                     (this->*entry)(r);
                 return false;
             });
    if (ownUser)
        for (const CActorModeInfo* r = user; r->m_Id != 0; ++r)
            (this->*entry)(*r);
    Bindable(m_pTypeInfo)->*bound = 1;
}

void CActor::CreateModeTableLookup()
{
    BindModeRows(&CActorTypeInfo::m_ModesBound, &CActor::CreateModeTableLookupEntry);
}

void CActor::CreateAnimationTransitions()
{
    BindModeRows(&CActorTypeInfo::m_TransitionsBound, &CActor::CreateAnimationTransitionEntry);
}

void CActor::CreateModeTableLookupEntry(const CActorModeInfo& row)
{
    if (!row.m_Name)
        return;
    for (CActorTypeInfo::CModeInformation* m : Bindable(m_pTypeInfo)->m_Modes)
        if (m && SameName(m->m_Name.c_str(), row.m_Name))
        {
            // If a derived row named the mode 5 and a base row of that name has 9, the record
            // keeps 5. The return is taken either way, so the message below is only for names the
            // type has no record for.
            if (m->m_ModeId == 0)
                m->m_ModeId = row.m_Id;
            return;
        }
    CDebugI::Print(0, "Actor '%s' Mode '%s' was not found\n", m_pTypeInfo->Name(), row.m_Name);
}

void CActor::CreateAnimationTransitionEntry(const CActorModeInfo& row)
{
    if (!row.m_Name)
        return;
    // There is no early return, because one mode can be the start of one transition and the target
    // of several others.
    for (CActorTypeInfo::CTransition* t : Bindable(m_pTypeInfo)->m_Transitions)
    {
        if (!t)
            continue;
        if (SameName(t->m_FromModeName.c_str(), row.m_Name) && t->m_FromModeId == 0)
            t->m_FromModeId = row.m_Id;
        for (CActorTypeInfo::CTransition::CBlendTo& to : t->m_Targets)
            if (SameName(to.m_ToModeName.c_str(), row.m_Name) && to.m_ToModeId == 0)
                to.m_ToModeId = row.m_Id;
    }
}
