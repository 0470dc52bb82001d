// The int and float editors: a label and the variable's value printed with
// a format; Left and Right step the variable (by the step times the
// shoulder-button factor) round a ring between distinct bounds.
#pragma once

#include "ui/TextValuePairWidget.h"

template <class T> class CNumericVariableWidget : public CTextValuePairWidget
{
public:
    CNumericVariableWidget(unsigned int flags, const char* label, const char* format, T* variable, T minimum, T maximum,
                           T step);
    ~CNumericVariableWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTextValuePairWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    int  HandleLeft() override;
    int  HandleRight() override;

    T*          m_pVariable; // not owned
    T           m_Minimum;
    T           m_Maximum;
    T           m_Step;
    const char* m_Format;
};

extern template class CNumericVariableWidget<int>;
extern template class CNumericVariableWidget<float>;
