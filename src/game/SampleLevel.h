// What the sample adds to a level it loads.
#pragma once

class CLevel;

namespace SampleLevel
{
// Stand-in until the game's player and camera classes: the Begin level gets a walker and a follow camera on it.
void HandleNewLevel(CLevel& level);
} // namespace SampleLevel
