// An on-screen clock that counts a time down to zero while running and
// shows the remaining minutes, seconds and sixtieths; level links start,
// stop and reset it with name causes.
#pragma once

#include "actors/engine/Widget.h"

#include <new>

class CCountdownWidget : public CWidget
{
public:
    CCountdownWidget() : CWidget(0, nullptr) {}
    ~CCountdownWidget() override {}

    static CActor* Make() { return new (std::nothrow) CCountdownWidget; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void HandleCause(short cause, CActor* other, const void* data) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;

    float m_StartTime = 0.0f; // "CST", seconds
    float m_Remaining = 0.0f;
    int   m_Running   = 0;

    static const CProperty m_MemberProperties[];
};
