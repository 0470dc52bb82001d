/*
 * Answers questions about the game around an actor: its controllers, language, a level's state and
 * the time of day. Settings are read key by key, with unknown keys passed to the base class, and
 * the IsTrue methods look up the live game state when called. Level names go through
 * ResolvedLevelFileName at test time, so "<finger>" follows the current choice. Times are turned
 * into minutes while parsing, which lets the time test work on plain integers.
 */
#include "links/conditionals/GameLinkConditionals.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/LinkComparisons.h"
#include "links/LinkServices.h"

// Reads two runs of digits split by a colon: "T1:30" gives 1 * 60 + 30 = 90. Hours and minutes
// have no upper limit of their own, so "25:75" is accepted as 1575. A null pointer gives -1.
int MinutesInHHMM(const char* s)
{
    if (!s)
        return -1;
    if (*s == 'T' || *s == 't')
        s++;
    // Each part is digits that fit an integer; the total must fit too.
    long long parts[2] = {0, 0};
    for (int i = 0; i < 2; i++)
    {
        if (*s < '0' || *s > '9')
            return -1;
        while (*s >= '0' && *s <= '9')
        {
            parts[i] = parts[i] * 10 + (*s++ - '0');
            // Testing after each digit keeps the part small enough that the next multiplication by
            // 10 cannot overflow the long long.
            if (parts[i] > 0x7FFFFFFF)
                return -1;
        }
        // The colon is consumed only after the first part. After the second, s stays on the
        // character behind the digits, which must be the end of the string for the time to be
        // accepted.
        if (i == 0 && *s++ != ':')
            return -1;
    }
    const long long minutes = parts[0] * 60 + parts[1];
    return *s || minutes > 0x7FFFFFFF ? -1 : int(minutes);
}

bool IsSpecialFingerLevelName(const char* name) { return name && x_stricmp(name, "<finger>") == 0; }

const char* ResolvedLevelFileName(const char* name)
{
    // A null name is also returned as it is, so a caller that reads the result must pass a real
    // string.
    if (!IsSpecialFingerLevelName(name))
        return name;
    const char* fingered = LinkGame() ? LinkGame()->FingeredLevelFileName() : "";
    if (!fingered || !*fingered)
    {
        GameServices::LogWarning("Special level name %s was specified but there was no fingered level.", "<finger>");
        return "";
    }
    return fingered;
}

bool CControllerLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("B", &m_Mask) || CLinkConditional::ParseProperty(p);
}

bool CControllerLinkConditional::IsTrue(CActor&) const
{
    // Codes from 6 up are true even when there are no controllers, which is why this comes before
    // the lookup.
    if (m_Comparison >= 6)
        return true;
    const CGameControllers* c = LinkControllers();
    if (!c)
        return false;
    const u32 mask  = m_Mask;
    u32       state = 0;
    // Half the code picks the state and its lowest bit picks the test: even needs any masked bit,
    // odd needs all of them. Code 3 gives 3 / 2 = 1, the used mask, and requires every bit in "B".
    // With an empty mask the even codes are false and the odd ones true.
    switch (m_Comparison / 2)
    {
    case 0:
        state = c->m_connectedMask;
        break;
    case 1:
        state = c->m_usedMask;
        break;
    default:
        state = ~c->m_disabledMask;
        break;
    }
    return m_Comparison % 2 == 0 ? (state & mask) != 0 : (state & mask) == mask;
}

bool CLanguageLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("L", &m_Languages) || p.Get("V", &m_VideoSignal) ||
           CLinkConditional::ParseProperty(p);
}

bool CLanguageLinkConditional::IsTrue(CActor&) const
{
    // No languages listed means no language test; only the video signal then decides.
    if (m_Languages)
    {
        int n = GameServices::CurrentLanguage();
        if (n == 0)
            n = 1;
        // Language n is bit n - 1, so "L" 5 (binary 101) holds languages 1 and 3. The range test
        // comes first because shifting a 32-bit value by a negative count or by 32 or more is
        // undefined.
        const bool in = n >= 1 && n <= 32 && (u32(m_Languages) >> (n - 1) & 1);
        if ((m_Comparison == 0 && !in) || (m_Comparison == 1 && in))
            return false;
    }
    // This console's video signal is always 0.
    return m_VideoSignal == 0 || (m_VideoSignal & 1);
}

bool CLevelLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Flags) || p.Get("LN", &m_LevelFileName) || CLinkConditional::ParseProperty(p);
}

namespace
{
// An actor whose private flags do not say it has ended.
bool IsLive(const CActor* a) { return a && !(a->m_PrivateFlags & CActor::PRIVATE_ENDED); }
} // namespace

bool CLevelLinkConditional::IsTrue(CActor& target) const
{
    // With no flags there is nothing to ask, and the answer is false rather than true.
    if (m_Flags == 0)
        return false;
    CLinkServices& s       = LinkServices();
    CLevel*        level   = target.m_pLevel;
    CLevel*        standby = nullptr;
    const char*    name    = ResolvedLevelFileName(m_LevelFileName.c_str());
    // An empty name keeps the target's own level and leaves standby null, so ON_STANDBY can only
    // succeed with a name. A given name replaces the target's level even when no such level is
    // found.
    if (*name)
    {
        level   = LinkGame() ? LinkGame()->FindLevelByFileName(name) : nullptr;
        standby = LinkGame() ? LinkGame()->FindStandbyLevelByFileName(name) : nullptr;
    }
    if ((m_Flags & ACTIVE) && (!level || standby))
        return false;
    if ((m_Flags & ON_STANDBY) && !standby)
        return false;
    // One live player and one live camera are enough. A missing level skips both loops, leaves
    // both answers false and so fails the test.
    if (m_Flags & HAS_PLAYER_CAMERA)
    {
        bool player = false, camera = false;
        for (int i = 0; level && i < s.PlayerCount(*level); i++)
            player = player || IsLive(s.Player(*level, i));
        for (int i = 0; level && !camera && i < 8; i++)
            camera = IsLive(s.Camera(*level, i));
        if (!player || !camera)
            return false;
    }
    // Without a game no change counts as pending. Asking for both LEVEL_CHANGE and NO_LEVEL_CHANGE
    // can never succeed, since one of the two tests fails.
    const bool levelChange = LinkGame() && LinkGame()->HasPendingLevelChange();
    if ((m_Flags & LEVEL_CHANGE) && !levelChange)
        return false;
    if ((m_Flags & NO_LEVEL_CHANGE) && levelChange)
        return false;
    return true;
}

bool CTimeOfDayLinkConditional::ParseProperty(CTextFileParser& p)
{
    x_std::string text;
    if (p.Get("T1", &text))
    {
        m_T1 = MinutesInHHMM(text.c_str());
        if (m_T1 < 0)
        {
            GameServices::LogWarning("Conditional: time of day - invalid first time: '%s'", text.c_str());
            m_T1 = 0;
        }
        // Keeps the two keys independent of order. "T1" 8:00 alone sets both ends to 480; a valid
        // "T2" of 9:30 makes the end 570 and stops it following, whichever key is read first.
        if (m_T2FollowsT1)
            m_T2 = m_T1;
        return true;
    }
    if (p.Get("T2", &text))
    {
        m_T2          = MinutesInHHMM(text.c_str());
        m_T2FollowsT1 = m_T2 < 0;
        if (m_T2 < 0 && !text.empty())
            GameServices::LogWarning("Conditional: time of day - invalid second time: '%s'", text.c_str());
        if (m_T2FollowsT1)
            m_T2 = m_T1;
        return true;
    }
    return p.Get("C", &m_Comparison) || CLinkConditional::ParseProperty(p);
}

bool CTimeOfDayLinkConditional::IsTrue(CActor& target) const
{
    const ActorChannels::CLevelChannelState* state = ActorChannels::LevelState(target);
    if (!state)
        return false;
    const CGeneralClock& clock  = state->m_Clock;
    const int            now    = clock.m_Time.m_Hours * clock.m_MinutesPerHour + clock.m_Time.m_Minutes;
    // An end before the start means the span runs past midnight. From 22:00 (1320) to 6:00 (360),
    // 23:00 (1380) is within and 12:00 (720) is not. Both ends belong to the span.
    const bool           over   = m_T2 < m_T1;
    const bool           within = over ? (now >= m_T1 || now <= m_T2) : (now >= m_T1 && now <= m_T2);
    switch (m_Comparison)
    {
    case 0:
        return within;
    case 1:
        return !within;
    case 2:
        return now < m_T1;
    case 3:
        return now < m_T1 || within;
    case 4:
        return now > m_T2;
    case 5:
        return within || now > m_T2;
    default:
        return false;
    }
}
