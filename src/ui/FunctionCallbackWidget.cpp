/*
 * Runs up to three callbacks on accept. The fields are read one after another, so the widget
 * callback can still change the data and callbacks used after it.
 */
#include "ui/FunctionCallbackWidget.h"

CFunctionCallbackWidget::CFunctionCallbackWidget(unsigned int flags, const char* text) : CWidget(flags, text) {}

CFunctionCallbackWidget::~CFunctionCallbackWidget() = default;

int CFunctionCallbackWidget::HandleAccept()
{
    if (m_pWidgetCallback)
        m_pWidgetCallback(*this);
    if (m_pOneDatumCallback)
        m_pOneDatumCallback(m_pFirstDatum);
    if (m_pTwoDatumCallback)
        m_pTwoDatumCallback(m_pFirstDatum, m_pSecondDatum);
    return 1;
}
