/*
 * Two link events that restyle a widget and edit its text substitutions. Parsing stores the
 * properties read from the text in members whose defaults mean "leave alone" (empty text, zero id,
 * -1 or black), so Apply changes just what the data named. Apply is const and keeps no state
 * between runs, so a link can fire again with the same settings. Both events first turn the target
 * into a widget, and log a warning and stop when it is something else.
 */
#include "links/events/WidgetEvents.h"

#include "actors/engine/Widget.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/text/Fonts.h"
#include "game/Game.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The classes have virtual methods, so they are not standard layout and offsetof draws the warning
// silenced above.
#define ROW(key, type, member)                                                                                         \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(CWidgetLinkEvent, member)), nullptr                                         \
    }
// A row ties a text key to the byte offset of the member it fills, and the null key ends the
// table.
const CProperty CWidgetLinkEvent::m_MemberProperties[] = {
    ROW("w_t", TYPE_STRING, m_Text),     ROW("w_sx", TYPE_FLOAT, m_SizeX),
    ROW("w_sy", TYPE_FLOAT, m_SizeY),    ROW("w_ba", TYPE_FLOAT, m_BackgroundAlpha),
    ROW("w_bm", TYPE_STRING, m_Sprite),  ROW("w_U1", TYPE_FLOAT, m_UVs[0]),
    ROW("w_V1", TYPE_FLOAT, m_UVs[1]),   ROW("w_U2", TYPE_FLOAT, m_UVs[2]),
    ROW("w_V2", TYPE_FLOAT, m_UVs[3]),   ROW("A", TYPE_INT, m_UVAction),
    ROW("w_at", TYPE_FLOAT, m_AnimTime), {nullptr, 0, 0, nullptr},
};
#undef ROW
const CProperty CWidgetSubstitutionLinkEvent::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CWidgetSubstitutionLinkEvent, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// A colour key; set colours may be made opaque.
bool GetColour(CTextFileParser& p, const char* key, u8 (&colour)[4], bool opaque)
{
    if (!LinkKeywords::GetPackedColour(p, key, colour))
        return false;
    // Black keeps the alpha that was read, because IsSet treats it as no colour at all.
    if (opaque && (colour[0] || colour[1] || colour[2]))
        colour[3] = 255;
    return true;
}

// Alpha is ignored, so black means "not set" even with an alpha of 255.
bool IsSet(const u8 (&colour)[4]) { return colour[0] || colour[1] || colour[2]; }
} // namespace

// The sources are tried in turn until one claims the key, with the base class last.
bool CWidgetLinkEvent::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
    {
        if (p == "w_t")
            CTextId::TranslateEscapeSequences(m_Text);
        return true;
    }
    if (m_TextId.ParseProperty(p, "w_tf", "w_tn"))
        return true;
    if (p == "w_fn")
    {
        x_std::string name;
        if (p.Get(&name) && !name.empty() && LinkGame() && LinkGame()->m_pFonts)
            m_FontId = LinkGame()->m_pFonts->FindFontId(name.c_str(), 1);
        // The key counts as handled even when the font can't be looked up.
        return true;
    }
    return GetColour(p, "w_fc", m_FillColor, true) || GetColour(p, "w_lc", m_LineColor, true) ||
           GetColour(p, "w_bc", m_BackgroundColor, false) || m_History.ParseProperty(p, "w_hf", "w_hi") ||
           CLinkEvent::ParseProperty(p);
}

void CWidgetLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CWidget* widget = TargetAs<CWidget>(target);
    if (!widget)
    {
        GameServices::LogWarning("Target of widget event was not a widget");
        return;
    }
    NarrateLink(target, "Widget");
    if (!m_Text.empty())
        widget->m_Text = m_Text;
    if (m_TextId.m_Id)
    {
        CTextId id = m_TextId;
        // The history's value is added to a copy, so repeated runs start from the parsed number.
        // With number 40 and value 3 the widget shows message 43; the cast keeps the low 16 bits
        // of the sum.
        if (m_History.m_Id && LinkHistories())
            id.SetNumber(u16(id.m_Number + LinkHistories()->Value(m_History.m_Id)));
        widget->m_TextId = id;
    }
    if (m_SizeX >= 0.0f)
        widget->m_FontScale[0] = m_SizeX;
    if (m_SizeY >= 0.0f)
        widget->m_FontScale[1] = m_SizeY;
    if (m_FontId)
        widget->m_FontId = m_FontId;
    if (IsSet(m_FillColor))
        widget->m_TextColor = color(m_FillColor[0], m_FillColor[1], m_FillColor[2], m_FillColor[3]);
    if (IsSet(m_LineColor))
        widget->m_ExtraColor = color(m_LineColor[0], m_LineColor[1], m_LineColor[2], m_LineColor[3]);
    if (m_BackgroundAlpha >= 0.0f)
    {
        // Held to 0..1 so that the byte never wraps.
        const float alpha           = m_BackgroundAlpha > 1.0f ? 1.0f : m_BackgroundAlpha;
        // The factor just under 256 maps 1.0 to 255 and 0.5 to 127, while 256 itself would wrap
        // 1.0 to 0.
        widget->m_BackgroundColor.a = u8(alpha * 255.99899f);
    }
    // Alpha is left out here because "w_ba" alone controls it.
    if (IsSet(m_BackgroundColor))
    {
        widget->m_BackgroundColor.r = m_BackgroundColor[0];
        widget->m_BackgroundColor.g = m_BackgroundColor[1];
        widget->m_BackgroundColor.b = m_BackgroundColor[2];
    }
    if (!m_Sprite.empty())
    {
        NarrateLink(target, "Widget: use %s", m_Sprite.c_str());
        widget->SetSprite(x_stricmp(m_Sprite.c_str(), "None") == 0 ? nullptr : m_Sprite.c_str());
    }
    if (m_AnimTime != -1.0f)
        widget->SetSpriteAnimTime(m_AnimTime);
    // The corners are read after the sprite is set, so the edits start from what the widget holds
    // at that point.
    vector2 corners[2];
    widget->GetSpriteUVs(corners[0], corners[1]);
    float* values[4] = {&corners[0].x, &corners[0].y, &corners[1].x, &corners[1].y};
    for (int i = 0; i < 4; i++)
    {
        // -1 marks an unset corner in every mode, so adding or multiplying by exactly -1 is
        // skipped too.
        if (m_UVs[i] == -1.0f)
            continue;
        if (m_UVAction == UV_REPLACE)
            *values[i] = m_UVs[i];
        else if (m_UVAction == UV_ADD)
            *values[i] += m_UVs[i];
        else if (m_UVAction == UV_MULTIPLY)
            *values[i] *= m_UVs[i];
    }
    widget->SetSpriteUVs(corners[0], corners[1]);
}

bool CWidgetSubstitutionLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || m_Substitution.ParseProperty(p) || CLinkEvent::ParseProperty(p);
}

void CWidgetSubstitutionLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CWidget* widget = TargetAs<CWidget>(target);
    if (!widget)
    {
        GameServices::LogWarning("Target of widget substitution event was not a widget");
        return;
    }
    NarrateLink(target, "Widget substitution");
    // Clearing comes before adding, so an action of 3 (both bits) replaces the old substitutions
    // with this one.
    if (m_Action & CLEAR)
        widget->ClearSubstitutions();
    // The widget is handed a new heap copy on every run, and this event keeps no pointer to it.
    if (m_Action & ADD)
        widget->AddTextSubstitution(new CTextSubstitution(m_Substitution));
}
