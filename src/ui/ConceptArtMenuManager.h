// The concept-art menu, as the level files place it.
// Stand-in until the interface code: the concept-art menu with no behaviour of its own.
#pragma once

#include "ui/Widget.h"

#include <new>

class CConceptArtMenuManager : public CWidget
{
public:
    CConceptArtMenuManager() : CWidget(0, nullptr) {}

    static CActor* Make() { return new (std::nothrow) CConceptArtMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
