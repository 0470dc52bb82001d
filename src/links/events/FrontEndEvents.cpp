/*
 * Lets links set the game's language, load or unload a text group and control the streamed video.
 * Each event reads its members through a property table and passes unknown keys to CLinkEvent.
 * Applying one forwards the request to the game, the text groups or the global video manager, and
 * does nothing when that service is absent. The language and text events use the target only for
 * narration, while the video event needs it for its level and volume.
 */
#include "links/events/FrontEndEvents.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/text/TextGroup.h"
#include "data/text/TextGroups.h"
#include "game/Game.h"
#include "game/Languages.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "ps2render/video/StreamingVideoManager.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds one table row from a class, a key, a type and a member, so that the offset is taken from
// the class named in the row. Each table must end with the null row, which is written out by hand.
#define ROW(C, key, type, member)                                                                                      \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(C, member)), nullptr                                                        \
    }
const CProperty CLanguageLinkEvent::m_MemberProperties[] = {
    ROW(CLanguageLinkEvent, "A", TYPE_INT, m_Action),
    ROW(CLanguageLinkEvent, "L", TYPE_INT, m_Language),
    {nullptr, 0, 0, nullptr},
};
const CProperty CTextLinkEvent::m_MemberProperties[] = {
    ROW(CTextLinkEvent, "A", TYPE_INT, m_Action),
    {nullptr, 0, 0, nullptr},
};
const CProperty CVideoStreamLinkEvent::m_MemberProperties[] = {
    ROW(CVideoStreamLinkEvent, "A", TYPE_INT, m_Action),
    ROW(CVideoStreamLinkEvent, "VN", TYPE_STRING, m_Name),
    ROW(CVideoStreamLinkEvent, "V", TYPE_FLOAT, m_Volume),
    ROW(CVideoStreamLinkEvent, "Fnc", TYPE_INT, m_Function),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

bool CLanguageLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLanguageLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    // Language 0 is passed over silently, unlike the numbers out of range below, which are logged.
    if (!(m_Action & 0x1) || m_Language == 0)
        return;
    // Only the nine languages have records.
    if (m_Language < 0 || m_Language >= Languages::COUNT)
    {
        GameServices::LogWarning("Language: %d is not a language; the language is unchanged", m_Language);
        return;
    }
    const Languages::LanguageType language = Languages::LanguageType(m_Language);
    NarrateLink(target, "Language: %s", Languages::Info(language).name);
    if (LinkGame())
        LinkGame()->SetLanguage(language);
}

bool CTextLinkEvent::ParseProperty(CTextFileParser& p)
{
    // The text id reads its two keys itself, so they have no rows in the table.
    return p.GetProperty(this, m_MemberProperties) || m_TextId.ParseProperty(p, "w_tf", "w_tn") ||
           CLinkEvent::ParseProperty(p);
}

void CTextLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    const CTextGroups* groups = GameServices::TextGroups();
    CTextGroup*        group  = groups ? groups->Group(m_TextId.m_Group) : nullptr;
    if (!group)
        return;
    // Unloading comes before loading, so an action with both bits, 0x3, reloads the group and
    // leaves it loaded.
    if (m_Action & UNLOAD)
    {
        NarrateLink(target, "Unload text group '%s'", group->m_FileName.c_str());
        group->Unload();
    }
    if (m_Action & LOAD)
    {
        NarrateLink(target, "Load text group '%s'", group->m_FileName.c_str());
        group->Load(nullptr);
    }
}

bool CVideoStreamLinkEvent::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
    {
        // GetMember has already stored the raw name, which is replaced here by its full data file
        // name. An empty name must stay empty, because Apply takes it as a request to resume.
        if (p == "VN" && !m_Name.empty())
            m_Name = GameServices::DataFileName(m_Name.c_str());
        return true;
    }
    return CLinkEvent::ParseProperty(p);
}

float CVideoStreamLinkEvent::Volume(const CActor& target) const
{
    if (m_Function == 0)
        return m_Volume;
    // The function number is used directly as the memory index: 3 reads m_Memory[3] and ignores
    // m_Volume. The range check keeps other numbers, such as 6 or -1, away from the array; they
    // give 1.0.
    if (m_Function >= 1 && m_Function <= 5)
        return ActorChannels::LevelCalculator(target).m_Memory[m_Function];
    return 1.0f;
}

void CVideoStreamLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Video");
    CStreamingVideoManager* video = g_pStreamingVideoManager;
    if (!video)
        return;
    switch (m_Action)
    {
    case PLAY:
    case PLAY_BEHIND:
    {
        const float volume = Volume(*target);
        // Without a name, both play actions resume the paused video; the volume and the choice of
        // background are not applied.
        if (m_Name.empty())
        {
            video->UnPause();
            break;
        }
        // The level's end-of-stream handler is set before playback is attempted, so it is already
        // in place when the video starts.
        if (target->m_pLevel)
            target->m_pLevel->SetHandlerForEndOfVideoStream();
        // The background mode is set only once Play has succeeded, and it is set both ways, so a
        // plain PLAY turns off what an earlier PLAY_BEHIND turned on.
        if (!video->Play(m_Name.c_str(), target->m_pLevel, volume))
            GameServices::LogWarning("Could not play video: %s", m_Name.c_str());
        else
            video->SetBackgroundRender(m_Action == PLAY_BEHIND);
        break;
    }
    case STOP:
        video->Stop();
        break;
    case PAUSE:
        video->Pause();
        break;
    case HIDE:
        video->Hide();
        break;
    default:
        break;
    }
}
