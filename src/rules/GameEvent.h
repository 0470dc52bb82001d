// The game's own link events, types 105 to 175, by their codes. Each class
// parses the base properties; the properties and effects of each come with
// the code that acts on what it names. A game code shadows an engine tag of
// the same text: the game object asks this table before the engine's.
#pragma once

#include "links/LinkEvent.h"
#include "links/events/MessageEvent.h"

class CGameEvent : public CLinkEvent
{
public:
    enum
    {
        DISPLAY_MESSAGE_TYPE = 28, // the engine's display-message event
    };
    struct CRow
    {
        const char* code;
        u32         type;
        CLinkEvent* (*make)();
    };
    static const CRow CorvaneEvents[];
    static const int  CorvaneEventCount;

    // A new event for a game tag (case ignored), its type set; else null.
    static CLinkEvent* CreateLinkEvent(const char* tag);
    // The row of a tag by bisection, or null.
    static const CRow* FindRow(const char* tag);
};

// "Display message": the engine's display-message event under a long name,
// its text marked as a debug text (once, however often it is applied).
class CBromLinkEventToDisplayMessage : public CLinkEventToDisplayMessage
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    void               AddToString(const char* text) { m_Text += text; }

private:
    void MarkAsDebug() const;

    mutable bool m_Marked = false;
};

#define CORVANE_GAME_EVENT(name)                                                                                       \
    class name : public CGameEvent                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        static CLinkEvent* Make();                                                                                     \
    };
CORVANE_GAME_EVENT(CLinkEventToSetAIMarker)
CORVANE_GAME_EVENT(CLinkEventToSetAlertLevel)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIAlwaysRun)
CORVANE_GAME_EVENT(CLinkEventToApplyAttackDamage)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIAIAvoid)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIAlwaysWalk)
CORVANE_GAME_EVENT(CLinkEventToDoBoxerAction)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIClearTarget)
CORVANE_GAME_EVENT(CLinkEventToChangeState)
CORVANE_GAME_EVENT(CLinkEventToEndCounter)
CORVANE_GAME_EVENT(CLinkEventToStartCounter)
CORVANE_GAME_EVENT(CLinkEventToDecrementAmmo)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIAlwaysDetectPlayer)
CORVANE_GAME_EVENT(CLinkEventToDropEnemyWeapon)
CORVANE_GAME_EVENT(CLinkEventToEnableQuickDrawTime)
CORVANE_GAME_EVENT(CLinkEventToEndSlowMo)
CORVANE_GAME_EVENT(CLinkEventToFireEnemyWeapon)
CORVANE_GAME_EVENT(CLinkEventToFireWeaponForward)
CORVANE_GAME_EVENT(CLinkEventToGotoObject)
CORVANE_GAME_EVENT(CLinkEventToEnemyAISetHeadtracking)
CORVANE_GAME_EVENT(CLinkEventToHideShowWeapons)
CORVANE_GAME_EVENT(CLinkEventToEnemyAIIgnoreTargets)
CORVANE_GAME_EVENT(CLinkEventToEnemyAISetInvulnerable)
CORVANE_GAME_EVENT(CLinkEventToEnemyAISetLookAt)
CORVANE_GAME_EVENT(CLinkEventToSetMaxAttacks)
CORVANE_GAME_EVENT(CLinkEventToMakeAISound)
CORVANE_GAME_EVENT(CPlayerOrEnemyNotificationLinkEvent)
CORVANE_GAME_EVENT(CLinkEventToCrosshairEnable)
CORVANE_GAME_EVENT(CLinkEventToPlayerSpecialAttackAngle)
CORVANE_GAME_EVENT(CLinkEventToPlayerGotoObject)
CORVANE_GAME_EVENT(CLinkEventToPlayerPullKnife)
CORVANE_GAME_EVENT(CLinkEventToShootingGalleryOnOff)
CORVANE_GAME_EVENT(CLinkEventToSetPlayerWeapon)
CORVANE_GAME_EVENT(CLinkEventToPickUpEnemyWeapon)
CORVANE_GAME_EVENT(CLinkEventToShowCounterIndicator)
CORVANE_GAME_EVENT(CLinkEventToSetCoverIndex)
CORVANE_GAME_EVENT(CLinkEventToSetSittingObject)
CORVANE_GAME_EVENT(CLinkEventToChangeEnemyTurretType)
CORVANE_GAME_EVENT(CLinkEventToShootObject)
CORVANE_GAME_EVENT(CLinkEventToResetSinglePlayerHealth)
CORVANE_GAME_EVENT(CLinkEventToSetPathFollowMode)
CORVANE_GAME_EVENT(CLinkEventToStartSlowMo)
CORVANE_GAME_EVENT(CLinkEventToSetWeaponMode)
CORVANE_GAME_EVENT(CLinkEventToSwitchPlayerCharacter)
CORVANE_GAME_EVENT(CLinkEventToTeleport)
CORVANE_GAME_EVENT(CLinkEventTurret)
CORVANE_GAME_EVENT(CLinkEventToUseWeaponAutoFire)
CORVANE_GAME_EVENT(CLinkEventToChangeActionState)
#undef CORVANE_GAME_EVENT
