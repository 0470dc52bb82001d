/*
 * Rewrites the texts of a fixed set of row widgets instead of making a widget for each entry. Row
 * r shows entry m_FirstShown + r and is found by its identifier r + 1. A derived class supplies
 * the list through EntryCount and EntryText, and calls RefreshList once that list is ready.
 * HandleUp and HandleDown move the focus inside the window and scroll when it reaches an edge.
 */
#include "devtools/menus/ScrollingDebugMenu.h"

#include "debug/DebugI.h"

CScrollingDebugMenu::CScrollingDebugMenu(CJoystick joystick, const char* title, int rows)
    : CStandardDebugMenu(joystick), m_RowCount(rows > 0 ? rows : 1)
{
    AddRow(*this, TextWidget(0, title, nullptr));
    // The rows start blank because EntryCount and EntryText are pure virtual and cannot be called
    // from this constructor.
    for (int i = 0; i < m_RowCount; ++i)
        if (CWidget* row = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, "", nullptr)))
            row->m_Identifier = (u32)(i + 1);
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
}

void CScrollingDebugMenu::RefreshList(int first)
{
    m_FirstShown      = first;
    const int entries = EntryCount();
    for (int i = 0; i < m_RowCount; ++i)
        if (CWidget* row = FindChildById((u32)(i + 1)))
        {
            const int entry = first + i;
            row->m_Text     = entry >= 0 && entry < entries ? EntryText(entry) : "";
        }
}

int CScrollingDebugMenu::FocusedRow() const
{
    const CWidget* focus = FinalFocus();
    // The parent is checked too, since a nested widget could carry the same identifier as a row.
    if (!focus || focus->ParentWidget() != this || focus->m_Identifier < 1 || (int)focus->m_Identifier > m_RowCount)
        return -1;
    return (int)focus->m_Identifier - 1;
}

int CScrollingDebugMenu::FocusedEntry() const
{
    const int row   = FocusedRow();
    const int entry = m_FirstShown + row;
    // The row test is needed besides the entry test: with row -1 and the window at 5, entry would
    // be 4, which looks valid.
    return row >= 0 && entry >= 0 && entry < EntryCount() ? entry : -1;
}

void CScrollingDebugMenu::FocusRow(int row)
{
    if (row >= 0 && row < m_RowCount)
        ChangeFocus(FindChildById((u32)(row + 1)));
}

int CScrollingDebugMenu::HandleUp()
{
    const int row = FocusedRow();
    if (row < 0)
        return CStandardDebugMenu::HandleUp();
    if (row > 0)
        FocusRow(row - 1);
    else if (m_FirstShown >= 1)
        RefreshList(m_FirstShown - 1);
    else
    {
        const int entries = EntryCount();
        // Wraps to the last page: 25 entries in 10 rows start at 15 and focus row 9, while 4
        // entries start at 0 and focus row 3. RefreshList goes first because the row is worked out
        // from the new m_FirstShown.
        RefreshList(entries > m_RowCount ? entries - m_RowCount : 0);
        // An empty list keeps the focus on the first row.
        FocusRow(entries > 0 ? entries - m_FirstShown - 1 : 0);
    }
    return 1;
}

int CScrollingDebugMenu::HandleDown()
{
    const int row = FocusedRow();
    if (row < 0)
        return CStandardDebugMenu::HandleDown();
    // Tested before the row limit, so a list shorter than the window wraps at its last entry and
    // not on a blank row.
    if (m_FirstShown + row >= EntryCount() - 1)
    {
        RefreshList(0);
        FocusRow(0);
    }
    else if (row < m_RowCount - 1)
        FocusRow(row + 1);
    else
        RefreshList(m_FirstShown + 1);
    return 1;
}

void CScrollingDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "X:Accept");
}
