// The statistics menu, as the level files place it.
// Stand-in until the interface code: the statistics menu with no behaviour of its own.
#pragma once

#include "ui/Widget.h"

#include <new>

class CStatsMenuManager : public CWidget
{
public:
    CStatsMenuManager() : CWidget(0, nullptr) {}

    static CActor* Make() { return new (std::nothrow) CStatsMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
