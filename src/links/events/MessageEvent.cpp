/*
 * Puts a text message on the screen of a level, for a link fired by an actor or by a particle.
 * Both Apply overloads check the game's settings, narrate the event and pass the level to Show,
 * which replaces what is at that screen place with a new CTextMessage actor. Without a target or
 * particle there is no level, and nothing is shown.
 */
#include "links/events/MessageEvent.h"

#include "actors/Actor.h"
#include "actors/engine/TextMessage.h"
#include "data/TextFileParser.h"
#include "data/text/Fonts.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "particles/Particle.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToDisplayMessage::m_MemberProperties[] = {
           {"Text", CProperty::TYPE_STRING, int(offsetof(CLinkEventToDisplayMessage, m_Text)), nullptr},
           {"Horz", CProperty::TYPE_INT, int(offsetof(CLinkEventToDisplayMessage, m_Horizontal)), nullptr},
           {"Vert", CProperty::TYPE_INT, int(offsetof(CLinkEventToDisplayMessage, m_Vertical)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// A missing game or missing settings counts as not suppressed.
bool Suppressed() { return LinkGame() && LinkGame()->m_pSettings && LinkGame()->m_pSettings->m_MessageFlag; }
} // namespace

bool CLinkEventToDisplayMessage::ParseProperty(CTextFileParser& p)
{
    if (p == "Font")
    {
        const char* name = p.Value();
        // The name is turned into an id while parsing, so the fonts must be loaded by then;
        // without them the font is 0.
        m_Font           = LinkGame() && LinkGame()->m_pFonts && name ? LinkGame()->m_pFonts->FindFontId(name, 0) : 0;
        return true;
    }
    return LinkKeywords::GetFloat(p, "Time", m_Time) || LinkKeywords::GetFloat(p, "scal", m_Scale) ||
           LinkKeywords::GetFloat(p, "ScrX", m_X) || LinkKeywords::GetFloat(p, "ScrY", m_Y) ||
           p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToDisplayMessage::Show(CLevel* level) const
{
    if (!level)
        return;
    // This comes before the spawn because the new message has the same position and alignment, and
    // ending messages afterwards could take it too.
    CTextMessage::EndMessagesAt(*level, m_X, m_Y, m_Horizontal, m_Vertical);
    level->SpawnActor(new CTextMessage(m_Text.c_str(), m_Time, m_Scale, m_Font, m_X, m_Y, m_Horizontal, m_Vertical),
                      nullptr);
}

void CLinkEventToDisplayMessage::Apply(CActor*, CActor*, CActor* target) const
{
    if (Suppressed())
        return;
    NarrateLink(target, "Display message for %5.2fS: '%s'", double(m_Time), m_Text.c_str());
    Show(target ? target->m_pLevel : nullptr);
}

void CLinkEventToDisplayMessage::Apply(CParticle* particle) const
{
    if (Suppressed())
        return;
    NarrateLink(nullptr, "Display particle message for %5.2fS: '%s'", double(m_Time), m_Text.c_str());
    Show(particle ? particle->Level() : nullptr);
}
