// The player's heads-up display.
#pragma once

class CActor;

// Stand-in until the interface's player HUD: it counts the aspect-ratio rescales, keeps the boss bar's actor and
// scale range, and keeps whether it is switched on.
class CPlayerHUD
{
public:
    void ChangeScaleForAspectRatio() { ++m_AspectRescales; }
    void AddBoss(CActor* boss, float maxScale, float minScale)
    {
        m_pBoss        = boss;
        m_BossScale[0] = maxScale;
        m_BossScale[1] = minScale;
    }
    void SetActive(int active) { m_Active = active; }

    int     m_AspectRescales = 0;
    CActor* m_pBoss          = nullptr;
    float   m_BossScale[2]   = {0.0f, 0.0f}; // maximum, minimum
    int     m_Active         = 1;
};
