// Tarrow's last stage: random markers, firing patterns, reloads, melee
// combos that stagger and stun him, counters and dodges.
#include "enemies/bosses/TarrowBoss3.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/math/HorizontalDistance.h"
#include "base/x_random.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cmath>

// Runs the boss as a loop of states: run to a marker, play the firing patterns, reload, run again.
// The state table names the setup and advance functions, Update does the running and detects
// arrival, and HandleEndOfAnimation moves on from the animation that has just ended. HandleDamage
// and HandleBeingShotAt break into the loop with counters, staggers, stuns and dodges. Two members
// tie the parts together: a null m_CurrentMarker makes Update choose a new marker, and hits are
// handled only while m_Vulnerable is set.
const CProperty CTarrowBoss3::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

namespace
{
CTarrowBoss3& TarrowBoss3Of(CActor& a) { return static_cast<CTarrowBoss3&>(a); }

// Both task lists end with a null entry. The attack list has TaskFireWeapon and the goto list has
// not, so the run between markers gets no firing from its tasks.
const ModeTaskFunction TarrowBoss3AttackTasks[] = {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck,
                                                   &CAttackingEnemyAI::TaskFireWeapon, nullptr};
const ModeTaskFunction TarrowBoss3GotoTasks[]   = {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck, nullptr};

// The boss draw: x_rand() with its low 12 bits moved above its high 16 bits.
unsigned TarrowBoss3Draw()
{
    // For x = 0x12345678 the low 12 bits 0x678 go to bit 16 and the high half 0x1234 moves down,
    // giving 0x06781234. The lowest bit of the result is therefore bit 16 of x, which is what a
    // coin taken from this draw uses.
    const unsigned x = unsigned(x_rand());
    return ((x & 0xFFFu) << 16) | (x >> 16);
}

bool TarrowBoss3IsMelee(int playerMode)
{
    // This range test relies on the player's melee modes being numbered without a break from
    // MODE_DUCK_MELEE_ONE to MODE_MELEE_THREE.
    return playerMode >= CPlayer::MODE_DUCK_MELEE_ONE && playerMode <= CPlayer::MODE_MELEE_THREE;
}
} // namespace

// These modes have no setup, advance or exit functions and no tasks; what they do is decided in
// Update, in the state functions and in HandleEndOfAnimation.
#define TARROW3_MODE(id, name)                                                                                         \
    {                                                                                                                  \
        id, name, nullptr, nullptr, nullptr, 500, 0, nullptr                                                           \
    }
const CActorModeInfo CTarrowBoss3::m_ModeTable[] = {
    TARROW3_MODE(MODE_DODGE_LEFT, "BTDodgeLeft"),
    TARROW3_MODE(MODE_DODGE_RIGHT, "BTDodgeRight"),
    TARROW3_MODE(MODE_MELEE_ATTACK, "MeleeAttack"),
    TARROW3_MODE(MODE_RELOAD, "Reload"),
    TARROW3_MODE(MODE_STUNNED, "Stunned"),
    TARROW3_MODE(MODE_FIRING_PATTERN, "FiringPatternMode"),
    TARROW3_MODE(MODE_BEING_COUNTERED, "BeingCountered"),
    TARROW3_MODE(MODE_COUNTER_MARRICK, "CounterMarrick"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef TARROW3_MODE
const CActorModeHierarchy CTarrowBoss3::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// STATE_ATTACK is an inherited id given this stage's own functions, so StateCount in the header
// adds only the four new states. STATE_FIRING_PATTERN has no functions at all: it is entered from
// Update and left through HandleEndOfAnimation.
const CActorModeInfo CTarrowBoss3::m_StateTable[] = {
    {STATE_ATTACK, "Attack", &StaticAttackSetup, &StaticAttackAdvance, &StaticAttackExit, 0, STATE_FLAG_ATTACK,
     TarrowBoss3AttackTasks},
    {STATE_GOTO_MARKER, "GotoMarkerState", &StaticGotoSetup, nullptr, nullptr, 0, 0, TarrowBoss3GotoTasks},
    {STATE_FIRING_PATTERN, "FiringPatternState", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {STATE_RELOAD_TARROW, "ReloadState", &StaticReloadSetup, &StaticReloadAdvance, nullptr, 0, 0, nullptr},
    {STATE_STUNNED, "StunnedState", &StaticStunSetup, &StaticStunAdvance, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CTarrowBoss3::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

void CTarrowBoss3::StaticAttackSetup(CActor& a) { TarrowBoss3Of(a).SetupAttackTarrow(); }
void CTarrowBoss3::StaticAttackAdvance(CActor& a, float dt) { TarrowBoss3Of(a).AdvanceAttackTarrow(dt); }
void CTarrowBoss3::StaticAttackExit(CActor& a) { TarrowBoss3Of(a).CAttackingEnemyAI::ExitAttackState(); }
void CTarrowBoss3::StaticGotoSetup(CActor& a) { TarrowBoss3Of(a).SetupGoto(); }
void CTarrowBoss3::StaticReloadSetup(CActor& a) { TarrowBoss3Of(a).SetupReload(); }
void CTarrowBoss3::StaticReloadAdvance(CActor& a, float dt) { TarrowBoss3Of(a).AdvanceReload(dt); }
void CTarrowBoss3::StaticStunSetup(CActor& a) { TarrowBoss3Of(a).SetupStun(); }
void CTarrowBoss3::StaticStunAdvance(CActor& a, float dt) { TarrowBoss3Of(a).AdvanceStun(dt); }

// ---- Life -------------------------------------------------------------------------------------

CTarrowBoss3::CTarrowBoss3() {}

CTarrowBoss3::~CTarrowBoss3() {}

bool CTarrowBoss3::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

CActor* CTarrowBoss3::Player0() const { return m_pLevel ? m_pLevel->Player(0) : nullptr; }

void CTarrowBoss3::TurnToPlayer(float dt)
{
    if (CActor* player = Player0())
        TurnToFacePosition(player->m_Position, dt);
}

void CTarrowBoss3::Begin()
{
    CBadguy::Begin();
    // The marker is left empty so that the first Update in STATE_GOTO_MARKER chooses one.
    m_CurrentMarker    = nullptr;
    m_AttackMarkerName = "CombatGoto2";
    m_ReloadTimer = m_ReloadTime = kReloadTime;
    m_StunTimer3 = m_StunTime = kStunTime;
    m_PatternCount            = 0;
    UpdateClosestNode();
    SetSightTarget(Player0());
    SetState(STATE_GOTO_MARKER);
    SelectCurrentAttack(1);
}

CAIMarker* CTarrowBoss3::GetMarker()
{
    CAIMarker* first = nullptr;
    bool       any2  = false;
    // Markers of other levels share this list, so each walk in this method skips those whose level
    // differs.
    for (CAIMarker* m = CAIMarker::Front(); m; m = m->NextListed())
        if (m->m_pLevel == m_pLevel)
        {
            if (!first)
                first = m;
            any2 = any2 || m->m_MarkerIndex == kMarkerIndex;
        }
    // The walk below looks for a marker of index 2 and would never end without one.
    if (!any2)
    {
        if (!m_MarkerWarned)
            GameServices::LogWarning("%s: the level has no AI marker of index %d; the boss stays where it is", IdText(),
                                     kMarkerIndex);
        m_MarkerWarned = 1;
        return nullptr;
    }
    // Steps to the next marker of this level and wraps round to the first, so it cannot return
    // null once the check above has passed.
    auto next = [&](CAIMarker* m)
    {
        for (m = m->NextListed(); m; m = m->NextListed())
            if (m->m_pLevel == m_pLevel)
                return m;
        return first;
    };
    CAIMarker* marker = first;
    unsigned   r      = TarrowBoss3Draw();
    // A first draw such as 60 returns the level's first marker whatever its index; the markers
    // reached by the loop below all have index 2.
    if (r % kMarkerDraws == 0)
        return marker;
    unsigned count = 0;
    // Each round advances one matching marker and compares the count with a fresh draw. With draws
    // of 12 and then 2, round one goes on (1 < 12) and round two stops (2 < 2 is false), giving
    // the second match. The remainder is at most 29, so the loop ends after 29 rounds at the
    // latest. With few matches it can come round to the same marker again.
    do
    {
        marker = next(marker);
        while (marker->m_MarkerIndex != kMarkerIndex)
            marker = next(marker);
        ++count;
        r = TarrowBoss3Draw();
    } while (count < r % kMarkerDraws);
    return marker;
}

// ---- Update and the states ---------------------------------------------------------------------------

void CTarrowBoss3::Update(float dt)
{
    if (IsHidden())
        return;
    // The running depends on the state and not on the mode, so he keeps moving towards the marker
    // while a dodge plays.
    if (StateId() == STATE_GOTO_MARKER)
    {
        // The destination is set only when a marker is chosen; a marker left over from another
        // state would keep him from getting a new one.
        if (!m_CurrentMarker.get())
        {
            if (CAIMarker* marker = GetMarker())
            {
                m_CurrentMarker = marker;
                SetDesiredPosition(marker->m_Position);
                MoveFast();
                SetMode(MODE_RUN);
            }
        }
        if (CActor* marker = m_CurrentMarker.get())
        {
            MoveToDestination(dt);
            if (HorizontalDistance(m_Position, marker->m_Position) < kMarkerReach)
            {
                SetState(STATE_FIRING_PATTERN);
                SetMode(MODE_FIRING_PATTERN);
                // Clearing the marker on arrival makes the next run choose afresh.
                m_CurrentMarker = nullptr;
            }
        }
        else
            HoldPosition();
    }
    // Tested by mode, so he stops tracking the player while a stagger or another mode interrupts
    // the pattern.
    if (BadguyModeId() == MODE_FIRING_PATTERN)
        if (CActor* player = Player0())
            TurnAI(YawToObject(player), dt);
    CBadguy::Update(dt);
}

void CTarrowBoss3::SetupGoto() { m_CurrentMarker = nullptr; }

void CTarrowBoss3::SetupReload()
{
    // The reload opens him to damage. The flag stays set after the reload ends, until a dodge
    // clears it.
    m_Vulnerable  = 1;
    m_ReloadTimer = m_ReloadTime;
    SetMode(MODE_RELOAD);
}

void CTarrowBoss3::AdvanceReload(float dt)
{
    const int mode = BadguyModeId();
    // MODE_ATTACK holds the timer. A weak reaction lets it run but keeps its own animation, and
    // any other mode is put back to MODE_RELOAD.
    if (mode != MODE_ATTACK)
    {
        m_ReloadTimer -= dt;
        if (mode != MODE_REACTION_WEAK)
            SetMode(MODE_RELOAD);
    }
    if (m_ReloadTimer <= 0.0f)
    {
        m_CurrentMarker = nullptr;
        SetState(STATE_GOTO_MARKER);
        SetMode(MODE_RUN);
    }
    TurnToPlayer(dt);
}

void CTarrowBoss3::SetupStun() { m_StunTimer3 = m_StunTime; }

void CTarrowBoss3::AdvanceStun(float dt)
{
    // The stun ends at whichever comes first: this timer, the end of the stunned animation, or a
    // shot that HandleDamage takes in MODE_STUNNED.
    m_StunTimer3 -= dt;
    // A melee attack on the stunned boss is countered, and the counter must not be overwritten on
    // the next advance.
    if (BadguyModeId() != MODE_COUNTER_MARRICK)
        SetMode(MODE_STUNNED);
    if (m_StunTimer3 <= 0.0f)
    {
        SetState(STATE_GOTO_MARKER);
        SetMode(MODE_RUN);
    }
}

void CTarrowBoss3::SetupAttackTarrow()
{
    // Without the named marker he still enters the attack, only with no new destination.
    m_CurrentMarker = m_pLevel ? m_pLevel->FindActor(m_AttackMarkerName.c_str()) : nullptr;
    if (CActor* marker = m_CurrentMarker.get())
        SetDesiredPosition(marker->m_Position);
    else
        GameServices::LogWarning("%s: the attack marker \"%s\" is not in the level", IdText(),
                                 m_AttackMarkerName.c_str());
    SelectCurrentAttack(1);
    MoveFast();
    SetMode(MODE_RUN);
    SetSightTarget(Player0());
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFire = 1;
    m_Vulnerable = 1;
    CAttackingEnemyAI::SetupAttackState();
}

void CTarrowBoss3::AdvanceAttackTarrow(float dt)
{
    CActor* target = SightTarget();
    // The melee starts only from the idle between attacks, so it does not cut off an attack in
    // progress.
    if (BadguyModeId() == MODE_ATTACK_IDLE && target &&
        HorizontalDistance(m_Position, target->m_Position) <= kMeleeReach)
        SetMode("MeleeAttack");
    CAttackingEnemyAI::AdvanceAttackState(dt);
}

void CTarrowBoss3::SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand)
{
    // A bullet event during the melee animation fires nothing; it gives the attack token back
    // instead.
    if (BadguyModeId() == MODE_MELEE_ATTACK)
    {
        ReleaseAttackToken();
        return;
    }
    CBadguy::SpawnBullet(hotPoint, hand);
}

// ---- Ends of animation, dodges and hits --------------------------------------------------------------

void CTarrowBoss3::HandleEndOfAnimation()
{
    // The common handling runs first, on the mode that ended: its own end of
    // "Reload" (back to idle) would otherwise undo this stage's replay.
    const int state = StateId();
    // State and mode are read before the common handling because that call may change them, and
    // the switch must judge the animation that really ended.
    const int ended = BadguyModeId();
    CBadguy::HandleEndOfAnimation();
    switch (ended)
    {
    case MODE_FIRING_PATTERN:
        if (state != STATE_FIRING_PATTERN)
            break;
        // Entering the mode plays the first pattern. Its end makes the count 1 and the next makes
        // it 2, each starting another; the third end makes it 3, resets it and starts the reload.
        // An interrupted series keeps its count.
        if (++m_PatternCount < kPatterns)
            PlayAnyModeAnimation();
        else
        {
            m_PatternCount = 0;
            SetState(STATE_RELOAD_TARROW);
        }
        break;
    // A stagger during the patterns resumes them, but one during the reload ends the reload early.
    // No mode is set for the run, since Update sets MODE_RUN when it has chosen a marker.
    case MODE_REACTION_WEAK:
        if (state == STATE_FIRING_PATTERN)
            SetMode(MODE_FIRING_PATTERN);
        else if (state == STATE_RELOAD_TARROW)
            SetState(STATE_GOTO_MARKER);
        break;
    // The reload lasts as long as AdvanceReload's timer, so its animation is replayed until the
    // state changes.
    case MODE_RELOAD:
        if (state == STATE_RELOAD_TARROW)
        {
            SetMode(MODE_RELOAD);
            PlayAnyModeAnimation();
        }
        break;
    case MODE_STUNNED:
        if (state == STATE_STUNNED)
            SetState(STATE_GOTO_MARKER);
        break;
    case MODE_DODGE_LEFT:
    case MODE_DODGE_RIGHT:
        if (state == STATE_GOTO_MARKER)
            SetMode(MODE_RUN);
        break;
    case MODE_BEING_COUNTERED:
        if (state == STATE_FIRING_PATTERN)
        {
            SetState(STATE_GOTO_MARKER);
            m_CurrentMarker = nullptr;
        }
        break;
    case MODE_COUNTER_MARRICK:
        if (state == STATE_FIRING_PATTERN || state == STATE_RELOAD_TARROW)
            SetState(STATE_GOTO_MARKER);
        break;
    default:
        break;
    }
}

void CTarrowBoss3::HandleBeingShotAt(const CActor&)
{
    const int mode = BadguyModeId();
    // He does not dodge while firing, reloading or stunned, and a dodge under way is not restarted
    // by further shots.
    if (StateId() == STATE_FIRING_PATTERN || mode == MODE_RELOAD || mode == MODE_STUNNED || mode == MODE_DODGE_LEFT ||
        mode == MODE_DODGE_RIGHT)
        return;
    // From here hits are dropped until SetupReload or SetupAttackTarrow sets the flag again.
    m_Vulnerable = 0;
    SetMode((TarrowBoss3Draw() & 1u) ? MODE_DODGE_LEFT : MODE_DODGE_RIGHT);
}

void CTarrowBoss3::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CPlayer* player = ActorAs<CPlayer>(info.m_pSourceActor);
    // A shot may arrive with no player as its source actor; a particle carrying the player flag is
    // then credited to player 0.
    if (!player && info.m_pSourceParticle && (info.m_pSourceParticle->m_GameSpecificData & kPlayerShotFlag))
        player = ActorAs<CPlayer>(Player0());
    // Damage from other sources is dropped here, as is any hit while he is hidden or not
    // vulnerable; it never reaches the common handling.
    if (!player || IsHidden() || !m_Vulnerable)
        return;
    const int mode = BadguyModeId();
    // Whether a hit is melee is judged from the player's mode at this moment, not from the damage
    // info.
    if (TarrowBoss3IsMelee(player->CurrentModeId()))
    {
        // Outside the reload and its stagger the blow is countered: the player is thrown and no
        // damage is passed on.
        if (mode != MODE_RELOAD && mode != MODE_REACTION_WEAK)
        {
            SetMode(MODE_COUNTER_MARRICK);
            if (CPlayer* thrown = ActorAs<CPlayer>(Player0()))
                thrown->Throw(this);
            return;
        }
        // Blows land during the reload or the stagger from an earlier blow. The third attack
        // stuns, the others stagger, and both still go on to the common damage handling with their
        // amount unchanged.
        if (player->CurrentModeId() == CPlayer::MODE_MELEE_THREE)
            SetState(STATE_STUNNED);
        else
            SetMode(MODE_REACTION_WEAK);
    }
    else if (mode == MODE_STUNNED)
    {
        // The shot's own amount is replaced, and this one shot ends the stun.
        info.m_Amount = m_StunnedShotDamage;
        SetState(STATE_GOTO_MARKER);
    }
    else if (mode == MODE_RELOAD)
        info.m_Amount = m_ReloadShotDamage;
    CBadguy::HandleDamage(info, raiseCauses);
}
