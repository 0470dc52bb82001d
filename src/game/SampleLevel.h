// What the sample adds to a level it loads.
#pragma once

class CLevel;

namespace SampleLevel
{
// The Begin level is seen through its player's camera ("PlayerCamera").
// A level with the sample menu's panel ("SampleMenu") has it made a menu.
void HandleNewLevel(CLevel& level);
} // namespace SampleLevel
