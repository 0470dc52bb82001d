/*
 * Gives the game plain functions for the debug tools, so that callers can hold the tools by
 * pointer and leave their creation, update and deletion to this code. Most of the functions
 * forward one call to the tool's own class.
 */
#include "game/DebugToolServices.h"

#include "devtools/AutomatedTest.h"
#include "devtools/DebugDemon.h"
#include "devtools/FakeJoystickInput.h"
#include "devtools/LevelSelectDebugMenu.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/menus/PerformanceDebugMenu.h"
#include "game/level/Level.h"

namespace DebugToolServices
{
CAutomatedTest* MakeAutomatedTest() { return new CAutomatedTest; }

void DeleteAutomatedTest(CAutomatedTest* test) { delete test; }

void UpdateAutomatedTest(CAutomatedTest& test, float frameTime) { test.Update(frameTime); }

// Returns true once the script has been read to its end, the sign for the owner to delete the
// input.
bool UpdateFakeJoystickInput(CFakeJoystickInput& input, float frameTime)
{
    input.Update(frameTime);
    return input.Ended();
}

void DeleteFakeJoystickInput(CFakeJoystickInput* input) { delete input; }

// The text goes through "%s", so a percent sign inside it is not taken as a format.
bool StoreRunTimeWarning(const char* text) { return CRunTimeWarningsDebugMenu::Printf("%s", text) != 0; }

int RunTimeWarningCount() { return CRunTimeWarningsDebugMenu::m_numberOfWarnings; }

void SpawnFrontEndMenu(CLevel& level)
{
    CLevelSelectDebugMenu* menu = new CLevelSelectDebugMenu(CJoystick(CPlatformJoystick::JOYSTICK_0));
    menu->m_CanCancel           = 0;
    level.SpawnActor(menu, nullptr);
}

// A level without a demon list counts as having none.
int DemonCount(const CDebugDemons* demons) { return demons ? demons->DemonCount() : 0; }

void DeleteDemons(CDebugDemons* demons) { delete demons; }

void ForgetLevel(const CLevel* level) { CSelectedPerformanceInfo::ForgetLevel(level); }
} // namespace DebugToolServices
