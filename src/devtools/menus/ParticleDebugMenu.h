// The particle statistics switches, and a choice of one of the stacked
// levels (Left and Right on "Level").
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CLevel;
class CTextValuePairWidget;

class CParticleDebugMenu : public CStandardDebugMenu
{
public:
    explicit CParticleDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleLeft() override;
    int  HandleRight() override;
    int  HandleAccept() override
    {
        CStandardDebugMenu::HandleAccept();
        return 1;
    }
    int HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }

    // The level choice over the game's stack, bottom level first.
    void NextLevel();
    void PreviousLevel();
    void RecheckLevel();

    CLevel*               m_pLevel      = nullptr; // not owned; compared, never read, once gone
    CTextValuePairWidget* m_pLevelEntry = nullptr;
    x_std::string         m_MessageText;
    float                 m_MessageTime = 0.0f;
};
