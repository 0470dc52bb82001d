/*
 * Shows a window of LINES rows onto the static warning store, which is called Store here.
 * m_FirstShown and m_Selected are indexes into that store, not row numbers, and m_HorizontalOffset
 * is the number of characters cut from the front of the selected warning alone. The handlers
 * change these three values first and then bring the widgets into line through RefreshVisibleText
 * and FocusSelectedLine. Update also refreshes the rows when the store's m_newString flag is set.
 */
#include "devtools/menus/RunTimeWarningsMenu.h"

#include "debug/DebugI.h"

#include <cstring>

typedef CRunTimeWarningsDebugMenu Store;

CWidget* CRunTimeWarningsDebugMenu::Make() { return new (std::nothrow) CMenu(CJoystick()); }

CRunTimeWarningsDebugMenu::CMenu::CMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    // Has to come before the rows are added, since Init sets the line pointers to null.
    Init();
    AddRow(*this, TextWidget(0, "Warnings", nullptr));
    m_pMoreAbove = AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));
    for (CWidget*& line : m_pLines)
        line = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, "", nullptr));
    m_pMoreBelow = AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));
    RefreshVisibleText();
    FocusSelectedLine();
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
}

// The rows belong to the menu's level.
CRunTimeWarningsDebugMenu::CMenu::~CMenu() { Init(); }

void CRunTimeWarningsDebugMenu::CMenu::Init()
{
    m_FirstShown       = 0;
    m_Selected         = 0;
    m_HorizontalOffset = 0;
    for (CWidget*& line : m_pLines)
        line = nullptr;
}

void CRunTimeWarningsDebugMenu::CMenu::RefreshVisibleText()
{
    if (m_pMoreAbove)
        m_pMoreAbove->m_Text = m_FirstShown >= 1 ? m_MoreText : " ";
    // With 45 warnings and the window at 15, 15 + 30 is not below 45, so nothing is hidden below
    // and the row stays blank.
    if (m_pMoreBelow)
        m_pMoreBelow->m_Text = m_FirstShown + LINES < Store::m_numberOfWarnings ? m_MoreText : " ";
    for (int k = 0; k < LINES; ++k)
    {
        if (!m_pLines[k])
            continue;
        const int i = m_FirstShown + k;
        if (i < 0 || i >= Store::MAX_WARNINGS)
        {
            m_pLines[k]->m_Text = "";
            continue;
        }
        const char* text    = Store::m_warnings[i];
        const int   length  = (int)std::strlen(text);
        const int   cut     = i == m_Selected ? m_HorizontalOffset : 0;
        // The cut stops at the text's end: an offset of 5 on a text of 3 characters gives an empty
        // string instead of reading past the terminator.
        m_pLines[k]->m_Text = text + (cut < length ? cut : length);
    }
}

void CRunTimeWarningsDebugMenu::CMenu::FocusSelectedLine()
{
    const int k = m_Selected - m_FirstShown;
    if (k >= 0 && k < LINES && m_pLines[k])
        ChangeFocus(m_pLines[k]);
}

void CRunTimeWarningsDebugMenu::CMenu::Update(float dt)
{
    if (Store::m_newString)
        RefreshVisibleText();
    Store::m_newString = 0;
    CStandardDebugMenu::Update(dt);
}

void CRunTimeWarningsDebugMenu::CMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(30.0f, 550.0f, "%s", "Tri:cancel; X: Erase Displayed Warnings");
}

// Moving above the top row scrolls by one: window and selection at 5 both become 4. At the first
// warning the selection goes to -1 and is put back to 0, so there is no wrap.
int CRunTimeWarningsDebugMenu::CMenu::HandleUp()
{
    m_HorizontalOffset = 0;
    --m_Selected;
    if (m_Selected < m_FirstShown)
    {
        if (m_FirstShown > 0)
            --m_FirstShown;
        m_Selected = m_FirstShown;
    }
    RefreshVisibleText();
    FocusSelectedLine();
    return 1;
}

int CRunTimeWarningsDebugMenu::CMenu::HandleDown()
{
    const int count    = Store::m_numberOfWarnings;
    m_HorizontalOffset = 0;
    ++m_Selected;
    if (m_Selected > count - 1)
        m_Selected = count - 1;
    // This lower clamp must follow the upper one, because an empty store makes the upper one yield
    // -1.
    if (m_Selected < 0)
        m_Selected = 0;
    // Past the bottom row the window scrolls by one and the selection takes the new bottom row.
    // With 40 warnings, window 0 and selection 29, the result is window 1 and selection 30.
    if (m_Selected >= m_FirstShown + LINES)
    {
        ++m_FirstShown;
        if (m_FirstShown > count - LINES)
            --m_FirstShown;
        m_Selected = count - 1 < m_FirstShown + LINES - 1 ? count - 1 : m_FirstShown + LINES - 1;
    }
    RefreshVisibleText();
    FocusSelectedLine();
    return 1;
}

int CRunTimeWarningsDebugMenu::CMenu::HandleLeft()
{
    if (--m_HorizontalOffset < 0)
        m_HorizontalOffset = 0;
    else
        RefreshVisibleText();
    return 1;
}

int CRunTimeWarningsDebugMenu::CMenu::HandleRight()
{
    if (m_Selected < 0 || m_Selected >= Store::MAX_WARNINGS)
        return 1;
    const int length = (int)std::strlen(Store::m_warnings[m_Selected]);
    if (length < 2)
        return 1;
    // The offset ends at length - 1, so the last character stays visible.
    if (++m_HorizontalOffset >= length)
        m_HorizontalOffset = length - 1;
    else
        RefreshVisibleText();
    return 1;
}

int CRunTimeWarningsDebugMenu::CMenu::HandleAccept()
{
    int       i     = m_FirstShown;
    const int count = Store::m_numberOfWarnings;
    // Closes the gap by moving later warnings up one page. With 40 warnings and the window at 0,
    // slots 30 to 39 go to 0 to 9, the next loop empties 10 to 29, and the count becomes 10. Going
    // upwards matters: a slot must be read before a later one is copied over it.
    for (; i < count - LINES; ++i)
        std::memcpy(Store::m_warnings[i], Store::m_warnings[i + LINES], sizeof(Store::m_warnings[i]));
    // The slots of the erased page that nothing moved into.
    for (; i < m_FirstShown + LINES && i < Store::MAX_WARNINGS; ++i)
        Store::m_warnings[i][0] = 0;
    Store::m_numberOfWarnings = count > LINES ? count - LINES : 0;
    // Less than a page is left, so all of it fits in a window that starts at 0.
    if (Store::m_numberOfWarnings < LINES)
        m_FirstShown = 0;
    m_Selected         = m_FirstShown;
    m_HorizontalOffset = 0;
    FocusSelectedLine();
    RefreshVisibleText();
    return 1;
}
