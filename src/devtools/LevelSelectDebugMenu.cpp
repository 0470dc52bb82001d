/*
 * Lists the game's levels and replaces the running ones with the level picked. The constructor
 * fills m_Levels, and the rows, paging and HandleAccept all work by index into it. The last index
 * picked is kept in a static, so the next menu can open there.
 */
#include "devtools/LevelSelectDebugMenu.h"

#include "audio/RIVUDU.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "ui/VariableEditWidgets.h"

int CLevelSelectDebugMenu::m_LastSelection = -1;

namespace
{
int LevelSelectRows()
{
    // Runs while the base class is being constructed, so it reads only globals, and gives 15 rows
    // without a positive setting.
    return g_Game && g_Game->m_pSettings && g_Game->m_pSettings->m_LevelSelectLines > 0
               ? g_Game->m_pSettings->m_LevelSelectLines
               : 15;
}
} // namespace

CWidget* CLevelSelectDebugMenu::Make() { return new (std::nothrow) CLevelSelectDebugMenu(CJoystick()); }

CLevelSelectDebugMenu::CLevelSelectDebugMenu(CJoystick joystick)
    : CScrollingDebugMenu(joystick, "Select level", LevelSelectRows())
{
    if (!m_FontId)
        m_FontId = 2;
    if (g_Game)
    {
        for (int i = 0; i < g_Game->PrelistedLevelCount(); ++i)
        {
            CGame::CPrelistedLevel level;
            const char*            name = g_Game->PrelistedLevelName(i);
            // A null name becomes an empty string, since assigning null to a string is not
            // allowed.
            level.m_FileName            = name ? name : "";
            m_Levels.push_back(level);
        }
        g_Game->PrepareLevelSelectionList(m_Levels);
    }
    RefreshList(0);
    FocusRow(0);
    // A remembered level past the end of this list is not shown.
    if (m_LastSelection >= 0 && m_LastSelection < EntryCount())
        RefreshList(m_LastSelection);
    if (g_Game && g_Game->m_pControllers && g_Game->m_pControllers->m_usedMask == 0)
        g_Game->m_pControllers->SetUsed(CPlatformJoystick::JOYSTICK_0, 1);
}

const char* CLevelSelectDebugMenu::EntryText(int index) const
{
    const CGame::CPrelistedLevel& level = m_Levels[(size_t)index];
    // The index is not checked here, so callers must pass one inside m_Levels.
    return level.m_DisplayName.empty() ? level.m_FileName.c_str() : level.m_DisplayName.c_str();
}

int CLevelSelectDebugMenu::HandleLeft()
{
    const unsigned int held = VariableEditWidgets::HeldButtons(*this);
    if (FocusedRow() >= 0 && EntryCount() > 0 && (held & (CPlatformJoystick::BUTTON_L1 | CPlatformJoystick::BUTTON_L2)))
    {
        // Pages back without going below zero: with 15 rows, a first entry of 20 gives 5, and 10
        // gives 0.
        RefreshList(m_FirstShown > m_RowCount ? m_FirstShown - m_RowCount : 0);
        FocusRow(0);
    }
    return 1;
}

int CLevelSelectDebugMenu::HandleRight()
{
    const unsigned int held = VariableEditWidgets::HeldButtons(*this);
    // Pages on only while entries remain: with 15 rows and 40 entries, 15 goes to 30, but from 30
    // the sum 45 fails and nothing moves.
    if (FocusedRow() >= 0 && (held & (CPlatformJoystick::BUTTON_R1 | CPlatformJoystick::BUTTON_R2)) &&
        m_FirstShown + m_RowCount < EntryCount())
    {
        RefreshList(m_FirstShown + m_RowCount);
        FocusRow(0);
    }
    return 1;
}

int CLevelSelectDebugMenu::HandleAccept()
{
    const int index = FocusedEntry();
    if (index < 0 || !g_Game)
        return 1;
    // Being static, this outlives the menu that the next calls bring down.
    m_LastSelection = index;
    // Copied first: dropping the levels ends this menu.
    const x_std::string fileName = m_Levels[(size_t)index].m_FileName;
    g_Game->PopLevels();
    RIVUDU_ResumeAll();
    RIVUDU_StopAllSounds();
    g_Game->PushLevelSoon(fileName.c_str(), false, false);
    Exit();
    return 1;
}
