/*
 * Gives the menu managers lookups that end in a plain default (null, 0, false or an empty string)
 * when the game, its histories, its text groups or the entry is missing. Results can be chained
 * without checks: a 0 from MenuTextId becomes "" in MenuText.
 */
#include "ui/MenuWidgets.h"

#include "actors/engine/Widget.h"
#include "data/GameServices.h"
#include "data/text/TextGroups.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"

CWidget* FindMenuWidget(const CActor& manager, const char* name)
{
    CActor*  actor  = manager.m_pLevel ? manager.m_pLevel->FindActor(name) : nullptr;
    // An actor of that name that is not a widget counts as missing, as does a manager with no
    // level.
    CWidget* widget = dynamic_cast<CWidget*>(actor);
    if (!widget)
        GameServices::LogWarning("Menu level has no widget \"%s\"", name);
    return widget;
}

int MenuHistoryValue(const char* fileName, int item)
{
    const CHistories* histories = g_Game ? g_Game->m_pHistories : nullptr;
    if (!histories)
        return 0;
    // A stored 0 and a missing item look the same to the caller; MenuHistoryExists tells a missing
    // history apart.
    const u32 id = histories->FindHistoryItem(fileName, (u16)item);
    return id ? histories->Value(id) : 0;
}

bool MenuHistoryExists(const char* fileName)
{
    return g_Game && g_Game->m_pHistories && g_Game->m_pHistories->Find(fileName);
}

u32 MenuTextId(const char* fileName, int number)
{
    const CTextGroups* groups = g_Game ? g_Game->m_pTextGroups : nullptr;
    return groups ? groups->FindTextId(fileName, (u16)number) : 0;
}

const char* MenuText(u32 id)
{
    const CTextGroups* groups = g_Game ? g_Game->m_pTextGroups : nullptr;
    const char*        text   = groups && id ? groups->Text(id) : nullptr;
    return text ? text : "";
}
