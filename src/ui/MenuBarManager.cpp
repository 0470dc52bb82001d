/*
 * Reads the selected entry from item 3 of its history on each update and spreads the five titles
 * over two widgets. The title ids are looked up once, in the constructor, so the text groups must
 * be available by then; an id left at 0 adds only an empty string to the bar.
 */
#include "ui/MenuBarManager.h"

#include "actors/engine/Widget.h"
#include "ui/MenuWidgets.h"

#include <cstdio>

const char* const CMenuBarManager::kHistory = "$\\Data\\History\\MenuBar.hst";

CMenuBarManager::CMenuBarManager()
{
    // After the regular actors of its level.
    m_UpdateOrder = 127;
    for (int i = 0; i < TITLES; ++i)
        m_Titles[i] = MenuTextId("$\\Data\\Text\\frontend.txm", 13 + i);
}

void CMenuBarManager::Begin()
{
    CActor::Begin();
    m_pFocusWidget = FindMenuWidget(*this, "focusmenu");
    m_pMenuWidget  = FindMenuWidget(*this, "menu");
}

void CMenuBarManager::Update(float dt)
{
    CActor::Update(dt);
    int k = MenuHistoryValue(kHistory, 3);
    // Other values, including the 0 of a missing history, select entry 1, which keeps k - 1 inside
    // m_Titles.
    if (k < 2 || k > 5)
        k = 1;
    if (m_pFocusWidget)
    {
        m_pFocusWidget->m_TextId.SetTextId(m_Titles[k - 1]);
        m_pFocusWidget->Finalize();
    }
    if (m_pMenuWidget)
    {
        const char* t[4];
        // With k = 4 the focus widget shows title index 3 and the bar shows 4, 0, 1, 2.
        for (int i = 0; i < 4; ++i)
            t[i] = MenuText(m_Titles[(k + i) % TITLES]);
        char text[512];
        std::snprintf(text, sizeof text, "%s %s %s %s", t[0], t[1], t[2], t[3]);
        m_pMenuWidget->m_Text = text;
    }
}
