// "SCP": changes seven of the player's camera properties for the rest of the
// level, or puts every property back to the player's defaults, and blends
// the camera's field of view to a new angle.
#pragma once

#include "assembly/GameEvent.h"

struct CProperty;

class CLinkEventToSetCameraParameters : public CGameEvent
{
public:
    static CLinkEvent* Make();

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Defaults        = 0;       // "DEF"
    f32 m_BlendSpeed      = 10.0f;   // "BS" -> CBS
    f32 m_Distance        = 4.0f;    // "MCD"
    f32 m_MinimumFraction = 0.08f;   // "CMP" -> CAMP
    f32 m_AimAssist       = 1.0f;    // "AASS" -> CAAS
    f32 m_YOffset         = 3.0f;    // "CYO"
    f32 m_XOffset         = 0.65f;   // "CXO"
    f32 m_FieldOfView     = 1.5708f; // "CFOV", taken in degrees by the blend
    f32 m_BlendTime       = 1.0f;    // "FVBT", seconds

    static const CProperty m_MemberProperties[];
};
