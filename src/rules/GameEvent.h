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

// "Display message": the engine's display-message event under a long name.
class CBromLinkEventToDisplayMessage : public CLinkEventToDisplayMessage
{
public:
    static CLinkEvent* Make();
};

#define CORVANE_GAME_EVENT(name)                                                                                       \
    class name : public CGameEvent                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        static CLinkEvent* Make();                                                                                     \
    };
CORVANE_GAME_EVENT(CLinkEventToBlurEffect)
CORVANE_GAME_EVENT(CLinkEventToChangeAspectRatio)
CORVANE_GAME_EVENT(CLinkEventFinalDisplayMessage)
CORVANE_GAME_EVENT(CDialogMessageEvent)
CORVANE_GAME_EVENT(CLinkEventEndCinema)
CORVANE_GAME_EVENT(CFlashLinkEvent)
CORVANE_GAME_EVENT(CLinkEventToFlashPlayerView)
CORVANE_GAME_EVENT(CLinkEventToAddBossToHUD)
CORVANE_GAME_EVENT(CLinkEventToDisableHUD)
CORVANE_GAME_EVENT(CLinkEventToLightFlash)
CORVANE_GAME_EVENT(CLinkEventToSetLoadingScreen)
CORVANE_GAME_EVENT(CLinkEventToLockUnlockDoor)
CORVANE_GAME_EVENT(CLinkEventToModeManagementOnOff)
CORVANE_GAME_EVENT(CLinkEventToOpenCloseDoor)
CORVANE_GAME_EVENT(CLinkEventToPlayLipSyncAnim)
CORVANE_GAME_EVENT(CLinkEventToStartLoadedGame)
CORVANE_GAME_EVENT(CLinkEventToStartNewGame)
CORVANE_GAME_EVENT(CLinkEventToSurpressDeathcam)
CORVANE_GAME_EVENT(CLinkEventStartCinema)
CORVANE_GAME_EVENT(CLinkEventToCorvaneSpawnParticle)
CORVANE_GAME_EVENT(CLinkEventXBOXDashboard)
#undef CORVANE_GAME_EVENT
