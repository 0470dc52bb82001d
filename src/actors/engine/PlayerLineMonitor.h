// Turns the players' progress along a straight segment into a strength for
// another actor: the segment runs from the monitor along its local z axis
// for the length of its z scale; 0 before its start, 1 beyond its end.
#pragma once

#include "actors/Actor.h"

#include <new>

class CPlayerLineMonitor : public CActor
{
public:
    CPlayerLineMonitor();

    static CActor* Make() { return new (std::nothrow) CPlayerLineMonitor; }

    void Initialize();
    void HandleFingeredActor(CActor* fingered) override { m_pFingered = fingered; }
    void TurnOn() override;
    void TurnOff() override;
    void Update(float dt) override;
    void ComputeLineEndPoints();
    void ComputeScale();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CActor* m_pFingered = nullptr;
    float   m_Strength  = 0.0f;
    vector3 m_LineStart{0.0f, 0.0f, 0.0f};
    vector3 m_LineEnd{0.0f, 0.0f, 1.0f};
};
