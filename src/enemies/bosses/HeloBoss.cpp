// The helicopter boss's three phases, its marker searches and its motion.
#include "enemies/bosses/HeloBoss.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIMarker.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "enemies/bosses/MinigunThug.h"
#include "particles/Particle.h"
#include "render/DynamicMeshBase.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row ties a key from the level text to the byte offset of the member it fills, so a row's
// type has to agree with that member's declared type. The row with the null name ends the table.
const CProperty        CHeloBoss::MemberProperties[] = {
           {"IDly", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_IdleDelay)), nullptr},
           {"LDly", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_LostSightDelay)), nullptr},
           {"MMP", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_MMP)), nullptr},
           {"MDM", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_MinMarkerDistance)), nullptr},
           {"StfS", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_StrafeSpeed)), nullptr},
           {"StfD", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_StrafeDistance)), nullptr},
           {"RHT", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_RHT)), nullptr},
           {"DRD", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_RocketDelay)), nullptr},
           {"HA", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_Acceleration)), nullptr},
           {"StnD", CProperty::TYPE_FLOAT, int(offsetof(CHeloBoss, m_StandOffDistance)), nullptr},
           {"BMTx", CProperty::TYPE_STRING, int(offsetof(CHeloBoss, m_BossMeterTexture)), nullptr},
           {"BMRT", CProperty::TYPE_STRING, int(offsetof(CHeloBoss, m_BossMeterRedTexture)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked. It holds because the callbacks below are listed in this class's own state
// and mode tables, so the actor handed in is a CHeloBoss.
CHeloBoss& Helo(CActor& a) { return static_cast<CHeloBoss&>(a); }

// The tables take plain function pointers, so each of these adapters forwards one set-up or
// advance to the member function that does the work.
void HeloSetupState1(CActor& a) { Helo(a).SetupState1(); }
void HeloAdvanceState1(CActor& a, float dt) { Helo(a).AdvanceState1(dt); }
void HeloSetupState2(CActor& a) { Helo(a).SetupState2(); }
void HeloAdvanceState2(CActor& a, float dt) { Helo(a).AdvanceState2(dt); }
void HeloSetupState3(CActor& a) { Helo(a).SetupState3(); }
void HeloAdvanceState3(CActor& a, float dt) { Helo(a).AdvanceState3(dt); }

void HeloFindGunfireGoal(CActor& a) { Helo(a).FindGunfireGoal(); }
void HeloPhase1Move(CActor& a, float dt) { Helo(a).Phase1Move(dt); }
void HeloPhase1Stop(CActor& a, float dt) { Helo(a).Phase1Stop(dt); }
void HeloPhase1Hover(CActor& a, float dt) { Helo(a).Phase1Hover(dt); }
void HeloChooseFlightMarker(CActor& a) { Helo(a).ChooseFlightMarker(); }
void HeloPhase1Flight(CActor& a, float dt) { Helo(a).Phase1Flight(dt); }
void HeloRise(CActor& a) { Helo(a).RiseAtRocketMarker(); }
void HeloHealthWatch(CActor& a, float dt) { Helo(a).HealthWatch(dt); }
// Going from the rise to the rocket pass resets nothing: the rocket side chosen in
// RiseAtRocketMarker and whatever is left on the rocket timer carry over.
void HeloEmptySetup(CActor&) {}
void HeloRocketPass(CActor& a, float dt) { Helo(a).RocketPass(dt); }
void HeloStopGunners(CActor& a) { Helo(a).StopGunners(); }
void HeloSink(CActor& a) { Helo(a).SinkBelowMarker(); }
void HeloWaitBelow(CActor& a, float dt) { Helo(a).WaitBelow(dt); }
void HeloApproach(CActor& a, float dt) { Helo(a).Approach(dt); }
void HeloAngledPass(CActor& a, float dt) { Helo(a).AngledPass(dt); }
void HeloFlyAway(CActor& a, float dt) { Helo(a).FlyAway(dt); }
void HeloTurnAround(CActor& a, float dt) { Helo(a).TurnAround(dt); }

// Gives null when there is no geometry, no mesh or a mesh of another type, so callers test the
// result before they touch animation layers.
CDynamicMeshBase* HeloMesh(const CActor& a)
{
    CMesh* mesh = a.m_pGeometry ? a.m_pGeometry->m_pMesh : nullptr;
    return mesh && mesh->m_Type == CMesh::TYPE_DYNAMIC ? dynamic_cast<CDynamicMeshBase*>(mesh) : nullptr;
}

// Dropping the height keeps a heading taken from this level: the strafing run neither climbs nor
// dives toward the player.
vector3 HeloHorizontal(vector3 v)
{
    v.y = 0.0f;
    return v;
}

// WarnNoMarker indexes this by marker index, so the order has to follow the MARKER_ values, and a
// new role needs a name here as well as a wider range check there.
const char* const HeloMarkerRoles[] = {"gunfire", "rocket", "flight", "strafe"};
} // namespace

// A state's set-up picks the first mode and the mode callbacks do the rest, which is why the
// advances can be empty. The row with the null name ends the table.
const CActorModeInfo CHeloBoss::m_StateTable[] = {
    {STATE_GUNFIRE, "StatGunfire", &HeloSetupState1, &HeloAdvanceState1, nullptr, 0, 0, nullptr},
    {STATE_ROCKET, "StatRocket1", &HeloSetupState2, &HeloAdvanceState2, nullptr, 0, 0, nullptr},
    {STATE_STRAFE, "Strafe", &HeloSetupState3, &HeloAdvanceState3, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHeloBoss::m_StateHierarchy{m_StateTable, &CBaseEnemyAI::m_StateHierarchy};

// State and mode changes drive the fight from here. A null set-up means the mode takes over goal,
// start and direction as the previous mode left them; MODE_MOVING relies on that after
// MODE_START_MOVING. MODE_MOVE_DOWN has no advance and is left through HandleEndOfAnimation.
const CActorModeInfo CHeloBoss::m_ModeTable[] = {
    {MODE_START_MOVING, "State1StartMoving", &HeloFindGunfireGoal, &HeloPhase1Move, nullptr, 900, 0, nullptr},
    {MODE_MOVING, "State1Moving", nullptr, &HeloPhase1Move, nullptr, 900, 0, nullptr},
    {MODE_STOP_MOVING, "State1StopMoving", nullptr, &HeloPhase1Stop, nullptr, 900, 0, nullptr},
    {MODE_HOVER, "State1Idle", nullptr, &HeloPhase1Hover, nullptr, 900, 0, nullptr},
    {MODE_RUN_AWAY, "State1RunAway", &HeloChooseFlightMarker, &HeloPhase1Flight, nullptr, 900, 0, nullptr},
    {MODE_MOVE_UP, "State2LeftMoveUp", &HeloRise, &HeloHealthWatch, nullptr, 900, 0, nullptr},
    {MODE_IDLE_UP, "State2LeftIdleUp", &HeloEmptySetup, &HeloRocketPass, nullptr, 900, 0, nullptr},
    {MODE_MOVE_DOWN, "State2LeftMoveDown", &HeloStopGunners, nullptr, nullptr, 900, 0, nullptr},
    {MODE_IDLE_DOWN, "State2LeftIdleDown", &HeloSink, &HeloWaitBelow, nullptr, 900, 0, nullptr},
    {MODE_TO_PLAYER, "State3MovingToPlayer", nullptr, &HeloApproach, nullptr, 900, 0, nullptr},
    {MODE_ANGLED, "State3Angled", nullptr, &HeloAngledPass, nullptr, 900, 0, nullptr},
    {MODE_AWAY_FROM_PLAYER, "State3MovingAwayFromPlayer", nullptr, &HeloFlyAway, nullptr, 900, 0, nullptr},
    {MODE_TURN_AROUND, "State3TurnAround", nullptr, &HeloTurnAround, nullptr, 900, 0, nullptr},
    {MODE_STILL_IDLE, "StillIdle", nullptr, nullptr, nullptr, 900, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHeloBoss::m_ModeHierarchy{m_ModeTable, &CBaseEnemyAI::m_ModeHierarchy};

CHeloBoss::~CHeloBoss()
{
    // A negative index means Begin added no layer. The mesh is looked up again because no pointer
    // to it is kept.
    if (CDynamicMeshBase* mesh = m_AnimLayer >= 0 ? HeloMesh(*this) : nullptr)
        mesh->RemoveAnimLayer(m_AnimLayer);
}

bool CHeloBoss::ParseProperty(CTextFileParser& parser)
{
    // The own table is tried first, and the base class sees a property only when no row here took
    // it.
    return parser.GetProperty(this, MemberProperties) || CBaseEnemyAI::ParseProperty(parser);
}

void CHeloBoss::Begin()
{
    if (CDynamicMeshBase* mesh = HeloMesh(*this))
    {
        // The extra layer plays its own looping request beside the body animation; its index is
        // kept so that the destructor can remove it.
        m_AnimLayer = mesh->AddAnimLayer();
        CAnimData request;
        request.m_Animation = m_LayerAnimation;
        request.m_Speed     = 1.0f;
        mesh->AnimLayer_QueueAnim(m_AnimLayer, request, 1);
    }
    // A zero direction is the sign for "no goal yet" that Phase1Move and Phase1Flight test, so the
    // goal itself can simply be the present position.
    m_Goal      = m_Position;
    m_Direction = m_Start = vector3(0.0f, 0.0f, 0.0f);
    m_Player              = m_pLevel ? m_pLevel->Player(0) : nullptr;
    SetMode(MODE_STILL_IDLE);
    UpdateMarkerList();
    CBaseEnemyAI::Begin();
    // The level's initial state was entered when the resources came, before
    // this: its set-up runs again so that the still mode does not hold it.
    const int state = StateId();
    // The range test relies on the three state ids lying together, with gunfire lowest and strafe
    // highest. The set-up is called directly through the state's table row, so the state itself is
    // not entered anew.
    if (state >= STATE_GUNFIRE && state <= STATE_STRAFE && m_pStateInfo && m_pStateInfo->m_Setup)
        m_pStateInfo->m_Setup(*this);
}

CActor* CHeloBoss::PlayerActor()
{
    // The pointer is looked up again whenever it has become empty. The result can still be null,
    // so callers check it.
    if (!m_Player.get() && m_pLevel)
        m_Player = m_pLevel->Player(0);
    return m_Player.get();
}

// Whole numbers keep a health of exactly a third or two thirds where it is.
bool CHeloBoss::BelowHealthThirds(int thirds) const { return Health() * 3.0f < MaxHealth() * float(thirds); }

void CHeloBoss::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // Damage is dropped during the flight between phases 1 and 2, so hits taken on the way cannot
    // eat into the rocket phase.
    if (m_pMode && m_pMode->m_CurrentId == MODE_RUN_AWAY)
        return;
    // Only damage that comes with a particle whose lowest game-specific bit is set gets through:
    // data of 3 passes, data of 2 does not, and damage without a particle is dropped.
    if (!info.m_pSourceParticle || !(info.m_pSourceParticle->m_GameSpecificData & 1))
        return;
    CBaseEnemyAI::HandleDamage(info, raiseCauses);
}

void CHeloBoss::HandleEndOfAnimation()
{
    // Just these three modes end with their animation. The others end by distance, health or
    // timers, so the end of a looping animation must not move them on.
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    if (mode == MODE_START_MOVING)
        SetMode(MODE_MOVING);
    else if (mode == MODE_MOVE_UP)
        SetMode(MODE_IDLE_UP);
    else if (mode == MODE_MOVE_DOWN)
        SetMode(MODE_IDLE_DOWN);
}

void CHeloBoss::SetRocketFacing(eHeloRocketMode mode)
{
    // Each call restarts the delay, which holds RocketPass back until it has run out again.
    m_RocketTimer = m_RocketDelay;
    // Being set to the right a second time closes the pass. Left, right, right gives left, right,
    // done, and on done RocketPass sends the helicopter down.
    if (mode == ROCKET_RIGHT && m_RocketSide == ROCKET_RIGHT)
        m_RocketSide = ROCKET_DONE;
    else
        m_RocketSide = mode;
}

// ---- Markers, sight and motion -------------------------------------------------------------

void CHeloBoss::UpdateMarkerList()
{
    // The list is rebuilt in a shuffled order, so searches that take the first fitting marker do
    // not settle on the same one each time.
    m_MarkerList.clear();
    for (CAIMarker* m = CObjectInlineGlobalList<CAIMarker>::First(m_pLevel); m;
         m            = CObjectInlineGlobalList<CAIMarker>::Next(m, m_pLevel))
    {
        if (m->m_MarkerType != MARKER_TYPE)
            continue;
        const size_t steps = size_t(x_rand() & 31);
        // The empty list is handled apart because a remainder by zero is undefined. With 3 markers
        // listed and 31 steps the new one goes in at 31 % 3 = 1.
        const size_t at    = m_MarkerList.empty() ? 0 : steps % m_MarkerList.size();
        m_MarkerList.insert(m_MarkerList.begin() + std::ptrdiff_t(at), m);
    }
}

bool CHeloBoss::MarkerQualifies(const CAIMarker& marker, int index) const
{
    // The distance is measured from where the helicopter is now, so a marker it already sits on is
    // passed over. One at exactly the minimum distance still counts.
    return marker.m_MarkerIndex == index && !(marker.m_PublicSettings & PUBLIC_HIDDEN) &&
           !((marker.m_Position - m_Position).Length() < m_MinMarkerDistance);
}

bool CHeloBoss::LineOfSight(const vector3& from, const vector3& to, const CActor* target, int kinds) const
{
    if (!m_pLevel)
        return false;
    CCollision c;
    const bool hit = m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, kinds, from, to - from, kSightRadius);
    // The two uses read the sweep in opposite ways. With a target the first thing hit must be that
    // target, so hitting nothing is a failure; without one the path must be free of any hit.
    return target ? hit && c.m_Target == target : !hit;
}

vector3 CHeloBoss::SightPoint(const CActor& target)
{
    const CBaseAI* ai = ActorAs<CBaseAI>(&target);
    // An AI is sighted at its head, so cover that hides only the body does not count as lost
    // sight; other actors use their position.
    return ai ? ai->AimAtPoint(CBaseAI::AIM_HEAD) : target.m_Position;
}

float CHeloBoss::TravelledFraction(const vector3& start, const vector3& goal, const vector3& position)
{
    const float whole = (goal - start).Length();
    // A leg without length counts as finished, which also avoids dividing by zero. Otherwise 5
    // units out on a leg of 20 gives 0.25, and an overshoot gives more than 1, as nothing clamps
    // it.
    if (!(whole > 0.0f))
        return 1.0f;
    return (position - start).Length() / whole;
}

float CHeloBoss::RampMovement(const vector3& start, const vector3& goal, const vector3& position, float topSpeed)
{
    const float f = TravelledFraction(start, goal, position);
    // The factor applies once per call and the result is the step for one update, so callers add
    // it without multiplying by dt. With an acceleration of 0.05 a speed of 2 becomes 2.1 early in
    // the leg and 1.9 later.
    m_RampSpeed *= f < kRampStart ? 1.0f + m_Acceleration : 1.0f - m_Acceleration;
    if (m_RampSpeed > topSpeed)
        m_RampSpeed = topSpeed;
    // The speed only ever changes by multiplication, so from zero it could never grow again; the
    // floor prevents that. The negated test also catches a value that is not a number. Coming
    // last, the floor wins over a lower top speed.
    if (!(m_RampSpeed >= kRampFloor))
        m_RampSpeed = kRampFloor;
    return m_RampSpeed;
}

float CHeloBoss::TurnTime(eTurnTime kind, float dt) const
{
    // The kinds give very different times from the same input: with dt 0.02 and a turn speed of 2
    // they yield 0.01, 2 and 0.04 in the order listed. Swapping one for another changes how
    // quickly the helicopter comes round.
    switch (kind)
    {
    case TURN_BY_FRAME_OVER_SPEED:
        // A helicopter that cannot turn makes no turn rather than dividing by zero.
        return m_TurnSpeed != 0.0f ? dt / m_TurnSpeed : 0.0f;
    case TURN_BY_SPEED:
        return m_TurnSpeed;
    case TURN_BY_FRAME_TIMES_SPEED:
        return dt * m_TurnSpeed;
    case TURN_AT_ONCE:
    default:
        return kAtOnceTurnTime;
    }
}

void CHeloBoss::Turn(float angle, eTurnTime kind, float dt)
{
    const float time = TurnTime(kind, dt);
    // A frame of zero length or an angle that is not finite makes no turn, so bad input does not
    // reach TurnAI.
    if (time > 0.0f && std::isfinite(angle))
        TurnAI(angle, time);
}

float CHeloBoss::SideOnStopTurn() const
{
    // Being const, this reads the stored pointer and cannot refresh it; the caller has to run
    // PlayerActor first.
    const CActor* player = m_Player.get();
    if (!player)
        return 0.0f;
    radian3 angles(0.0f, 0.0f, 0.0f);
    GetRotations(&angles);
    const float a    = x_atan2(player->m_Position.x - m_Position.x, player->m_Position.z - m_Position.z);
    float       turn = x_MinAngleDiff(a + X_HALF_PI, angles.yaw);
    // The quarter turn was added for one side. For a player on the other side, half a turn less
    // gives the quarter turn the opposite way: 60 degrees becomes -120.
    if (YawToObject(player) < 0.0f)
        turn -= X_PI;
    return turn;
}

float CHeloBoss::SideOnHoverTurn() const
{
    const CActor* player = m_Player.get();
    if (!player)
        return 0.0f;
    radian3 angles(0.0f, 0.0f, 0.0f);
    GetRotations(&angles);
    const float a = x_atan2(player->m_Position.x - m_Position.x, player->m_Position.z - m_Position.z);
    const float y = x_ModAngle(YawToObject(player));
    // The side nearer the player is chosen as in SideOnStopTurn, but before the difference is
    // taken, so x_MinAngleDiff has the last word on the angle.
    return x_MinAngleDiff(y < X_PI ? a + X_HALF_PI : a - X_HALF_PI, angles.yaw);
}

int CHeloBoss::StrafeDegrees(int draw)
{
    // Working unsigned keeps the result within 0 to 359 even for a negative draw. The low 12 bits
    // move above the high 16 before the remainder: a draw of 1 becomes 65536, and 65536 % 360 is
    // 16 degrees.
    const u32 r = u32(draw);
    return int((((r & 0xfffu) << 16) | (r >> 16)) % 360u);
}

vector3 CHeloBoss::TurnAboutY(const vector3& v, float t)
{
    // A positive angle turns +Z toward +X, matching the sine for x and cosine for z in
    // SetupState3: (0, 0, 1) turned by a quarter becomes (1, 0, 0).
    const float c = std::cos(t), s = std::sin(t);
    return vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

void CHeloBoss::TellGunners(int fireMode, const char* onlyName, int othersMode)
{
    for (CMinigunThug* g = CObjectInlineGlobalList<CMinigunThug>::First(m_pLevel); g;
         g               = CObjectInlineGlobalList<CMinigunThug>::Next(g, m_pLevel))
    {
        const bool named = onlyName && std::strcmp(g->m_RunTimeName.c_str(), onlyName) == 0;
        // Without a name all gunners get fireMode. With one, the named gunner gets it and the rest
        // get othersMode, where a negative value leaves them as they are.
        const int  mode  = !onlyName || named ? fireMode : othersMode;
        if (mode >= 0)
            g->SetFireMode(CMinigunThug::eMinigunThugRocketModes(mode));
    }
}

bool CHeloBoss::TellGunner(const char* name, int fireMode)
{
    // The search stops at the first gunner of that name, so a second with the same name would not
    // be told. The result is false when there is none.
    for (CMinigunThug* g = CObjectInlineGlobalList<CMinigunThug>::First(m_pLevel); g;
         g               = CObjectInlineGlobalList<CMinigunThug>::Next(g, m_pLevel))
        if (std::strcmp(g->m_RunTimeName.c_str(), name) == 0)
        {
                          g->SetFireMode(CMinigunThug::eMinigunThugRocketModes(fireMode));
                          return true;
        }
    return false;
}

void CHeloBoss::WarnNoMarker(int index)
{
    // Failed searches can repeat on every update, so each role is reported once. The range check
    // guards both the flags and the name table.
    if (index < 0 || index > 3 || m_WarnedNoMarker[index])
        return;
    m_WarnedNoMarker[index] = 1;
    GameServices::LogWarning("%s: no %s marker qualifies", m_RunTimeName.c_str(), HeloMarkerRoles[index]);
}

// ---- The states: their advances only print in a debug build --------------------------------

void CHeloBoss::SetupState1()
{
    // The direction is cleared before the mode change because that mode's set-up is
    // FindGunfireGoal, which fills it in. If the search fails, the zero makes Phase1Move try
    // again.
    m_Direction = vector3(0.0f, 0.0f, 0.0f);
    SetMode(MODE_START_MOVING);
}

void CHeloBoss::AdvanceState1(float) {}

void CHeloBoss::SetupState2()
{
    // While hidden it keeps its present mode, and the rocket phase does not start moving from
    // here.
    if (!IsHidden())
        SetMode(MODE_MOVE_UP);
}

void CHeloBoss::AdvanceState2(float) {}

void CHeloBoss::SetupState3()
{
    CActor* player = PlayerActor();
    if (player)
    {
        // A random bearing puts the start of the run anywhere on a circle round the player; 90
        // degrees places it on the +X side.
        const float t = float(StrafeDegrees(x_rand())) * (X_PI / 180.0f);
        SetPosition(player->m_Position +
                    vector3(m_StrafeDistance * std::sin(t), m_StrafeHeight, m_StrafeDistance * std::cos(t)));
        // Approach measures the distance flown from this point, so it has to be taken after the
        // jump to the circle.
        m_Start = m_Position;
        Turn(x_ModAngle2(YawToObject(player)), TURN_AT_ONCE, 0.0f);
        m_Direction = HeloHorizontal(player->m_Position - m_Position).GetNormalized();
    }
    SetMode(MODE_TO_PLAYER);
    TellGunners(CMinigunThug::FIRE_OFF);
}

void CHeloBoss::AdvanceState3(float) {}

// ---- Phase 1: gunfire ----------------------------------------------------------------------------

bool CHeloBoss::FindGunfireGoal()
{
    // Takes the first marker that qualifies, sees the player and can be reached in a straight
    // line. On failure goal, start and direction stay untouched.
    UpdateMarkerList();
    CActor* player = PlayerActor();
    for (CAIMarker* m : m_MarkerList)
    {
        // Without a player each marker is skipped, so the search ends in the failure path below.
        // The cheap test comes before the two sweeps.
        if (!player || !MarkerQualifies(*m, MARKER_GUNFIRE))
            continue;
        if (!LineOfSight(m->m_Position, SightPoint(*player), player, SIGHT_KINDS))
            continue;
        // A clear line to the marker: one that must meet the player first
        // would pass only with the player standing in between.
        if (!LineOfSight(m_Position, m->m_Position, nullptr, SIGHT_KINDS))
            continue;
        // The marker is the fallback, since its path has just been found clear. Scattered points
        // are tested for the path only, not for a view of the player.
        vector3 goal = m->m_Position;
        for (int i = 0; i < SCATTER_TRIES; ++i)
        {
            // Separate statements fix the order of the random draws; as arguments of one call the
            // language would leave that order open.
            const float   dz = x_frand(-m_MinMarkerDistance, m_MinMarkerDistance);
            const float   dy = x_frand(-m_MinMarkerDistance, m_MinMarkerDistance);
            const float   dx = x_frand(-m_MinMarkerDistance, m_MinMarkerDistance);
            const vector3 p  = m->m_Position + vector3(dx, dy, dz);
            if (LineOfSight(m_Position, p, nullptr, SIGHT_KINDS))
            {
                goal = p;
                break;
            }
        }
        m_Goal      = goal;
        m_Start     = m_Position;
        m_Direction = (goal - m_Position).GetNormalized();
        // Already there: any way out keeps the move going, where a zero
        // direction would mean no goal at all.
        if (m_Direction.LengthSquared() == 0.0f)
            m_Direction = vector3(0.0f, 0.0f, -1.0f);
        return true;
    }
    WarnNoMarker(MARKER_GUNFIRE);
    return false;
}

void CHeloBoss::Phase1Move(float dt)
{
    if (m_Direction.LengthSquared() == 0.0f)
    {
        FindGunfireGoal();
        return;
    }
    SetPosition(m_Position + m_Direction * RampMovement(m_Start, m_Goal, m_Position, m_MovementSpeed));
    Turn(x_ModAngle2(YawToPosition(m_Goal.x, m_Goal.z)), TURN_BY_FRAME_OVER_SPEED, dt);
    // Health is tested before the distance, so the flight wins over a normal stop. With a maximum
    // of 300, health 199 gives 597 < 600 and it flees, while exactly 200 stays.
    if (BelowHealthThirds(2))
        SetMode(MODE_RUN_AWAY);
    else if (TravelledFraction(m_Start, m_Goal, m_Position) <= kStopFraction)
        TellGunners(CMinigunThug::FIRE_MINIGUN);
    else
        SetMode(MODE_STOP_MOVING);
}

void CHeloBoss::Phase1Stop(float dt)
{
    if (BelowHealthThirds(2))
    {
        SetMode(MODE_RUN_AWAY);
        return;
    }
    // The result is ignored on purpose: the call refills m_Player, which SideOnStopTurn reads.
    // Without it an emptied pointer would mean no turn.
    PlayerActor();
    // The glide goes on along the same leg while the body swings side-on, and the hover starts
    // only once the goal is near.
    SetPosition(m_Position + m_Direction * RampMovement(m_Start, m_Goal, m_Position, m_MovementSpeed));
    Turn(SideOnStopTurn(), TURN_BY_FRAME_OVER_SPEED, dt);
    if ((m_Goal - m_Position).Length() < kArrived)
        SetMode(MODE_HOVER);
}

void CHeloBoss::Phase1Hover(float dt)
{
    if (BelowHealthThirds(2))
    {
        SetMode(MODE_RUN_AWAY);
        return;
    }
    CActor* player = PlayerActor();
    Turn(SideOnHoverTurn(), TURN_BY_SPEED, dt);
    // The idle time has to run out before sight matters at all, so a hover lasts at least that
    // long unless health drops.
    if (m_IdleTimer > 0.0f)
    {
        m_IdleTimer -= dt;
        return;
    }
    if (player && LineOfSight(m_Position, SightPoint(*player), player, SIGHT_KINDS))
        return;
    // This runs only while the player is out of sight and is not refilled when he reappears, so
    // short spells add up: with a delay of 3 seconds, 2 hidden, a glimpse and 1 more hidden end
    // the hover.
    if (m_LostSightTimer > 0.0f)
    {
        m_LostSightTimer -= dt;
        return;
    }
    // Both timers are refilled on leaving, ready for the next hover.
    m_IdleTimer      = m_IdleDelay;
    m_LostSightTimer = m_LostSightDelay;
    Turn(x_ModAngle2(YawToPosition(m_Goal.x, m_Goal.z)), TURN_BY_SPEED, dt);
    SetMode(MODE_START_MOVING);
}

void CHeloBoss::ChooseFlightMarker()
{
    UpdateMarkerList();
    CActor*    player = PlayerActor();
    CAIMarker* best   = nullptr;
    // Angles start at 0, so -1 lets even a marker straight toward the player win when it is the
    // sole choice.
    float      widest = -1.0f;
    for (CAIMarker* m : m_MarkerList)
    {
        if (!MarkerQualifies(*m, MARKER_FLIGHT) || !LineOfSight(m_Position, m->m_Position, nullptr, FLIGHT_KINDS))
            continue;
        const vector3 toMarker = (m->m_Position - m_Position).GetNormalized();
        // Without a player the zero vector gives a cosine of 0 and 90 degrees for each marker, so
        // the first one in the shuffled list is taken.
        const vector3 toPlayer = player ? (player->m_Position - m_Position).GetNormalized() : vector3(0, 0, 0);
        float         cosine   = toMarker.Dot(toPlayer);
        // Rounding can push the product of two unit vectors just past 1, where acos gives no
        // number and the comparison below would reject the marker.
        cosine                 = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        const float angle      = std::acos(cosine);
        if (angle > widest)
        {
            widest = angle;
            best   = m;
        }
    }
    if (!best)
    {
        // It stays here in this mode and looks again on every update.
        m_Direction = vector3(0.0f, 0.0f, 0.0f);
        WarnNoMarker(MARKER_FLIGHT);
        return;
    }
    m_Goal      = best->m_Position;
    m_Start     = m_Position;
    m_Direction = (m_Goal - m_Position).GetNormalized();
    if (m_Direction.LengthSquared() == 0.0f)
        m_Direction = vector3(0.0f, 0.0f, -1.0f);
    // The speed is doubled only after a marker was found, so repeated failed searches do not pile
    // up. Phase1Flight halves it on arrival; the two must stay paired.
    m_MovementSpeed *= 2.0f;
}

void CHeloBoss::Phase1Flight(float dt)
{
    if (m_Direction.LengthSquared() == 0.0f)
    {
        ChooseFlightMarker();
        return;
    }
    if ((m_Goal - m_Position).Length() < kArrived)
    {
        // This undoes the doubling from ChooseFlightMarker and has to come before the state change
        // ends this mode.
        m_MovementSpeed *= 0.5f;
        SetState(STATE_ROCKET);
        return;
    }
    SetPosition(m_Position + m_Direction * RampMovement(m_Start, m_Goal, m_Position, m_MovementSpeed));
    Turn(x_ModAngle2(YawToPosition(m_Goal.x, m_Goal.z)), TURN_BY_FRAME_OVER_SPEED, dt);
}

// ---- Phase 2: rockets -------------------------------------------------------------------------------

void CHeloBoss::RiseAtRocketMarker()
{
    // Prefers the first qualifying marker with a view of the player, and otherwise settles for the
    // last qualifying one.
    UpdateMarkerList();
    CActor*    player = PlayerActor();
    CAIMarker* chosen = nullptr;
    CAIMarker* last   = nullptr;
    for (CAIMarker* m : m_MarkerList)
    {
        if (!MarkerQualifies(*m, MARKER_ROCKET))
            continue;
        last = m;
        if (player && LineOfSight(m->m_Position, SightPoint(*player), player, SIGHT_KINDS))
        {
            chosen = m;
            break;
        }
    }
    if (!chosen)
        chosen = last;
    // Kept, even when null, because SinkBelowMarker later places the helicopter relative to it.
    m_RocketMarker = chosen;
    if (chosen)
        SetPosition(chosen->m_Position);
    else
        WarnNoMarker(MARKER_ROCKET); // it rises where it is
    m_RocketSide  = ROCKET_LEFT;
    m_HiddenTimer = x_frand(kHiddenMin, kHiddenMax);
    // The offset is the one RocketPass uses for the left side, so the first pass starts with that
    // side already toward the player.
    if (player)
        Turn(x_ModAngle2(YawToObject(player) - X_HALF_PI), TURN_AT_ONCE, 0.0f);
    TellGunners(CMinigunThug::FIRE_OFF);
}

void CHeloBoss::HealthWatch(float)
{
    // Low health cuts the rise short, but goes through the sinking modes; the strafing phase
    // itself is entered from WaitBelow.
    if (BelowHealthThirds(1))
        SetMode(MODE_MOVE_DOWN);
}

void CHeloBoss::RocketPass(float dt)
{
    if (BelowHealthThirds(1))
    {
        SetMode(MODE_MOVE_DOWN);
        return;
    }
    // Once it has run out the timer stays at or below zero, so turning and firing requests repeat
    // on each update until SetRocketFacing refills it.
    m_RocketTimer -= dt;
    if (m_RocketTimer > 0.0f)
        return;
    CActor*     player = PlayerActor();
    const float yaw    = player ? YawToObject(player) : 0.0f;
    float       aim    = 0.0f;
    const char* gunner = nullptr;
    if (m_RocketSide == ROCKET_LEFT)
    {
        // A player a quarter turn off, with a yaw of 90 degrees, gives an aim of 0: that side
        // faces him and no turn is left.
        aim    = x_ModAngle2(yaw - X_HALF_PI);
        gunner = "thugleft";
    }
    else if (m_RocketSide == ROCKET_RIGHT)
    {
        aim    = x_ModAngle2(yaw + X_HALF_PI);
        gunner = "thugright";
    }
    else
    {
        SetMode(MODE_MOVE_DOWN);
        return;
    }
    Turn(aim, TURN_BY_FRAME_TIMES_SPEED, dt);
    // The aim was worked out before this update's turn, so the request depends on the heading the
    // helicopter had when the update began.
    if (std::fabs(aim) <= kRocketAim)
        TellGunner(gunner, CMinigunThug::FIRE_ROCKET_REQUEST);
}

void CHeloBoss::StopGunners() { TellGunners(CMinigunThug::FIRE_OFF); }

void CHeloBoss::SinkBelowMarker()
{
    // Without a rocket marker it stays where it rose.
    if (const CActor* marker = m_RocketMarker.get())
        SetPosition(marker->m_Position - vector3(0.0f, kSinkDepth, 0.0f));
}

void CHeloBoss::WaitBelow(float dt)
{
    // Checked before the timer, so a helicopter that sank because of low health moves on to
    // strafing instead of rising again.
    if (BelowHealthThirds(1))
    {
        SetState(STATE_STRAFE);
        return;
    }
    m_HiddenTimer -= dt;
    if (m_HiddenTimer < 0.0f)
    {
        SetMode(MODE_MOVE_UP);
        m_HiddenTimer = x_frand(kHiddenMin, kHiddenMax);
    }
}

// ---- Phase 3: strafing ------------------------------------------------------------------------------

void CHeloBoss::Approach(float dt)
{
    CActor* player = PlayerActor();
    // With a strafe distance of 100 and a stand-off of 30 the approach ends after 70 units, about
    // 30 short of a player who stood still.
    if ((m_Position - m_Start).Length() > m_StrafeDistance - m_StandOffDistance)
    {
        // AngledPass measures the pass from this point and falls back on this direction when it is
        // right above the player.
        m_PassStart     = m_Position;
        m_PassDirection = m_Direction;
        TellGunners(CMinigunThug::FIRE_MINIGUN, "thugleft", CMinigunThug::FIRE_BURSTS);
        SetMode(MODE_ANGLED);
        return;
    }
    // The course follows the player on every update; without one the last direction is kept.
    if (player)
        m_Direction = HeloHorizontal(player->m_Position - m_Position).GetNormalized();
    SetPosition(m_Position + m_Direction * (m_StrafeSpeed * dt));
}

void CHeloBoss::AngledPass(float dt)
{
    CActor* player = PlayerActor();
    // Zero means no side drawn yet. The draw gives 1 or 2 and holds for the whole pass, until
    // TurnAround clears it.
    if (m_StrafeSide == 0)
        m_StrafeSide = u8((x_rand() & 1) + 1);
    if (player)
    {
        const float yaw = YawToObject(player);
        Turn(x_ModAngle2(m_StrafeSide == 1 ? yaw - kAngledYaw : yaw + kAngledYaw), TURN_BY_FRAME_TIMES_SPEED, dt);
        const vector3 to = HeloHorizontal(player->m_Position - m_Position);
        // Close above the player the horizontal vector shrinks toward zero and its direction
        // swings wildly, so the course from the start of the pass is used there.
        m_Direction      = to.Length() < kArrived ? m_PassDirection : to.GetNormalized();
    }
    SetPosition(m_Position + m_Direction * (m_StrafeSpeed * dt));
    if (!player)
        return;
    vector3 playerLevel = player->m_Position;
    // Lifting the player's point to the helicopter's height keeps the height difference out of the
    // comparison below.
    playerLevel.y       = m_Position.y;
    // The player counts as passed once the helicopter is farther from the start of the pass than
    // he is: with him at 30 units, 31 is past and 30 is not.
    if (!((m_Position - m_PassStart).Length() > (playerLevel - m_PassStart).Length()))
        return;
    m_PassDirection = TurnAboutY(m_PassDirection, m_StrafeSide == 1 ? -kPassTurn : kPassTurn);
    UpdateMarkerList();
    CAIMarker* best     = nullptr;
    float      smallest = 0.0f;
    for (CAIMarker* m : m_MarkerList)
    {
        if (!MarkerQualifies(*m, MARKER_STRAFE))
            continue;
        // The marker that needs the smallest change of course wins, so the helicopter flies on
        // instead of doubling back.
        float cosine      = m_Direction.GetNormalized().Dot((m->m_Position - m_Position).GetNormalized());
        cosine            = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        const float angle = std::acos(cosine);
        if (!best || angle < smallest)
        {
            best     = m;
            smallest = angle;
        }
    }
    if (!best)
    {
        WarnNoMarker(MARKER_STRAFE);
        SetMode(MODE_IDLE);
        return;
    }
    m_Goal      = vector3(best->m_Position.x, player->m_Position.y + m_StrafeHeight, best->m_Position.z);
    m_Direction = (m_Goal - m_Position).GetNormalized();
    // The marker sets only the direction. The leg is always m_StrafeDistance long, so a marker 40
    // units away with a distance of 100 is overflown by 60.
    m_Goal      = m_Position + m_Direction * m_StrafeDistance;
    TellGunners(CMinigunThug::FIRE_OFF);
    SetMode(MODE_AWAY_FROM_PLAYER);
}

void CHeloBoss::FlyAway(float dt)
{
    // Tested before the step, so the update that finds the goal near changes the mode without
    // moving.
    if ((m_Goal - m_Position).Length() < kAwayArrived)
    {
        SetMode(MODE_TURN_AROUND);
        return;
    }
    SetPosition(m_Position + m_Direction * (m_StrafeSpeed * dt));
    Turn(x_ModAngle2(YawToPosition(m_Goal.x, m_Goal.z)), TURN_BY_FRAME_TIMES_SPEED, dt);
}

void CHeloBoss::TurnAround(float dt)
{
    CActor* player = PlayerActor();
    if (player)
        Turn(x_ModAngle2(YawToObject(player)), TURN_BY_FRAME_TIMES_SPEED, dt);
    radian3 angles(0.0f, 0.0f, 0.0f);
    GetRotations(&angles);
    // It flies the way it faces while it turns, so it comes round in a curve instead of spinning
    // on the spot.
    m_Direction = matrix4(angles).TransformDirection(vector3(0.0f, 0.0f, -1.0f));
    SetPosition(m_Position + m_Direction * (m_StrafeSpeed * dt));
    // The yaw is taken again because the turn and the step above have both changed it.
    if (player && std::fabs(x_ModAngle2(YawToObject(player))) <= kFacingDone)
    {
        // MODE_TO_PLAYER has no set-up to overwrite the two values below: the cleared side makes
        // the next pass draw a new one, and the new start lets Approach measure a fresh run.
        SetMode(MODE_TO_PLAYER);
        m_StrafeSide = 0;
        m_Start      = m_Position;
    }
}
