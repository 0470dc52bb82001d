// The menu bar's manager: shows the selected entry's title in the focus
// widget and the four others, in order after it, in the bar.
#pragma once

#include "actors/Actor.h"
#include "base/x_types.h"

#include <new>

class CWidget;

class CMenuBarManager : public CActor
{
public:
    enum
    {
        TITLES = 5,
    };

    CMenuBarManager();
    ~CMenuBarManager() override {}

    static CActor* Make() { return new (std::nothrow) CMenuBarManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override { return CActor::ParseProperty(parser); }
    void Begin() override;
    void Update(float dt) override;

    CWidget* m_pFocusWidget   = nullptr; // "focusmenu"
    CWidget* m_pMenuWidget    = nullptr; // "menu"
    u32      m_Titles[TITLES] = {0, 0, 0, 0, 0};

    static const char* const kHistory;
};
