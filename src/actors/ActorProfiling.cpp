/*
 * Holds the one shared target pointer, null until it is set.
 */
#include "actors/ActorProfiling.h"

CActor* ActorProfiling::TargetActor = nullptr;
