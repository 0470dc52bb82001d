// Turns the players' closeness to a sphere into a strength for another
// actor: 1 within the minimum radius, falling to 0 at the sphere's radius
// (half the monitor's x scale); optionally ignoring height, or inverted.
#pragma once

#include "actors/Actor.h"

#include <new>

struct CProperty;

class CPlayerProximityMonitor : public CActor
{
public:
    CPlayerProximityMonitor() { Init(); }

    static CActor* Make() { return new (std::nothrow) CPlayerProximityMonitor; }

    void  Init();
    bool  ParseProperty(CTextFileParser& parser) override;
    void  HandleFingeredActor(CActor* fingered) override { m_pFingered = fingered; }
    void  TurnOn() override;
    void  TurnOff() override;
    void  Update(float dt) override;
    void  ComputeScale();
    float Strength() const override { return m_Strength; }
    float Radius() const { return 0.5f * m_Scale.x; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CActor* m_pFingered     = nullptr;
    float   m_MinimumRadius = 0.0f; // "minr"
    float   m_Strength      = 0.0f;
    int     m_IgnoreHeight  = 0; // "ighd"
    int     m_Invert        = 0; // "invr"

    static const CProperty m_MemberProperties[];
};
