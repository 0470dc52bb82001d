// Navigation, movement, vision, aiming, accessories, ground and water status
// and the lip-sync layer of the AI base.
#include "ai/AIMarker.h"
#include "ai/BaseAI.h"
#include "rules/ActorAs.h"

// Stand-in until the AI's navigation and senses: every operation below but
// SetAIMarker does nothing and answers 0, false or the AI's own position.
void CBaseAI::SetDestinationPosition(const vector3&) {}
void CBaseAI::SetTemporaryDestinationPosition(const vector3&) {}

void CBaseAI::SetAIMarker(const CActor* marker)
{
    const CAIMarker* front = ActorAs<CAIMarker>(marker);
    if (front && front->m_MarkerType == CAIMarker::TYPE_FRONT)
        SetFrontMarker(front);
}

vector3 CBaseAI::AimAtPoint(eAimAt) const { return m_Position; }
vector3 CBaseAI::WeakPointPosition() const { return m_Position; }
bool    CBaseAI::SetLipSyncAnimLayer(int) { return false; }
void    CBaseAI::TurnAI(float, float) {}
void    CBaseAI::MoveToPosition(const vector3&, float) {}
void    CBaseAI::MoveToPosition(float, float, float, float) {}
void    CBaseAI::UpdateOnGround() {}
bool    CBaseAI::IsOnGround() const { return false; }
void    CBaseAI::SetOnFire(int) {}
bool    CBaseAI::IsUnderwater() const { return false; }
bool    CBaseAI::IsOnWaterSurface() const { return false; }
bool    CBaseAI::IsInWater() const { return false; }
bool    CBaseAI::IsInShallowWater() const { return false; }
bool    CBaseAI::IsOnFire() const { return false; }
int     CBaseAI::UpdateInShallowWater() { return 0; }
int     CBaseAI::Jump() { return 0; }
void    CBaseAI::UpdateClosestNode() {}
void    CBaseAI::UpdateDestinationPosition() {}
vector3 CBaseAI::VisionCheckPosition() const { return m_Position; }
int     CBaseAI::Pathfind() { return 1; }
int     CBaseAI::VisionCheck() { return 1; }

CNavData* CBaseAI::NavData() const { return nullptr; }
void      CBaseAI::SetDesiredPosition(const vector3&) {}
void      CBaseAI::SetDestinationNode(const CNavNode*) {}
void      CBaseAI::ClearPathNodes() {}
bool      CBaseAI::UpdatePathNodes() { return false; }
bool      CBaseAI::IsAsCloseAsCanGetToDestination() { return false; }
float     CBaseAI::DistanceSquaredToNode(const CNavNode*) const { return 0.0f; }
float     CBaseAI::DistanceSquaredToNode2D(const CNavNode*) const { return 0.0f; }

float CBaseAI::TurnToFaceDirection(float, float) { return 0.0f; }
float CBaseAI::TurnToFacePosition(float, float, float, float) { return 0.0f; }
float CBaseAI::TurnToFacePosition(const vector3&, float) { return 0.0f; }
void  CBaseAI::BlendToVelocityInLocalDirection(const vector3&, float, float) {}

float CBaseAI::YAngleToPosition(float, float) const { return 0.0f; }
float CBaseAI::YAngleToPosition(const vector3&) const { return 0.0f; }
float CBaseAI::YawToPosition(float, float) const { return 0.0f; }
float CBaseAI::YawToObject(const CActor*) const { return 0.0f; }
float CBaseAI::AIRadius() const { return 0.0f; }
float CBaseAI::Distance2DBetweenAI(const CBaseAI&) const { return 0.0f; }
float CBaseAI::Distance2DSquaredBetweenAI(const CBaseAI&) const { return 0.0f; }

bool CBaseAI::CanSeeObject(const CActor*, float, float, float) const { return false; }

void CBaseAI::InitAccessories() {}
void CBaseAI::RemoveAccessory(const CActor*) {}
void CBaseAI::UnlinkAccessories() {}

void CBaseAI::UpdateLipSyncAnimLayer(float) {}

void CBaseAI::RenderMarker(const vector3&, color, float) {}
void CBaseAI::DebugDrawDisc(const vector3&, float, color) const {}
