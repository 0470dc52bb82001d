// The crew member's unholstering, its roll out of wall cover and its cover
// reloads.
#include "enemies/factions/KessaCrew.h"

#include "actors/ActorMode.h"
#include "base/x_random.h"
#include "data/TextFileParser.h"
#include "enemies/factions/KessaCombat.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// These names are tried before the base's in ParseProperty. The chance is a single byte, the other
// two are flags, and the row with the null name ends the list.
const CProperty        CKessaCrew::MemberProperties[] = {
           {"EOCh", CProperty::TYPE_U8, int(offsetof(CKessaCrew, m_EvadeOutChance)), nullptr},
           {"NoAc", CProperty::TYPE_BOOL, int(offsetof(CKessaCrew, m_NoAccessories)), nullptr},
           {"Hols", CProperty::TYPE_BOOL, int(offsetof(CKessaCrew, m_Holstered)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Unchecked cast: the callbacks below may be used just in tables of CKessaCrew or a class derived
// from it.
CKessaCrew& KessaCrew(CActor& actor) { return static_cast<CKessaCrew&>(actor); }
void        KessaCrewIdleSetup(CActor& a) { KessaCrew(a).SetupIdleMode(); }
void        KessaCrewIdleAdvance(CActor& a, float dt) { KessaCrew(a).AdvanceIdleMode(dt); }
void        KessaCrewIdleExit(CActor& a) { KessaCrew(a).ExitIdleMode(); }
void        KessaCrewCoverOutSetup(CActor& a) { KessaCrew(a).SetupCoverOutMode(); }
void        KessaCrewCoverOutAdvance(CActor& a, float dt) { KessaCrew(a).AdvanceCoverOutMode(dt); }
void        KessaCrewCoverOutExit(CActor& a) { KessaCrew(a).ExitCoverOutMode(); }
} // namespace

// Pastes kind into the three callback names, so Idle gives KessaCrewIdleSetup,
// KessaCrewIdleAdvance and KessaCrewIdleExit. A new kind needs all three functions above.
#define CREW_ROW(id, name, kind, priority, flags)                                                                      \
    {                                                                                                                  \
        id, name, &KessaCrew##kind##Setup, &KessaCrew##kind##Advance, &KessaCrew##kind##Exit, priority, flags, nullptr \
    }
// Does the same with CBadguy's static callbacks, for modes whose behaviour the crew takes over
// unchanged.
#define CREW_BADGUY_ROW(id, name, kind, priority, flags)                                                               \
    {                                                                                                                  \
        id, name, &CBadguy::kind##Setup, &CBadguy::kind##Advance, &CBadguy::kind##Exit, priority, flags, nullptr       \
    }
// CoverRightOut and CoverLeftOut replace the cover-using enemy's rows.
const CActorModeInfo CKessaCrew::m_ModeTable[] = {
    CREW_ROW(MODE_UNHOLSTER, "Unholster", Idle, 600, 0),
    CREW_ROW(MODE_HOLSTER, "Holster", Idle, 600, 0),
    CREW_BADGUY_ROW(MODE_EVADE_SHOOT_RIGHT, "EvadeShootRight", Evade, 700, MODE_FLAG_NO_TURN),
    CREW_BADGUY_ROW(MODE_EVADE_SHOOT_LEFT, "EvadeShootLeft", Evade, 700, MODE_FLAG_NO_TURN),
    CREW_ROW(MODE_COVER_RIGHT_OUT, "CoverRightOut", CoverOut, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER),
    CREW_ROW(MODE_COVER_LEFT_OUT, "CoverLeftOut", CoverOut, 500, MODE_FLAG_UNINTERRUPTED | MODE_FLAG_COVER),
    CREW_BADGUY_ROW(MODE_COVER_WALL_RELOAD, "CoverWallReload", Reload, 700, MODE_FLAG_COVER),
    CREW_BADGUY_ROW(MODE_COVER_DUCK_RELOAD, "CoverDuckReload", Reload, 700, MODE_FLAG_COVER),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef CREW_BADGUY_ROW
#undef CREW_ROW
const CActorModeHierarchy CKessaCrew::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

const CActorModeInfo CKessaCrew::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CKessaCrew::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CKessaCrew::CKessaCrew() { Init(); }

CKessaCrew::~CKessaCrew() {}

// Defaults at construction, which parsed properties may replace. The crew member starts holstered,
// so its first fighting task makes it draw.
void CKessaCrew::Init()
{
    m_EvadeOutChance = 50;
    m_Holstered      = 1;
    m_NoAccessories  = 0;
    SelectCurrentAttack(1);
}

bool CKessaCrew::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CBadguy::ParseProperty(parser);
}

void CKessaCrew::Update(float dt) { CBadguy::Update(dt); }

void CKessaCrew::Setup()
{
    // Set ahead of the base Setup, so that the base already finds head tracking on.
    m_HeadTracking = 1;
    CBadguy::Setup();
}

void CKessaCrew::Begin()
{
    // Fills the accessory slots before the base Begin runs, and after the "NoAc" property has had
    // its chance to switch the gear off.
    KessaCombat::DressHead(*this, m_NoAccessories);
    CBadguy::Begin();
}

void CKessaCrew::Reset() { CBadguy::Reset(); }

void CKessaCrew::HandleBeingShotAt(const CActor& shooter) { CBadguy::HandleBeingShotAt(shooter); }

void CKessaCrew::DoInfrequentUpdate(float dt) { CBadguy::DoInfrequentUpdate(dt); }

bool CKessaCrew::ShouldShoot() { return CBadguy::ShouldShoot(); }

int CKessaCrew::SelectTask()
{
    // The shared selection has to stay on the left of the test: it also carries out the chosen
    // task, which must happen whether or not the weapon is holstered. The unholstering then comes
    // on top of that task.
    if (KessaCombat::SelectTask(*this) && m_Holstered)
        AIStateSetMode(MODE_UNHOLSTER);
    return 1;
}

void CKessaCrew::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_TAKE_COVER, 0); }

int CKessaCrew::GetReloadMode() const
{
    // One wall reload is passed for both wall arguments, since the table has no separate left and
    // right rows; the duck reload has its own.
    return CoverReloadMode(MODE_COVER_DUCK_RELOAD, MODE_COVER_WALL_RELOAD, MODE_COVER_WALL_RELOAD);
}

// Runs as a cover-out mode is entered and may swap it at once for the evading shot on the same
// side. Otherwise the cover-out mode simply stays.
void CKessaCrew::SetupCoverOutMode()
{
    // Read before SetMode below changes it, because the side of the roll is taken from it.
    const int mode = BadguyModeId();
    // With the default of 50, draws 51 to 100 return here and 1 to 50 roll out. A chance of 0
    // never rolls and 100 rolls every time.
    if (x_irand(1, 100) > m_EvadeOutChance)
        return;
    // Setting the cover again keeps its marker held through the mode change.
    CAIMarker* cover = CoverObject();
    // Anything but the right side becomes the left roll, which is enough because the table uses
    // this setup for just the two cover-out modes.
    SetMode(mode == MODE_COVER_RIGHT_OUT ? MODE_EVADE_SHOOT_RIGHT : MODE_EVADE_SHOOT_LEFT);
    SetCoverObject(cover);
}

void CKessaCrew::HandleEndOfAnimation()
{
    switch (BadguyModeId())
    {
    // Both rolls, and the strong reaction inherited from the base, end in idle here without
    // reaching the base handler.
    case MODE_EVADE_SHOOT_RIGHT:
    case MODE_EVADE_SHOOT_LEFT:
    case MODE_REACTION_STRONG:
        FinishToIdle();
        return;
    // Cover reloads have their own finish, apart from the plain return to idle, so a new reload
    // mode belongs in this group.
    case MODE_COVER_WALL_RELOAD:
    case MODE_COVER_DUCK_RELOAD:
        FinishReloadToIdle();
        return;
    case MODE_UNHOLSTER:
        // Cleared only once the animation has ended. If unholstering is broken off, the flag stays
        // set and SelectTask asks for it again.
        m_Holstered = 0;
        FinishToIdle();
        return;
    default:
        CBadguy::HandleEndOfAnimation();
        return;
    }
}
