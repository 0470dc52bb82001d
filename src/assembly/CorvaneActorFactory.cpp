/*
 * Turns a class name into a new actor. CreateActor asks the table first, then the framework's own
 * creator, then tests for the one camera name that needs a level to hold it, and ends with a plain
 * CActor. Each step runs only when the one before it gave no actor, so a name found early hides
 * the same name further on. The functions keep no list of what they make: apart from the camera,
 * the new actor is simply handed to the caller.
 */
#include "assembly/CorvaneActorFactory.h"

#include "actors/Actor.h"
#include "ai/AIAccessory.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/AITarget.h"
#include "ai/AIWeapon.h"
#include "ai/AttackingEnemyAI.h"
#include "ai/BaseEnemyAI.h"
#include "ai/BikiniGroupController.h"
#include "ai/BillboardAI.h"
#include "ai/CoverUsingEnemyAI.h"
#include "ai/TargettingEnemyAI.h"
#include "assembly/Generator.h"
#include "assembly/HealthPickup.h"
#include "assembly/SavePoint.h"
#include "assembly/Turret.h"
#include "base/x_strfuncs.h"
#include "cameras/BlendedCamera.h"
#include "enemies/BoxerAI.h"
#include "enemies/ambient/Butterfly.h"
#include "enemies/ambient/Thespian.h"
#include "enemies/bosses/Halvek.h"
#include "enemies/bosses/HeloBoss.h"
#include "enemies/bosses/MinigunThug.h"
#include "enemies/bosses/PinderBoss.h"
#include "enemies/bosses/RhosaBoss.h"
#include "enemies/bosses/TarrowBoss1.h"
#include "enemies/bosses/TarrowBoss2.h"
#include "enemies/bosses/TarrowBoss3.h"
#include "enemies/bosses/VexilBoss.h"
#include "enemies/common/Badguy.h"
#include "enemies/common/Civilian.h"
#include "enemies/factions/HalvekCrew.h"
#include "enemies/factions/HalvekGuard.h"
#include "enemies/factions/HalvekLauncher.h"
#include "enemies/factions/HalvekMilitia.h"
#include "enemies/factions/HalvekSniper.h"
#include "enemies/factions/Kessa.h"
#include "enemies/factions/KessaAssassin.h"
#include "enemies/factions/KessaCrew.h"
#include "enemies/factions/KessaGuard.h"
#include "enemies/factions/LawCrew.h"
#include "enemies/factions/LawGuard.h"
#include "enemies/factions/LawMilitia.h"
#include "enemies/factions/MafiaCrew.h"
#include "enemies/factions/PinderCrew.h"
#include "enemies/factions/PinderGuard.h"
#include "enemies/factions/PinderMilitia.h"
#include "enemies/factions/ShotgunThug.h"
#include "enemies/factions/StreetPunk.h"
#include "enemies/factions/VexilCrew.h"
#include "enemies/factions/VexilMilitia.h"
#include "enemies/factions/VexilSuburban.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "player/BoxingCamera.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/AccentLight.h"
#include "rules/CorvaneActor.h"
#include "rules/Door.h"
#include "rules/DroppedWeapon.h"
#include "rules/DynamicMusic.h"
#include "rules/FallDeathRegion.h"
#include "rules/LevelExitObject.h"
#include "rules/SkyObject.h"
#include "rules/VelmarPickup.h"
#include "ui/ConceptArtMenuManager.h"
#include "ui/CountdownWidget.h"
#include "ui/ExtrasMenuManager.h"
#include "ui/MapMenuManager.h"
#include "ui/MenuBarManager.h"
#include "ui/StatsMenuManager.h"

#include <new>

namespace CorvaneActorFactory
{
// The strings are what the lookup matches, and they need not resemble the class: "Sky" makes a
// CSkyObject and "EnemyWeapon" a CAIWeapon. "CorvanePlayer", "ExperimentalPlayer" and "Player" all
// make the same CPlayer. A new row must go in its sorted place, ignoring case, since a lookup that
// relies on the order could miss it elsewhere; "CoverUsingEnemyAI" follows "CountdownWidget"
// because v comes after u.
const ActorCreation::CActorCreationInfo Table[] = {
    {"AIGroupController", &CAIGroupController::Make},
    {"AIMarker", &CAIMarker::Make},
    {"AITarget", &CAITarget::Make},
    {"AttackingEnemyAI", &CAttackingEnemyAI::Make},
    {"Badguy", &CBadguy::Make},
    {"BaseEnemyAI", &CBaseEnemyAI::Make},
    {"BikiniGroupController", &CBikiniGroupController::Make},
    {"Billboard", &CBillboardAI::Make},
    {"BoxerAI", &CBoxerAI::Make},
    {"BoxingCamera", &CBoxingCamera::Make},
    {"Butterfly", &CButterfly::Make},
    {"CameraAccentLight", &CAccentLight::Make},
    {"Civilian", &CCivilian::Make},
    {"ConceptArtMenuManager", &CConceptArtMenuManager::Make},
    {"CorvaneActor", &CCorvaneActor::Make},
    {"CorvanePlayer", &CPlayer::Make},
    {"CountdownWidget", &CCountdownWidget::Make},
    {"CoverUsingEnemyAI", &CCoverUsingEnemyAI::Make},
    {"Door", &CDoor::Make},
    {"DroppedWeapon", &CDroppedWeapon::Make},
    {"DynamicMusic", &CDynamicMusic::Make},
    {"EnemyAccessory", &CAIAccessory::Make},
    {"EnemyWeapon", &CAIWeapon::Make},
    {"ExperimentalPlayer", &CPlayer::Make},
    {"ExtrasMenuManager", &CExtrasMenuManager::Make},
    {"FallDeathRegion", &CFallDeathRegion::Make},
    {"GeneratorObject", &CGenerator::Make},
    {"Halvek", &CHalvek::Make},
    {"HalvekCrew", &CHalvekCrew::Make},
    {"HalvekGuard", &CHalvekGuard::Make},
    {"HalvekLauncher", &CHalvekLauncher::Make},
    {"HalvekMilitia", &CHalvekMilitia::Make},
    {"HalvekSniper", &CHalvekSniper::Make},
    {"HealthPickup", &CHealthPickup::Make},
    {"HeloBoss", &CHeloBoss::Make},
    {"Kessa", &CKessa::Make},
    {"KessaAssassin", &CKessaAssassin::Make},
    {"KessaCrew", &CKessaCrew::Make},
    {"KessaGuard", &CKessaGuard::Make},
    {"LawCrew", &CLawCrew::Make},
    {"LawGuard", &CLawGuard::Make},
    {"LawMilitia", &CLawMilitia::Make},
    {"LevelExitObject", &CLevelExitObject::Make},
    {"MafiaCrew", &CMafiaCrew::Make},
    {"MapMenuManager", &CMapMenuManager::Make},
    {"MenuBarManager", &CMenuBarManager::Make},
    {"MinigunThug", &CMinigunThug::Make},
    {"PinderBoss", &CPinderBoss::Make},
    {"PinderCrew", &CPinderCrew::Make},
    {"PinderGuard", &CPinderGuard::Make},
    {"PinderMilitia", &CPinderMilitia::Make},
    {"Player", &CPlayer::Make},
    {"RhosaBoss", &CRhosaBoss::Make},
    {"SavePoint", &CSavePoint::Make},
    {"ShotgunThug", &CShotgunThug::Make},
    {"Sky", &CSkyObject::Make},
    {"StatsMenuManager", &CStatsMenuManager::Make},
    {"StreetPunk", &CStreetPunk::Make},
    {"TargettingEnemyAI", &CTargettingEnemyAI::Make},
    {"TarrowBoss1", &CTarrowBoss1::Make},
    {"TarrowBoss2", &CTarrowBoss2::Make},
    {"TarrowBoss3", &CTarrowBoss3::Make},
    {"Thespian", &CThespian::Make},
    {"TurretObject", &CTurret::Make},
    {"VelmarPickup", &CVelmarPickup::Make},
    {"VexilBoss", &CVexilBoss::Make},
    {"VexilCrew", &CVexilCrew::Make},
    {"VexilMilitia", &CVexilMilitia::Make},
    {"VexilSuburban", &CVexilSuburban::Make},
    {"Weapon", &CWeapon::Make},
};
// Worked out from the array, so adding a row needs no second edit. It has to be done here, because
// the header declares the table without a size and sizeof would not compile there.
const int TableCount = int(sizeof(Table) / sizeof(Table[0]));

CActor* CreateActor(CGame& game, const char* name)
{
    CActor* actor = nullptr;
    // A row without a maker gives a plain CActor and raises no warning. For a name not in the
    // table, the CGame:: prefix matters: it calls the framework's version directly.
    // CCorvaneGame::CreateActor overrides that method and calls this function, so an ordinary
    // virtual call would come straight back here and never end.
    if (const ActorCreation::CActorCreationInfo* info = ActorCreation::FindCreationInfo(name, Table, TableCount))
        actor = info->m_Make ? info->m_Make() : new (std::nothrow) CActor;
    else
        actor = game.CGame::CreateActor(name);
    // Null at this point means that neither source made an actor, whether the name was unknown or
    // a maker returned null.
    if (actor)
        return actor;
    // x_stricmp gives 0 for a match ignoring case, so "arenacamera" works too. The camera has no
    // row in the table because it must also be added to a level, which a Make function without
    // arguments could not find from the game passed in here.
    if (name && !x_stricmp(name, "ArenaCamera"))
    {
        CBlendedCamera* camera = new (std::nothrow) CBlendedCamera;
        if (camera)
            if (CLevel* level = game.TopLevel())
                level->AddCamera(camera);
        // With no level on the stack the camera is still returned, but no level has been told of
        // it. When the allocation fails this returns null and does not go on to the default actor.
        return camera;
    }
    // A null or empty name counts as a request for a plain actor, so it is not logged.
    if (name && *name)
        game.LogWarning("Could not find actor type '%s', so created default actor", name);
    return new (std::nothrow) CActor;
}
} // namespace CorvaneActorFactory
