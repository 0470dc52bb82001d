/*
 * Shows the play time as text in the menu: Begin looks the widgets up once, and each Update
 * rewrites the time from the installed callback.
 */
#include "ui/StatsMenuManager.h"

#include "actors/engine/Widget.h"
#include "ui/MenuWidgets.h"

#include <cstdio>

CStatsMenuManager::GameTime CStatsMenuManager::m_pGameTime = nullptr;

void CStatsMenuManager::Begin()
{
    CActor::Begin();
    m_pTimeWidget = FindMenuWidget(*this, "time");
    // The rank is a fixed word.
    if (CWidget* rank = FindMenuWidget(*this, "rank"))
        rank->m_Text = "THUG";
}

void CStatsMenuManager::Update(float dt)
{
    CActor::Update(dt);
    // These zeros stay when no callback is installed, giving 00:00:00.
    int h = 0, m = 0, s = 0;
    if (m_pGameTime)
        m_pGameTime(h, m, s);
    if (m_pTimeWidget)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
        m_pTimeWidget->m_Text = text;
    }
}
