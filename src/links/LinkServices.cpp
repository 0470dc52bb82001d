/*
 * Answers the questions of link scripting by passing them on to the predefined tables, the level,
 * the actor or the running game. The free functions reach the services through one shared pointer,
 * which starts at a built-in default object and can be swapped by SetLinkServices.
 * LinkControllers, LinkHistories and NarrateLink take the same route, so an installed replacement
 * decides what they see as well.
 */
#include "links/LinkServices.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/engine/Deity.h"
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/HostInfo.h"
#include "game/level/Level.h"
#include "links/LinkCause.h"
#include "links/LinkConditional.h"
#include "links/LinkEvent.h"

namespace
{
CLinkServices  s_Default;
// Holds no null, since SetLinkServices puts the default object in its place; LinkServices can
// therefore dereference it untested.
CLinkServices* s_pServices = &s_Default;
} // namespace

CLinkCause*       CLinkServices::CreateLinkCause(const char* tag) { return CLinkCause::CreatePredefinedCause(tag); }
CLinkEvent*       CLinkServices::CreateLinkEvent(const char* tag) { return CLinkEvent::CreatePredefinedEvent(tag); }
CLinkConditional* CLinkServices::CreateLinkConditional(const char* tag)
{
    return CLinkConditional::CreatePredefinedConditional(tag);
}

// The game's host record; this console's host (id 4) without a game.
u8 CLinkServices::HostBit() const
{
    // Game() is virtual, so a replacement that overrides it also changes the bit given here. A
    // game whose host record is not set yet is treated like no game and gives 8, which is 1 << 3.
    const CGame* game = Game();
    return game && game->m_pHostInfo ? game->m_pHostInfo->m_HostBit : 8;
}

CGameControllers* LinkControllers()
{
    CGame* game = LinkGame();
    return game ? game->m_pControllers : nullptr;
}

CHistories* LinkHistories()
{
    CGame* game = LinkGame();
    return game ? game->m_pHistories : nullptr;
}

CActor* CLinkServices::DrivingPart(const CActor& actor)
{
    CActor* driver = actor.DrivingMachinePart();
    return driver ? driver : actor.Parent();
}

CActor* CLinkServices::FirstDrivenPart(const CActor& actor) { return actor.DrivenMachinePart(0); }

const char* CLinkServices::ModeName(const CActor& actor) { return actor.ModeName(); }

int CLinkServices::AnimationLoopNumber(const CActor& actor) { return actor.AnimationLoopNumber(); }

CActor* CLinkServices::Camera(CLevel& level, int i) { return level.Camera(i); }

CActor* CLinkServices::FingeredActorSlot(CLevel& level, int slot) { return level.FingeredActor(slot); }

CActor* CLinkServices::LastFingered(const CActor& actor)
{
    // An actor without such a record gives null, so callers must test the result.
    const CLastFingeredActor* record = CLastFingeredActor::Find(actor);
    return record ? record->m_Actor.get() : nullptr;
}

CActor* CLinkServices::LastSpawned(const CActor& actor)
{
    const CLastSpawnedActor* record = CLastSpawnedActor::Find(actor);
    return record ? record->m_Actor.get() : nullptr;
}

// The cast keeps the bits: an id of 0xFFFFFFFF reaches the level as -1.
CActor* CLinkServices::ActorByInstanceId(CLevel& level, u32 id) { return level.ActorById((int)id); }
int     CLinkServices::PlayerCount(CLevel& level) { return level.PlayerCount(); }
CActor* CLinkServices::Player(CLevel& level, int n) { return level.Player(n); }
CActor* CLinkServices::Deity(CLevel& level) { return level.m_pDeity; }
CActor* CLinkServices::FocusActor(CLevel& level) { return level.FocusActor(0); }
CActor* CLinkServices::PreviousFocusActor(CLevel& level) { return level.PreviousFocusActor(0); }

// Keeps no state between calls: each call starts again at the first match and walks to 'after'.
// With matches A, B and C, passing B stops the loop at B and one more step gives C.
CActor* CLinkServices::NextByRunTimeName(CLevel& level, const char* name, CActor* after)
{
    CLevel::CIteratorByRunTimeName it = level.IteratorByRunTimeName(name);
    if (after)
    {
        // If 'after' no longer carries the name, the walk runs to the end and the second test
        // keeps Next from being called there, so the caller's loop finishes instead of starting
        // over.
        while (!it.AtEnd() && it.Actor() != after)
            it = it.Next(name);
        if (!it.AtEnd())
            it = it.Next(name);
    }
    return it.Actor();
}

void CLinkServices::Narrate(const CActor* actor, const char* text)
{
    if (DebugSettings::Narrative.m_Narrate)
        x_printf("%s: %s\n", actor ? actor->IdText() : "-", text);
}

void NarrateLink(const CActor* actor, const char* format, ...)
{
    // The line is formatted even while narration is off, because that test belongs to Narrate and
    // a replacement may want the text regardless. The buffer lives on the stack, so a replacement
    // that keeps the text must copy it.
    char    text[512];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LinkServices().Narrate(actor, text);
}

CLinkServices& LinkServices() { return *s_pServices; }

// Ownership stays with the caller, who must keep the object alive while it is installed. Null
// stands for the defaults in both directions, so the result can be handed back to undo a change:
// installing A returns null, then B returns A, and passing A again returns B.
CLinkServices* SetLinkServices(CLinkServices* services)
{
    CLinkServices* was = s_pServices == &s_Default ? nullptr : s_pServices;
    s_pServices        = services ? services : &s_Default;
    return was;
}
