/*
 * Reaches a history's items through null and index checks made before each access, so a null from
 * Find can be handed straight to the other functions.
 */
#include "rules/GameHistories.h"

#include "game/Game.h"
#include "game/Histories.h"

namespace GameHistories
{
CHistory* Find(const char* name)
{
    if (!g_Game || !g_Game->m_pHistories)
        return nullptr;
    const int i = g_Game->m_pHistories->FindIndex(name);
    return i < 0 ? nullptr : g_Game->m_pHistories->m_List[(size_t)i];
}

// A result of 0 may be a stored 0 or a missing item; callers can't tell which.
int Value(const CHistory* history, int item)
{
    return history && history->IsItem(item) ? history->Item(item).m_Value : 0;
}

void Set(CHistory* history, int item, int value)
{
    if (history && history->IsItem(item))
        history->Item(item).SetValue(value);
}

void Copy(CHistory* to, int toItem, const CHistory* from, int fromItem)
{
    // Both ends are checked before anything is written.
    if (!to || !from || !to->IsItem(toItem) || !from->IsItem(fromItem))
        return;
    CInventoryItem&       t = to->Item(toItem);
    const CInventoryItem& f = from->Item(fromItem);
    // The maximum first, so the value is not lowered to the old one.
    t.m_Max   = f.m_Max;
    t.m_Value = f.m_Value;
}
} // namespace GameHistories
