// The enumeration editor of a variable of any enumeration type: it edits an
// int mirror of the variable, copied in before each update and step and back
// after each step, so changes made elsewhere show at once.
#pragma once

#include "devtools/IntegerEnumerationVariableWidget.h"

template <class T> class CEnumerationVariableWidget : public CIntegerEnumerationVariableWidget
{
public:
    CEnumerationVariableWidget(unsigned int flags, const char* label, const Row* table, T* variable, int showValue)
        : CIntegerEnumerationVariableWidget(flags, label, table, &m_Mirror, showValue), m_pTyped(variable),
          m_Mirror(variable ? (int)*variable : 0)
    {
    }

    void Update(float dt) override
    {
        Pull();
        CIntegerEnumerationVariableWidget::Update(dt);
    }
    int HandleLeft() override
    {
        Pull();
        const int result = CIntegerEnumerationVariableWidget::HandleLeft();
        Push();
        return result;
    }
    int HandleRight() override
    {
        Pull();
        const int result = CIntegerEnumerationVariableWidget::HandleRight();
        Push();
        return result;
    }

    T*  m_pTyped; // not owned
    int m_Mirror;

private:
    void Pull()
    {
        if (m_pTyped)
            m_Mirror = (int)*m_pTyped;
    }
    void Push()
    {
        if (m_pTyped)
            *m_pTyped = (T)m_Mirror;
    }
};
