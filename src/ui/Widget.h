// The base of every interface element and of the debug menus: an actor with
// a kind and a name. Only the class exists so far; layout, text and drawing
// come with the interface code.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

#include <new>

class CWidget : public CActor
{
public:
    CWidget(unsigned int kind, const char* name) : m_Kind(kind), m_Name(name ? name : "") {}

    static CActor* Make() { return new (std::nothrow) CWidget(0, nullptr); }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    unsigned int  m_Kind;
    x_std::string m_Name;
};
