// On/off editors of an int (set means non-zero) and of a bool: the value
// shows "Yes" or "No" (swapped when inverted); Left and Right both toggle.
#pragma once

#include "ui/TextValuePairWidget.h"

class CBooleanVariableWidget : public CTextValuePairWidget
{
public:
    CBooleanVariableWidget(unsigned int flags, const char* label, int* variable);
    ~CBooleanVariableWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTextValuePairWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    // A value of 0 or below becomes 1, above 0 becomes 0.
    int HandleLeft() override;
    int HandleRight() override { return HandleLeft(); }

    int* m_pVariable; // not owned
    int  m_Inverted = 0;
};

class CBooleanVariableWidget2 : public CTextValuePairWidget
{
public:
    CBooleanVariableWidget2(unsigned int flags, const char* label, bool* variable);
    ~CBooleanVariableWidget2() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTextValuePairWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    int  HandleLeft() override;
    int  HandleRight() override { return HandleLeft(); }

    bool* m_pVariable; // not owned
    bool  m_Inverted = false;
};
