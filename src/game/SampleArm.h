// The sample's jointed arm in the Begin level.
#pragma once

class CLevel;

namespace SampleArm
{
// Called for the Begin level: the arm may arrive later.
// The sample's driver, not a class of the game: it cross-fades the actor "Arm"
// between its two animations and carries "ArmLamp" on its hot point.
void Attach(CLevel& level);
} // namespace SampleArm
