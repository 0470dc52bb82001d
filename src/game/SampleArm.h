// The sample's jointed arm in the Begin level.
#pragma once

class CLevel;

namespace SampleArm
{
// Called for the Begin level: the arm may arrive later.
// Stand-in until the game's own animated actors: a driver cross-fades the actor "Arm" between its two animations and
// carries "ArmLamp" on its hot point.
void Attach(CLevel& level);
} // namespace SampleArm
