/*
 * Reads message and HUD events from their property blocks and carries them out on the level, a HUD
 * or the game object. Parsing takes one property per call: the member table is tried first, then
 * the keys that need converting, such as fonts and text ids, and what nobody claims goes to
 * CGameEvent. Text is kept as an id and looked up when the event is applied, while font names
 * become indices during parsing. Apply mostly finds its receiver through the target's level, but
 * the loading screen goes to g_CorvaneGame and a particle brings its own level.
 */
#include "assembly/events/MessageEvents.h"

#include "actors/engine/HUD.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/GameEventParsing.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// These classes have virtual functions, so offsetof on them is only conditionally supported; that
// is why the warning is switched off around the tables.
#define ROW GAME_EVENT_PROPERTY
// The tables are handed over without a length, so the row with the null tag has to stay last.
#define END                                                                                                            \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr                                                                                         \
    }
// "Font", "w_tf" and "w_tn" have no row because their values are converted in ParseProperty
// instead of being stored as read.
const CProperty CLinkEventFinalDisplayMessage::m_MemberProperties[] = {
    ROW(CLinkEventFinalDisplayMessage, "Time", TYPE_FLOAT, m_Time),
    ROW(CLinkEventFinalDisplayMessage, "Scal", TYPE_FLOAT, m_Scale),
    ROW(CLinkEventFinalDisplayMessage, "ScrX", TYPE_FLOAT, m_X),
    ROW(CLinkEventFinalDisplayMessage, "ScrY", TYPE_FLOAT, m_Y),
    ROW(CLinkEventFinalDisplayMessage, "Horz", TYPE_INT, m_Horizontal),
    ROW(CLinkEventFinalDisplayMessage, "Vert", TYPE_INT, m_Vertical),
    ROW(CLinkEventFinalDisplayMessage, "SB", TYPE_INT, m_SB),
    END,
};
// The offsets reach into the nested m_Information, so these values land directly in the block that
// Apply copies. Colour, history item, text id and font name need converting and are read in
// ParseProperty.
const CProperty CDialogMessageEvent::m_MemberProperties[] = {
    ROW(CDialogMessageEvent, "dm_t", TYPE_INT, m_Information.m_Type),
    ROW(CDialogMessageEvent, "dm_x", TYPE_FLOAT, m_Information.m_X),
    ROW(CDialogMessageEvent, "dm_y", TYPE_FLOAT, m_Information.m_Y),
    ROW(CDialogMessageEvent, "w_sx", TYPE_FLOAT, m_Information.m_ScaleX),
    ROW(CDialogMessageEvent, "w_sy", TYPE_FLOAT, m_Information.m_ScaleY),
    ROW(CDialogMessageEvent, "dm_l", TYPE_FLOAT, m_Information.m_Life),
    ROW(CDialogMessageEvent, "dm_h", TYPE_INT, m_Information.m_Height),
    ROW(CDialogMessageEvent, "dm_n", TYPE_STRING, m_Information.m_N),
    ROW(CDialogMessageEvent, "dm_p", TYPE_STRING, m_Information.m_P),
    ROW(CDialogMessageEvent, "dm_b", TYPE_STRING, m_Information.m_B),
    ROW(CDialogMessageEvent, "RO", TYPE_U8, m_Information.m_RO),
    END,
};
// The positions are x, y pairs: text i uses elements 2 * i and 2 * i + 1, which Apply relies on.
const CProperty CLinkEventToSetLoadingScreen::m_MemberProperties[] = {
    ROW(CLinkEventToSetLoadingScreen, "BFNm", TYPE_STRING, m_Background),
    ROW(CLinkEventToSetLoadingScreen, "titx", TYPE_FLOAT, m_Positions[0]),
    ROW(CLinkEventToSetLoadingScreen, "tity", TYPE_FLOAT, m_Positions[1]),
    ROW(CLinkEventToSetLoadingScreen, "ln1x", TYPE_FLOAT, m_Positions[2]),
    ROW(CLinkEventToSetLoadingScreen, "ln1y", TYPE_FLOAT, m_Positions[3]),
    ROW(CLinkEventToSetLoadingScreen, "ln2x", TYPE_FLOAT, m_Positions[4]),
    ROW(CLinkEventToSetLoadingScreen, "ln2y", TYPE_FLOAT, m_Positions[5]),
    END,
};
const CProperty CLinkEventToAddBossToHUD::m_MemberProperties[] = {
    ROW(CLinkEventToAddBossToHUD, "MinS", TYPE_FLOAT, m_MinScale),
    ROW(CLinkEventToAddBossToHUD, "MaxS", TYPE_FLOAT, m_MaxScale),
    END,
};
const CProperty CLinkEventToDisableHUD::m_MemberProperties[] = {
    ROW(CLinkEventToDisableHUD, "Disa", TYPE_BOOL, m_Disable),
    ROW(CLinkEventToDisableHUD, "WhHD", TYPE_INT, m_WhichHUD),
    END,
};
#undef ROW
#undef END
#pragma GCC diagnostic pop

namespace
{
// Without text groups the result is an empty string, not null, so it can still go to a "%s"
// format.
const char* MessageGroupText(u32 id)
{
    const CTextGroups* groups = GameServices::TextGroups();
    return groups ? groups->Text(id) : "";
}

// A font name as the game's font index (loading the font when it is new).
s32 FontIndex(CTextFileParser& p)
{
    const char* name = p.Value();
    CGame*      game = LinkGame();
    // Index 0 stands in when the name is missing or empty, or when there is no game or font list
    // yet.
    return name && *name && game && game->m_pFonts ? game->m_pFonts->Add(name, -1) : 0;
}

// The target only serves to find the level: the HUD is that of player 0, whoever the target is.
// Null comes back when there is no target, no level or no CPlayer in that place, so callers test
// the result.
CPlayerHUD* PlayerZeroHUD(CActor* target)
{
    CPlayer* player = target && target->m_pLevel ? ActorAs<CPlayer>(target->m_pLevel->Player(0)) : nullptr;
    return player ? player->HUD() : nullptr;
}
} // namespace

// ---- "DM:T" -----------------------------------------------------------------

CLinkEvent* CLinkEventFinalDisplayMessage::Make() { return new CLinkEventFinalDisplayMessage; }

bool CLinkEventFinalDisplayMessage::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties) || m_TextId.ParseProperty(p, "w_tf", "w_tn"))
        return true;
    if (p == "Font")
    {
        // Resolved while parsing, so the game's font list has to exist by then; otherwise the
        // event keeps index 0.
        m_Font = FontIndex(p);
        return true;
    }
    return CGameEvent::ParseProperty(p);
}

// Looked up on each call, so the text comes from the groups present when the event is applied, not
// when it was parsed.
const char* CLinkEventFinalDisplayMessage::GetTextMessage() const { return MessageGroupText(m_TextId.m_Id); }

// Fills one info block and adds it to the timed buffer of each player who is not hidden. With two
// players, one of them hidden, one message is added, and this call leaves nothing behind for the
// hidden one.
void CLinkEventFinalDisplayMessage::AddToPlayers(CLevel* level) const
{
    if (!level)
        return;
    CTimedMessageBuffer::CMessageInfo info;
    info.m_DisplayTime         = m_Time;
    info.m_Text                = GetTextMessage();
    info.m_pLevel              = level;
    info.m_X                   = m_X;
    info.m_Y                   = m_Y;
    info.m_HorizontalAlignment = m_Horizontal;
    info.m_VerticalAlignment   = m_Vertical;
    info.m_Scale               = m_Scale;
    info.m_FontId              = m_Font;
    for (int i = 0; i < level->PlayerCount(); ++i)
    {
        CPlayer* player = ActorAs<CPlayer>(level->Player(i));
        if (player && !player->IsHidden())
            player->TimedMessageBuffer().AddMessage(info);
    }
}

void CLinkEventFinalDisplayMessage::Apply(CActor*, CActor*, CActor* target) const
{
    // Narrated before the level is looked up, so the line is written even when there is no target
    // and no message follows.
    NarrateLink(target, "Display timed message for %5.2fs: '%s'", double(m_Time), GetTextMessage());
    AddToPlayers(target ? target->m_pLevel : nullptr);
}

void CLinkEventFinalDisplayMessage::Apply(CParticle* particle) const
{
    // A particle is not an actor, so the narration gets no target to name.
    NarrateLink(nullptr, "Display particle timed message for %5.2fs: '%s'", double(m_Time), GetTextMessage());
    AddToPlayers(particle ? particle->Level() : nullptr);
}

// ---- "Display message" ------------------------------------------------------

CLinkEvent* CBromLinkEventToDisplayMessage::Make() { return new CBromLinkEventToDisplayMessage; }

// Marked once: marking on every application would grow the text without end.
void CBromLinkEventToDisplayMessage::MarkAsDebug() const
{
    if (m_Marked)
        return;
    m_Marked = true;
    // AddToString changes the event while Apply is const, hence the cast. That is only defined
    // because Make creates the object as non-const.
    const_cast<CBromLinkEventToDisplayMessage*>(this)->AddToString("\n(debug)");
}

void CBromLinkEventToDisplayMessage::Apply(CActor* other, CActor* source, CActor* target) const
{
    // Marking comes before the base call so that the suffix is already in place at the first
    // application.
    MarkAsDebug();
    CLinkEventToDisplayMessage::Apply(other, source, target);
}

void CBromLinkEventToDisplayMessage::Apply(CParticle* particle) const
{
    MarkAsDebug();
    CLinkEventToDisplayMessage::Apply(particle);
}

// ---- "dmsg" -----------------------------------------------------------------

CDialogMessageEvent::CDialogMessageEvent()
{
    // Defaults for a block that leaves the keys out; ParseProperty overwrites them one by one.
    m_Information.m_X          = 116.0f;
    m_Information.m_Y          = 336.0f;
    m_Information.m_Life       = 300.0f;
    m_Information.m_Height     = 5;
    m_Information.m_Font       = 1;
    // Points into this same object. A member-wise copy of the event would still point at the first
    // event's m_Sound, and the copy of m_Information made in Apply carries the pointer along, so
    // the event has to live as long as that pointer is used.
    m_Information.m_pPlaySound = &m_Sound;
}

CLinkEvent* CDialogMessageEvent::Make() { return new CDialogMessageEvent; }

bool CDialogMessageEvent::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
        return true;
    int colour = 0;
    if (p.Get("w_fc", &colour))
    {
        // The lowest byte is the first component and the top byte is dropped, with the fourth
        // component fixed at 255. For example 0x00FF8040 becomes color(64, 128, 255, 255).
        const u32 c               = (u32)colour;
        m_Information.m_FontColor = color(u8(c), u8(c >> 8), u8(c >> 16), 255);
        return true;
    }
    // This helper lives for one property only, while "dmhf" and "dmhi" arrive in separate calls.
    // It therefore starts from the id stored so far and its result is written back, which makes
    // m_Information the carrier between the two keys.
    CHistoryItem history;
    history.SetHistoryItem((u32)m_Information.m_HistoryItem);
    if (history.ParseProperty(p, "dmhf", "dmhi"))
    {
        m_Information.m_HistoryItem = (s32)history.m_Id;
        return true;
    }
    // Goes to the base before m_Sound is asked, since the sound is a link event too and would
    // otherwise be offered this event's own key.
    if (p == "e_d")
        return CGameEvent::ParseProperty(p);
    if (m_TextId.ParseProperty(p, "w_tf", "w_tn"))
    {
        // Apply copies m_Information alone, so the id has to be mirrored there after each change.
        m_Information.m_TextId = (s32)m_TextId.m_Id;
        return true;
    }
    if (m_Sound.ParseProperty(p))
        return true;
    if (p == "w_fn")
    {
        m_Information.m_Font = FontIndex(p);
        return true;
    }
    return CGameEvent::ParseProperty(p);
}

void CDialogMessageEvent::Apply(CActor*, CActor* source, CActor* target) const
{
    CCorvaneLevel* level = target ? dynamic_cast<CCorvaneLevel*>(target->m_pLevel) : nullptr;
    if (!level)
        return;
    // A local copy, because Apply is const and the source's layer can differ from one application
    // to the next. Without a source the layer keeps the value it has in m_Information.
    CDialogMessage::CInformation info = m_Information;
    // The actor keeps no display-layer byte of its own: HUD actors are the
    // ones on layer 2.
    if (source)
        info.m_SourceDisplayLayer = dynamic_cast<CHUD*>(source) ? 2 : 0;
    level->AddDialogMessage(info);
}

// ---- "LScr" -----------------------------------------------------------------

CLinkEvent* CLinkEventToSetLoadingScreen::Make() { return new CLinkEventToSetLoadingScreen; }

bool CLinkEventToSetLoadingScreen::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
        return true;
    // The title's id goes by either of two tags. A match on the group key also ends up here, which
    // is how the group reaches the two lines below.
    if (m_Texts[0].ParseProperty(p, "txtf", "titl") || m_Texts[0].ParseProperty(p, "txtf", "lscr_txt_title"))
    {
        // The lines take the title's group; their ids follow when their
        // numbers are read.
        m_Texts[1].m_Group = m_Texts[2].m_Group = m_Texts[0].m_Group;
        return true;
    }
    static const char* const kLines[2][2] = {{"txt1", "lscr_txt_1"}, {"txt2", "lscr_txt_2"}};
    // Row i belongs to m_Texts[i + 1], as element 0 is the title: "txt2" is found at i = 1 and
    // read into m_Texts[2]. A line's number is read with the group held at that moment, so "txtf"
    // has to come before the line keys in the block.
    for (int i = 0; i < 2; ++i)
        for (const char* tag : kLines[i])
            if (p == tag)
                return m_Texts[i + 1].ParseProperty(p, "", tag);
    return CGameEvent::ParseProperty(p);
}

const char* CLinkEventToSetLoadingScreen::GetTextMessage(unsigned int index) const
{
    // The index is unsigned, so a negative argument turns into a large number and also falls back
    // to 1, inside the three-element array.
    return MessageGroupText(m_Texts[index <= 2 ? index : 1].m_Id);
}

void CLinkEventToSetLoadingScreen::Apply(CActor*, CActor*, CActor*) const
{
    if (!g_CorvaneGame)
        return;
    // Each copy is cut to its 1024-character buffer.
    g_CorvaneGame->SetLoadingImage(0, m_Background.c_str());
    g_CorvaneGame->SetLoadingTitle(GetTextMessage(0));
    g_CorvaneGame->SetLoadingLine(0, GetTextMessage(1));
    g_CorvaneGame->SetLoadingLine(1, GetTextMessage(2));
    // For i = 1 this takes m_Positions[2] and m_Positions[3], read from "ln1x" and "ln1y".
    for (int i = 0; i < 3; ++i)
        g_CorvaneGame->m_LoadingTextPositions[i] = vector2(m_Positions[2 * i], m_Positions[2 * i + 1]);
}

// ---- "HABs" and "HudD" ------------------------------------------------------

CLinkEvent* CLinkEventToAddBossToHUD::Make() { return new CLinkEventToAddBossToHUD; }

bool CLinkEventToAddBossToHUD::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

void CLinkEventToAddBossToHUD::Apply(CActor*, CActor*, CActor* target) const
{
    // The target is both the way to the level and the boss to add; a HUD is only found when the
    // target is not null. The maximum scale is passed before the minimum, the reverse of the
    // table's order.
    if (CPlayerHUD* hud = PlayerZeroHUD(target))
        hud->AddBoss(target, m_MaxScale, m_MinScale);
}

CLinkEvent* CLinkEventToDisableHUD::Make() { return new CLinkEventToDisableHUD; }

bool CLinkEventToDisableHUD::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CGameEvent::ParseProperty(p);
}

void CLinkEventToDisableHUD::Apply(CActor*, CActor*, CActor* target) const
{
    // Leaves before m_WhichHUD is looked at, so an event without a target logs no warning about an
    // invalid HUD.
    if (!target)
        return;
    if (m_WhichHUD == 0)
    {
        // The flag says disable and the HUD wants active, so the value is turned round: m_Disable
        // = 1 gives SetActive(0), and 0 brings the HUD back.
        if (CPlayerHUD* hud = PlayerZeroHUD(target))
            hud->SetActive(m_Disable ? 0 : 1);
    }
    else if (m_WhichHUD == 1)
    {
        // Here the HUD comes from the boxer the level holds in m_PlayerBoxer, not from the target.
        // Another kind of level, or one without a boxer, leaves everything as it was.
        CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(target->m_pLevel);
        CBoxerAI*      boxer = level ? ActorAs<CBoxerAI>(level->m_PlayerBoxer.get()) : nullptr;
        if (CBoxerHUD* hud = boxer ? boxer->HUD() : nullptr)
            hud->SetActive(m_Disable ? 0 : 1);
    }
    else
        GameServices::LogWarning("Invalid HUD specified in Disable HUD event");
}
