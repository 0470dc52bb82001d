// The AI switches: brain-dead characters, enemies that ignore the player, an
// invincible player and the AI's debug drawing.
#pragma once

#include "actors/engine/Widget.h"
#include "base/x_string.h"

class CMainAIMenu : public CWidget
{
public:
    explicit CMainAIMenu(CJoystick joystick);
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleCancel() override
    {
        End();
        return 1;
    }
    int HandleSelect() override { return HandleCancel(); }

    x_std::string m_MessageText;
    float         m_MessageTime = 0.0f;
};
