// The game's rule for whether an actor of a level should update this frame:
// always-updated kinds, damaged actors, actors near the camera and, for those
// that ask, actors in front of it. The game object's ShouldActorUpdate
// answers with it; the level's own update does not ask.
#pragma once

class CActor;
class CCamera;
class CLevel;

namespace ActorUpdateQuery
{
enum
{
    FLAG_DAMAGED         = 0x2, // of a_fl
    FLAG_UPDATE_IN_FRONT = 0x4,
    TYPE_UPDATE_IN_FRONT = 0x20, // of a_t
    TYPE_ALWAYS_2        = 0x2,
    TYPE_ALWAYS_80       = 0x80,
    TYPE_ALWAYS_MASK     = 0x8 | 0x1000 | 0x2000 | 0x04000000,
};

// 1 to update, 0 to skip.
int ShouldActorUpdate(CLevel* level, CActor* actor);
} // namespace ActorUpdateQuery

// 1 when the actor lies on the camera's forward side in the horizontal
// plane (its vertical plane counts as in front).
int CheckIfActorIsInFrontOfPosition(CCamera* camera, CActor* actor);
