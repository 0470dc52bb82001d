#include "ai/AIAttackMediator.h"

CAIAttackMediator::CAIAttackMediator() { Init(); }
CAIAttackMediator::~CAIAttackMediator() {}
void CAIAttackMediator::Init() { m_MaxSimultaneousAttacks = 1; }
void CAIAttackMediator::Update(float) {}
bool CAIAttackMediator::ParseProperty(CTextFileParser& parser) { return CActor::ParseProperty(parser); }
void CAIAttackMediator::Setup() { CActor::Setup(); }
void CAIAttackMediator::DoInfrequentUpdate(float) {}
bool CAIAttackMediator::RequestAttack(CActor*, CActor*, int) { return false; }
void CAIAttackMediator::ReleaseAttack(CActor*) {}
int  CAIAttackMediator::RequestMeleePosition(CActor*, CActor*) { return -1; }
int  CAIAttackMediator::RequestOppositeMeleePosition(CActor*, CActor*) { return -1; }
int  CAIAttackMediator::NumMeleePositionsFilled(CActor*) { return 0; }
int  CAIAttackMediator::NumAttackingTarget(CActor*) { return 0; }
CAIAttackMediator::sTrackedTarget* CAIAttackMediator::TrackedTarget(const CActor*) { return nullptr; }
CAIAttackMediator::sTrackedTarget* CAIAttackMediator::TrackTarget(const CActor*) { return nullptr; }
void                               CAIAttackMediator::RemoveTargetAtIndex(int) {}
void                               CAIAttackMediator::AddAttack(CActor*, CActor*) {}
void                               CAIAttackMediator::RemoveAttackAtIndex(int) {}
void                               CAIAttackMediator::AddRequest(CActor*, CActor*, int) {}
void                               CAIAttackMediator::ClearAttackRequests() {}
void                               CAIAttackMediator::ClearLists() {}
CActor*                            CAIAttackMediator::GetNextRequestTarget() { return nullptr; }
void                               CAIAttackMediator::ProcessAttackRequests() {}
void                               CAIAttackMediator::UpdateTrackedTargets(float) {}
void                               CAIAttackMediator::RebuildTrackedTargetList() {}
void                               CAIAttackMediator::RebuildAttacksList() {}
bool                               CAIAttackMediator::ShouldDoInfrequentUpdate() const { return false; }
int                                CAIAttackMediator::RequestMeleeSlot(CActor*, CActor*, bool) { return -1; }
