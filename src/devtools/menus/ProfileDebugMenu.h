// "Profile": the switches of the profiling pages, the suppressed update
// types, the actor and material cost options, and two submenus that time
// some maths and actor transforms the first time they are opened.
#pragma once

#include "devtools/StandardDebugMenu.h"

class CProfileDebugMenu : public CStandardDebugMenu
{
public:
    explicit CProfileDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Render() override;
    int  HandleAccept() override;
    int  HandleSelect() override { return HandleCancel(); }
    int  HandleCancel() override
    {
        Exit();
        return 1;
    }
    void Exit() { End(); }

    static void CreateSuppressUpdateSubmenu(CWidget& container);
    static void CreateActorCostProfileSubmenu(CWidget& container);
    static void CreateMaterialCostProfileSubmenu(CWidget& container);
    static void CreateFunctionSpeedsSubmenu(CWidget& container);
    static void CreateActorFunctionSpeedsSubmenu(CWidget& container);

    // A speed-test result row: microseconds per call and calls per second
    // from the loop's ticks.
    static CWidget* AddSpeedRow(CWidget& container, const char* format, s64 ticks, int iterations);

    CWidget* m_pSuppressSubmenu      = nullptr;
    CWidget* m_pSuppressEntry        = nullptr;
    CWidget* m_pMathSpeedsSubmenu    = nullptr;
    CWidget* m_pMathSpeedsEntry      = nullptr;
    CWidget* m_pActorSpeedsSubmenu   = nullptr;
    CWidget* m_pActorSpeedsEntry     = nullptr;
    CWidget* m_pActorCostsEntry      = nullptr;
    CWidget* m_pActorCostsSubmenu    = nullptr;
    CWidget* m_pMaterialCostsEntry   = nullptr;
    CWidget* m_pMaterialCostsSubmenu = nullptr;

    // The loop counts of the speed tests; tests lower them.
    static int m_MathTestIterations;
    static int m_ActorTestIterations;
};
