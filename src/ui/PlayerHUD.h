// The player's heads-up display: an actor of the level, made for the
// player's camera and spawned by the player.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"

#include <new>

class CCamera;

// Stand-in until the interface's player HUD: it draws nothing; it counts the aspect-ratio rescales and the weapon
// changes it is told of, keeps its camera and player, the boss bar's actor and scale range, whether it is switched
// on, and the last setting given to the action indicator, the counter indicator and the targeting icons.
class CPlayerHUD : public CActor
{
public:
    explicit CPlayerHUD(CCamera* camera = nullptr) : m_pCamera(camera) {}

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void SetPlayer(CActor* player) { m_pPlayer = player; }
    void ChangeScaleForAspectRatio() { ++m_AspectRescales; }
    void AddBoss(CActor* boss, float maxScale, float minScale)
    {
        m_pBoss        = boss;
        m_BossScale[0] = maxScale;
        m_BossScale[1] = minScale;
    }
    void SetActive(int active) { m_Active = active; }
    void ShowActionIndicator(int show) { m_ActionIndicator = show; }
    void ShowCounterIndicator(int show) { m_CounterIndicator = show; }
    void SetTargetingIconsEnabled(int enabled) { m_TargetingIcons = enabled; }
    void NotifyOfWeaponChange() { ++m_WeaponChanges; }

    CCamera*         m_pCamera = nullptr;
    safe_ptr<CActor> m_pPlayer;
    int              m_AspectRescales = 0;
    int              m_WeaponChanges  = 0;
    CActor*          m_pBoss          = nullptr;
    float            m_BossScale[2]   = {0.0f, 0.0f}; // maximum, minimum
    int              m_Active         = 1;
    // -1 until first set, so a test tells a call with 0 from no call.
    int m_ActionIndicator  = -1;
    int m_CounterIndicator = -1;
    int m_TargetingIcons   = -1;
};
