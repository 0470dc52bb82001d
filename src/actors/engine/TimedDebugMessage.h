// A line of debug text shown in a level for some seconds, centred across the
// screen; the messages of a level stack into a block whose lower edge is at
// 0.9 of the screen height, the oldest on top. Each ends itself when its
// timer runs out.
#pragma once

#include "actors/engine/Widget.h"

#include <vector>

class CLevel;

class CTimedDebugMessage : public CWidget
{
public:
    CTimedDebugMessage(const char* text, float seconds);
    ~CTimedDebugMessage() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Makes one, spawns it into the level and adds it to the stacking list.
    static CTimedDebugMessage* Spawn(CLevel* level, const char* text, float seconds);

    void Update(float dt) override;
    void HandleTimer() override;

    // The live messages of all levels that stack, oldest first; null while
    // there are none.
    static std::vector<CTimedDebugMessage*>* m_Messages;
};
