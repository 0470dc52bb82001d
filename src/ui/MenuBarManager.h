// The menu bar, as the level files place it.
// Stand-in until the interface code: the menu bar with no behaviour of its own.
#pragma once

#include "ui/Widget.h"

#include <new>

class CMenuBarManager : public CWidget
{
public:
    CMenuBarManager() : CWidget(0, nullptr) {}

    static CActor* Make() { return new (std::nothrow) CMenuBarManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
