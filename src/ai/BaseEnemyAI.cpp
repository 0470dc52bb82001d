#include "ai/BaseEnemyAI.h"

#include "actors/ActorBehaviour.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "rules/ActorAs.h"
#include "world/PathFollower.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CBaseEnemyAI, field)), nullptr                                              \
    }
#define DEGREES_ROW(tag, field)                                                                                        \
    {                                                                                                                  \
        tag, CProperty::TYPE_FLOAT, int(offsetof(CBaseEnemyAI, field)), &g_PropertyDegreesToRadians                    \
    }
const CProperty CBaseEnemyAI::MemberProperties[] = {
    ROW("LESH", TYPE_BOOL8, m_Leashed),
    ROW("LSHR", TYPE_FLOAT, m_LeashRadius),
    ROW("MSpd", TYPE_FLOAT, m_MovementSpeed),
    DEGREES_ROW("TSpd", m_TurnSpeed),
    DEGREES_ROW("PSpd", m_SecondaryTurnSpeed),
    ROW("SMSd", TYPE_FLOAT, m_SecondaryMovementSpeed),
    ROW("ARun", TYPE_BOOL8, m_AlwaysRun),
    ROW("AWlk", TYPE_BOOL8, m_AlwaysWalk),
    ROW("Avod", TYPE_BOOL8, m_Avoid),
    ROW("ISta", TYPE_STRING, m_InitialState),
    ROW("IMod", TYPE_STRING, m_InitialMode),
    ROW("IAlr", TYPE_INT, m_InitialAlertLevel),
    ROW("RWDi", TYPE_BOOL8, m_ResetWhenDead),
    ROW("RDel", TYPE_FLOAT, m_RDel),
    ROW("DDFd", TYPE_U8, m_DeathFadeDelay),
    ROW("CntP", TYPE_BOOL8, m_IgnoresForceEvents),
    ROW("LToR", TYPE_BOOL8, m_LeashedToRegion),
    ROW("UGrT", TYPE_BOOL8, m_GroundTilt),
    ROW("UHdT", TYPE_BOOL8, m_UHdT),
    ROW("DLCA", TYPE_FLOAT, m_DamageAccumulatorLimit),
    ROW("FThr", TYPE_FLOAT, m_FThr),
    ROW("CThr", TYPE_FLOAT, m_CriticalHealth),
    ROW("CNoC", TYPE_S8, m_CriticalLogicCount),
    ROW("DTrB", TYPE_FLOAT, m_DefaultBlendTime),
    ROW("GibD", TYPE_BOOL8, m_GibOnDeath),
    ROW("GibP", TYPE_STRING, m_GibParticle),
    ROW("SpA1", TYPE_STRING, m_SpawnActors[0].m_TypeName),
    ROW("SpA2", TYPE_STRING, m_SpawnActors[1].m_TypeName),
    ROW("SpA3", TYPE_STRING, m_SpawnActors[2].m_TypeName),
    ROW("SpA4", TYPE_STRING, m_SpawnActors[3].m_TypeName),
    ROW("SpA5", TYPE_STRING, m_SpawnActors[4].m_TypeName),
    ROW("SpV1", TYPE_FLOAT, m_SpawnActors[0].m_Speed),
    ROW("SpV2", TYPE_FLOAT, m_SpawnActors[1].m_Speed),
    ROW("SpV3", TYPE_FLOAT, m_SpawnActors[2].m_Speed),
    ROW("SpV4", TYPE_FLOAT, m_SpawnActors[3].m_Speed),
    ROW("SpV5", TYPE_FLOAT, m_SpawnActors[4].m_Speed),
    ROW("SpC1", TYPE_S16, m_SpawnActors[0].m_Chance),
    ROW("SpC2", TYPE_S16, m_SpawnActors[1].m_Chance),
    ROW("SpC3", TYPE_S16, m_SpawnActors[2].m_Chance),
    ROW("SpC4", TYPE_S16, m_SpawnActors[3].m_Chance),
    ROW("SpC5", TYPE_S16, m_SpawnActors[4].m_Chance),
    {nullptr, 0, 0, nullptr},
};
#undef DEGREES_ROW
#undef ROW
#pragma GCC diagnostic pop

namespace
{
CBaseEnemyAI& Enemy(CActor& actor) { return static_cast<CBaseEnemyAI&>(actor); }

// The rows call the virtual operations, so that a layer above changes a
// mode's or state's behaviour without a row of its own.
void SetupIdleThunk(CActor& a) { Enemy(a).SetupIdleMode(); }
void AdvanceIdleThunk(CActor& a, float dt) { Enemy(a).AdvanceIdleMode(dt); }
void ExitIdleThunk(CActor& a) { Enemy(a).ExitIdleMode(); }
void SetupMoveThunk(CActor& a) { Enemy(a).SetupMoveMode(); }
void AdvanceMoveThunk(CActor& a, float dt) { Enemy(a).AdvanceMoveMode(dt); }
void ExitMoveThunk(CActor& a) { Enemy(a).ExitMoveMode(); }
void SetupDeathThunk(CActor& a) { Enemy(a).SetupDeathMode(); }
void AdvanceDeathThunk(CActor& a, float dt) { Enemy(a).AdvanceDeathMode(dt); }
void ExitDeathThunk(CActor& a) { Enemy(a).ExitDeathMode(); }
void SetupRotateThunk(CActor& a) { Enemy(a).SetupRotateMode(); }
void AdvanceRotateThunk(CActor& a, float dt) { Enemy(a).AdvanceRotateMode(dt); }
void ExitRotateThunk(CActor& a) { Enemy(a).ExitRotateMode(); }
void SetupLimboThunk(CActor& a) { Enemy(a).SetupLimboMode(); }
void AdvanceLimboThunk(CActor& a, float dt) { Enemy(a).AdvanceLimboMode(dt); }
void ExitLimboThunk(CActor& a) { Enemy(a).ExitLimboMode(); }
void SetupSitThunk(CActor& a) { Enemy(a).SetupSitMode(); }
void AdvanceSitThunk(CActor& a, float dt) { Enemy(a).AdvanceSitMode(dt); }
void ExitSitThunk(CActor& a) { Enemy(a).ExitSitMode(); }
void SetupDoNothingThunk(CActor& a) { Enemy(a).SetupDoNothingState(); }
void AdvanceDoNothingThunk(CActor& a, float dt) { Enemy(a).AdvanceDoNothingState(dt); }
void ExitDoNothingThunk(CActor& a) { Enemy(a).ExitDoNothingState(); }
void SetupGotoThunk(CActor& a) { Enemy(a).SetupGotoState(); }
void AdvanceGotoThunk(CActor& a, float dt) { Enemy(a).AdvanceGotoState(dt); }
void ExitGotoThunk(CActor& a) { Enemy(a).ExitGotoState(); }
void SetupFollowPathThunk(CActor& a) { Enemy(a).SetupFollowPathState(); }
void AdvanceFollowPathThunk(CActor& a, float dt) { Enemy(a).AdvanceFollowPathState(dt); }
void ExitFollowPathThunk(CActor& a) { Enemy(a).ExitFollowPathState(); }

const ModeTaskFunction EnemyPathfindTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};
} // namespace

#define IDLE_ROW(id, name, priority)                                                                                   \
    {                                                                                                                  \
        id, name, &SetupIdleThunk, &AdvanceIdleThunk, &ExitIdleThunk, priority, 0, nullptr                             \
    }
const CActorModeInfo CBaseEnemyAI::m_ModeTable[] = {
    IDLE_ROW(MODE_IDLE, "Idle", 100),
    IDLE_ROW(MODE_IDLE_ALTERNATE, "IdleAlternate", 110),
    {MODE_ROTATE_LEFT, "RotateLeft", &SetupRotateThunk, &AdvanceRotateThunk, &ExitRotateThunk, 200,
     MODE_FLAG_ROTATION, nullptr},
    {MODE_ROTATE_RIGHT, "RotateRight", &SetupRotateThunk, &AdvanceRotateThunk, &ExitRotateThunk, 200,
     MODE_FLAG_ROTATION, nullptr},
    {MODE_WALK, "Walk", &SetupMoveThunk, &AdvanceMoveThunk, &ExitMoveThunk, 100, MODE_FLAG_MOVEMENT, nullptr},
    {MODE_RUN, "Run", &SetupMoveThunk, &AdvanceMoveThunk, &ExitMoveThunk, 100, MODE_FLAG_MOVEMENT, nullptr},
    {MODE_DEATH, "Death", &SetupDeathThunk, &AdvanceDeathThunk, &ExitDeathThunk, 1100, MODE_FLAG_DEATH, nullptr},
    {MODE_SIT, "Sit", &SetupSitThunk, &AdvanceSitThunk, &ExitSitThunk, 300, 0, nullptr},
    IDLE_ROW(MODE_SPECIAL1 + 0, "Special1", 100),
    IDLE_ROW(MODE_SPECIAL1 + 1, "Special2", 100),
    IDLE_ROW(MODE_SPECIAL1 + 2, "Special3", 100),
    IDLE_ROW(MODE_SPECIAL1 + 3, "Special4", 100),
    IDLE_ROW(MODE_SPECIAL1 + 4, "Special5", 100),
    IDLE_ROW(MODE_SPECIAL1 + 5, "Special6", 100),
    IDLE_ROW(MODE_SPECIAL1 + 6, "Special7", 100),
    IDLE_ROW(MODE_SPECIAL1 + 7, "Special8", 100),
    IDLE_ROW(MODE_SPECIAL1 + 8, "Special9", 100),
    IDLE_ROW(MODE_SPECIAL1 + 9, "Special10", 100),
    IDLE_ROW(MODE_SPECIAL1 + 10, "Special11", 100),
    IDLE_ROW(MODE_SPECIAL1 + 11, "Special12", 100),
    {MODE_LIMBO, "Limbo", &SetupLimboThunk, &AdvanceLimboThunk, &ExitLimboThunk, 1900, MODE_FLAG_DEATH, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef IDLE_ROW
const CActorModeHierarchy CBaseEnemyAI::m_ModeHierarchy{m_ModeTable, nullptr};

const CActorModeInfo CBaseEnemyAI::m_StateTable[] = {
    {STATE_DO_NOTHING, "DoNothing", &SetupDoNothingThunk, &AdvanceDoNothingThunk, &ExitDoNothingThunk, 0,
     STATE_FLAG_UNINTERRUPTED, nullptr},
    {STATE_GOTO, "Goto", &SetupGotoThunk, &AdvanceGotoThunk, &ExitGotoThunk, 0, STATE_FLAG_UNINTERRUPTED,
     EnemyPathfindTasks},
    {STATE_FOLLOW_PATH, "FollowPath", &SetupFollowPathThunk, &AdvanceFollowPathThunk, &ExitFollowPathThunk, 0,
     STATE_FLAG_UNINTERRUPTED, EnemyPathfindTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CBaseEnemyAI::m_StateHierarchy{m_StateTable, nullptr};

// ---- Construction ----------------------------------------------------------------

CBaseEnemyAI::CBaseEnemyAI() { Init(); }

CBaseEnemyAI::~CBaseEnemyAI() {}

void CBaseEnemyAI::Init()
{
    m_DeathTimer.SetType(CAITimer::COUNT_UP);
    AddAITimer(&m_DeathTimer);
    ResetStuckMovementCheck();
    m_InfrequentSlot        = m_InfrequentUpdateCount;
    m_InfrequentUpdateCount = u8((m_InfrequentUpdateCount + 1) % INFREQUENT_SLOTS);
}

// ---- Tables -------------------------------------------------------------------------

const CActorModeInfo*      CBaseEnemyAI::ModeTable() const { return m_ModeTable; }
const CActorModeHierarchy* CBaseEnemyAI::ModeHierarchy() const { return &m_ModeHierarchy; }
const CActorModeInfo*      CBaseEnemyAI::StateTable() const { return m_StateTable; }
const CActorModeHierarchy* CBaseEnemyAI::StateHierarchy() const { return &m_StateHierarchy; }

bool CBaseEnemyAI::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    CSoundInfo* sound = nullptr;
    if (parser == "LDSd")
        sound = &m_LightDamageSound;
    else if (parser == "MDSd")
        sound = &m_MediumDamageSound;
    else if (parser == "HDSd")
        sound = &m_HeavyDamageSound;
    if (sound)
    {
        x_std::string text;
        if (parser.Get(&text))
            sound->Parse(text.c_str());
        return true;
    }
    return CBaseAI::ParseProperty(parser);
}

// ---- Life cycle -----------------------------------------------------------------------

vector3 CBaseEnemyAI::ReferencePoint() const
{
    return vector3(m_Position.x, m_Position.y + m_RenderOffset * m_Scale.y, m_Position.z);
}

void CBaseEnemyAI::Setup() { CBaseAI::Setup(); }
void CBaseEnemyAI::HandleAllResourcesLoaded(CGeometry* geometry) { CBaseAI::HandleAllResourcesLoaded(geometry); }
void CBaseEnemyAI::Begin() { CBaseAI::Begin(); }
void CBaseEnemyAI::Update(float dt) { CBaseAI::Update(dt); }
void CBaseEnemyAI::Render() { CBaseAI::Render(); }
void CBaseEnemyAI::Reset() { CBaseAI::Reset(); }

int CBaseEnemyAI::HandleMessage(CActor* from, int message, const void* a, const void* b)
{
    return CActor::HandleMessage(from, message, a, b);
}

bool CBaseEnemyAI::HandleCollisionFromActor(CActor& mover, const CCollision& c)
{
    return CActor::HandleCollisionFromActor(mover, c);
}

void CBaseEnemyAI::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& r)
{
    CBaseAI::HandleCollisionToActor(other, c, r);
}

void CBaseEnemyAI::HandleRootTranslate(const vector3& t) { CBaseAI::HandleRootTranslate(t); }
void CBaseEnemyAI::HandleEndOfAnimation() { CBaseAI::HandleEndOfAnimation(); }
void CBaseEnemyAI::SetupPath(const CPath* path) { CBaseAI::SetupPath(path); }
void CBaseEnemyAI::HandleHey(CActor& from, CActor* other, const char* text, float value)
{
    CBaseAI::HandleHey(from, other, text, value);
}
void CBaseEnemyAI::GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                              unsigned int& flags) const
{
    CBaseAI::GetAnimationTransitionInfo(fromMode, toMode, blend, blendTime, flags);
}
void CBaseEnemyAI::HandleForceEvent(int kind, CActor* source, const vector3& f)
{
    CBaseAI::HandleForceEvent(kind, source, f);
}

char* CBaseEnemyAI::Summarize(char* buffer, int size, int compact) const
{
    return CBaseAI::Summarize(buffer, size, compact);
}

void CBaseEnemyAI::SetDestinationPosition(const vector3& p) { CBaseAI::SetDestinationPosition(p); }
void CBaseEnemyAI::SetAIMarker(const CActor* marker) { CBaseAI::SetAIMarker(marker); }
void CBaseEnemyAI::TurnAI(float angle, float dt) { CBaseAI::TurnAI(angle, dt); }

// ---- For the layers above and the link events -----------------------------------------

void CBaseEnemyAI::SetPathFollowMode(const char* modeName)
{
    if (!modeName)
        return;
    if (const CActorModeInfo* row = ModeInfo(modeName))
        m_PathFollowMode = row->m_Id;
}

void CBaseEnemyAI::SetSittingObject(CActor* seat, s8 hotPoint)
{
    m_pSeat        = seat;
    m_SeatHotPoint = hotPoint;
}

void CBaseEnemyAI::SetGroupController(CAIGroupController* controller) { m_GroupController = controller; }

CAIGroupController* CBaseEnemyAI::GroupController() const
{
    return const_cast<CAIGroupController*>(ActorAs<CAIGroupController>(m_GroupController.get()));
}

bool CBaseEnemyAI::RequestGroupAction(eGroupAction action)
{
    m_GroupAction = action;
    return true;
}

void CBaseEnemyAI::SetAlertLevel(eAlertLevel level)
{
    m_PreviousAlertLevel = m_AlertLevel;
    m_AlertLevel         = level;
    HandleCause(CAUSE_ALERT_CHANGE, this, nullptr);
    SendMessageTo(this, MESSAGE_ALERT, nullptr, nullptr);
}

bool CBaseEnemyAI::IsInMovementMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_MOVEMENT);
}
bool CBaseEnemyAI::IsInRotationMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_ROTATION);
}
bool CBaseEnemyAI::IsInDeathMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_DEATH);
}

void CBaseEnemyAI::UpdateLights(int) {}

bool CBaseEnemyAI::ShouldDoInfrequentUpdate() const
{
    const u32 frame = g_Game ? g_Game->m_FrameCount : 0;
    return m_InfrequentSlot == frame % INFREQUENT_SLOTS;
}

int CBaseEnemyAI::PathFollowDirection() const { return m_pPathFollower ? m_pPathFollower->m_Forward : 0; }

void CBaseEnemyAI::SetAccessoryAlpha(float) const {}

// ---- Movement, leash and goto ---------------------------------------------------------------

void CBaseEnemyAI::DoInfrequentUpdate(float) {}
void CBaseEnemyAI::Idle() { SetMode(MODE_IDLE); }
void CBaseEnemyAI::MoveSlow() { SetMode(m_AlwaysRun ? MODE_RUN : MODE_WALK); }
void CBaseEnemyAI::MoveFast() { SetMode(m_AlwaysWalk && !m_AlwaysRun ? MODE_WALK : MODE_RUN); }
void CBaseEnemyAI::SetIntoRotateMode(float) {}
void CBaseEnemyAI::SetIntoMovementMode() {}
void CBaseEnemyAI::HandleStuck() {}
void CBaseEnemyAI::HandleObstructed() {}
void CBaseEnemyAI::MoveAlongPath(float) {}
bool CBaseEnemyAI::CanCrossNavigationLink(const CNavLink&, int) const { return true; }
void CBaseEnemyAI::FollowPath(float) {}
void CBaseEnemyAI::MoveToDestination(float) {}
void CBaseEnemyAI::RotateToPosition(const vector3&, float) {}
bool CBaseEnemyAI::NeedToRotateAngle() const { return false; }
void CBaseEnemyAI::SetupIdleMode() {}
void CBaseEnemyAI::AdvanceIdleMode(float) {}
void CBaseEnemyAI::SetupMoveMode() {}
void CBaseEnemyAI::AdvanceMoveMode(float) {}
void CBaseEnemyAI::SetupRotateMode() {}
void CBaseEnemyAI::AdvanceRotateMode(float) {}
void CBaseEnemyAI::SetupSitMode() {}
void CBaseEnemyAI::AdvanceSitMode(float) {}
void CBaseEnemyAI::SetupDoNothingState() {}
void CBaseEnemyAI::AdvanceDoNothingState(float) {}
void CBaseEnemyAI::SetupGotoState() {}
void CBaseEnemyAI::AdvanceGotoState(float) {}
void CBaseEnemyAI::SetupFollowPathState() {}
void CBaseEnemyAI::AdvanceFollowPathState(float) {}
int  CBaseEnemyAI::SelectTask() { return 1; }
int  CBaseEnemyAI::TaskSelectTask(CActor& actor) { return Enemy(actor).SelectTask(); }
void CBaseEnemyAI::HoldPosition() {}

void CBaseEnemyAI::ResetStuckMovementCheck()
{
    m_StuckCheckTimer = 0.0f;
    m_StepRingIndex   = 0;
    for (f32& step : m_StepLengths)
        step = 1.0f;
}

void CBaseEnemyAI::UpdateStuckMovementCheck() {}
bool CBaseEnemyAI::IsOutsideLeashRange(const vector3&) const { return false; }

void CBaseEnemyAI::SetMovementOverride(int on, int modeId)
{
    m_MovementOverride     = u8(on ? 1 : 0);
    m_MovementOverrideMode = modeId;
}

void CBaseEnemyAI::SetGotoTarget(const CActor* target) { m_pGotoObject = const_cast<CActor*>(target); }

// ---- Damage and death -----------------------------------------------------------------------

void CBaseEnemyAI::HandleDamage(CDamageInfo& info, int raiseCauses) { CBaseAI::HandleDamage(info, raiseCauses); }
void CBaseEnemyAI::HandleDeath() { CBaseAI::HandleDeath(); }
void CBaseEnemyAI::UpdateDamageLogic(float) {}
void CBaseEnemyAI::IncreaseDamageAccumulator(float) {}
void CBaseEnemyAI::SpawnActorsOnDeath() {}
bool CBaseEnemyAI::IsDeathFading() const { return false; }
void CBaseEnemyAI::SelectDeathMode() {}
void CBaseEnemyAI::SelectCriticalDamageLogic() { m_CriticalLogicChosen = 1; }
void CBaseEnemyAI::EvaluateDamageMotivators() {}
void CBaseEnemyAI::SetupDeathMode() {}
void CBaseEnemyAI::AdvanceDeathMode(float) {}
void CBaseEnemyAI::SetupLimboMode() {}
void CBaseEnemyAI::AdvanceLimboMode(float) {}
void CBaseEnemyAI::LeaveAllRegions() {}
void CBaseEnemyAI::RestoreSavedCollision() {}
