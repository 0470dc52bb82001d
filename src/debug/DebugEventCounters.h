// The engine-wide per-frame event counters, one tree under "Per frame".
// Code adds one per event with Add().
#pragma once

#include "base/EventTimer.h"

// Name, display text, parent; in construction order. "Actor in region tests"
// hangs under "Collision" although it is built after "Actor".
#define DEBUG_EVENT_COUNTERS(X)                                                                                        \
    X(PerFrameCounts, "Per frame", nullptr)                                                                            \
    X(CollisionCounts, "Collision", &PerFrameCounts)                                                                   \
    X(RegionPointTests, "Region point tests", &CollisionCounts)                                                        \
    X(ActorCollisionTestsToActor, "Actor->Actor", &CollisionCounts)                                                    \
    X(ActorQuickCollisionTestsToActor, "Actor->Actor (quick)", &CollisionCounts)                                       \
    X(OctreeActorListings, "Octree listings", &CollisionCounts)                                                        \
    X(RayCollisionTestsToFace, "Ray->Face", &CollisionCounts)                                                          \
    X(RayQuickCollisionTestsToFace, "Ray->Face (quick)", &CollisionCounts)                                             \
    X(ActorCounts, "Actor", &PerFrameCounts)                                                                           \
    X(ActorRegionTests, "Actor in region tests", &CollisionCounts)                                                     \
    X(ActorUpdateChecks, "Actor update checks", &ActorCounts)                                                          \
    X(ActorUpdates, "Actor updates", &ActorCounts)                                                                     \
    X(ActorEnemyUpdates, "Enemy updates", &ActorCounts)                                                                \
    X(ActorRegionUpdates, "Region updates", &ActorCounts)                                                              \
    X(ActorRenderChecks, "Actor render checks", &ActorCounts)                                                          \
    X(ActorRenders, "Actor renders", &ActorCounts)                                                                     \
    X(ActorWastedRenders, "Actor wasted renders", &ActorCounts)                                                        \
    X(PropRenderChecks, "Prop render checks", &ActorCounts)                                                            \
    X(PropRenders, "Prop renders", &ActorCounts)                                                                       \
    X(ParticleCounts, "Particle", &PerFrameCounts)                                                                     \
    X(ParticleSystems, "Particle Systems", &ParticleCounts)                                                            \
    X(ParticlePriority0, "Particle Always", &ParticleCounts)                                                           \
    X(ParticlePriority1, "Particle High", &ParticleCounts)                                                             \
    X(ParticlePriority2, "Particle Avg", &ParticleCounts)                                                              \
    X(ParticlePriority3, "Particle Low", &ParticleCounts)                                                              \
    X(ParticlePriority4, "Particle None", &ParticleCounts)

namespace DebugEventCounters
{
// Turns one row of the list into an extern declaration. Text and parent are dropped here, since
// constructor arguments belong to the definition. The row X(CollisionCounts, "Collision",
// &PerFrameCounts) becomes extern CEventCounter CollisionCounts; here, and CEventCounter
// CollisionCounts("Collision", &PerFrameCounts); in DebugEventCounters.cpp. Both come from the
// same row, so name and type cannot drift apart.
#define DEBUG_EVENT_COUNTER_DECLARE(name, text, parent) extern CEventCounter name;
// A new counter needs one new row in the list; its declaration and definition both follow from
// that. Put the row below its parent's row: the objects are defined in one source file, where
// constructors run in order of definition, so the parent is then built before a child is handed
// its address. The compiler does not report a wrong order, because these declarations make each
// name known before the first definition. Against globals of other source files the language fixes
// no such order, so their constructors should not count on these objects.
DEBUG_EVENT_COUNTERS(DEBUG_EVENT_COUNTER_DECLARE)
#undef DEBUG_EVENT_COUNTER_DECLARE
} // namespace DebugEventCounters
