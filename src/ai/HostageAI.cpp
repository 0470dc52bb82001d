#include "ai/HostageAI.h"

#include "data/TextFileParser.h"

// Bodies follow with the hostage behaviour.
CHostageAI::CHostageAI() {}
CHostageAI::~CHostageAI() {}
const CProperty           CHostageAI::MemberProperties[] = {{nullptr, 0, 0, nullptr}};
const CActorModeInfo      CHostageAI::m_ModeTable[]      = {{0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr}};
const CActorModeHierarchy CHostageAI::m_ModeHierarchy{m_ModeTable, &CBaseEnemyAI::m_ModeHierarchy};
const CActorModeInfo      CHostageAI::m_StateTable[] = {{0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr}};
const CActorModeHierarchy CHostageAI::m_StateHierarchy{m_StateTable, &CBaseEnemyAI::m_StateHierarchy};

void                       CHostageAI::Update(float dt) { CBaseEnemyAI::Update(dt); }
void                       CHostageAI::HandleEndOfAnimation() { CBaseEnemyAI::HandleEndOfAnimation(); }
bool                       CHostageAI::ParseProperty(CTextFileParser& parser) { return CBaseEnemyAI::ParseProperty(parser); }
void                       CHostageAI::Setup() { CBaseEnemyAI::Setup(); }
void                       CHostageAI::Begin() { CBaseEnemyAI::Begin(); }
void                       CHostageAI::HandleDamage(CDamageInfo& info, int raise) { CBaseEnemyAI::HandleDamage(info, raise); }
void                       CHostageAI::Reset() { CBaseEnemyAI::Reset(); }
const CActorModeInfo*      CHostageAI::ModeTable() const { return CBaseEnemyAI::ModeTable(); }
const CActorModeHierarchy* CHostageAI::ModeHierarchy() const { return CBaseEnemyAI::ModeHierarchy(); }
const CActorModeInfo*      CHostageAI::StateTable() const { return CBaseEnemyAI::StateTable(); }
const CActorModeHierarchy* CHostageAI::StateHierarchy() const { return CBaseEnemyAI::StateHierarchy(); }
void                       CHostageAI::SelectDeathMode() { CBaseEnemyAI::SelectDeathMode(); }
int                        CHostageAI::DoHostageAction(eHostageAction) { return 0; }
bool CHostageAI::CanBeTakenHostage(const CActor&) const { return !m_pTaker; }
void CHostageAI::TakeHostage(CActor* taker) { m_pTaker = taker; }
void CHostageAI::ReleaseHostage() { m_pTaker = nullptr; }
void CHostageAI::SetupHostageMode() {}
void CHostageAI::AdvanceHostageMode(float) {}
void CHostageAI::ExitHostageMode() {}
void CHostageAI::SetupHostageMoveMode() {}
void CHostageAI::ExitHostageMoveMode() {}
void CHostageAI::SetupTakeHostageMode() {}
void CHostageAI::AdvanceTakeHostageMode(float) {}
void CHostageAI::SetupBreakFreeMode() {}
void CHostageAI::ExitBreakFreeMode() {}
void CHostageAI::SetupHostageState() {}
bool CHostageAI::IsStruggling() const { return false; }
bool CHostageAI::ShouldBeStruggling() const { return false; }
float CHostageAI::StruggleAnimTime() const { return 0.0f; }
void CHostageAI::SaveCollisionForHostage() {}
void CHostageAI::RestoreSavedKindAndGravity() {}
void CHostageAI::RestoreSavedMasks() {}
void CHostageAI::KillFromTaker() {}
