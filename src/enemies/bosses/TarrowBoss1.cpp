// Tarrow's first stage: the crate states, the route between them and the
// hand-over to the second stage.
#include "enemies/bosses/TarrowBoss1.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIWeapon.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstddef>

// Both offsets are in his own frame and are added once a jump animation has ended, by
// MoveByTurnedOffset. With no rotation the first moves him 2.34 down and 1.86 along negative z.
const vector3 CTarrowBoss1::kJumpDown1Offset{0.0f, -2.34f, -1.86f};
const vector3 CTarrowBoss1::kJumpDown2Offset{0.0f, -1.78f, -2.21f};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The three thresholds are percentages of his maximum health, as HealthUnder reads them, and each
// ends one crate state. The row with the null tag closes the list.
const CProperty        CTarrowBoss1::MemberProperties[] = {
           {"msA", CProperty::TYPE_FLOAT, int(offsetof(CTarrowBoss1, m_FirstThreshold)), nullptr},
           {"msB", CProperty::TYPE_FLOAT, int(offsetof(CTarrowBoss1, m_SecondThreshold)), nullptr},
           {"msC", CProperty::TYPE_FLOAT, int(offsetof(CTarrowBoss1, m_ThirdThreshold)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked cast for the static table functions; it relies on the state table being run on a
// CTarrowBoss1.
CTarrowBoss1& TarrowBoss1Of(CActor& a) { return static_cast<CTarrowBoss1&>(a); }

// The crate states look for the player and fire through these tasks, while the two goto states run
// pathfinding instead. The null entry ends each list.
const ModeTaskFunction TarrowBoss1CrateTasks[] = {&CBaseAI::TaskVisionCheck, &CAttackingEnemyAI::TaskFireWeapon,
                                                  nullptr};
const ModeTaskFunction TarrowBoss1GotoTasks[]  = {&CBaseAI::TaskPathfind, nullptr};

// One random bit of the boss draws: the draw with its low 12 bits moved
// above its high 16 bits, odd or not.
bool TarrowBoss1OddDraw()
{
    const unsigned x = unsigned(x_rand());
    const unsigned r = ((x & 0xFFFu) << 16) | (x >> 16);
    // Bit 0 of r is bit 16 of the draw, so that one bit decides: 0x00010000 gives true and
    // 0x0000FFFF gives false.
    return (r & 1u) != 0;
}
} // namespace

// These modes have no hooks. What happens during them is decided by the Advance method of the
// current state, and what follows them by its EndOfAnimation method.
#define TARROW1_MODE(id, name)                                                                                         \
    {                                                                                                                  \
        id, name, nullptr, nullptr, nullptr, 500, 0, nullptr                                                           \
    }
const CActorModeInfo CTarrowBoss1::m_ModeTable[] = {
    TARROW1_MODE(MODE_MOLOTOV, "Molotov"),
    TARROW1_MODE(MODE_JUMP_DOWN_1, "jumpdown1"),
    TARROW1_MODE(MODE_CLIMB_UP_2, "climbup2"),
    TARROW1_MODE(MODE_JUMP_DOWN_2, "jumpdown2"),
    TARROW1_MODE(MODE_CLIMB_UP_3, "climbup3"),
    TARROW1_MODE(MODE_JUMP_DOWN_3, "jumpdown3"),
    TARROW1_MODE(MODE_TURN_TO_JUMP_1, "TurnToJump1"),
    TARROW1_MODE(MODE_TURN_TO_CLIMB_2, "TurnToClimb2"),
    TARROW1_MODE(MODE_TURN_TO_JUMP_DOWN2, "TurnToJumpDown2"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef TARROW1_MODE
// Chains to CBadguy's table, so the shared modes used below, such as MODE_RUN and MODE_ATTACK,
// need no row here.
const CActorModeHierarchy CTarrowBoss1::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// No row has a setup or exit function, so the code that switches state must also set the marker,
// mode, blend time and vulnerability the new state relies on.
const CActorModeInfo CTarrowBoss1::m_StateTable[] = {
    {STATE_CRATE, "CrateState", nullptr, &StaticCrate1Advance, nullptr, 0, STATE_FLAG_ATTACK, TarrowBoss1CrateTasks},
    {STATE_CRATE_2, "CrateState2", nullptr, &StaticCrate2Advance, nullptr, 0, STATE_FLAG_ATTACK, TarrowBoss1CrateTasks},
    {STATE_CRATE_3, "CrateState3", nullptr, &StaticCrate3Advance, nullptr, 0, STATE_FLAG_ATTACK, TarrowBoss1CrateTasks},
    {STATE_GOTO_1, "Goto1", nullptr, &StaticGoto1Advance, nullptr, 0, 0, TarrowBoss1GotoTasks},
    {STATE_GOTO_3, "Goto3", nullptr, &StaticGoto3Advance, nullptr, 0, 0, TarrowBoss1GotoTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CTarrowBoss1::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

void CTarrowBoss1::StaticCrate1Advance(CActor& a, float dt) { TarrowBoss1Of(a).AdvanceCrate1(dt); }
void CTarrowBoss1::StaticGoto1Advance(CActor& a, float dt) { TarrowBoss1Of(a).AdvanceGoto1(dt); }
void CTarrowBoss1::StaticCrate2Advance(CActor& a, float dt) { TarrowBoss1Of(a).AdvanceCrate2(dt); }
void CTarrowBoss1::StaticGoto3Advance(CActor& a, float dt) { TarrowBoss1Of(a).AdvanceGoto3(dt); }
void CTarrowBoss1::StaticCrate3Advance(CActor& a, float dt) { TarrowBoss1Of(a).AdvanceCrate3(dt); }

// ---- Life -------------------------------------------------------------------------------------

CTarrowBoss1::CTarrowBoss1() {}

CTarrowBoss1::~CTarrowBoss1() {}

bool CTarrowBoss1::ParseProperty(CTextFileParser& parser)
{
    // His own keys are tried first, and CBadguy sees just those his table does not take.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

// He begins in the do-nothing state, already in the attack mode; the route starts once something
// puts him in CrateState. The markers are looked up here, before any state can ask for them.
void CTarrowBoss1::Begin()
{
    CBadguy::Begin();
    SetSightTarget(Player0());
    SetState(STATE_DO_NOTHING);
    m_Vulnerable  = 1;
    m_StrafeSpeed = kStrafeSpeed;
    SetupBossMarkers();
    m_CurrentMarker  = nullptr;
    // Kept because the jumps and climbs set the default blend time to zero; the perch and strafe
    // states put this value back.
    m_SavedTurnBlend = m_DefaultBlendTime;
    SetMode(MODE_ATTACK);
}

// Names are numbered from 1 and the arrays from 0, so m_GotoMarkers[5] is "goto6" and
// m_ClimbMarkers[1] is "TarrowClimbUpMarker2". A marker the level lacks is left null, and RouteHas
// deals with that where the route needs it.
void CTarrowBoss1::SetupBossMarkers()
{
    static const char* const gotos[GOTO_MARKERS]   = {"goto1", "goto2", "goto3", "goto4", "goto5", "goto6", "goto7"};
    static const char* const climbs[CLIMB_MARKERS] = {"TarrowClimbUpMarker1", "TarrowClimbUpMarker2",
                                                      "TarrowClimbUpMarker3", "TarrowClimbUpMarker4"};
    for (int i = 0; i < GOTO_MARKERS; ++i)
    {
        m_GotoNames[i]   = gotos[i];
        m_GotoMarkers[i] = m_pLevel ? m_pLevel->FindActor(gotos[i]) : nullptr;
    }
    for (int i = 0; i < CLIMB_MARKERS; ++i)
    {
        m_ClimbNames[i]   = climbs[i];
        m_ClimbMarkers[i] = m_pLevel ? m_pLevel->FindActor(climbs[i]) : nullptr;
    }
}

void CTarrowBoss1::End()
{
    // A second call must stop here, or it would create another next stage.
    if (m_PrivateFlags & PRIVATE_ENDED)
        return;
    CActor* next = m_pLevel ? m_pLevel->CreateActor(kNextStageType) : nullptr;
    if (next)
    {
        // Position and names are set before SpawnActor, so the next stage enters the level already
        // in place. If it could not be created, a warning is logged and this stage ends all the
        // same.
        next->SetPosition(m_Position);
        next->SetDebugName("TarrowBoss 2");
        next->SetRunTimeName("TarrowBoss2");
        m_pLevel->SpawnActor(next, nullptr);
    }
    else
        GameServices::LogWarning("%s: the next stage \"%s\" could not be made", IdText(), kNextStageType);
    CBaseAI::End();
}

void CTarrowBoss1::Update(float dt)
{
    // While hidden he skips the whole update, the base class's part included.
    if (IsHidden())
        return;
    CBadguy::Update(dt);
}

// ---- Helpers ---------------------------------------------------------------------------------------

CActor* CTarrowBoss1::Player0() const { return m_pLevel ? m_pLevel->Player(0) : nullptr; }

bool CTarrowBoss1::HealthUnder(float percent, bool orEqual) const
{
    // The threshold is a percentage: 30 with a maximum health of 200 gives a limit of 60. At
    // exactly 60 the answer depends on orEqual.
    const float limit = percent / 100.0f * MaxHealth();
    return orEqual ? Health() <= limit : Health() < limit;
}

// Callers ask this before they change state, so a missing marker leaves him in a state he can go
// on with. One flag covers all names, so just the first missing one is logged.
bool CTarrowBoss1::RouteHas(const CActor* marker, const char* name)
{
    if (marker)
        return true;
    if (!m_RouteWarned)
        GameServices::LogWarning("%s: the route actor \"%s\" is not in the level; the boss stays where it is", IdText(),
                                 name);
    m_RouteWarned = 1;
    return false;
}

// Sweeps a sphere towards the player and says yes when he is the first thing hit. A sweep that
// hits nothing counts as not seen. A null start means the boss's own position.
bool CTarrowBoss1::CanSeePlayer(const vector3* from) const
{
    CActor* player = Player0();
    if (!player || !m_pLevel)
        return false;
    const vector3 start = from ? *from : m_Position;
    CCollision    c;
    if (!m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, kSightLists, start, player->m_Position - start,
                                                          kSightRadius))
        return false;
    return c.m_Target == player;
}

// Does nothing without a player or a weapon, so callers need not check for either.
void CTarrowBoss1::FireAtPlayer()
{
    CActor*    player = Player0();
    CAIWeapon* weapon = CurrentWeapon();
    if (player && weapon)
        weapon->EnemyFireWeapon(player->m_Position, -1);
}

void CTarrowBoss1::SetAutoFire(int on) const
{
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFire = u8(on);
}

// Turns the offset by pitch, then yaw, then roll, and adds it to his position. With a yaw of half
// a turn and nothing else, (0, -2.34, -1.86) moves him 2.34 down and 1.86 along positive z.
void CTarrowBoss1::MoveByTurnedOffset(const vector3& offset)
{
    radian3 r;
    GetRotations(&r);
    matrix4 turn;
    turn.Identity();
    turn.RotateX(r.pitch);
    turn.RotateY(r.yaw);
    turn.RotateZ(r.roll);
    SetPosition(m_Position + turn.TransformDirection(offset));
}

void CTarrowBoss1::TakeAngles(const CActor& marker)
{
    radian3 r;
    marker.GetRotations(&r);
    SetRotations(r);
}

void CTarrowBoss1::SetCurrentMarker(CActor* marker) { m_CurrentMarker = marker; }

// Without a marker the old destination stays, though he is still set to move fast.
void CTarrowBoss1::HeadForCurrentMarker()
{
    if (CActor* marker = m_CurrentMarker.get())
        SetDesiredPosition(marker->m_Position);
    MoveFast();
}

// No marker gives 0, which reads as having arrived, so a caller that must not act on that checks
// the marker first.
float CTarrowBoss1::HorizontalDistanceToMarker() const
{
    const CActor* marker = m_CurrentMarker.get();
    return marker ? HorizontalDistance(m_Position, marker->m_Position) : 0.0f;
}

// ---- Damage and ends of animation ---------------------------------------------------------------

void CTarrowBoss1::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // A hit is dropped outright while he is hidden or invulnerable. Otherwise the current crate
    // state is asked first: true means it used the hit up, false passes it to CBadguy. During the
    // goto states hits are used up whatever m_Vulnerable says.
    if (IsHidden() || !m_Vulnerable)
        return;
    bool handled = false;
    switch (StateId())
    {
    case STATE_CRATE:
        handled = DamageCrate1();
        break;
    case STATE_CRATE_2:
        handled = DamageCrate2();
        break;
    case STATE_CRATE_3:
        handled = DamageCrate3();
        break;
    case STATE_GOTO_1:
    case STATE_GOTO_3:
        handled = true; // changing position
        break;
    default:
        break;
    }
    if (!handled)
        CBadguy::HandleDamage(info, raiseCauses);
}

// Follows the same rule as HandleDamage: the current state's method answers true when it has dealt
// with the end, and otherwise CBadguy's version runs as well.
void CTarrowBoss1::HandleEndOfAnimation()
{
    bool handled = false;
    switch (StateId())
    {
    case STATE_CRATE:
        handled = EndOfAnimationCrate1();
        break;
    case STATE_GOTO_1:
        handled = EndOfAnimationGoto1();
        break;
    case STATE_CRATE_2:
        handled = EndOfAnimationCrate2();
        break;
    case STATE_GOTO_3:
        handled = EndOfAnimationGoto3();
        break;
    case STATE_CRATE_3:
        handled = EndOfAnimationCrate3();
        break;
    default:
        break;
    }
    if (!handled)
        CBadguy::HandleEndOfAnimation();
}

// ---- Crate state 1 and the way down to the second crate ---------------------------------------------

void CTarrowBoss1::AdvanceCrate1(float dt)
{
    const int mode = ModeId();
    // Idle and the weak reaction are both left at once: he turns towards the player for this frame
    // and goes back to shooting. While attacking he fires through FireAtPlayer on each frame.
    if (mode == MODE_ATTACK_IDLE || mode == MODE_REACTION_WEAK)
    {
        m_Vulnerable = 1;
        if (CActor* player = Player0())
            TurnToFacePosition(player->m_Position, dt);
        ModeSwitch(MODE_ATTACK, "Back to shooting");
    }
    else if (mode == MODE_ATTACK)
        FireAtPlayer();
}

bool CTarrowBoss1::DamageCrate1()
{
    // Health is tested before this hit is applied. With a maximum of 100 and a threshold of 70, a
    // hit from 75 to 65 goes through as usual; the next one starts the move and is itself used up.
    if (!HealthUnder(m_FirstThreshold, false))
        return false;
    // Without the way to the second crate he holds this one and takes the hit.
    if (!RouteHas(m_ClimbMarkers[0].get(), "TarrowClimbUpMarker1") || !RouteHas(m_GotoMarkers[1].get(), "goto2"))
        return false;
    StateSwitch(STATE_GOTO_1, "Took enough damage, running to second state");
    ModeSwitch(MODE_MOLOTOV, "Molotov");
    SetAutoFire(0);
    // Stays off during the whole move; AdvanceCrate2 turns it on again.
    m_Vulnerable = 0;
    return true;
}

bool CTarrowBoss1::EndOfAnimationCrate1()
{
    const int mode = ModeId();
    if (mode == MODE_REACTION_WEAK || mode == MODE_ATTACK_IDLE || mode == MODE_ATTACK)
    {
        // The animation is started by hand because he may already be in the attack mode. The false
        // result lets CBadguy's handling follow.
        ModeSwitch(MODE_ATTACK, "Shooting again");
        PlayAnyModeAnimation();
    }
    return false;
}

void CTarrowBoss1::AdvanceGoto1(float dt)
{
    switch (ModeId())
    {
    case MODE_TURN_TO_JUMP_1:
    {
        const CActor* marker = m_CurrentMarker.get();
        if (!marker)
            break;
        radian3 r;
        GetRotations(&r);
        const float a = x_atan2(marker->m_Position.x - m_Position.x, marker->m_Position.z - m_Position.z);
        // The remaining turn is half a turn plus the angle difference, so a difference of -pi
        // gives 0: he is done when his back is to the marker, and the jump offset along negative z
        // then carries him towards it.
        const float t = X_PI + x_MinAngleDiff(a, r.yaw);
        if (std::fabs(t) > kJumpTurnDone)
            TurnAI(t, dt);
        else
        {
            ModeSwitch(MODE_JUMP_DOWN_1, "Jumping down");
            m_DefaultBlendTime = 0.0f;
        }
        break;
    }
    case MODE_RUN:
        // The run ends within kReachRadius across the ground, so a marker at another height can
        // still be reached.
        if (HorizontalDistanceToMarker() > kReachRadius)
            MoveToDestination(dt);
        else
            ModeSwitch(MODE_CLIMB_UP_2, "Climbing up");
        break;
    default:
        break;
    }
}

// Carries the move on in steps: the Molotov throw, the turn, the jump, the run and the climb. The
// turn and the run are ended by AdvanceGoto1, the other three by their animations.
bool CTarrowBoss1::EndOfAnimationGoto1()
{
    switch (ModeId())
    {
    case MODE_MOLOTOV:
        // Must be set before the turn starts, because AdvanceGoto1 turns and runs by the current
        // marker and would stand still in the turn without it.
        SetCurrentMarker(m_ClimbMarkers[0].get());
        ModeSwitch(MODE_TURN_TO_JUMP_1, "Turning to jump");
        m_Vulnerable = 0;
        return true;
    case MODE_JUMP_DOWN_1:
        // He is shifted by the jump's offset in the same step in which the run starts, so the
        // blend time is zero before the switch.
        m_DefaultBlendTime = 0.0f;
        MoveByTurnedOffset(kJumpDown1Offset);
        HeadForCurrentMarker();
        ModeSwitch(MODE_RUN, "Running to the climb");
        SelectCurrentAttack(1);
        SetSightTarget(Player0());
        return true;
    case MODE_CLIMB_UP_2:
        StateSwitch(STATE_CRATE_2, "On the second crate");
        ModeSwitch(MODE_ATTACK, "Shooting");
        // From here the marker is the perch itself, to which AdvanceCrate2 pins him.
        SetCurrentMarker(m_GotoMarkers[1].get());
        m_DefaultBlendTime = 0.0f;
        return false;
    default:
        return false;
    }
}

// ---- Crate state 2 and the moves between perches ----------------------------------------------------

void CTarrowBoss1::AdvanceCrate2(float dt)
{
    // Taken once and used twice: seeing the player lets him fire, and not seeing him opens the
    // choice of a new perch below.
    const bool seen = CanSeePlayer(nullptr);
    m_Vulnerable    = 1;
    const int mode  = ModeId();
    if (mode == MODE_REACTION_WEAK || mode == MODE_ATTACK_IDLE || mode == MODE_ATTACK)
    {
        if (mode == MODE_ATTACK && seen)
            FireAtPlayer();
        // Puts him back on the perch each frame, so nothing that moves him while he shoots can
        // carry him off it.
        if (const CActor* marker = m_CurrentMarker.get())
            SetPosition(marker->m_Position);
        if (CActor* player = Player0())
            TurnToFacePosition(player->m_Position, dt);
    }
    if (seen)
        return;
    // Takes goto2 if it is shown, or else goto3, so from goto3 he goes back as soon as goto2 is
    // shown and the player is out of sight. With both hidden perch is null, which differs from his
    // marker, and he moves as well.
    CActor* perch = nullptr;
    if (CActor* g2 = m_GotoMarkers[1].get(); g2 && !g2->IsHidden())
        perch = g2;
    else if (CActor* g3 = m_GotoMarkers[2].get(); g3 && !g3->IsHidden())
        perch = g3;
    if (perch == m_CurrentMarker.get())
        return;
    // Picks the climb marker of the perch he is leaving, not of the one he wants; the end of the
    // jump swaps it for the other. From goto2 he turns to climb marker 2, jumps, runs to climb
    // marker 3 and climbs to goto3.
    const bool fromGoto2 = m_CurrentMarker.get() && m_CurrentMarker.get() == m_GotoMarkers[1].get();
    CActor*    climb     = fromGoto2 ? m_ClimbMarkers[1].get() : m_ClimbMarkers[2].get();
    if (!RouteHas(climb, fromGoto2 ? "TarrowClimbUpMarker2" : "TarrowClimbUpMarker3"))
        return;
    SetCurrentMarker(climb);
    SetDesiredPosition(climb->m_Position);
    StateSwitch(STATE_GOTO_3, "Lost the player, changing perch");
    ModeSwitch(MODE_TURN_TO_JUMP_DOWN2, "Turning to jump down");
    m_DefaultBlendTime = 0.0f;
    // Comes after the line near the top that sets it to 1 each frame; from the next frame on
    // AdvanceGoto3 runs and leaves it alone.
    m_Vulnerable       = 0;
}

bool CTarrowBoss1::DamageCrate2()
{
    if (!HealthUnder(m_SecondThreshold, false))
        return false;
    // Checked before anything changes, as in DamageCrate1: climb marker 4 is where the run ends,
    // and goto6 is where he starts on the strafe line.
    if (!RouteHas(m_ClimbMarkers[3].get(), "TarrowClimbUpMarker4") || !RouteHas(m_GotoMarkers[5].get(), "goto6"))
        return false;
    StateSwitch(STATE_GOTO_3, "Took enough damage, running to third state");
    ModeSwitch(MODE_MOLOTOV, "Molotov");
    m_Vulnerable = 0;
    return true;
}

bool CTarrowBoss1::EndOfAnimationCrate2()
{
    const int mode = ModeId();
    // The end of an attack animation is left to CBadguy; idle and the weak reaction lead back to
    // shooting.
    if (mode != MODE_ATTACK_IDLE && mode != MODE_REACTION_WEAK)
        return false;
    ModeSwitch(MODE_ATTACK, "Shooting");
    // The climb up to this state may have left the blend time at zero, so the saved value is put
    // back here.
    m_DefaultBlendTime = m_SavedTurnBlend;
    return true;
}

void CTarrowBoss1::AdvanceGoto3(float dt)
{
    CActor* marker = m_CurrentMarker.get();
    switch (ModeId())
    {
    case MODE_TURN_TO_JUMP_DOWN2:
    case MODE_TURN_TO_CLIMB_2:
    {
        HoldPosition();
        if (!marker)
            break;
        // Both turns share this code, and the returned yaw is what tells them it is finished. The
        // mode then decides whether a jump down or a climb follows.
        const float yaw = TurnToFacePosition(marker->m_Position, dt);
        if (std::fabs(yaw) <= kTurnDone)
            ModeSwitch(ModeId() == MODE_TURN_TO_JUMP_DOWN2 ? MODE_JUMP_DOWN_2 : MODE_CLIMB_UP_2, "Turned");
        break;
    }
    case MODE_RUN:
        if (!marker)
            break;
        if (HorizontalDistanceToMarker() <= kReachRadius)
        {
            // At the foot of a climb the marker becomes the perch above it: climb markers 2, 3 and
            // 4 lead to goto2, goto3 and goto6. The turn, the climb and the final placing all use
            // the new marker.
            if (marker == m_ClimbMarkers[1].get())
                SetCurrentMarker(m_GotoMarkers[1].get());
            else if (marker == m_ClimbMarkers[2].get())
                SetCurrentMarker(m_GotoMarkers[2].get());
            else if (marker == m_ClimbMarkers[3].get())
                SetCurrentMarker(m_GotoMarkers[5].get());
            ModeSwitch(MODE_TURN_TO_CLIMB_2, "Turning to climb");
        }
        else
            MoveToDestination(dt);
        break;
    default:
        break;
    }
}

bool CTarrowBoss1::EndOfAnimationGoto3()
{
    CActor* marker = m_CurrentMarker.get();
    switch (ModeId())
    {
    case MODE_MOLOTOV:
        // Climb marker 4 is what sets the way to the third state apart from a change of perch; the
        // jump's end keeps it and the run then leads to goto6.
        SetCurrentMarker(m_ClimbMarkers[3].get());
        HeadForCurrentMarker();
        ModeSwitch(MODE_TURN_TO_JUMP_DOWN2, "Turning to jump down");
        SelectCurrentAttack(1);
        SetSightTarget(Player0());
        SetAutoFire(0);
        m_Vulnerable = 0;
        return true;
    case MODE_TURN_TO_JUMP_DOWN2:
        // The turn may take longer than its animation, so it is played again until AdvanceGoto3
        // ends the turn.
        PlayAnyModeAnimation();
        return false;
    case MODE_JUMP_DOWN_2:
    {
        // Swaps climb markers 2 and 3, which takes him to the other perch. With climb marker 4,
        // set after the Molotov throw, neither test matches and he keeps heading for it.
        CActor* next = m_ClimbMarkers[3].get();
        if (marker && marker == m_ClimbMarkers[1].get())
            next = m_ClimbMarkers[2].get();
        else if (marker && marker == m_ClimbMarkers[2].get())
            next = m_ClimbMarkers[1].get();
        SetCurrentMarker(next);
        HeadForCurrentMarker();
        ModeSwitch(MODE_RUN, "Running to the next climb");
        MoveByTurnedOffset(kJumpDown2Offset);
        m_DefaultBlendTime = 0.0f;
        return true;
    }
    case MODE_CLIMB_UP_2:
        // The marker reached tells the two routes apart: goto6 begins the strafe state, with the
        // marker's angles and the gun on automatic, and any other perch returns to the second
        // crate state.
        if (marker && marker == m_GotoMarkers[5].get())
        {
            StateSwitch(STATE_CRATE_3, "On the strafe line");
            SetAutoFire(1);
            TakeAngles(*marker);
        }
        else
            StateSwitch(STATE_CRATE_2, "On a perch");
        ModeSwitch(MODE_ATTACK, "Shooting");
        m_Vulnerable       = 1;
        m_DefaultBlendTime = m_SavedTurnBlend;
        // Puts him exactly on the marker, height included, whatever place the climb ended at.
        if (marker)
            SetPosition(marker->m_Position);
        return false;
    default:
        return false;
    }
}

// ---- Crate state 3: the strafe line ------------------------------------------------------------------

void CTarrowBoss1::StartStrafing()
{
    // The four markers form a line, goto4 to goto7, and he moves to a neighbour of the current
    // one. At an end there is one choice; at goto5 or goto6 a random bit picks the side. A marker
    // outside the line, or none, sends him to goto6.
    CActor*     goto4   = m_GotoMarkers[3].get();
    CActor*     goto5   = m_GotoMarkers[4].get();
    CActor*     goto6   = m_GotoMarkers[5].get();
    CActor*     goto7   = m_GotoMarkers[6].get();
    CActor*     current = m_CurrentMarker.get();
    CActor*     next    = goto6;
    const char* name    = "goto6";
    if (current && current == goto4)
        next = goto5, name = "goto5";
    else if (current && current == goto5)
    {
        const bool first = TarrowBoss1OddDraw();
        next = first ? goto4 : goto6, name = first ? "goto4" : "goto6";
    }
    else if (current && current == goto6)
    {
        const bool first = TarrowBoss1OddDraw();
        next = first ? goto5 : goto7, name = first ? "goto5" : "goto7";
    }
    else if (current && current == goto7)
        next = goto6, name = "goto6";
    // With the chosen marker missing he keeps his present marker and mode, and the next attack end
    // or hit tries again.
    if (!RouteHas(next, name))
        return;
    SetCurrentMarker(next);
    SetDesiredPosition(next->m_Position);
    TakeAngles(*next);
    // The side is judged by world x alone: a marker at 3 with him at 5 gives the left strafe, as
    // do equal values. It does not look at his heading, so markers set along another axis would
    // pick the wrong animation.
    ModeSwitch(m_DesiredPosition.x <= m_Position.x ? MODE_STRAFE_LEFT : MODE_STRAFE_RIGHT, "Strafing");
    SetAutoFire(1);
    if (CAIWeapon* weapon = CurrentWeapon())
        if (CActor* target = SightTarget())
            weapon->Fire(target->m_Position, nullptr, 0);
    m_Vulnerable = 1;
}

void CTarrowBoss1::AdvanceCrate3(float dt)
{
    const int mode = ModeId();
    // He stands still and does not turn while one of these plays.
    if (mode == MODE_MOLOTOV || mode == MODE_REACTION_WEAK || mode == MODE_RELOAD)
        return;
    if (mode != MODE_STRAFE_LEFT && mode != MODE_STRAFE_RIGHT)
    {
        // In any other mode he turns to the player with double the frame time, so faster than in
        // the second crate state.
        if (CActor* player = Player0())
            TurnToFacePosition(player->m_Position, 2.0f * dt);
        return;
    }
    CActor* marker = m_CurrentMarker.get();
    if (!marker)
        return;
    const float distance = HorizontalDistanceToMarker();
    if (distance >= kStrafeReach)
    {
        vector3     way  = marker->m_Position - m_Position;
        // The step is cut to the distance left, so he cannot overshoot. With 2 units to go, a
        // speed of 3 and a frame of 0.1 seconds, the step is 0.3 and he covers 0.15 of the way.
        const float step = m_StrafeSpeed * dt < distance ? m_StrafeSpeed * dt : distance;
        way.y            = 0.0f;
        // way has lost its height, so its length equals the distance divided by here. kStrafeReach
        // must stay above zero, as it is what keeps that distance from being zero.
        SetPosition(m_Position + way * (step / distance));
        return;
    }
    // Arrival takes the marker's exact place and angles and starts the reload. The reload's end
    // leads to an attack, and the attack's end to the next strafe.
    TakeAngles(*marker);
    SetPosition(marker->m_Position);
    ModeSwitch(MODE_RELOAD, "Reloading");
    SetAutoFire(0);
}

bool CTarrowBoss1::DamageCrate3()
{
    // Unlike the first two thresholds this one also counts when health is exactly on it.
    if (HealthUnder(m_ThirdThreshold, true))
    {
        ModeSwitch(MODE_MOLOTOV, "Took enough damage, ending the stage");
        // Makes HandleDamage drop later hits, which would otherwise come back here while the
        // Molotov plays.
        m_Vulnerable = 0;
        return true;
    }
    // A hit above the threshold sends him on at once, even in the middle of a strafe. The
    // neighbour is chosen from the marker he was heading for, not from where he stands. The false
    // result lets CBadguy take the damage.
    StartStrafing();
    return false;
}

bool CTarrowBoss1::EndOfAnimationCrate3()
{
    switch (ModeId())
    {
    case MODE_MOLOTOV:
        // The stage ends with the throw, not with the hit that caused it; End puts the next stage
        // in his place.
        End();
        return true;
    case MODE_ATTACK:
    case MODE_ATTACK_IDLE:
        StartStrafing();
        return true;
    case MODE_RELOAD:
        // One shot is fired straight after the reload, and the end of the attack animation then
        // starts the next strafe.
        ModeSwitch(MODE_ATTACK, "Reloaded");
        FireAtPlayer();
        return true;
    default:
        return false;
    }
}
