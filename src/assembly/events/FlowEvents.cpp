/*
 * Applies events that change the state of the game or of a single actor rather than draw anything.
 * Game-wide ones go through g_CorvaneGame and do nothing while it is null; the others work on the
 * target, which the lip-sync and door events first convert to the class they need. Properties are
 * read through per-class tables with CGameEvent as the fallback, and the lip-sync event adds one
 * key of its own. The cinema events work as a pair through two flags on the game object, start
 * raising the running flag and end swapping it for the ended flag.
 */
#include "assembly/events/FlowEvents.h"

#include "ai/BaseAI.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/GameEventParsing.h"
#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneOptions.h"
#include "rules/Door.h"
#include "rules/LipSyncManager.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
#define END                                                                                                            \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr                                                                                         \
    }
const CProperty CLinkEventToModeManagementOnOff::m_MemberProperties[] = {
    ROW(CLinkEventToModeManagementOnOff, "MMGT", TYPE_BOOL, m_Managed), END};
// The value is not used by Apply, but the row lets this class accept the key itself instead of
// passing it to the base class.
const CProperty CLinkEventStartCinema::m_MemberProperties[] = {ROW(CLinkEventStartCinema, "SCS", TYPE_BOOL, m_Setting),
                                                               END};
const CProperty CLinkEventEndCinema::m_MemberProperties[]   = {ROW(CLinkEventEndCinema, "ECS", TYPE_BOOL, m_Setting),
                                                               END};
const CProperty CLinkEventToChangeAspectRatio::m_MemberProperties[] = {
    ROW(CLinkEventToChangeAspectRatio, "ARC", TYPE_INT, m_Ratio), END};
// The sound key "LSS" is missing here on purpose: m_Sound is a CSoundInfo that has to be parsed
// from text, which ParseProperty does by hand.
const CProperty CLinkEventToPlayLipSyncAnim::m_MemberProperties[] = {
    ROW(CLinkEventToPlayLipSyncAnim, "MODE", TYPE_STRING, m_Mode),
    ROW(CLinkEventToPlayLipSyncAnim, "SC", TYPE_INT, m_Count), END};
const CProperty CLinkEventToOpenCloseDoor::m_MemberProperties[] = {
    ROW(CLinkEventToOpenCloseDoor, "DStt", TYPE_INT, m_State), END};
const CProperty CLinkEventToLockUnlockDoor::m_MemberProperties[] = {
    ROW(CLinkEventToLockUnlockDoor, "LStt", TYPE_INT, m_State), END};
#undef ROW
#undef END
#pragma GCC diagnostic pop

// Each Make returns a new event with its header defaults, and the caller receives the raw pointer.
CLinkEvent* CLinkEventToStartNewGame::Make() { return new CLinkEventToStartNewGame; }
CLinkEvent* CLinkEventToStartLoadedGame::Make() { return new CLinkEventToStartLoadedGame; }
CLinkEvent* CLinkEventXBOXDashboard::Make() { return new CLinkEventXBOXDashboard; }
CLinkEvent* CLinkEventToModeManagementOnOff::Make() { return new CLinkEventToModeManagementOnOff; }
CLinkEvent* CLinkEventStartCinema::Make() { return new CLinkEventStartCinema; }
CLinkEvent* CLinkEventEndCinema::Make() { return new CLinkEventEndCinema; }
CLinkEvent* CLinkEventToSurpressDeathcam::Make() { return new CLinkEventToSurpressDeathcam; }
CLinkEvent* CLinkEventToChangeAspectRatio::Make() { return new CLinkEventToChangeAspectRatio; }
CLinkEvent* CLinkEventToPlayLipSyncAnim::Make() { return new CLinkEventToPlayLipSyncAnim; }
CLinkEvent* CLinkEventToOpenCloseDoor::Make() { return new CLinkEventToOpenCloseDoor; }
CLinkEvent* CLinkEventToLockUnlockDoor::Make() { return new CLinkEventToLockUnlockDoor; }

bool CLinkEventToModeManagementOnOff::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
bool CLinkEventStartCinema::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
bool CLinkEventEndCinema::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
bool CLinkEventToChangeAspectRatio::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
bool CLinkEventToOpenCloseDoor::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
bool CLinkEventToLockUnlockDoor::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}
// Tries three places in turn: the table, the "LSS" key, then the base class. A new plain member
// needs only a table row, while one that needs converting belongs beside "LSS".
bool CLinkEventToPlayLipSyncAnim::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
        return true;
    // A temporary holds the raw text, since the sound description must go through
    // CSoundInfo::Parse before it can be stored.
    x_std::string sound;
    if (p.Get("LSS", &sound))
    {
        m_Sound.Parse(sound.c_str());
        return true;
    }
    return CGameEvent::ParseProperty(p);
}

void CLinkEventToStartNewGame::Apply(CActor*, CActor*, CActor*) const
{
    if (g_CorvaneGame)
        g_CorvaneGame->StartNewGame();
}

void CLinkEventToStartLoadedGame::Apply(CActor*, CActor*, CActor*) const
{
    if (g_CorvaneGame)
        g_CorvaneGame->StartLoadedGame();
}

void CLinkEventToModeManagementOnOff::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // Both settings get the same value, so switching management off also clears the updated
    // setting.
    target->SetModeIsManaged(m_Managed);
    target->SetModeUpdated(m_Managed);
}

void CLinkEventStartCinema::Apply(CActor*, CActor* source, CActor*) const
{
    // Raised whether or not there is a source, so a cinema started without one still counts as
    // running.
    if (g_CorvaneGame)
        g_CorvaneGame->m_CinemaRunning = 1;
    if (source)
    {
        // The source keeps updating through the cinema.
        source->m_Flags |= FLAG_UPDATES_IN_CINEMA;
        // The flag is OR-ed in above, keeping the source's other bits, and the never-updates
        // setting is removed as its opposite. The end event does not undo either change.
        source->RemovePublicSetting(CActor::PUBLIC_NEVER_UPDATES);
    }
}

void CLinkEventEndCinema::Apply(CActor*, CActor*, CActor*) const
{
    if (!g_CorvaneGame)
        return;
    // The end is recorded separately from the running flag, so a cinema that has finished can be
    // told from one that never ran. Nothing in these events resets m_CinemaEnded.
    g_CorvaneGame->m_CinemaRunning = 0;
    g_CorvaneGame->m_CinemaEnded   = 1;
}

void CLinkEventToChangeAspectRatio::Apply(CActor*, CActor*, CActor* target) const
{
    // The options belong to the game, so the target is only a condition: without one the picture
    // is left alone.
    CCorvaneOptions* options = g_CorvaneGame ? g_CorvaneGame->m_pOptions : nullptr;
    if (!target || !options)
        return;
    // Values other than 0 and 1 keep the current ratio; 2, for example, calls neither setter.
    if (m_Ratio == 0)
        options->SetAspectRatio_4_3();
    else if (m_Ratio == 1)
        options->SetAspectRatio_16_9();
}

void CLinkEventToPlayLipSyncAnim::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseAI*       ai    = ActorAs<CBaseAI>(target);
    // The dynamic_cast gives null for a level of another class, and also for a null m_pLevel, so
    // the single test below covers every failed step.
    CCorvaneLevel* level = ai ? dynamic_cast<CCorvaneLevel*>(ai->m_pLevel) : nullptr;
    if (!level || !level->m_pLipSyncManager)
        return;
    CLipSyncManager::CLipSyncInfo info;
    info.m_Speaker  = ai;
    info.m_ModeName = m_Mode;
    info.m_Sound    = m_Sound;
    // Shifted up by one: the default count of 0 becomes 1, and 2 becomes 3.
    info.m_LoadFlag = m_Count + 1;
    level->m_pLipSyncManager->AddLipSyncInfo(info);
}

void CLinkEventToOpenCloseDoor::Apply(CActor* other, CActor*, CActor* target) const
{
    CDoor* door = ActorAs<CDoor>(target);
    if (!door)
        return;
    // Any nonzero state closes, and a missing "DStt" leaves 0, which opens. Only opening is told
    // about the other actor.
    if (m_State == 0)
        door->OpenDoor(other);
    else
        door->CloseDoor();
}

void CLinkEventToLockUnlockDoor::Apply(CActor*, CActor*, CActor* target) const
{
    CDoor* door = ActorAs<CDoor>(target);
    if (!door)
        return;
    // As with opening, the default of 0 is the permissive case: an event without "LStt" unlocks
    // the door, and 1 or any other nonzero value locks it.
    if (m_State == 0)
        door->UnlockDoor();
    else
        door->LockDoor();
}
