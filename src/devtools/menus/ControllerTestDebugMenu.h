// "Controller": every connected controller's masks, axes and pressed
// buttons as the input manager sees them. Holding Triangle 2 seconds closes
// it; no other button acts on it.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

#include <vector>

class CControllerTestDebugMenu : public CStandardDebugMenu
{
public:
    struct CLine
    {
        float         m_X = 0.0f, m_Y = 0.0f;
        x_std::string m_Text;
    };

    explicit CControllerTestDebugMenu(CJoystick joystick);
    ~CControllerTestDebugMenu() override;
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    void Exit() { End(); }

    // The lines Render prints, legend first.
    void Lines(std::vector<CLine>& out) const;

    float m_HoldTime = 0.0f;
};
