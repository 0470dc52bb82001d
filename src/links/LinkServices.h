// What link scripting asks of the game object, its levels and the actor
// behaviours that it reads but does not own: the factories by tag, the
// level's players, cameras, focus and named actors, and the actors' modes,
// animation loops, remembered actors and machine parts, and the running game.
// The default answers make objects from the predefined tables, ask the level
// for its actors and read the actors' own records; the game runs on these
// defaults (its Game() answer is defined in the game library), and tests
// install stand-ins. Links reach the game object only through Game(), never
// its global.
#pragma once

#include "base/x_types.h"

class CActor;
class CGame;
class CGameControllers;
class CHistories;
class CLevel;
class CLinkCause;
class CLinkConditional;
class CLinkEvent;

class CLinkServices
{
public:
    virtual ~CLinkServices() {}

    virtual CLinkCause*       CreateLinkCause(const char* tag);
    virtual CLinkEvent*       CreateLinkEvent(const char* tag);
    virtual CLinkConditional* CreateLinkConditional(const char* tag);

    // The running game; null when there is none. The game library answers
    // this default (game/GameLinkServices.cpp) so that links see the game
    // under any installed services that do not override it.
    virtual CGame* Game() const;
    // The running host's bit (host id 4 on this console).
    virtual u8 HostBit() const;

    // The level's actor of that instance id; null beyond its table. The
    // defaults ask the level.
    virtual CActor* ActorByInstanceId(CLevel&, u32);
    virtual int     PlayerCount(CLevel&);
    virtual CActor* Player(CLevel&, int); // 0-based
    virtual CActor* Camera(CLevel&, int);
    virtual CActor* Deity(CLevel&);
    virtual CActor* FocusActor(CLevel&);
    virtual CActor* PreviousFocusActor(CLevel&);
    virtual CActor* FingeredActorSlot(CLevel&, int); // slots 1 to 5
    // The next actor after 'after' (the first for null) whose run-time name
    // is name; null past the last.
    virtual CActor* NextByRunTimeName(CLevel&, const char*, CActor*);

    // The current mode's name; "" without one.
    virtual const char* ModeName(const CActor& actor);
    // Link narration (shown only while narration is on); actor may be null.
    virtual void Narrate(const CActor* actor, const char* text);
    // The loop of the actor's animating mesh; 0 without one.
    virtual int     AnimationLoopNumber(const CActor& actor);
    virtual CActor* LastFingered(const CActor& actor);
    virtual CActor* LastSpawned(const CActor& actor);
    // The driving machine part, or the parent when there is none.
    virtual CActor* DrivingPart(const CActor& actor);
    // The part of the actor's first machine connection; null without one.
    virtual CActor* FirstDrivenPart(const CActor& actor);
};

// The services in use; never null.
CLinkServices& LinkServices();
// The running game as the services in use see it; null when none.
inline CGame* LinkGame() { return LinkServices().Game(); }
// The running game's controllers and history items; null without a game.
CGameControllers* LinkControllers();
CHistories*       LinkHistories();
// Installs services (null restores the defaults); returns the previous ones.
CLinkServices* SetLinkServices(CLinkServices* services);
// Formats a narration line and hands it to the services.
void NarrateLink(const CActor* actor, const char* format, ...) __attribute__((format(printf, 2, 3)));
