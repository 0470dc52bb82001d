// The render switches, and the engine's frame lock kept in step with the
// "Desired Frame Rate" entry. It runs in real time whatever the time scale.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CRenderDebugMenu : public CStandardDebugMenu
{
public:
    enum
    {
        ID_RENDER      = 1,
        ID_TV_SETTINGS = 2,
    };

    explicit CRenderDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleAccept() override;
    int  HandleSelect() override { return HandleCancel(); }

    static void CreateRenderSubmenu(CWidget& container);
    static void CreateTvSettingsSubmenu(CWidget& container);

    x_std::string m_MessageText;
    float         m_MessageTime      = 0.0f;
    int           m_AppliedFrameLock = 0;
    CWidget*      m_pRenderSubmenu   = nullptr;
    CWidget*      m_pTvSubmenu       = nullptr;
};
