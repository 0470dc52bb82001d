// The debug tools that drive the game (devtools/: the soak test, scripted pad
// input, the run-time warnings menu, the level-select front end, the demons
// and the selected performance) as the game object and the level call them.
// The game library includes this header only, never the tools' headers; the
// tools answer it (devtools/DebugToolServices.cpp).
#pragma once

class CAutomatedTest;
class CDebugDemons;
class CFakeJoystickInput;
class CLevel;

namespace DebugToolServices
{
// The game object's soak test, made with the game and deleted with it.
CAutomatedTest* MakeAutomatedTest();
void            DeleteAutomatedTest(CAutomatedTest* test);
void            UpdateAutomatedTest(CAutomatedTest& test, float frameTime);
// Runs a scripted input for a frame; true once it has ended.
bool UpdateFakeJoystickInput(CFakeJoystickInput& input, float frameTime);
void DeleteFakeJoystickInput(CFakeJoystickInput* input);
// Stores a warning in the warnings menu; false for a repeat of a stored one.
bool StoreRunTimeWarning(const char* text);
// The warnings stored so far.
int RunTimeWarningCount();
// The debug front end's level-select menu on controller 0, which cannot be
// cancelled, spawned in LEVEL.
void SpawnFrontEndMenu(CLevel& level);
// A level's demons: how many are alive, and their deletion with the level.
int  DemonCount(const CDebugDemons* demons);
void DeleteDemons(CDebugDemons* demons);
// A level going away: the performance menus forget it if it is selected.
void ForgetLevel(const CLevel* level);
} // namespace DebugToolServices
