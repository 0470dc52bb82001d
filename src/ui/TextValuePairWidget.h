// A label on the left and a value text on the right edge of the same row:
// the base of the numeric and the other variable editors.
#pragma once

#include "actors/engine/Widget.h"

class CTextValuePairWidget : public CWidget
{
public:
    CTextValuePairWidget(unsigned int flags, const char* label, const char* value);
    ~CTextValuePairWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Both are children of the pair and die with it.
    CWidget* m_pLabel;
    CWidget* m_pValue;
};
