#include "ai/TargettingEnemyAI.h"

#include "data/TextFileParser.h"

const CProperty           CTargettingEnemyAI::MemberProperties[] = {{nullptr, 0, 0, nullptr}};
const CActorModeInfo      CTargettingEnemyAI::m_StateTable[]     = {{0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr}};
const CActorModeHierarchy CTargettingEnemyAI::m_StateHierarchy{m_StateTable, &CHostageAI::m_StateHierarchy};

CTargettingEnemyAI::CTargettingEnemyAI() { Init(); }
CTargettingEnemyAI::~CTargettingEnemyAI() {}
void CTargettingEnemyAI::Init() {}
void CTargettingEnemyAI::Update(float dt) { CHostageAI::Update(dt); }
void CTargettingEnemyAI::Render() { CHostageAI::Render(); }
bool CTargettingEnemyAI::ParseProperty(CTextFileParser& parser) { return CHostageAI::ParseProperty(parser); }
void CTargettingEnemyAI::Setup() { CHostageAI::Setup(); m_CanSee = 1; }
void CTargettingEnemyAI::Begin() { CHostageAI::Begin(); }
int  CTargettingEnemyAI::HandleMessage(CActor* from, int m, const void* a, const void* b) { return CHostageAI::HandleMessage(from, m, a, b); }
void CTargettingEnemyAI::HandleDamage(CDamageInfo& info, int raise) { CHostageAI::HandleDamage(info, raise); }
void CTargettingEnemyAI::Reset() { CHostageAI::Reset(); }
const CActorModeInfo*      CTargettingEnemyAI::StateTable() const { return CHostageAI::StateTable(); }
const CActorModeHierarchy* CTargettingEnemyAI::StateHierarchy() const { return CHostageAI::StateHierarchy(); }
int  CTargettingEnemyAI::VisionCheck() { return 1; }
void CTargettingEnemyAI::DoInfrequentUpdate(float dt) { CHostageAI::DoInfrequentUpdate(dt); }
bool CTargettingEnemyAI::OnSoundMade(const CActor*, const SoundMessageData&) { return true; }
void CTargettingEnemyAI::SetSightTarget(CActor* target) { m_CurrentTarget = target; }
void CTargettingEnemyAI::AssignTarget(CActor* target) { if (target) { SetSightTarget(target); AcquiredNewTarget(); } }
void CTargettingEnemyAI::SetThreatenedPosition(const vector3& p) { m_ThreatenedPosition = p; }
void CTargettingEnemyAI::AcquiredNewTarget() { HandleCause(CAUSE_TARGET_ACQUIRED, this, nullptr); }
bool CTargettingEnemyAI::HasLostSightOfTarget() { return false; }
void CTargettingEnemyAI::AcquiredNewThreat() {}
void CTargettingEnemyAI::NotifyOthersOfThreat(float) {}
void CTargettingEnemyAI::HandleNotificationOfThreat(vector3) {}
void CTargettingEnemyAI::RespondToSound(const CActor*, const SoundMessageData&) {}
void CTargettingEnemyAI::SetupPatrolState() {}
void CTargettingEnemyAI::AdvancePatrolState(float) {}
void CTargettingEnemyAI::AdvanceHoldPositionState(float) {}
void CTargettingEnemyAI::AdvanceThreatenedState(float) {}
void CTargettingEnemyAI::SetupGuardState() {}
void CTargettingEnemyAI::AdvanceGuardState(float) {}
void CTargettingEnemyAI::ExitGuardState() {}
int  CTargettingEnemyAI::DetectTargets() { return 1; }
int  CTargettingEnemyAI::SelectTarget() { return 1; }
bool CTargettingEnemyAI::CanDetectSound(const vector3&, eSoundType) { return false; }
bool CTargettingEnemyAI::CanSeeObject(const CActor*) { return false; }
int  CTargettingEnemyAI::TaskDetectTargets(CActor& a) { return static_cast<CTargettingEnemyAI&>(a).DetectTargets(); }
int  CTargettingEnemyAI::TaskSelectTarget(CActor& a) { return static_cast<CTargettingEnemyAI&>(a).SelectTarget(); }
void CTargettingEnemyAI::MakeAISound(CLevel* level, vector3 position, eSoundType type, const CActor* source)
{
    m_SoundsMade.push_back({level, position, int(type), const_cast<CActor*>(source)});
}
CTargettingEnemyAI::eSoundType CTargettingEnemyAI::SoundTypeFromLevel(int level)
{
    return level >= 0 && level <= 3 ? eSoundType(level) : SOUND_LOUD;
}
float   CTargettingEnemyAI::TargetDistance2D() const { return 0.0f; }
float   CTargettingEnemyAI::TargetDistance2DSquared() const { return 0.0f; }
vector3 CTargettingEnemyAI::FindPositionAwayFromTarget() const { return m_Position; }
