/*
 * Lets a developer change an int in place by picking among named rows. The constructor finds the
 * first and last row once, and HandleLeft and HandleRight use them to wrap. Both write straight to
 * the caller's variable, and Update looks its value up again on each call, so changes made
 * elsewhere show too. The variable and table must therefore outlive the widget.
 */
#include "devtools/IntegerEnumerationVariableWidget.h"

#include "actors/behaviours/ActorJoystick.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"

CIntegerEnumerationVariableWidget::CIntegerEnumerationVariableWidget(unsigned int flags, const char* label,
                                                                     const Row* table, int* variable, int showValue)
    : CTextValuePairWidget(flags | FLAG_FOCUSABLE, label, nullptr), m_pVariable(variable), m_pTable(table),
      m_pFirst(nullptr), m_pLast(nullptr), m_ShowValue(showValue)
{
    CActorJoystick::SetJoystick(*this, CJoystick(CPlatformJoystick::JOYSTICK_0));
    // A table holding only its end row has no rows to step through.
    if (table && table->name)
    {
        m_pFirst = table;
        // Stops on the row before the end row: with three named rows, m_pLast becomes table + 2.
        for (m_pLast = table; m_pLast[1].name; ++m_pLast)
        {
        }
    }
}

CIntegerEnumerationVariableWidget::~CIntegerEnumerationVariableWidget() = default;

void CIntegerEnumerationVariableWidget::Update(float dt)
{
    CTextValuePairWidget::Update(dt);
    if (!m_pVariable)
        return;
    const Row* row = CProperty::FindEnumeration(*m_pVariable, m_pTable);
    char       text[256];
    // The cut at 200 characters keeps a long name inside text and leaves room in shown for the
    // brackets and number.
    x_sprintf(text, "%.200s", row ? row->name : "<unknown>");
    if (m_ShowValue)
    {
        char shown[256 + 16];
        x_sprintf(shown, "%s(%i)", text, *m_pVariable);
        m_pValue->m_Text = shown;
    }
    else
        m_pValue->m_Text = text;
}

int CIntegerEnumerationVariableWidget::HandleLeft()
{
    if (!m_pVariable || !m_pFirst)
        return 1;
    // A value found in no row goes to the first row, and only the first row wraps, so row[-1]
    // stays inside the table.
    const Row* row = CProperty::FindEnumeration(*m_pVariable, m_pTable);
    *m_pVariable   = !row ? m_pFirst->value : row == m_pFirst ? m_pLast->value : row[-1].value;
    return 1;
}

int CIntegerEnumerationVariableWidget::HandleRight()
{
    if (!m_pVariable || !m_pFirst)
        return 1;
    const Row* row = CProperty::FindEnumeration(*m_pVariable, m_pTable);
    *m_pVariable   = !row || row == m_pLast ? m_pFirst->value : row[1].value;
    return 1;
}
