/*
 * Builds a row from two child widgets: the pair itself gets a null text, and the label and value
 * handed to AddChild carry the words.
 */
#include "ui/TextValuePairWidget.h"

CTextValuePairWidget::CTextValuePairWidget(unsigned int flags, const char* label, const char* value)
    : CWidget(flags, nullptr)
{
    m_pLabel                 = new CWidget(0, label);
    m_pLabel->m_PositionX[0] = 0.0f;
    m_pLabel->m_PositionX[1] = 0.0f;
    m_pValue                 = new CWidget(0, value);
    m_pValue->m_PositionX[0] = 1.0f;
    m_pValue->m_PositionX[1] = -1.0f;
    AddChild(m_pLabel);
    AddChild(m_pValue);
}

CTextValuePairWidget::~CTextValuePairWidget() = default;
