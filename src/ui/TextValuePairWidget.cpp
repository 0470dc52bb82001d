#include "ui/TextValuePairWidget.h"

CTextValuePairWidget::CTextValuePairWidget(unsigned int flags, const char* label, const char* value)
    : CWidget(flags, nullptr)
{
    m_pLabel = new CWidget(0, label);
    m_pLabel->SetPositionX(0.0f, 0.0f);
    m_pValue = new CWidget(0, value);
    m_pValue->SetPositionX(1.0f, -1.0f);
    AddChild(m_pLabel);
    AddChild(m_pValue);
}

CTextValuePairWidget::~CTextValuePairWidget() = default;
