// An on/off editor of the bits of a mask in a 1, 2 or 4-byte variable: the
// value shows "Yes" when any of them is set; Left and Right flip them all.
#pragma once

#include "ui/TextValuePairWidget.h"

class CBitVariableWidget : public CTextValuePairWidget
{
public:
    CBitVariableWidget(unsigned int flags, const char* label, void* variable, int size, unsigned int mask);
    ~CBitVariableWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTextValuePairWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    int  HandleLeft() override;
    int  HandleRight() override { return HandleLeft(); }

    // The variable at its size; 0 for any other size.
    unsigned int Read() const;

    void*        m_pVariable; // not owned
    int          m_Size;
    unsigned int m_Mask;
};
