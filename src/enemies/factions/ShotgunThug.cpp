// The shotgun thug: its blasts, its cover shots, ducking under low passages,
// taunts and its choice of state.
#include "enemies/factions/ShotgunThug.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "ai/PlayerAIServices.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"

#include <cstddef>
#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Drives a shotgun fighter whose decisions and animations meet in the current mode id.
// SelectTask() picks the state, SelectWeapon() the attack slot and Shoot() starts the blast;
// HandleEndOfAnimation() then returns the thug to a fitting idle and gives back the attack token.
// In cover, AdvanceThugCoverIdle() does its own waiting, asks for the token and starts the shot
// itself. On special links the idle and walking modes are swapped for ducking ones. Damage done to
// a player sets m_TauntRequested, which DoInfrequentUpdate() later tries to turn into a taunt.
#define THUG_PROPERTY(tag, field)                                                                                      \
    {                                                                                                                  \
        tag, CProperty::TYPE_INT, int(offsetof(CShotgunThug, field)), nullptr                                          \
    }
// Both fields are percent chances, compared with rolls of 1 to 100. The entry with the null tag
// ends the list.
const CProperty CShotgunThug::MemberProperties[] = {
    THUG_PROPERTY("TrAt", m_TripleAttackChance),
    THUG_PROPERTY("CTrt", m_CoverTripleChance),
    {nullptr, 0, 0, nullptr},
};
#undef THUG_PROPERTY
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked, so the callbacks below may only be given a CShotgunThug.
CShotgunThug& Thug(CActor& actor) { return static_cast<CShotgunThug&>(actor); }

// SelectWeapon() looks for MODE_FLAG_ATTACK to leave the slot alone during a blast. The standing
// and ducking attacks carry it; the cover shots carry the cover flag instead.
const u32 ThugAttackFlags    = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 ThugHeldFlags      = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED;
const u32 ThugCoverFlags     = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_COVER;
const u32 ThugDuckFlags      = EnemyModeFlags::MODE_FLAG_DUCKING;
const u32 ThugDuckWalkFlags  = EnemyModeFlags::MODE_FLAG_MOVEMENT | EnemyModeFlags::MODE_FLAG_DUCKING;
const u32 ThugDuckShootFlags = EnemyModeFlags::MODE_FLAG_DUCKING | EnemyModeFlags::MODE_FLAG_ATTACK;
const u32 ThugDuckHitFlags   = EnemyModeFlags::MODE_FLAG_DUCKING | EnemyModeFlags::MODE_FLAG_NO_TURN;
const u32 ThugDeathFlags     = EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_DEATH;
const u32 ThugCounterFlags =
    EnemyModeFlags::MODE_FLAG_UNINTERRUPTED | EnemyModeFlags::MODE_FLAG_DEATH | EnemyModeFlags::MODE_FLAG_NO_TURN;
const float ThugPauseReach2  = 25.0f; // within 5 units of the destination
const float ThugRangeSlack2  = 8.0f;
const float ThugKeepDistance = 0.75f;
const int   ThugWallHugState = 3;

void ThugAttackSetup(CActor& a) { Thug(a).SetupAttackMode(); }
void ThugAttackAdvance(CActor& a, float dt) { Thug(a).AdvanceAttackMode(dt); }
void ThugAttackExit(CActor& a) { Thug(a).ExitAttackMode(); }
void ThugTauntSetup(CActor& a) { Thug(a).SetupTauntMode(); }
void ThugTauntAdvance(CActor& a, float dt) { Thug(a).AdvanceTauntMode(dt); }
void ThugTauntExit(CActor& a) { Thug(a).ExitTauntMode(); }
void ThugCoverShotSetup(CActor& a) { Thug(a).SetupCoverAttack(); }
void ThugCoverShotAdvance(CActor& a, float dt) { Thug(a).AdvanceCoverAttack(dt); }
void ThugCoverShotExit(CActor& a) { Thug(a).ExitCoverAttack(); }
void ThugIdleSetup(CActor& a) { Thug(a).SetupIdleMode(); }
void ThugIdleAdvance(CActor& a, float dt) { Thug(a).AdvanceIdleMode(dt); }
void ThugIdleExit(CActor& a) { Thug(a).ExitIdleMode(); }
void ThugMoveSetup(CActor& a) { Thug(a).SetupMoveMode(); }
void ThugMoveAdvance(CActor& a, float dt) { Thug(a).AdvanceMoveMode(dt); }
void ThugMoveExit(CActor& a) { Thug(a).ExitMoveMode(); }
void ThugDeathSetup(CActor& a) { Thug(a).SetupDeathMode(); }
void ThugDeathAdvance(CActor& a, float dt) { Thug(a).AdvanceDeathMode(dt); }
void ThugDeathExit(CActor& a) { Thug(a).ExitDeathMode(); }

bool ThugModeHas(const CActor& a, u32 flags)
{
    // One matching flag is enough. An actor without a mode object or a current row has none.
    return a.m_pMode && a.m_pMode->m_pCurrentRow && (a.m_pMode->m_pCurrentRow->m_Flags & flags) != 0;
}
} // namespace

// The kind is pasted into three function names: Attack becomes ThugAttackSetup, ThugAttackAdvance
// and ThugAttackExit, so a new kind needs all three.
#define THUG_ROW(id, name, kind, priority, flags)                                                                      \
    {                                                                                                                  \
        id, name, &Thug##kind##Setup, &Thug##kind##Advance, &Thug##kind##Exit, priority, flags, nullptr                \
    }
// The common enemy's reaction, reload and counter entries.
#define THUG_BADGUY_ROW(id, name, kind, priority, flags)                                                               \
    {                                                                                                                  \
        id, name, &CBadguy::kind##Setup, &CBadguy::kind##Advance, &CBadguy::kind##Exit, priority, flags, nullptr       \
    }
// The ids are plain numbers here while the methods use the MODE_ names, so the two must be kept in
// agreement. The door, window and table moves run on the idle callbacks, with a higher priority
// than the ducking idle and the uninterrupted flag.
const CActorModeInfo CShotgunThug::m_ModeTable[] = {
    THUG_ROW(112, "AttackShotgun", Attack, 500, ThugAttackFlags),
    THUG_ROW(113, "AttackTriple", Attack, 500, ThugAttackFlags),
    THUG_ROW(114, "AttackMelee", Attack, 500, ThugAttackFlags),
    THUG_ROW(115, "Taunt", Taunt, 600, ThugHeldFlags),
    THUG_ROW(116, "CoverLeftTaunt", Taunt, 600, ThugCoverFlags),
    THUG_ROW(117, "CoverRightTaunt", Taunt, 600, ThugCoverFlags),
    THUG_ROW(118, "CoverDuckTaunt", Taunt, 600, ThugCoverFlags),
    THUG_ROW(135, "DuckingTaunt", Taunt, 600, ThugHeldFlags),
    THUG_ROW(122, "CoverLeftTripleShoot", CoverShot, 500, ThugCoverFlags),
    THUG_ROW(123, "CoverRightTripleShoot", CoverShot, 500, ThugCoverFlags),
    THUG_ROW(124, "CoverDuckTripleShoot", CoverShot, 500, ThugCoverFlags),
    THUG_BADGUY_ROW(119, "CoverLeftReload", Reload, 700, 0),
    THUG_BADGUY_ROW(120, "CoverRightReload", Reload, 700, 0),
    THUG_BADGUY_ROW(121, "CoverDuckReload", Reload, 700, 0),
    THUG_ROW(127, "DuckingIdle", Idle, 100, ThugDuckFlags),
    THUG_ROW(128, "DuckingWalk", Move, 100, ThugDuckWalkFlags),
    THUG_ROW(129, "DuckingAttack", Attack, 500, ThugDuckShootFlags),
    THUG_BADGUY_ROW(132, "DuckingWeakReaction", Reaction, 900, ThugDuckHitFlags),
    THUG_BADGUY_ROW(133, "DuckingStrongReaction", Reaction, 900, ThugDuckHitFlags),
    THUG_BADGUY_ROW(134, "DuckingRecover", Reaction, 900, ThugDuckHitFlags),
    THUG_ROW(136, "DuckingWeakDeath", Death, 1100, ThugDeathFlags),
    THUG_ROW(137, "DuckingStrongDeath", Death, 1100, ThugDeathFlags),
    THUG_BADGUY_ROW(138, "ShotgunCounter", Counter, 1100, ThugCounterFlags),
    THUG_ROW(139, "DoorKick", Idle, 600, ThugHeldFlags),
    THUG_ROW(140, "WindowJump", Idle, 600, ThugHeldFlags),
    THUG_ROW(141, "OverturnTable", Idle, 600, ThugHeldFlags),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef THUG_BADGUY_ROW
#undef THUG_ROW
const CActorModeHierarchy CShotgunThug::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// No states of its own: the inherited ones run its SelectTask.
const CActorModeInfo CShotgunThug::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CShotgunThug::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

CShotgunThug::CShotgunThug() { Init(); }

CShotgunThug::~CShotgunThug() {}

void CShotgunThug::Init()
{
    m_TripleAttackChance = 20;
    m_CoverTripleChance  = 60;
    m_ReachedCover       = 0;
    m_TauntRequested     = 0;
}

bool CShotgunThug::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CShotgunThug::Setup() { CBadguy::Setup(); }

void CShotgunThug::Begin() { CBadguy::Begin(); }

void CShotgunThug::Reset()
{
    // The two chances are left out of the reset, so values read from data survive it.
    CBadguy::Reset();
    m_ReachedCover   = 0;
    m_TauntRequested = 0;
}

void CShotgunThug::Update(float dt) { CBadguy::Update(dt); }

bool CShotgunThug::IsDucking() const
{
    const int mode = CurrentModeId();
    // Ducking is judged by the mode id alone, both bounds included, so the ducking modes must stay
    // together in the numbering.
    return mode >= MODE_FIRST_DUCKING && mode <= MODE_LAST_DUCKING;
}

bool CShotgunThug::ClipFull() const
{
    const CAIWeapon* weapon = PrimaryWeapon();
    // Without a weapon both this and ClipEmpty() are false, so neither a triple shot nor a reload
    // follows from a missing weapon.
    return weapon && weapon->IsAmmoFull();
}

bool CShotgunThug::ClipEmpty() const
{
    const CAIWeapon* weapon = PrimaryWeapon();
    return weapon && weapon->IsAmmoEmpty();
}

// ---- Weapons and shots ----------------------------------------------------------------------

void CShotgunThug::InitWeapons()
{
    // The parent goes first, so that it cannot overwrite the modes set here. Slots 1 to 3 are the
    // numbers SelectWeapon() chooses between.
    CBadguy::InitWeapons();
    m_Attacks[1].m_Mode = MODE_ATTACK_SHOTGUN;
    m_Attacks[2].m_Mode = MODE_ATTACK_TRIPLE;
    m_Attacks[3].m_Mode = MODE_ATTACK_MELEE;
}

int CShotgunThug::SelectWeapon()
{
    // The slot must not change under a blast that is already playing; it also stays as it is
    // outside the attack states and without a target.
    if (!InAttackAIState() || ThugModeHas(*this, MODE_FLAG_ATTACK) || !HasSightTarget())
        return 1;
    // The melee range is compared with the squared distance as it stands.
    const float d2   = TargetDistance2DSquared();
    // The plain blast is the fallback: beyond melee range, a partly used clip leads to slot 1
    // without a roll. With a full clip and a chance of 20, rolls of 1 to 20 give the triple.
    int         slot = 1;
    if (d2 <= m_Attacks[3].m_Range)
        slot = 3;
    else if (ClipFull())
        slot = x_irand(1, 100) <= m_TripleAttackChance ? 2 : 1;
    SelectCurrentAttack((unsigned char)slot);
    return 1;
}

bool CShotgunThug::ShouldShoot()
{
    if (!CBadguy::ShouldShoot())
        return false;
    const int state = StateId();
    // Only these two states need the token; elsewhere the parent's answer stands.
    if (state == STATE_ATTACK || state == STATE_TAKE_COVER)
        return HasSightTarget() && m_HoldsAttackToken;
    return true;
}

void CShotgunThug::Shoot()
{
    // Asked before the blast's own mode replaces the ducking one.
    const bool ducking = IsDucking();
    CBadguy::Shoot();
    // The ducking attack is asked for after the parent's mode, whichever slot was chosen, so there
    // is a single ducking blast for all three.
    if (ducking)
        AIStateSetMode(MODE_DUCKING_ATTACK);
}

// ---- Idle, movement and ducking ---------------------------------------------------------------

void CShotgunThug::Idle()
{
    // SetIntoMovementMode() tests the same flag, so standing still and walking on a link both stay
    // ducked.
    if (m_OnSpecialLink)
        AIStateSetMode(MODE_DUCKING_IDLE);
    else
        CBadguy::Idle();
}

void CShotgunThug::SetIntoMovementMode()
{
    if (m_OnSpecialLink)
        AIStateSetMode(MODE_DUCKING_WALK);
    else
        CBadguy::SetIntoMovementMode();
}

// ---- States ------------------------------------------------------------------------------------

void CShotgunThug::AdvanceAttackState(float dt)
{
    // Losing the target is not handled here; SelectTask() gives back the token and returns to
    // patrol.
    CActor* target = SightTarget();
    if (!target)
        return;
    char summary[128];
    std::snprintf(summary, sizeof summary, "Attacking %s", target->IdText());
    SetSummarizeString(summary);

    const bool near = (m_DestinationPosition - m_Position).LengthSquared() < ThugPauseReach2;
    // The pause needs a destination less than 5 units away. Farther off, a broken path or the
    // leash does not stop the attack.
    if (near && ((!m_PathComplete && IsAsCloseAsCanGetToDestination()) || m_DestinationOutsideLeash))
    {
        SetState(STATE_ATTACK_PAUSE);
        return;
    }

    if (m_TargetVisible)
    {
        SetDesiredPosition(target->m_Position);
        const float d2 = TargetDistance2DSquared();
        const float R  = m_AttackRange;
        // The slack is applied to the squared range. With R = 10 the thug runs in above 108, about
        // 10.4 units, and stands to shoot below 92, about 9.6. Between the two neither branch
        // acts, which keeps it from switching back and forth at the edge.
        if (d2 > R * R + ThugRangeSlack2)
        {
            MoveFast();
            AttackMoveToDestination(dt);
        }
        // The keep distance matters only for short ranges. With R = 4 its square is 9 against 8
        // for the other test, so it widens the standing zone; with R = 10 it is 56.25 against 92
        // and adds nothing.
        const float keep = ThugKeepDistance * R;
        if ((d2 < keep * keep && m_KeepAttackDistance) || d2 < R * R - ThugRangeSlack2)
        {
            RotateToPosition(target->m_Position, dt);
            AIStateSetMode(MODE_ATTACK_IDLE);
            // The mode is read back instead of assumed, so the token is requested only by a thug
            // that really stands in the attack idle, can fire and does not hold one yet.
            // ShouldShoot() waits for that token.
            if (CurrentWeaponCanFire() && CurrentModeId() == MODE_ATTACK_IDLE && !m_HoldsAttackToken)
                RequestAttackToken(0);
        }
        return;
    }
    const CBaseAI* ai = ActorAs<CBaseAI>(target);
    const int      aiState =
        PlayerAIServices::AsPlayer(target) ? PlayerAIServices::PlayerState(target) : (ai ? ai->StateId() : 0);
    if (ai && aiState == ThugWallHugState)
    {
        RotateToPosition(target->m_Position, dt);
        AIStateSetMode(MODE_ATTACK_IDLE);
        return;
    }
    // Out of sight, the target's present position is still the destination, so the thug closes in
    // until it can see it.
    SetDesiredPosition(target->m_Position);
    MoveFast();
    MoveToDestination(dt);
}

int CShotgunThug::SelectTask()
{
    const int state = StateId();
    // The switch below is passed over in such a state, so no reload or change of state comes from
    // there.
    if (HasAnyStateFlags(STATE_FLAG_UNINTERRUPTED))
    {
        if (state == STATE_GOTO && m_BreakOff && HasSightTarget())
            AcquiredNewTarget();
        return 1;
    }
    switch (state)
    {
    case STATE_PATROL:
    case STATE_PATROL_FROM_COVER:
        if (HasSightTarget())
            AcquiredNewTarget();
        // Patrolling thugs reload as well, so the next fight does not begin on an empty clip.
        if (ClipEmpty())
            ReloadWeapon();
        break;
    case STATE_ATTACK:
    case STATE_ATTACK_PAUSE:
        if (!HasSightTarget())
        {
            // The token is given back before leaving, or it would stay with a thug that has nobody
            // to shoot at.
            ReleaseAttackToken();
            SetState(STATE_PATROL);
            break;
        }
        if (m_SearchAgain && m_SearchResult == SEARCH_FOUND)
            SetState(STATE_TAKE_COVER);
        if (ClipEmpty())
            ReloadWeapon();
        break;
    case STATE_TAKE_COVER:
    {
        if (!HasSightTarget())
        {
            ReleaseAttackToken();
            SetState(STATE_PATROL);
            break;
        }
        // In cover the reload waits for the cover idle itself, so it does not break into the walk
        // there or into a shot.
        if (ClipEmpty() && CurrentModeId() == GetCoverIdle())
            ReloadWeapon();
        const CAIMarker* marker = CoverObject();
        // The rating is against the present target, so a marker that was good can become useless
        // as the target moves.
        if (m_ReachedCover && marker && marker->CoverStatus(SightTarget()) == CAIMarker::COVER_USELESS)
            SetState(STATE_HUNT);
        break;
    }
    default:
        break;
    }
    return 1;
}

// No break-off exception here: a thug on its way finishes the goto.
void CShotgunThug::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_NEVER, STATE_TAKE_COVER, 1); }

void CShotgunThug::AdvanceTakeCoverState(float dt)
{
    // The parent's step comes first, so a cover idle entered during it already counts as reached.
    CBadguy::AdvanceTakeCoverState(dt);
    if (CoverObject() && CurrentModeId() == GetCoverIdle())
        m_ReachedCover = 1;
}

// ---- In cover ------------------------------------------------------------------------------------

void CShotgunThug::AdvanceCoverIdle(float dt) { AdvanceThugCoverIdle(dt, false); }

void CShotgunThug::AdvanceCoverDuckIdle(float dt) { AdvanceThugCoverIdle(dt, true); }

// Both cover idles share this wait and differ only in the shot that ends it: the ducking one has a
// single direction, the standing one must choose a side.
void CShotgunThug::AdvanceThugCoverIdle(float dt, bool duck)
{
    HoldPosition();
    CActor*          target = SightTarget();
    const CAIMarker* marker = CoverObject();
    // This start value is not COVER_GOOD, and only a present target and marker can replace it. The
    // test below therefore stops a thug that lacks either, and the code after it may use both
    // pointers.
    int              status = CAIMarker::COVER_STEP_OUT;
    if (target)
    {
        TurnToFacePosition(target->m_Position, dt);
        if (marker)
            status = marker->CoverStatus(target);
    }
    const float inMode = m_pMode ? m_pMode->m_TimeInMode : 0.0f;
    if (inMode <= m_TimeToPopout || status != CAIMarker::COVER_GOOD || !marker || !PrimaryWeaponCanFire())
        return;
    // The token is asked for last, once all other conditions hold, so a thug that cannot shoot yet
    // does not take it from others. HandleEndOfAnimation() returns it when the shot has played.
    if (!RequestAttackToken(0))
        return;
    // A triple needs a full clip, as in the open, but has its own chance: at 60, rolls of 1 to 60
    // give it.
    const bool triple = ClipFull() && x_irand(1, 100) <= m_CoverTripleChance;
    if (duck)
    {
        SetMode(triple ? int(MODE_COVER_DUCK_TRIPLE_SHOOT) : int(MODE_COVER_DUCK_SHOOT));
        return;
    }
    // Side 1 is right, and 2 leaves the choice to the marker for this target; other values mean
    // left. With side 2, a best direction of 1 gives the right shot.
    bool right = marker->m_StepOutSide == 1;
    if (marker->m_StepOutSide == 2)
        right = marker->BestLRDirection(target) == 1;
    if (right)
        SetMode(triple ? int(MODE_COVER_RIGHT_TRIPLE_SHOOT) : int(MODE_COVER_RIGHT_SHOOT));
    else
        SetMode(triple ? int(MODE_COVER_LEFT_TRIPLE_SHOOT) : int(MODE_COVER_LEFT_SHOOT));
}

// ---- Taunts ----------------------------------------------------------------------------------------

void CShotgunThug::HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo& info)
{
    CBadguy::HandleNotificationOfDamage(victim, info);
    // Hits that did no damage, or that struck somebody other than a player, earn no taunt. Only
    // the request is noted; the mode is left alone.
    if (PlayerAIServices::AsPlayer(&victim) && info.m_Amount > 0.0f)
        m_TauntRequested = 1;
}

// The inherited infrequent update (and its fall-out-of-the-world check) is
// left out on purpose.
void CShotgunThug::DoInfrequentUpdate(float)
{
    // The request is not cleared here. If the current mode has no taunt it stays set, and the next
    // infrequent update tries again.
    if (m_TauntRequested)
        SetIntoTauntMode();
}

void CShotgunThug::SetIntoTauntMode()
{
    // The token is given up ahead of the switch, whether or not a taunt follows.
    ReleaseAttackToken();
    // Each idle has a taunt in the same posture, so a thug in cover or ducking does not stand up
    // for it.
    switch (CurrentModeId())
    {
    case MODE_IDLE:
    case MODE_ATTACK_IDLE:
        SetMode(MODE_TAUNT);
        break;
    case MODE_DUCKING_IDLE:
        SetMode(MODE_DUCKING_TAUNT);
        break;
    case MODE_COVER_DUCK_IDLE:
        SetMode(MODE_COVER_DUCK_TAUNT);
        break;
    case MODE_COVER_RIGHT_IDLE:
        SetMode(MODE_COVER_RIGHT_TAUNT);
        break;
    case MODE_COVER_LEFT_IDLE:
        SetMode(MODE_COVER_LEFT_TAUNT);
        break;
    default:
        break;
    }
}

void CShotgunThug::SetupTauntMode() { m_TauntRequested = 0; }

void CShotgunThug::AdvanceTauntMode(float) { HoldPosition(); }

// Cleared a second time at the end, so damage reported while the taunt played does not start
// another.
void CShotgunThug::ExitTauntMode() { m_TauntRequested = 0; }

// ---- Reloads, hits and deaths ------------------------------------------------------------------------

void CShotgunThug::SetupReloadMode()
{
    // A reload drops a waiting taunt, and ExitReloadMode() drops one requested meanwhile.
    m_TauntRequested = 0;
    CBadguy::SetupReloadMode();
}

void CShotgunThug::ExitReloadMode()
{
    m_TauntRequested = 0;
    CBadguy::ExitReloadMode();
}

int CShotgunThug::GetReloadMode() const
{
    // Ducking has no reload mode of its own and borrows the one for ducking in cover.
    if (IsDucking())
        return MODE_COVER_DUCK_RELOAD;
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_LEFT_RELOAD, MODE_COVER_RIGHT_RELOAD);
}

void CShotgunThug::DoDamageReaction(CDamageInfo& info, float yaw)
{
    m_TauntRequested = 0;
    // Stored here because the ducking branch returns without calling the parent.
    m_DamageYaw      = yaw;
    if (!IsDucking())
    {
        CBadguy::DoDamageReaction(info, yaw);
        return;
    }
    const int mode = CurrentModeId();
    // A hit during either reaction does not restart it, but one during the recovery does start a
    // new reaction. Damage equal to kDuckingStrongDamage already counts as strong.
    if (mode != MODE_DUCKING_WEAK_REACTION && mode != MODE_DUCKING_STRONG_REACTION)
        AIStateSetMode(m_ReactionDamage < kDuckingStrongDamage ? MODE_DUCKING_WEAK_REACTION
                                                               : MODE_DUCKING_STRONG_REACTION);
}

void CShotgunThug::SelectDeathMode()
{
    // A death already playing is kept; another call must not replace it.
    if (IsInDeathMode())
        return;
    if (IsDucking())
        AIStateSetMode(m_ReactionDamage < kDuckingStrongDamage ? MODE_DUCKING_WEAK_DEATH : MODE_DUCKING_STRONG_DEATH);
    else
        CBadguy::SelectDeathMode();
}

void CShotgunThug::HandleEndOfAnimation()
{
    const int mode = CurrentModeId();
    switch (mode)
    {
    case MODE_SHOTGUN_COUNTER:
        CActor::HandleEndOfAnimation();
        m_DefaultBlendTime = m_SavedBlendTime;
        return;
    case MODE_TAUNT:
    case MODE_COVER_LEFT_TAUNT:
    case MODE_COVER_RIGHT_TAUNT:
    case MODE_COVER_DUCK_TAUNT:
    case MODE_DUCKING_TAUNT:
    case MODE_DOOR_KICK:
    case MODE_WINDOW_JUMP:
    case MODE_OVERTURN_TABLE:
    case MODE_DUCKING_WEAK_REACTION:
    case MODE_DUCKING_RECOVER:
        FinishToIdle();
        return;
    // The strong reaction takes two steps: its end leads to the recovery, and the recovery's end
    // leads to idle.
    case MODE_DUCKING_STRONG_REACTION:
        CActor::HandleEndOfAnimation();
        AIStateSetMode(MODE_DUCKING_RECOVER);
        return;
    case MODE_DUCKING_IDLE:
        CActor::HandleEndOfAnimation();
        // The mode stays the same and only its animation is started again, so the thug remains
        // ducked.
        PlayAnyModeAnimation();
        return;
    case MODE_COVER_DUCK_SHOOT:
    case MODE_COVER_DUCK_TRIPLE_SHOOT:
        CActor::HandleEndOfAnimation();
        // Cover shots go back to the idle of their own side, where the wait for the next shot is
        // run.
        SetMode(MODE_COVER_DUCK_IDLE);
        ReleaseAttackToken();
        return;
    case MODE_COVER_RIGHT_SHOOT:
    case MODE_COVER_RIGHT_TRIPLE_SHOOT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COVER_RIGHT_IDLE);
        ReleaseAttackToken();
        return;
    case MODE_COVER_LEFT_SHOOT:
    case MODE_COVER_LEFT_TRIPLE_SHOOT:
        CActor::HandleEndOfAnimation();
        SetMode(MODE_COVER_LEFT_IDLE);
        ReleaseAttackToken();
        return;
    case MODE_ATTACK_SHOTGUN:
    case MODE_ATTACK_TRIPLE:
    case MODE_ATTACK_MELEE:
    case MODE_DUCKING_ATTACK:
        CActor::HandleEndOfAnimation();
        ReleaseAttackToken();
        SetMode(MODE_IDLE);
        // Idle() has the last word after the plain idle, so a thug on a special link returns to
        // ducking.
        Idle();
        return;
    case MODE_COVER_LEFT_RELOAD:
    case MODE_COVER_RIGHT_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        CActor::HandleEndOfAnimation();
        // The clip is filled only when the animation ends, so a reload cut short does not fill it
        // here.
        RefillClip();
        SetMode(MODE_IDLE);
        // A thug that still has its marker goes back to the cover idle; otherwise Idle() chooses.
        if (CoverObject())
            SetMode(GetCoverIdle());
        else
            Idle();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
