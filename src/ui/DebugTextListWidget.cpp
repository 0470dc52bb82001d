/*
 * Shows a window of m_RowCount rows onto m_Lines: row k displays line m_FirstShown + k. Up and
 * Down change the selection through SetPosition, which moves the window and the focus, and the
 * next Update fills in the text. The row widgets are created once and keep their places, so
 * scrolling only changes what they say.
 */
#include "ui/DebugTextListWidget.h"

CDebugTextListWidget::CDebugTextListWidget(unsigned int flags, int rows, int* unused, int* selection)
    : CWidget(flags | FLAG_FOCUSABLE | FLAG_UP_DOWN, nullptr), m_RowCount(rows > 0 ? rows : 0), m_pUnused(unused),
      m_pSelection(selection)
{
    for (int k = 0; k < m_RowCount; ++k)
    {
        CWidget* row = TextWidget(FLAG_FOCUSABLE | FLAG_BELOW_PREVIOUS, " ", nullptr);
        m_Rows.push_back(row);
        AddChild(row);
    }
}

CDebugTextListWidget::~CDebugTextListWidget() = default;

// A null line is stored as an empty string; the selection stays where it was.
void CDebugTextListWidget::Add(const char* line) { m_Lines.push_back(new x_std::string(line ? line : "")); }

void CDebugTextListWidget::SetPosition(int i)
{
    // With no lines or no rows there is nothing to select or show.
    if (m_Lines.empty() || m_RowCount == 0)
    {
        m_Position = m_FirstShown = 0;
        return;
    }
    m_Position = i < 1 ? 0 : i < m_Lines.size() - 1 ? i : m_Lines.size() - 1;
    if (m_Position < m_FirstShown)
        m_FirstShown = m_Position;
    if (m_Position >= m_FirstShown + m_RowCount)
        m_FirstShown = m_Position - m_RowCount + 1;
    ChangeFocus(m_Rows[(size_t)(m_Position - m_FirstShown)]);
}

int CDebugTextListWidget::HandleUp()
{
    if (m_Position > 0)
        SetPosition(m_Position - 1);
    return 1;
}

int CDebugTextListWidget::HandleDown()
{
    if (m_Position < m_Lines.size() - 1)
        SetPosition(m_Position + 1);
    return 1;
}

int CDebugTextListWidget::HandleAccept()
{
    if (m_pSelection)
        *m_pSelection = m_Position;
    return CWidget::HandleAccept();
}

void CDebugTextListWidget::Update(float dt)
{
    CWidget::Update(dt);
    for (int k = 0; k < (int)m_Rows.size(); ++k)
    {
        const int line            = m_FirstShown + k;
        m_Rows[(size_t)k]->m_Text = line < m_Lines.size() ? m_Lines[line].c_str() : " ";
    }
}
