/*
 * Points one actor at another or at a numbered slot of a level, and sends a "hey" carrying a
 * sender, a third actor, a text and a number. Both events are filled key by key from a text file,
 * and keys they don't know go on to CLinkEvent. When applied, the fingering event first settles
 * which actor is meant, the link's target or one looked up by level and actor name, and then
 * branches on its kind. The notifying event chooses its third actor the same way, by kind, before
 * it calls the target.
 */
#include "links/events/FingerEvents.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/conditionals/GameLinkConditionals.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToFinger::m_MemberProperties[] = {
           {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToFinger, m_Kind)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToFinger, m_Flags)), nullptr},
           {"N", CProperty::TYPE_STRING, int(offsetof(CLinkEventToFinger, m_ActorName)), nullptr},
           {"L", CProperty::TYPE_STRING, int(offsetof(CLinkEventToFinger, m_LevelName)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToNotify::m_MemberProperties[] = {
    {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToNotify, m_Kind)), nullptr},
    {"M", CProperty::TYPE_STRING, int(offsetof(CLinkEventToNotify, m_Message)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToFinger::ParseProperty(CTextFileParser& p)
{
    if (!p.GetProperty(this, m_MemberProperties))
        return CLinkEvent::ParseProperty(p);
    // The level name is converted as soon as it is read, so CrossLevelActor later searches with a
    // data file name; with no game running the text stays as read.
    if (p == "L" && LinkGame())
        LinkGame()->ChangeToDataFileName(m_LevelName);
    return true;
}

CActor* CLinkEventToFinger::CrossLevelActor() const
{
    // Missing names only warn. The search still runs with the empty string, and Apply gives up if
    // it comes back null.
    if (m_ActorName.empty())
        GameServices::LogWarning("Finger (cross-level): missing actor name");
    if (m_LevelName.empty())
        GameServices::LogWarning("Finger (cross-level): missing level name");
    const char* name  = ResolvedLevelFileName(m_LevelName.c_str());
    CLevel*     level = LinkGame() ? LinkGame()->FindLevelByFileName(name) : nullptr;
    if (!level)
    {
        GameServices::LogWarning("Finger (cross-level): Could not find level '%s'", name);
        return nullptr;
    }
    CActor* actor = level->FindActor(m_ActorName.c_str());
    if (!actor)
        GameServices::LogWarning("Finger (cross-level): Could not find target actor '%s'", m_ActorName.c_str());
    return actor;
}

void CLinkEventToFinger::Apply(CActor*, CActor* source, CActor* target) const
{
    // One name alone is enough to select the cross-level form, and the link's own target is then
    // ignored.
    CActor* fingered = m_ActorName.empty() && m_LevelName.empty() ? target : CrossLevelActor();
    if (!fingered)
        return;
    NarrateLink(fingered, "Finger");
    if (m_Kind == 0)
    {
        // With bit 0 clear the source is told of the fingered actor, and without a source nothing
        // happens; with it set the roles are swapped.
        if (m_Flags & 1)
            fingered->HandleFingeredActor(source);
        else if (source)
            source->HandleFingeredActor(fingered);
    }
    else if (m_Kind >= 1 && m_Kind <= 5 && fingered->m_pLevel)
        fingered->m_pLevel->SetFingeredActor(m_Kind, fingered);
}

bool CLinkEventToNotify::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || LinkKeywords::GetFloat(p, "V", m_Value) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToNotify::Apply(CActor* other, CActor* source, CActor* target) const
{
    if (!target || !source)
        return;
    CActor* third = nullptr;
    // A kind other than 0 or 1 leaves the third actor null, as does a source without a record.
    if (m_Kind == 0)
        third = other;
    else if (m_Kind == 1)
    {
        const CLastFingeredActor* record = CLastFingeredActor::Find(*source);
        third                            = record ? record->m_Actor.get() : nullptr;
    }
    NarrateLink(target, "Hey!");
    target->HandleHey(*source, third, m_Message.empty() ? nullptr : m_Message.c_str(), m_Value);
}
