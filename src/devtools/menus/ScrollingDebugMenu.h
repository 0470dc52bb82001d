// The scheme the long-list debug menus share: a fixed number of row widgets
// (ids 1 to N under the title) that scroll through a longer list of texts.
// Up on the first row and Down on the last entry wrap around.
#pragma once

#include "devtools/StandardDebugMenu.h"

class CScrollingDebugMenu : public CStandardDebugMenu
{
public:
    CScrollingDebugMenu(CJoystick joystick, const char* title, int rows);

    // The list the rows show.
    virtual int         EntryCount() const         = 0;
    virtual const char* EntryText(int index) const = 0;

    // Shows the list from entry FIRST in the first row.
    void RefreshList(int first);
    int  HandleUp() override;
    int  HandleDown() override;
    // Not handled while the menu may not be left.
    int HandleCancel() override
    {
        if (!m_CanCancel)
            return 0;
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Render() override;
    void Exit() { End(); }

    // The 0-based row of the focus, or -1 when no row has it.
    int FocusedRow() const;
    // The entry the focused row shows, or -1 when it shows none.
    int  FocusedEntry() const;
    void FocusRow(int row);

    int m_CanCancel  = 1;
    int m_FirstShown = 0;
    int m_RowCount   = 0;
};
