// A box region of its own class: what it does to actors that fall into it
// comes from the region effects and links of its type file.
#pragma once

#include "base/CInlineGlobalLister.h"
#include "world/BoxRegion.h"

#include <new>

class CTextFileParser;

class CFallDeathRegion : public CBoxRegion, public CInlineGlobalLister<CFallDeathRegion>
{
public:
    static CActor* Make() { return new (std::nothrow) CFallDeathRegion; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBoxRegion::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // No properties of its own.
    bool ParseProperty(CTextFileParser& parser) override { return CRegion::ParseProperty(parser); }
};
