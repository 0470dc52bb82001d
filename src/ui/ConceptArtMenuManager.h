// The concept-art viewer's manager: shows the selected picture large.
#pragma once

#include "actors/Actor.h"

#include <new>

// Has no state of its own: the picture number is read from the history once, in Begin, so a later
// change of selection is not followed.
class CConceptArtMenuManager : public CActor
{
public:
    CConceptArtMenuManager() {}
    ~CConceptArtMenuManager() override {}

    // Null when the allocation fails.
    static CActor* Make() { return new (std::nothrow) CConceptArtMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override { return CActor::ParseProperty(parser); }
    void Begin() override;
};
