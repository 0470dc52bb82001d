// Stands for the screen in a menu level: its placement places the menu
// camera and microphone, so it makes itself its level's screen proxy when it
// is set up.
#pragma once

#include "actors/Actor.h"

#include <new>

class CScreenProxy : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CScreenProxy; }
    void           Setup() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
