/*
 * Maps a text tag to a newly made link event with its type number filled in. CreateLinkEvent is
 * the way in: it first answers the one long tag that has no table row, then has FindRow bisect
 * CorvaneEvents and calls the maker stored in the row it gets back. The table is constant and
 * neither function keeps state, so calls may come in any order. A null or unknown tag yields null,
 * which leaves the caller free to ask another factory.
 */
#include "assembly/GameEvent.h"

#include "assembly/CameraParametersEvent.h"
#include "assembly/events/CounterEvents.h"
#include "assembly/events/DamageEvents.h"
#include "assembly/events/EnemyAIEvents.h"
#include "assembly/events/FlashEvents.h"
#include "assembly/events/FlowEvents.h"
#include "assembly/events/MessageEvents.h"
#include "assembly/events/NotificationEvents.h"
#include "assembly/events/PlayerControlEvents.h"
#include "assembly/events/SpawnParticleEvent.h"
#include "assembly/events/WeaponEvents.h"
#include "base/x_strfuncs.h"

#include <new>

// Sorted by code, case ignored.
const CGameEvent::CRow CGameEvent::CorvaneEvents[] = {
    {"AIMk", 120, CLinkEventToSetAIMarker::Make},
    {"ALvl", 121, CLinkEventToSetAlertLevel::Make},
    {"ARun", 109, CLinkEventToEnemyAIAlwaysRun::Make},
    {"AtDa", 158, CLinkEventToApplyAttackDamage::Make},
    {"Avod", 107, CLinkEventToEnemyAIAIAvoid::Make},
    {"AWlk", 110, CLinkEventToEnemyAIAlwaysWalk::Make},
    {"Blur", 155, CLinkEventToBlurEffect::Make},
    {"Boxr", 172, CLinkEventToDoBoxerAction::Make},
    {"CHAR", 132, CLinkEventToChangeAspectRatio::Make},
    {"ClrT", 112, CLinkEventToEnemyAIClearTarget::Make},
    {"CSta", 111, CLinkEventToChangeState::Make},
    {"CtrE", 163, CLinkEventToEndCounter::Make},
    {"CtrS", 162, CLinkEventToStartCounter::Make},
    {"DAmm", 105, CLinkEventToDecrementAmmo::Make},
    {"DetP", 108, CLinkEventToEnemyAIAlwaysDetectPlayer::Make},
    {"DM:T", 106, CLinkEventFinalDisplayMessage::Make},
    {"dmsg", 166, CDialogMessageEvent::Make},
    {"DrpW", 113, CLinkEventToDropEnemyWeapon::Make},
    {"EndC", 129, CLinkEventEndCinema::Make},
    {"EQDT", 128, CLinkEventToEnableQuickDrawTime::Make},
    {"ESLM", 161, CLinkEventToEndSlowMo::Make},
    {"FirW", 114, CLinkEventToFireEnemyWeapon::Make},
    {"Flsh", 133, CFlashLinkEvent::Make},
    {"FPlV", 134, CLinkEventToFlashPlayerView::Make},
    {"FWFd", 115, CLinkEventToFireWeaponForward::Make},
    {"Goto", 116, CLinkEventToGotoObject::Make},
    {"HABs", 173, CLinkEventToAddBossToHUD::Make},
    {"Hdtk", 122, CLinkEventToEnemyAISetHeadtracking::Make},
    {"HSwp", 164, CLinkEventToHideShowWeapons::Make},
    {"HudD", 175, CLinkEventToDisableHUD::Make},
    {"IgnT", 117, CLinkEventToEnemyAIIgnoreTargets::Make},
    {"Invl", 118, CLinkEventToEnemyAISetInvulnerable::Make},
    {"Lesh", 123, CLinkEventToEnemyAIAlwaysRun::Make},
    {"LFla", 135, CLinkEventToLightFlash::Make},
    {"LkAt", 124, CLinkEventToEnemyAISetLookAt::Make},
    {"LScr", 136, CLinkEventToSetLoadingScreen::Make},
    {"LUDr", 137, CLinkEventToLockUnlockDoor::Make},
    {"MaxA", 167, CLinkEventToSetMaxAttacks::Make},
    {"MMgt", 139, CLinkEventToModeManagementOnOff::Make},
    {"MSnd", 138, CLinkEventToMakeAISound::Make},
    {"Note", 159, CPlayerOrEnemyNotificationLinkEvent::Make},
    {"OCDr", 140, CLinkEventToOpenCloseDoor::Make},
    {"P:CH", 146, CLinkEventToCrosshairEnable::Make},
    {"P:EQ", 144, CLinkEventToPlayerSpecialAttackAngle::Make},
    {"P:GO", 143, CLinkEventToPlayerGotoObject::Make},
    {"P:PK", 147, CLinkEventToPlayerPullKnife::Make},
    {"P:SG", 145, CLinkEventToShootingGalleryOnOff::Make},
    {"P:SW", 142, CLinkEventToSetPlayerWeapon::Make},
    {"PLSA", 174, CLinkEventToPlayLipSyncAnim::Make},
    {"PUpW", 119, CLinkEventToPickUpEnemyWeapon::Make},
    {"SCnt", 170, CLinkEventToShowCounterIndicator::Make},
    {"SCP", 148, CLinkEventToSetCameraParameters::Make},
    {"SCvI", 169, CLinkEventToSetCoverIndex::Make},
    {"Seat", 165, CLinkEventToSetSittingObject::Make},
    {"SETT", 149, CLinkEventToChangeEnemyTurretType::Make},
    {"ShOb", 126, CLinkEventToShootObject::Make},
    {"SLdG", 130, CLinkEventToStartLoadedGame::Make},
    {"SNwG", 131, CLinkEventToStartNewGame::Make},
    {"SP:R", 150, CLinkEventToResetSinglePlayerHealth::Make},
    {"SPFM", 125, CLinkEventToSetPathFollowMode::Make},
    {"SrDc", 152, CLinkEventToSurpressDeathcam::Make},
    {"SSLM", 160, CLinkEventToStartSlowMo::Make},
    {"StrC", 151, CLinkEventStartCinema::Make},
    {"SWMd", 127, CLinkEventToSetWeaponMode::Make},
    {"SWPC", 171, CLinkEventToSwitchPlayerCharacter::Make},
    {"Tprt", 153, CLinkEventToTeleport::Make},
    {"Trrt", 154, CLinkEventTurret::Make},
    {"UAF", 168, CLinkEventToUseWeaponAutoFire::Make},
    {"WSpP", 156, CLinkEventToCorvaneSpawnParticle::Make},
    {"XBDH", 157, CLinkEventXBOXDashboard::Make},
    {"XPAS", 141, CLinkEventToChangeActionState::Make},
};
// Taken from the array itself, so a new row needs no count changed, just its right place in the
// order. The 71 rows carry the types 105 to 175, each used once.
const int CGameEvent::CorvaneEventCount = int(sizeof(CorvaneEvents) / sizeof(CorvaneEvents[0]));

// The result points into the static table: it stays valid for the whole run and must not be freed.
const CGameEvent::CRow* CGameEvent::FindRow(const char* tag)
{
    if (!tag)
        return nullptr;
    // Both ends are inclusive, so the search is over once low passes high. With 71 rows it takes
    // at most seven probes: "goto" is compared with LScr, DrpW, HABs, FirW, FPlV and FWFd before
    // it meets Goto at index 25.
    int low = 0, high = CorvaneEventCount - 1;
    while (low <= high)
    {
        const int middle = (low + high) / 2;
        // The comparison must fold case just as the table's order does. A row out of place could
        // send the search into the wrong half, and its tag would then be reported as unknown
        // although it is there. A colon sorts before the letters, which is why the "P:" codes
        // stand ahead of "PLSA".
        const int order  = x_stricmp(tag, CorvaneEvents[middle].code);
        if (order < 0)
            high = middle - 1;
        else if (order > 0)
            low = middle + 1;
        else
            return &CorvaneEvents[middle];
    }
    return nullptr;
}

CLinkEvent* CGameEvent::CreateLinkEvent(const char* tag)
{
    // Tested ahead of the table because this event keeps the engine's type 28, outside the range
    // of the rows. The null test comes first so that x_stricmp is not handed a null tag.
    if (tag && x_stricmp(tag, "Display message") == 0)
    {
        CLinkEvent* e = CBromLinkEventToDisplayMessage::Make();
        if (e)
            e->m_EventType = DISPLAY_MESSAGE_TYPE;
        return e;
    }
    // A null tag also gets here; FindRow answers it with null.
    const CRow* row = FindRow(tag);
    if (!row)
        return nullptr;
    // A row without a maker would make a plain event that does nothing.
    CLinkEvent* e = row->make ? row->make() : new CGameEvent;
    // The maker's result is tested before its type is written, so a maker that returns null gives
    // the caller null. The cast to u8 loses nothing while types stay at 255 or below; the highest
    // row is 175.
    if (e)
        e->m_EventType = (u8)row->type;
    return e;
}
