// The "Demons" menu: starts and stops one of four debug demons in the game's
// target level. Selecting the running kind stops it, another kind swaps.
// The three special demons add D-pad controls read from their own controller.
#pragma once

#include "devtools/DebugDemon.h"
#include "devtools/StandardDebugMenu.h"

class CDemonDebugMenu : public CStandardDebugMenu
{
public:
    enum
    {
        ID_SCREEN_SHOT     = 1,
        ID_RAY_CAST        = 2,
        ID_ACTOR_SELECTOR  = 3,
        ID_ACTOR_DESTROYER = 4,
    };

    explicit CDemonDebugMenu(CJoystick joystick);
    static CWidget* Make();

    int HandleAccept() override;
    int HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }

    void SelectDemon(int id);
    // The controller of the menu's own controller behaviour.
    CJoystick MenuJoystick() const;

    static void BeginScreenShotDemon(CJoystick joystick);
    static void BeginRayCastDemon(CJoystick joystick);
    static void BeginActorSelectorDemon(CJoystick joystick);
    static void BeginActorDestroyerDemon(CJoystick joystick);
    static void EndScreenShotDemon(CDebugDemon& demon);
    static void EndRayCastDemon(CDebugDemon& demon);
    static void EndActorSelectorDemon(CDebugDemon& demon);
    static void EndActorDestroyerDemon(CDebugDemon& demon);

    static int m_SingleSteppingWasAlreadyOnWhenDemonWasStarted;
    static int m_ScreenCaptureWasAlreadyOnWhenDemonWasStarted;
};

// A demon that draws a sphere cast along its view.
class CRayCastDemon : public CDebugDemon
{
public:
    CRayCastDemon(CJoystick demonJoystick, CJoystick hostJoystick, const CConfiguration& configuration)
        : CDebugDemon(demonJoystick, hostJoystick, configuration)
    {
    }
    void Update(float dt) override;
    void Render() override;

    // Shared by every ray-cast demon and kept between runs.
    static float m_Radius;
    static float m_Length;
};

// A demon whose D-pad down hands its target to the actor profiling hooks.
class CActorSelectorDemon : public CDebugDemon
{
public:
    CActorSelectorDemon(CJoystick demonJoystick, CJoystick hostJoystick, const CConfiguration& configuration)
        : CDebugDemon(demonJoystick, hostJoystick, configuration)
    {
    }
    void Update(float dt) override;
    void Render() override;

    CActor* m_SelectedActor    = nullptr;
    int     m_SelectionPending = 0;
};

struct CActorDestroyerDemonConfiguration
{
    static const char* const m_help_text[];
};

// A demon whose D-pad down ends its target.
class CActorDestroyerDemon : public CDebugDemon
{
public:
    CActorDestroyerDemon(CJoystick demonJoystick, CJoystick hostJoystick, const CConfiguration& configuration)
        : CDebugDemon(demonJoystick, hostJoystick, configuration)
    {
    }
    void Update(float dt) override;
    void Render() override;
};
