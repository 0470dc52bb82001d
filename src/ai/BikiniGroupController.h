// A group controller, as the level files place it.
// Stand-in until the character AI: a group controller with no behaviour of its own.
#pragma once

#include "ai/AIGroupController.h"

#include <new>

class CBikiniGroupController : public CAIGroupController
{
public:
    static CActor* Make() { return new (std::nothrow) CBikiniGroupController; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAIGroupController::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
