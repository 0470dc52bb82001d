/*
 * Runs the AI state machine together with the per-frame update, damage handling and timers around
 * it. Update is the hub: it decides whether the AI may think, runs UpdateState, then ages timers,
 * accessories and lip sync before the base actor updates. SetState moves between rows found
 * through FindStateRow, and UpdateState works on the row and task pointer that SetState left
 * behind. Property loading fills fields by offset, so the constructor's defaults have to be in
 * place first. Begin must take its health reading before HandleDamage can keep the health budget
 * meaningful.
 */
#include "ai/BaseAI.h"

#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAccessory.h"
#include "ai/AIMarker.h"
#include "ai/AITimer.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Offsets count from the start of CBaseAI, so the table only fits a pointer of exactly that type,
// which is what ParseProperty passes. The class is not standard-layout, hence the silenced
// warning.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CBaseAI, field)), nullptr                                                   \
    }
const CProperty CBaseAI::MemberProperties[] = {
    ROW("AITy", TYPE_INT, m_AIType),
    ROW("EyeH", TYPE_FLOAT, m_EyeHeight),
    ROW("SWHt", TYPE_FLOAT, m_ShallowWaterHeight),
    ROW("AAtH", TYPE_FLOAT, m_AimAtHeight),
    ROW("AIRd", TYPE_FLOAT, m_AIRadius),
    ROW("LTar", TYPE_INT, m_LTar),
    ROW("AcN1", TYPE_STRING, m_Accessories[0].m_TypeName),
    ROW("AcN2", TYPE_STRING, m_Accessories[1].m_TypeName),
    ROW("AcN3", TYPE_STRING, m_Accessories[2].m_TypeName),
    ROW("AcP1", TYPE_STRING, m_Accessories[0].m_HotPointName),
    ROW("AcP2", TYPE_STRING, m_Accessories[1].m_HotPointName),
    ROW("AcP3", TYPE_STRING, m_Accessories[2].m_HotPointName),
    ROW("PSMO", TYPE_BOOL8, m_PSMO),
    ROW("PSMP", TYPE_FLOAT, m_PSMP),
    ROW("PSMA", TYPE_FLOAT, m_PSMA),
    ROW("PSMD", TYPE_FLOAT, m_PSMD),
    ROW("PVal", TYPE_FLOAT, m_PointValue),
    ROW("FDMl", TYPE_FLOAT, m_DamageMultiplier),
    ROW("IgNv", TYPE_BOOL8, m_IgnoresNavigation),
    ROW("CTTy", TYPE_U8, m_CanTargetMask),
    ROW("TBTy", TYPE_U8, m_TargettedByMask),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// One task slice per 1/60 s of frame time, at least one a frame.
const float AITaskSliceTime   = 1.0f / 60.0f;
// Rounds the frame to the nearest slice: a dt of 0.02 leaves 0.0033 after one task and stops,
// while 0.03 leaves 0.0133 and runs a second.
const float AITaskMinimumTime = 1.0f / 120.0f;
} // namespace

CBaseAI::CBaseAI() { Init(); }

CBaseAI::~CBaseAI()
{
    // The timers belong to the subclasses and the accessories to the level.
    m_AITimers.clear();
    // The bone-override manager joins when it is wired in; until then the
    // pointer stays null.
    m_pBoneOverrideManager = nullptr;
}

void CBaseAI::ClearNavigationAndStatus()
{
    m_DesiredPosition.Zero();
    m_DestinationPosition.Zero();
    m_OnSpecialLink  = 0;
    m_OnWaterSurface = 0;
    m_Underwater     = 0;
    m_pClosestNode = m_pPreviousNode = m_pDestinationNode = nullptr;
    m_pSearchedDestination                                = nullptr;
    m_pOffsetNode                                         = nullptr;
    m_PathComplete                                        = 0;
    // Drops the state without calling its exit function or raising the state-change cause, unlike
    // SetState with id 0.
    ResetStateInfo();
    m_VisionTarget  = nullptr;
    m_TargetVisible = 0;
    m_LTar          = 0;
    for (const CNavNode*& node : m_PathNodes)
        node = nullptr;
    m_OnGround                  = 1;
    m_InShallowWater            = 0;
    m_OnFire                    = 0;
    m_pFrontMarker              = nullptr;
    m_pCurrentLink              = nullptr;
    m_TemporaryDestinationTimer = 0.0f;
}

void CBaseAI::Init()
{
    ClearNavigationAndStatus();
    m_HasAccessories = 0;
    // The type and hot point names in each slot are left alone; they come from the properties.
    for (AccessoryData& slot : m_Accessories)
    {
        slot.m_pAccessory = nullptr;
        slot.m_Active     = 0;
    }
    m_CanTargetMask      = 0;
    m_TargettedByMask    = 0;
    m_DamageMultiplier   = 1.0f;
    m_AIRadius           = 0.5f;
    m_ShallowWaterHeight = 1.0f;
    m_PSMO               = 0;
    m_PointValue         = 0.0f;
    m_IgnoresNavigation  = 0;
    m_HideWeaponRequest  = 0;
    m_LipSyncLayer       = 0;
}

// ---- The actor's operations -------------------------------------------------

bool CBaseAI::ParseProperty(CTextFileParser& parser)
{
    // The base class is asked only when this table did not take the property.
    return parser.GetProperty(this, MemberProperties) || CCorvaneActor::ParseProperty(parser);
}

void CBaseAI::Render() { CCorvaneActor::Render(); }

void CBaseAI::Begin()
{
    CActor::Begin();
    InitAccessories();
    // Starting point of the budget, from which HandleDamage subtracts each loss.
    m_HealthBudget = Health();
}

void CBaseAI::HandleAllResourcesLoaded(CGeometry* geometry) { CActor::HandleAllResourcesLoaded(geometry); }

void CBaseAI::End() { CActor::End(); }

void CBaseAI::Reset()
{
    // Property values such as the masks, radius and damage multiplier survive a reset, and so does
    // the health budget.
    CActor::Reset();
    ClearNavigationAndStatus();
}

void CBaseAI::Update(float dt)
{
    // A player skips every test below, so it goes on thinking while dead, hidden or with
    // m_BrainDead set. Other AIs need to be alive, in a mode marked as updated, and neither hidden
    // nor off.
    if (m_TypeFlags & TYPE_PLAYER)
        UpdateState(dt);
    else if (!IsDead() && m_pMode && m_pMode->m_Updated && !(m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_OFF)))
    {
        if (!m_BrainDead)
            UpdateState(dt);
        else
            CActor::SetMode("Idle");
    }
    // May finish slightly below zero (0.010 less a dt of 0.016 gives -0.006) and then stays there,
    // so test it with > 0 and not for equality.
    if (m_TemporaryDestinationTimer > 0.0f)
        m_TemporaryDestinationTimer -= dt;
    if (m_HasAccessories)
        for (AccessoryData& slot : m_Accessories)
            if (slot.m_Active && slot.m_pAccessory)
                slot.m_pAccessory->SyncSettingsToOwner();
    // From here on the work is done for dead and brain-dead AIs too.
    UpdateAITimers(dt);
    UpdateLipSyncAnimLayer(dt);
    CCorvaneActor::Update(dt);
}

void CBaseAI::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // Scaled in the caller's info before the base class sees it, so the source's notification
    // below also reads the scaled amount. With a multiplier of 0.5, 40 becomes 20.
    if (info.m_Kind == DAMAGE_SCALED_KIND)
        info.m_Amount *= m_DamageMultiplier;
    const float before = Health();
    CCorvaneActor::HandleDamage(info, raiseCauses);
    if (CBaseAI* source = ActorAs<CBaseAI>(info.m_pSourceActor))
        source->HandleNotificationOfDamage(*this, info);
    // Uses the health really lost, not the amount asked for. Healing outside this call does not
    // refill the budget: from 100, a hit of 30, a heal back to 100 and a hit of 20 leave health at
    // 80 but the budget at 50.
    m_HealthBudget -= before - Health();
}

// ---- State machine -------------------------------------------------------------

namespace
{
// Searches the node's table, then each parent's, and returns the first match. A withdrawn row ends
// the search with null, which lets a derived class hide a parent's row. Without a hierarchy only
// the given table is searched. Id 0 ends a table, so no row can use it.
template <class Match>
const CActorModeInfo* FindStateRow(const CActorModeHierarchy* node, const CActorModeInfo* table, Match matches)
{
    if (node)
        table = node->m_pTable;
    while (table)
    {
        for (const CActorModeInfo* row = table; row->m_Id != 0; ++row)
            if (matches(*row))
                return (row->m_Flags & CActorModeInfo::FLAG_WITHDRAWN) ? nullptr : row;
        node  = node ? node->m_pParent : nullptr;
        table = node ? node->m_pTable : nullptr;
    }
    return nullptr;
}
} // namespace

const CActorModeInfo* CBaseAI::StateInfo(int id) const
{
    return FindStateRow(StateHierarchy(), StateTable(), [id](const CActorModeInfo& row) { return row.m_Id == id; });
}

const CActorModeInfo* CBaseAI::StateInfo(const char* name) const
{
    if (!name)
        return nullptr;
    return FindStateRow(StateHierarchy(), StateTable(),
                        [name](const CActorModeInfo& row) { return row.m_Name && x_stricmp(row.m_Name, name) == 0; });
}

const char* CBaseAI::StateName() const { return m_pStateInfo && m_pStateInfo->m_Name ? m_pStateInfo->m_Name : ""; }

const char* CBaseAI::StateName(int id) const
{
    const CActorModeInfo* row = StateInfo(id);
    return row && row->m_Name ? row->m_Name : "";
}

int CBaseAI::State(const char* name) const
{
    const CActorModeInfo* row = StateInfo(name);
    return row ? row->m_Id : 0;
}

bool CBaseAI::HasAnyStateFlags(unsigned int mask) const { return m_pStateInfo && (m_pStateInfo->m_Flags & mask) != 0; }

void CBaseAI::ResetStateInfo()
{
    // The task pointers keep their old values; UpdateState returns on the null row before it reads
    // them.
    m_StateId         = 0;
    m_pStateInfo      = nullptr;
    m_PreviousStateId = 0;
    m_StateTime       = 0.0f;
}

void CBaseAI::SetStateTaskList(ModeTaskList tasks)
{
    m_pStateTasks = tasks;
    m_pStateTask  = tasks;
}

void CBaseAI::SetStateFromInfo(const CActorModeInfo* row)
{
    // Saved first because the reset clears both ids. Going from 3 to 5 records 3 as previous;
    // setting the same id again leaves previous at 0.
    const int old = m_StateId;
    ResetStateInfo();
    if (row)
    {
        m_StateId    = row->m_Id;
        m_pStateInfo = row;
        SetStateTaskList(row->m_Tasks);
    }
    if (m_StateId != old)
        m_PreviousStateId = old;
}

int CBaseAI::SetState(const char* name, int checkPriority)
{
    const CActorModeInfo* row = StateInfo(name);
    return row ? SetState(row->m_Id, checkPriority) : 0;
}

int CBaseAI::SetState(int id, int checkPriority)
{
    // Order matters: exit runs while the old state is still current, set-up runs with the new one
    // in place, and the cause comes last with the name of the state left. Asking for the current
    // id runs neither function but still raises the cause and returns 1.
    if (!CanChangeToState(id))
        return 0;
    // Rows are constant, so the name outlives the change.
    const char*      left = StateName();
    ModeExitFunction exit = m_pStateInfo ? m_pStateInfo->m_Exit : nullptr;
    bool             done = false;
    if (id == m_StateId)
        done = true;
    else if (id == 0)
    {
        if (exit)
            exit(*this);
        SetStateFromInfo(nullptr);
        done = true;
    }
    else if (const CActorModeInfo* row = StateInfo(id))
    {
        // Equal priority is enough: with the check on, a state of priority 5 gives way to 5 or 6
        // but not to 3.
        if (!checkPriority || !m_pStateInfo || m_pStateInfo->m_Priority <= row->m_Priority)
        {
            if (exit)
                exit(*this);
            SetStateFromInfo(row);
            if (row->m_Setup)
                row->m_Setup(*this);
            done = true;
        }
    }
    if (!done)
    {
        // An unknown id or a priority refusal ends here, before the cause is raised.
        if (StateTable())
            return 0;
        // A class without states keeps the id asked for.
        m_StateId = id;
    }
    HandleCause(CAUSE_STATE_CHANGE, this, left);
    return 1;
}

void CBaseAI::UpdateState(float dt)
{
    if (!m_pStateInfo)
        return;
    // Taken before the advance function, which may itself change the state.
    const int entry = m_StateId;
    m_StateTime += dt;
    if (m_pStateInfo->m_Advance)
        m_pStateInfo->m_Advance(*this, dt);
    if (!m_pStateTask)
        return;
    if (!*m_pStateTask)
    {
        m_pStateTask = m_pStateTasks;
        return;
    }
    float left = dt;
    bool  ran  = false;
    while (left > AITaskMinimumTime || !ran)
    {
        ran = true;
        // Tested again on every slice, since a task can switch to a state that has no task list.
        if (!m_pStateTask || !*m_pStateTask)
        {
            left = 0.0f;
            break;
        }
        // A task returning 0 is run again on the next slice. If the state changed, the pointer
        // already belongs to the new list and must not be moved past its first task.
        if ((*m_pStateTask)(*this) && m_StateId == entry)
        {
            ++m_pStateTask;
            // The list is a loop: after the last task it starts over.
            if (!*m_pStateTask)
                m_pStateTask = m_pStateTasks;
        }
        left -= AITaskSliceTime;
    }
}

int CBaseAI::AIStateSetMode(int id) { return CActor::SetMode(id, 1); }
int CBaseAI::AIStateSetMode(const char* name) { return CActor::SetMode(name, 1); }

// Static so that it can sit in a task list; the actor must really be a CBaseAI. The virtual call
// lets a subclass replace the work.
int CBaseAI::TaskPathfind(CActor& actor) { return static_cast<CBaseAI&>(actor).Pathfind(); }
int CBaseAI::TaskVisionCheck(CActor& actor) { return static_cast<CBaseAI&>(actor).VisionCheck(); }

// ---- Health, damage and targeting ------------------------------------------------

float CBaseAI::Health() const { return CActorHealth::Health(*this); }

void CBaseAI::SetHealth(float health) { CActorHealth::AddHealthInfo(*this)->SetHealth(health, 1, 1); }

float CBaseAI::MaxHealth() const
{
    const CActorHealth* h = CActorHealth::Find(*this);
    return h ? h->m_MaxHealth : 0.0f;
}

namespace
{
// Bit (type - 1) of an 8-bit mask; no type outside 1-8 is in it.
bool AITypeInMask(u8 mask, int type) { return type >= 1 && type <= 8 && (mask >> (type - 1)) & 1; }
} // namespace

// Type 3 is bit 2, so a mask of 4 admits it. This asks only the AI's own mask; the other side's
// consent is a separate question for CanBeTargettedBy. Both masks start at 0, which admits no one.
bool CBaseAI::CanTarget(const CBaseAI& other) const { return AITypeInMask(m_CanTargetMask, other.m_AIType); }
bool CBaseAI::CanBeTargettedBy(const CBaseAI& other) const { return AITypeInMask(m_TargettedByMask, other.m_AIType); }

// ---- Markers and AI timers ---------------------------------------------------------

void             CBaseAI::SetFrontMarker(const CAIMarker* marker) { m_pFrontMarker = const_cast<CAIMarker*>(marker); }
// The downcast relies on SetFrontMarker accepting nothing but a CAIMarker.
const CAIMarker* CBaseAI::FrontAIMarker() const { return static_cast<const CAIMarker*>(m_pFrontMarker.get()); }

void CBaseAI::AddAITimer(CAITimer* timer) { m_AITimers.push_back(timer); }

void CBaseAI::UpdateAITimers(float dt)
{
    // A timer added twice is updated twice a frame. A timer's Update must not call AddAITimer on
    // the same AI, as growing the vector would invalidate this loop.
    for (CAITimer* timer : m_AITimers)
        if (timer)
            timer->Update(dt);
}
