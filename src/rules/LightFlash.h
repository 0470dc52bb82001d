// A short-lived dynamic light for muzzle flashes and explosions: it may
// follow an actor, one of its hot points or a particle, may flicker a number
// of times, and ends itself when its time runs out.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "rules/Timer.h"
#include "world/Light.h"

class CParticle;

class CLightFlash : public CLight, public CTimerObserver
{
public:
    enum : u32
    {
        LIGHT_KIND      = 518,    // the light's kind: dynamic, point and slow
        TYPE_ALWAYS_ON  = 0x2000, // of a_t: the flash updates wherever it is
        FLAG_BEING_GONE = 0x100,  // the followed actor is being removed
    };

    CLightFlash();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CLight::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Setup() override;
    void HandleTimeExpired(const CTimer&) override { End(); }

    void SetIntensity(float intensity);
    // The low byte red, the next green, the third blue, each over 255.
    void SetLightColor(int packed);
    void SetSpecularColor(int packed);
    void SetRadius(float radius);

    float            m_Duration = 0.0f; // 0 or less: no limit
    CTimer           m_Timer;
    int              m_Follow = 0;
    safe_ptr<CActor> m_FollowedActor;
    CParticle*       m_pFollowedParticle = nullptr;
    int              m_FlickerCount      = 0;
    int              m_FlickersDone      = 0;
    float            m_FlickerInterval   = 0.0f;
    float            m_Radius            = 0.0f;
    s8               m_HotPointIndex     = -1;
    x_std::string    m_HotPointName;
};
