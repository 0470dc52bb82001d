// The statistics page's manager: the play time and the rank.
#pragma once

#include "actors/Actor.h"

#include <new>

class CWidget;

class CStatsMenuManager : public CActor
{
public:
    // The game's play time so far; false without statistics. The game
    // installs it.
    typedef bool (*GameTime)(int& hours, int& minutes, int& seconds);
    static GameTime m_pGameTime;

    CStatsMenuManager() {}
    ~CStatsMenuManager() override {}

    static CActor* Make() { return new (std::nothrow) CStatsMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override { return CActor::ParseProperty(parser); }
    void Begin() override;
    void Update(float dt) override;

    CWidget* m_pTimeWidget = nullptr; // "time"
};
