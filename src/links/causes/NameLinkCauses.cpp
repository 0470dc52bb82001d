/*
 * Matches names against the keys given to a link, where an empty name key puts no condition on the
 * name. The name to test comes from the details pointer, the link services, the owner's path, the
 * video manager or a static that is set around the raising of the cause. Keys that hold file names
 * pass through GetDataFileName while parsing, so the other side must already be in the game's form
 * when it is compared.
 */
#include "links/causes/NameLinkCauses.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "game/cinema/PerformanceGroup.h"
#include "links/LinkServices.h"
#include "links/causes/ActorLinkCauses.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cstring>

namespace
{
// Null counts as empty, so callers can pass unset names straight in, and two nulls are equal.
bool SameName(const char* a, const char* b) { return x_stricmp(a ? a : "", b ? b : "") == 0; }
} // namespace

bool CNamedLinkCause::ParseProperty(CTextFileParser& p)
{
    // The derived class picks the key and its form in its constructor; only file names are
    // converted.
    return (m_FileName ? GetDataFileName(p, m_Key, m_Name) : p.Get(m_Key, &m_Name)) || CLinkCause::ParseProperty(p);
}

bool CNamedLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const char* name = static_cast<const char*>(details);
    // An empty key passes before the name is looked at, so a null name is accepted here even when
    // m_NeedsName is set.
    if (m_Name.empty())
        return true;
    return (name || !m_NeedsName) && SameName(name, m_Name.c_str());
}

bool CModeChangeLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("Old", &m_Old) || p.Get("New", &m_New) || CLinkCause::ParseProperty(p);
}

bool CModeChangeLinkCause::Matches(const CActor& changed, const void* oldMode) const
{
    // The old mode is handed in, but the new one is read from the actor, so the cause must be
    // raised after the actor has changed mode.
    return (m_Old.empty() || SameName(static_cast<const char*>(oldMode), m_Old.c_str())) &&
           (m_New.empty() || SameName(LinkServices().ModeName(changed), m_New.c_str()));
}

bool CModeChangeLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const
{
    return owner && Matches(*owner, details);
}

bool CParentModeChangeLinkCause::ConditionIsTrue(const CActor* other, const CActor*, const void* details) const
{
    return other && Matches(*other, details);
}

// Trigger sets this around its HandleCause call; at null, a cause with a name set fails.
const CPerformanceGroup* CPerformanceEndedLinkCause::m_PerformanceGroupToCheck = nullptr;

bool CPerformanceEndedLinkCause::ParseProperty(CTextFileParser& p)
{
    return GetDataFileName(p, "Name", m_Name) || CLinkCause::ParseProperty(p);
}

bool CPerformanceEndedLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void*) const
{
    if (m_Name.empty())
        return true;
    const CPerformanceGroup* g = m_PerformanceGroupToCheck;
    // A group with an empty name cannot match a set key.
    return g && *g->Name() && SameName(g->Name(), m_Name.c_str());
}

void CPerformanceEndedLinkCause::Trigger(CPerformanceGroup& group, CActor& actor)
{
    // HandleCause gets null details here, so the group reaches ConditionIsTrue through the static.
    // Resetting it afterwards keeps a later test from reading a group that may be gone.
    m_PerformanceGroupToCheck = &group;
    actor.HandleCause(CAUSE_PERFORMANCE_ENDED, nullptr, nullptr);
    m_PerformanceGroupToCheck = nullptr;
}

bool CVideoStreamLinkCause::ParseProperty(CTextFileParser& p)
{
    return GetDataFileName(p, "VN", m_VideoName) || CLinkCause::ParseProperty(p);
}

bool CVideoStreamLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void*) const
{
    if (m_VideoName.empty())
        return true;
    // A set key fails when there is no manager or it gives no file name.
    const char* playing = g_pStreamingVideoManager ? g_pStreamingVideoManager->FileName() : nullptr;
    if (!playing)
        return false;
    // The name less its extension; a name shorter than one is an empty prefix.
    const size_t length = m_VideoName.size() >= 4 ? m_VideoName.size() - 4 : 0;
    // Only a prefix is compared: for a key of intro.abc, nine characters long, five are tested, so
    // whatever follows intro in the playing name has no effect.
    return x_strnicmp(playing, m_VideoName.c_str(), int(length)) == 0;
}

bool CPathNodeLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("Node", &m_Node) || p.Get("PN", &m_PathName) || CLinkCause::ParseProperty(p);
}

bool CPathNodeLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const
{
    // The owner needs a path even when neither key is set.
    const CActorPath* held = owner ? CActorPath::Find(*owner) : nullptr;
    const CPath*      path = held ? held->m_pPath : nullptr;
    if (!path)
        return false;
    if (m_Node != 0)
    {
        // The key counts from 1 and node indices from 0, so a key of 3 waits for index 2. A key of
        // 0 skips the node test.
        int wanted = m_Node - 1, reached = -1;
        // A node index handed in takes precedence over the follower's record.
        if (details)
            reached = *static_cast<const int*>(details);
        else
        {
            // The owner cannot be null here, since the path was found through it.
            const CPathFollower* follower = CPathFollower::Find(*owner);
            if (!follower)
                return false;
            reached = m_Arrival ? follower->m_ArrivedAtNode : follower->m_DepartedFromNode;
            // The last node's index depends on the path, so it is looked up at test time rather
            // than when parsing.
            if (m_Node < 0)
                wanted = path->LastNodeIndex();
        }
        if (wanted != reached)
            return false;
    }
    return m_PathName.empty() || SameName(path->m_Name.c_str(), m_PathName.c_str());
}
