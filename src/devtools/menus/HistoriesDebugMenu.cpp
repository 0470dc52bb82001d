/*
 * Builds one text row for each history when the menu is constructed, then opens the items of the
 * accepted row in a level pushed for them. The row texts are copies, so names and counts stay as
 * they were when the menu was built. A row's position is also the history's index in the game's
 * list, and accepting hands on just that index.
 */
#include "devtools/menus/HistoriesDebugMenu.h"

#include "devtools/menus/HistoryItemsDebugMenu.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"

#include <cstring>

CWidget* CHistoriesDebugMenu::Make() { return new (std::nothrow) CHistoriesDebugMenu(CJoystick()); }

CHistoriesDebugMenu::CHistoriesDebugMenu(CJoystick joystick) : CScrollingDebugMenu(joystick, "History Information", 15)
{
    FocusRow(0);
    if (g_Game && g_Game->m_pHistories)
    {
        const std::vector<CHistory*>& list = g_Game->m_pHistories->m_List;
        for (size_t i = 0; i < list.size(); ++i)
        {
            x_std::string text;
            // A null entry still gets a row, with no name and 0 items; skipping it would shift the
            // later rows off their list indexes.
            text.x_format("%2i. %s (%i items).", (int)i + 1, list[i] ? ShortName(list[i]->m_FileName.c_str()) : "",
                          list[i] ? list[i]->Count() : 0);
            AddHistory(text.c_str());
        }
    }
    RefreshList(0);
}

const char* CHistoriesDebugMenu::ShortName(const char* fileName)
{
    if (!fileName)
        return "";
    const char* name = fileName;
    // "a\b/c" becomes "\b/c" here and "/c" after the slash step.
    if (const char* backslash = std::strrchr(name, '\\'))
        name = backslash;
    if (const char* slash = std::strrchr(name, '/'))
        name = slash;
    return name;
}

void CHistoriesDebugMenu::AddHistory(const char* text)
{
    m_Texts.emplace_back(text ? text : "");
    RefreshList(0);
}

int CHistoriesDebugMenu::HandleAccept()
{
    const int index = FocusedEntry();
    if (index < 0 || !g_Game)
        return 1;
    CHistoryItemsDebugMenu* items = new (std::nothrow) CHistoryItemsDebugMenu(index, m_Joystick);
    Exit();
    if (!items)
        return 1;
    CLevel* level = g_Game->PushLevel((CLevel*)nullptr, true, false);
    if (!level)
    {
        // The items menu was not given to a level, so it is still ours to free.
        delete items;
        return 1;
    }
    level->SpawnActor(items, nullptr);
    return 1;
}
