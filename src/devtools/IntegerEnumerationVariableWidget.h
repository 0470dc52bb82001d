// An editor of an int over a table of named values: the value shows the
// row's text ("<unknown>" when no row has the value, with the value in
// brackets when asked); Left and Right step through the rows in table order,
// wrapping at either end.
#pragma once

#include "data/TextFileParser.h"
#include "ui/TextValuePairWidget.h"

class CIntegerEnumerationVariableWidget : public CTextValuePairWidget
{
public:
    typedef CProperty::CEnumeration Row;

    // TABLE is ended by a row whose text is null.
    CIntegerEnumerationVariableWidget(unsigned int flags, const char* label, const Row* table, int* variable,
                                      int showValue);
    ~CIntegerEnumerationVariableWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTextValuePairWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override { CTextValuePairWidget::Render(); }
    int  HandleLeft() override;
    int  HandleRight() override;

    int*       m_pVariable; // not owned
    const Row* m_pTable;
    const Row* m_pFirst; // null when the table has no rows
    const Row* m_pLast;
    int        m_ShowValue;
};
