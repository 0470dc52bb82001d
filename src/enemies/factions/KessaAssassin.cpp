// The assassin's choice between grenade and gun, its pause after a throw and
// its reactions.
#include "enemies/factions/KessaAssassin.h"

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/KessaCombat.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each type tag has to suit its field: the chance is a single byte, while the three flags are s32
// members written as TYPE_BOOL. The row with the null name ends the list.
const CProperty        CKessaAssassin::MemberProperties[] = {
           {"FGCh", CProperty::TYPE_U8, int(offsetof(CKessaAssassin, m_GrenadeChance)), nullptr},
           {"GAFA", CProperty::TYPE_BOOL, int(offsetof(CKessaAssassin, m_GrenadeFirst)), nullptr},
           {"GNFA", CProperty::TYPE_BOOL, int(offsetof(CKessaAssassin, m_GunFirst)), nullptr},
           {"NoAc", CProperty::TYPE_BOOL, int(offsetof(CKessaAssassin, m_NoAccessories)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
CKessaAssassin& Assassin(CActor& actor) { return static_cast<CKessaAssassin&>(actor); }
void            AssassinAttackSetup(CActor& a) { Assassin(a).SetupAttackMode(); }
void            AssassinAttackAdvance(CActor& a, float dt) { Assassin(a).AdvanceAttackMode(dt); }
void            AssassinAttackExit(CActor& a) { Assassin(a).ExitAttackMode(); }
} // namespace

// The throw runs through the same three attack methods as an ordinary attack; what sets it apart
// is its end, handled in HandleEndOfAnimation.
const CActorModeInfo CKessaAssassin::m_ModeTable[] = {
    {MODE_THROW_GRENADE, "ThrowGrenade", &AssassinAttackSetup, &AssassinAttackAdvance, &AssassinAttackExit, 500,
     MODE_FLAG_UNINTERRUPTED | MODE_FLAG_ATTACK, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CKessaAssassin::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

const CActorModeInfo CKessaAssassin::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CKessaAssassin::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CKessaAssassin::CKessaAssassin() { Init(); }

CKessaAssassin::~CKessaAssassin() {}

// Gives the defaults at construction; properties parsed later may overwrite the chance and the
// three settable flags.
void CKessaAssassin::Init()
{
    m_GrenadePauseTimer.Init();
    AddAITimer(&m_GrenadePauseTimer);
    m_GrenadeChance  = 50;
    m_LastWasGrenade = 0;
    m_GrenadeFirst   = 0;
    m_GunFirst       = 0;
    m_HasAttacked    = 0;
    m_NoAccessories  = 0;
    // Attack 1 is the starting choice; Shoot treats attack 2 as a special case that skips the
    // grenade decision.
    SelectCurrentAttack(1);
}

bool CKessaAssassin::ParseProperty(CTextFileParser& parser)
{
    // The assassin's own names are tried first, and the base parser runs just for a property they
    // did not match.
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CKessaAssassin::Update(float dt) { CBadguy::Update(dt); }

void CKessaAssassin::Setup() { CBadguy::Setup(); }

void CKessaAssassin::Begin()
{
    // The gear goes in before the base Begin so that the slots are already filled when it runs. It
    // reads m_NoAccessories, so that property must be parsed by then.
    KessaCombat::DressHead(*this, m_NoAccessories);
    CBadguy::Begin();
}

void CKessaAssassin::Reset() { CBadguy::Reset(); }

void CKessaAssassin::HandleBeingShotAt(const CActor& shooter) { CBadguy::HandleBeingShotAt(shooter); }

void CKessaAssassin::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

int CKessaAssassin::SelectTask()
{
    // The result is dropped: it serves the crew's unholstering, and the assassin reports 1
    // whatever was chosen.
    KessaCombat::SelectTask(*this);
    return 1;
}

void CKessaAssassin::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_HUNT, 0); }

// Sets the number of shots wanted, then picks the mode by the first rule that applies: attack 2's
// own mode, the gun in STATE_SHOOT_AT, the forced first attack, and last the random throw.
// MODE_ATTACK stands when none applies.
void CKessaAssassin::Shoot()
{
    const CAIWeapon* weapon = CurrentWeapon();
    // A maximum below the minimum is raised to it, so the range is never reversed: 3 and 1 give a
    // draw from 3 to 3. Without a weapon the count is 1.
    m_ShotsWanted           = weapon
                                  ? s16(x_irand(weapon->m_MinShots, weapon->m_MinShots > weapon->m_MaxShots ? weapon->m_MinShots
                                                                                                            : weapon->m_MaxShots))
                                  : s16(1);
    int mode                = MODE_ATTACK;
    // The order matters. With both first-attack flags set the grenade wins, and in STATE_SHOOT_AT
    // neither flag nor the chance is looked at. A chance of 50 throws on draws 1 to 50, and 0
    // never throws by chance, but the draw counts only if the previous choice was not a grenade.
    if (m_CurrentAttack == 2)
        mode = m_Attacks[2].m_Mode;
    else if (StateId() == STATE_SHOOT_AT)
        mode = MODE_ATTACK;
    else if (!m_HasAttacked && m_GrenadeFirst)
        mode = MODE_THROW_GRENADE;
    else if (!m_HasAttacked && m_GunFirst)
        mode = MODE_ATTACK;
    else if (x_irand(1, 100) <= m_GrenadeChance && !m_LastWasGrenade)
        mode = MODE_THROW_GRENADE;
    // Written on every path, so one gun burst after a throw clears it and the next call may draw a
    // grenade again.
    m_LastWasGrenade = mode == MODE_THROW_GRENADE ? 1 : 0;
    AIStateSetMode(mode);
}

bool CKessaAssassin::ShouldShoot()
{
    // While the pause set after a throw is running, the base is not even asked.
    if (m_GrenadePauseTimer.m_State == CAITimer::RUNNING)
        return false;
    return CBadguy::ShouldShoot();
}

void CKessaAssassin::DoDamageReaction(CDamageInfo&, float yaw)
{
    // The flinch comes before the evading test, so an evading assassin still flinches but keeps
    // its old m_DamageYaw and its mode.
    Flinch();
    if (IsEvading())
        return;
    m_DamageYaw = yaw;
    if (IsHeld())
        AIStateSetMode(MODE_HOSTAGE_REACTION);
}

void CKessaAssassin::HandleEndOfAnimation()
{
    switch (BadguyModeId())
    {
    case MODE_THROW_GRENADE:
        // Calls CActor directly and so passes over CBadguy's handler; the steps below finish the
        // attack in its place.
        CActor::HandleEndOfAnimation();
        m_HasAttacked = 1;
        ReleaseAttackToken();
        // The time is set before the start, and ShouldShoot refuses for as long as the timer runs.
        m_GrenadePauseTimer.SetTimer(kGrenadePause);
        m_GrenadePauseTimer.Start();
        SetMode(MODE_IDLE);
        Idle();
        return;
    case MODE_ATTACK:
        // Set before the base handler, so whatever that starts already sees the first attack as
        // done. An attack cut short before its animation ends does not count as the first.
        m_HasAttacked = 1;
        CBadguy::HandleEndOfAnimation();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
