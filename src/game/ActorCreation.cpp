/*
 * Turns a code name into the function that builds the matching actor, by binary search over one
 * sorted table of name and maker pairs. Several names can share a maker: "Actor" and "Object" both
 * give a plain CActor, while the light names each pick a different CLight maker. The search works
 * on whatever table and count it is handed, provided that table is sorted the same way. The
 * deity's maker is the one that goes through the running game first.
 */
#include "game/ActorCreation.h"

#include "actors/Actor.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Pickup.h"
#include "actors/engine/PlayerLineMonitor.h"
#include "actors/engine/PlayerPathMonitor.h"
#include "actors/engine/PlayerProximityMonitor.h"
#include "actors/engine/ScreenProxy.h"
#include "actors/engine/VideoActor.h"
#include "actors/engine/WaterActor.h"
#include "actors/engine/Widget.h"
#include "base/x_strfuncs.h"
#include "cameras/CameraCircleBehavior.h"
#include "cameras/CameraPathBehavior.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/CameraVectorBehavior.h"
#include "cameras/DualPathCameraBehavior.h"
#include "cameras/PIPCamera.h"
#include "collision/SpringManager.h"
#include "game/Game.h"
#include "world/BoxRegion.h"
#include "world/ComplexRegion.h"
#include "world/CylinderRegion.h"
#include "world/Light.h"
#include "world/Portal.h"
#include "world/SphereRegion.h"
#include "world/SplitRegion.h"

#include <new>

namespace ActorCreation
{
// Sorted by code name ignoring case: "Pickup" before "PIPCamera".
const CActorCreationInfo ActorCreationTable[] = {
    {"Actor", CActor::Make},
    {"BoxRegion", CBoxRegion::Make},
    {"CameraAttractor", CCameraPointAttractBehavior::Make},
    {"CameraCircle", CCameraCircleBehavior::Make},
    {"CameraDualPath", CDualPathCameraBehavior::Make},
    {"CameraPath", CCameraPathBehavior::Make},
    {"CameraVector", CCameraVectorBehavior::Make},
    {"ComplexRegion", CComplexRegion::Make},
    {"CylinderRegion", CCylinderRegion::Make},
    {"Deity", MakeDeity},
    {"Dynamic Light Directional", CLight::MakeDynamicDirectionalLight},
    {"Dynamic Light Point", CLight::MakeDynamicPointLight},
    {"LineMonitor", CPlayerLineMonitor::Make},
    {"Object", CActor::Make},
    {"PathMonitor", CPlayerPathMonitor::Make},
    {"Pickup", CPickup::Make},
    {"PIPCamera", CPIPCamera::Make},
    {"Portal", CPortal::Make},
    {"ProximityMonitor", CPlayerProximityMonitor::Make},
    {"Slow Dynamic Light Point", CLight::MakeSlowDynamicPointLight},
    {"SphereRegion", CSphereRegion::Make},
    {"SplitRegion", CSplitRegion::Make},
    {"Spring Manager", CSpringManager::Make},
    {"Static Light Accent", CLight::MakeAccentLight},
    {"Static Light Ambient", CLight::MakeAmbientLight},
    {"Static Light Point", CLight::MakeStaticPointLight},
    {"Static Light Sun", CLight::MakeStaticSun},
    {"Video", CVideoActor::Make},
    {"Water", CWaterActor::Make},
    {"Widget", CWidget::Make},
    {"Widget: Screen proxy", CScreenProxy::Make},
};
// Taken from the array itself, so a new row is counted without further edits; it still has to go
// in at its sorted place.
const int ActorCreationTableCount = (int)(sizeof(ActorCreationTable) / sizeof(ActorCreationTable[0]));

// Gives back a pointer into the caller's table, not a copy, so it lasts as long as that table. A
// count of zero starts with high at -1 and finds nothing.
const CActorCreationInfo* FindCreationInfo(const char* name, const CActorCreationInfo* table, int count)
{
    if (!name || !table)
        return nullptr;
    int low = 0, high = count - 1;
    while (low <= high)
    {
        int mid   = (low + high) / 2;
        // "Video" in the 31-row table: row 15 sends the search up to 16..30, row 23 to 24..30, and
        // row 27 matches.
        int order = x_stricmp(name, table[mid].m_CodeName);
        if (order > 0)
            low = mid + 1;
        else if (order < 0)
            high = mid - 1;
        else
            return &table[mid];
    }
    return nullptr;
}
} // namespace ActorCreation

CActor* MakeDeity()
{
    // Works without a running game too: no game, or a game that makes no deity, leads to the
    // framework's own CDeity.
    CActor* deity = g_Game ? g_Game->CreateDeity() : nullptr;
    if (deity)
        deity->SetDebugName("Deity");
    else
        deity = new (std::nothrow) CDeity;
    // Can still be null, because the nothrow allocation reports failure that way.
    return deity;
}
