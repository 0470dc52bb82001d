// An AI actor with no behaviour of its own that enemies may choose as a
// target. Every live one is on its own list, newest first, which the
// enemies walk when they look for targets.
#pragma once

#include "ai/BaseAI.h"
#include "base/CInlineGlobalLister.h"

#include <new>

class CAITarget : public CBaseAI, public CInlineGlobalLister<CAITarget>
{
public:
    ~CAITarget() override;

    static CActor* Make() { return new (std::nothrow) CAITarget; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // No properties of its own.
    bool ParseProperty(CTextFileParser& parser) override;
};
