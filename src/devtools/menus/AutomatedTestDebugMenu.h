// The "Automated test" menu: the soak test's switches, its simulated
// buttons and the queue of levels it loads next.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CAutomatedTestDebugMenu : public CStandardDebugMenu
{
public:
    enum
    {
        ID_REMOVE_FIRST = 1,
        ID_ADD_SELECTED = 2,
        ID_CLEAR        = 3,
    };

    explicit CAutomatedTestDebugMenu(CJoystick joystick);
    ~CAutomatedTestDebugMenu() override {}
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleAccept() override;
    int  HandleCancel() override
    {
        End();
        return 1;
    }
    int HandleSelect() override { return HandleCancel(); }

    x_std::string m_Message;
    float         m_MessageTime = 0.0f;
    CWidget*      m_pTestList   = nullptr; // a row of this menu
};
