// The player's heads-up display.
#pragma once

class CActor;

// Stand-in until the interface's player HUD: it counts the aspect-ratio rescales, keeps the boss bar's actor and
// scale range, whether it is switched on, and the last setting given to the action indicator, the counter
// indicator and the targeting icons.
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
    void ShowActionIndicator(int show) { m_ActionIndicator = show; }
    void ShowCounterIndicator(int show) { m_CounterIndicator = show; }
    void SetTargetingIconsEnabled(int enabled) { m_TargetingIcons = enabled; }

    int     m_AspectRescales = 0;
    CActor* m_pBoss          = nullptr;
    float   m_BossScale[2]   = {0.0f, 0.0f}; // maximum, minimum
    int     m_Active         = 1;
    // -1 until first set, so a test tells a call with 0 from no call.
    int m_ActionIndicator  = -1;
    int m_CounterIndicator = -1;
    int m_TargetingIcons   = -1;
};
