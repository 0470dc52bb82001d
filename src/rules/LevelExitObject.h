// A level exit: it carries the exit's radius, height and the next level's
// name; what it does comes from the links of its type and instance files.
#pragma once

#include "actors/Actor.h"
#include "base/CInlineGlobalLister.h"
#include "base/x_string.h"

#include <new>

class CTextFileParser;
struct CProperty;

class CLevelExitObject : public CActor, public CInlineGlobalLister<CLevelExitObject>
{
public:
    static CActor* Make() { return new (std::nothrow) CLevelExitObject; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override { CActor::Setup(); }

    f32           m_Radi = 0.0f; // "Radi"
    f32           m_Heit = 0.0f; // "Heit"
    x_std::string m_LvlN;        // "LvlN"

    static const CProperty MemberProperties[];
};
