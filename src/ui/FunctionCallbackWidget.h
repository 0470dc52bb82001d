// A row that runs its callbacks when accepted: one given the widget, one
// given the first datum and one given both data. The debug-menu registry
// stores its submenu maker and the controller number as the data.
#pragma once

#include "actors/engine/Widget.h"

class CFunctionCallbackWidget : public CWidget
{
public:
    typedef void (*WidgetCallback)(CWidget&);
    typedef void (*OneDatumCallback)(const void*);
    typedef void (*TwoDatumCallback)(const void*, const void*);

    CFunctionCallbackWidget(unsigned int flags, const char* text);
    ~CFunctionCallbackWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Runs each callback that is set, in order; does not quit.
    int HandleAccept() override;

    WidgetCallback   m_pWidgetCallback   = nullptr;
    OneDatumCallback m_pOneDatumCallback = nullptr;
    TwoDatumCallback m_pTwoDatumCallback = nullptr;
    const void*      m_pFirstDatum       = nullptr;
    const void*      m_pSecondDatum      = nullptr;
};
