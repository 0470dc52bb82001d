// The law crew: its aimed shots, its cover shots and its reloads in cover.
#include "enemies/factions/LawCrew.h"

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/FactionTaskSelection.h"

#include <cmath>
#include <cstddef>

namespace
{
// The actor types write these angles in degrees.
const float CrewDegrees = 0.0174533f;
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The extra column holds a pointer to a scale factor, or null for a value that is stored as
// written.
#define ROW(tag, type, field, extra)                                                                                   \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CLawCrew, field)), extra                                                    \
    }
// The four angles are scaled from degrees to radians, so 10 in the data becomes about 0.1745 in
// the member. The aimed shot chance is a plain percentage in a u8 and takes no scale.
const CProperty CLawCrew::MemberProperties[] = {
    ROW("ALRI", TYPE_FLOAT, m_AttackInaccuracyYaw, &CrewDegrees),
    ROW("AUDI", TYPE_FLOAT, m_AttackInaccuracyPitch, &CrewDegrees),
    ROW("MLRI", TYPE_FLOAT, m_AimedInaccuracyYaw, &CrewDegrees),
    ROW("MUDI", TYPE_FLOAT, m_AimedInaccuracyPitch, &CrewDegrees),
    ROW("AAtC", TYPE_U8, m_AimedShotChance, nullptr),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked. It holds because the handlers below are entered only in this class's mode
// table, so the actor they receive is a CLawCrew.
CLawCrew& Crew(CActor& actor) { return static_cast<CLawCrew&>(actor); }

// The mode table stores plain function pointers, so these wrappers turn each table call into a
// member call on the crew actor.
void CrewCoverShotSetup(CActor& a) { Crew(a).SetupCoverAttack(); }
void CrewCoverShotAdvance(CActor& a, float dt) { Crew(a).AdvanceCoverAttack(dt); }
void CrewCoverShotExit(CActor& a) { Crew(a).ExitCoverAttack(); }
void CrewAttackSetup(CActor& a) { Crew(a).SetupAttackMode(); }
void CrewAttackAdvance(CActor& a, float dt) { Crew(a).AdvanceAttackMode(dt); }
void CrewAttackExit(CActor& a) { Crew(a).ExitAttackMode(); }
} // namespace

// The kind is pasted into the handler names: CoverShot gives CrewCoverShotSetup,
// CrewCoverShotAdvance and CrewCoverShotExit. A new kind needs all three wrappers.
#define CREW_ROW(id, name, kind, priority, flags)                                                                      \
    {                                                                                                                  \
        id, name, &Crew##kind##Setup, &Crew##kind##Advance, &Crew##kind##Exit, priority, flags, nullptr                \
    }
// The same row shape, with the handlers taken directly from CBadguy: Reload gives
// CBadguy::ReloadSetup and its two partners.
#define CREW_BADGUY_ROW(id, name, kind, priority, flags)                                                               \
    {                                                                                                                  \
        id, name, &CBadguy::kind##Setup, &CBadguy::kind##Advance, &CBadguy::kind##Exit, priority, flags, nullptr       \
    }
// The ids are written as literals and must stay in step with eMode in the header; 113, for
// instance, is MODE_AIMED_DUCK_SHOOT. The rows do not follow id order. Aimed shots have priority
// 500, reloads 700 and the counter 1100.
const CActorModeInfo CLawCrew::m_ModeTable[] = {
    CREW_ROW(113, "AimedDuckShoot", CoverShot, 500, MODE_FLAG_COVER | MODE_FLAG_COVER_SLIDE),
    CREW_ROW(114, "AimedRightShoot", CoverShot, 500, MODE_FLAG_COVER),
    CREW_ROW(115, "AimedLeftShoot", CoverShot, 500, MODE_FLAG_COVER),
    CREW_ROW(112, "AimedShoot", Attack, 500, MODE_FLAG_ATTACK | MODE_FLAG_AIMING),
    CREW_BADGUY_ROW(116, "CoverLeftReload", Reload, 700, MODE_FLAG_COVER),
    CREW_BADGUY_ROW(117, "CoverRightReload", Reload, 700, MODE_FLAG_COVER),
    CREW_BADGUY_ROW(118, "CoverDuckReload", Reload, 700, MODE_FLAG_COVER),
    CREW_BADGUY_ROW(119, "Counter", Counter, 1100, MODE_FLAG_DEATH | MODE_FLAG_NO_TURN),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef CREW_BADGUY_ROW
#undef CREW_ROW
// Modes that are not in the table, such as the ordinary cover shots, are reached through the
// parent link.
const CActorModeHierarchy CLawCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Only the end row, as the crew adds modes but no states of its own.
const CActorModeInfo CLawCrew::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CLawCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

// ---- Construction and life ----------------------------------------------------------------

// The type supplies every key; one that leaves them out gets zero.
CLawCrew::CLawCrew() {}

CLawCrew::~CLawCrew() {}

bool CLawCrew::ParseProperty(CTextFileParser& parser)
{
    // A key found in the crew's table never reaches CBadguy; the result is false only when both
    // turn it down.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CLawCrew::Update(float dt) { CBadguy::Update(dt); }
void CLawCrew::Setup() { CBadguy::Setup(); }
void CLawCrew::Begin() { CBadguy::Begin(); }
void CLawCrew::Reset() { CBadguy::Reset(); }
void CLawCrew::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

bool CLawCrew::TargetWithinRepeatAngle() const
{
    // The limit counts to either side: a target 50 degrees off to the left or right passes, one at
    // 70 fails. Without a target the answer is false, which ends a burst.
    const CActor* target = SightTarget();
    return target && std::fabs(x_ModAngle2(YawToObject(target))) <= kRepeatAngle;
}

// ---- Tasks ---------------------------------------------------------------------------------

int CLawCrew::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }

void CLawCrew::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 1); }

// ---- Shots -----------------------------------------------------------------------------------

bool CLawCrew::DrawAimedShot() { return x_irand(1, 100) <= int(m_AimedShotChance); }

void CLawCrew::Shoot()
{
    // Attack 2 goes to the mode set for it in m_Attacks and returns early, so it skips both the
    // aimed shot draw and CBadguy::Shoot.
    if (m_CurrentAttack == 2)
    {
        AIStateSetMode(m_Attacks[2].m_Mode);
        return;
    }
    // Runs before the draw, so that the inaccuracy and the mode chosen below have the last word.
    CBadguy::Shoot();
    // The draw compares a number from 1 to 100 with the chance: 25 passes for 1 to 25, 0 never
    // passes and 100 always does.
    if (!DrawAimedShot())
    {
        SetCurrentAttackInaccuracy(m_AttackInaccuracyYaw, m_AttackInaccuracyPitch);
        AIStateSetMode(MODE_ATTACK);
        return;
    }
    SetCurrentAttackInaccuracy(m_AimedInaccuracyYaw, m_AimedInaccuracyPitch);
    AIStateSetMode(MODE_AIMED_SHOOT);
    // Set after the mode request, so nothing run by the mode change can replace the three shots.
    // HandleEndOfAnimation compares m_ShotsFired with this number.
    m_ShotsWanted = kAimedBurst;
}

// The inaccuracy, and for an aimed shot the burst length, are in place before SetMode starts the
// shot. An ordinary shot leaves m_PopoutShots as it was.
void CLawCrew::ChooseCoverShot(int ordinary, int aimed)
{
    if (!DrawAimedShot())
    {
        SetCurrentAttackInaccuracy(m_AttackInaccuracyYaw, m_AttackInaccuracyPitch);
        SetMode(ordinary);
        return;
    }
    SetCurrentAttackInaccuracy(m_AimedInaccuracyYaw, m_AimedInaccuracyPitch);
    m_PopoutShots = kAimedBurst;
    SetMode(aimed);
}

void CLawCrew::RepeatAimedCoverShot(int postShoot)
{
    // The shot that just ended is counted before the test. With three shots wanted and a count
    // starting at 0, the first two endings give 1 and 2 and repeat; the third gives 3 and stops.
    // An empty weapon or a target outside the angle stops it sooner.
    ++m_PopoutCount;
    if (m_PopoutCount < m_PopoutShots && PrimaryWeaponHasAmmo() && TargetWithinRepeatAngle())
    {
        // Plays again inside the same mode, with the attack token still held.
        PlayAnyModeAnimation();
        return;
    }
    // The burst is over: the crew moves on to the post-shoot mode of its side, and only now gives
    // up the token.
    SetMode(postShoot);
    ReleaseAttackToken();
}

int CLawCrew::GetReloadMode() const
{
    // Unlike CKessaGuard, the crew has a separate reload for each side of a wall.
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_LEFT_RELOAD, MODE_COVER_RIGHT_RELOAD);
}

void CLawCrew::HandleEndOfAnimation()
{
    switch (CurrentModeId())
    {
    case MODE_AIMED_SHOOT:
    {
        // Calls CActor's handler directly and passes over CBadguy's, so the next mode is decided
        // here alone. The cover cases below do the same.
        CActor::HandleEndOfAnimation();
        // Attack slots count from 1 to ATTACKS. The range test comes first, so m_Attacks is not
        // read with an index outside it.
        const bool armed = m_CurrentAttack >= 1 && m_CurrentAttack <= ATTACKS && m_Attacks[m_CurrentAttack].m_Armed;
        // Shoot asked for three shots: with one or two fired the animation plays again, with three
        // the burst ends. Losing the target or running dry ends it early.
        if (armed && TargetWithinRepeatAngle() && m_ShotsFired < m_ShotsWanted && CurrentWeaponHasAmmo())
        {
            PlayAnyModeAnimation();
            return;
        }
        ReleaseAttackToken();
        SetMode(MODE_IDLE);
        Idle();
        return;
    }
    // Each aimed cover shot hands over the post-shoot mode of its own side, used once the burst is
    // done.
    case MODE_AIMED_DUCK_SHOOT:
        CActor::HandleEndOfAnimation();
        RepeatAimedCoverShot(MODE_COVER_DUCK_POST_SHOOT);
        return;
    case MODE_AIMED_LEFT_SHOOT:
        CActor::HandleEndOfAnimation();
        RepeatAimedCoverShot(MODE_COVER_LEFT_POST_SHOOT);
        return;
    case MODE_AIMED_RIGHT_SHOOT:
        CActor::HandleEndOfAnimation();
        RepeatAimedCoverShot(MODE_COVER_RIGHT_POST_SHOOT);
        return;
    // The pop-out has finished, so the kind of shot is drawn now, once for each pop-out and not
    // for each shot.
    case MODE_COVER_DUCK_UP:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_DUCK_SHOOT, MODE_AIMED_DUCK_SHOOT);
        return;
    case MODE_COVER_RIGHT_OUT:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_RIGHT_SHOOT, MODE_AIMED_RIGHT_SHOOT);
        return;
    case MODE_COVER_LEFT_OUT:
        CActor::HandleEndOfAnimation();
        ChooseCoverShot(MODE_COVER_LEFT_SHOOT, MODE_AIMED_LEFT_SHOOT);
        return;
    case MODE_COVER_LEFT_RELOAD:
    case MODE_COVER_RIGHT_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
