// What the sample adds to a level it loads.
#pragma once

class CLevel;

namespace SampleLevel
{
// Stand-in until the game's player classes: the Begin level is seen through its player's camera, or without one gets a
// walker and a follow camera on it.
// A level with the sample menu's panel ("SampleMenu") has it made a menu.
void HandleNewLevel(CLevel& level);
} // namespace SampleLevel
