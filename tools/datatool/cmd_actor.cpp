// datatool actor SUBCOMMAND ...: actor-type files seen through the classes
// that read them.
//   actor dump TYPE.atr [--class NAME]   the type's properties, class by class

#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Pickup.h"
#include "actors/engine/PlayerLineMonitor.h"
#include "actors/engine/PlayerPathMonitor.h"
#include "actors/engine/PlayerProximityMonitor.h"
#include "actors/engine/ScreenProxy.h"
#include "actors/engine/TimedDebugMessage.h"
#include "actors/engine/VideoActor.h"
#include "actors/engine/WaterActor.h"
#include "actors/engine/Widget.h"
#include "ai/AIAccessory.h"
#include "ai/AIAttackMediator.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/AITarget.h"
#include "ai/AIWeapon.h"
#include "ai/AttackingEnemyAI.h"
#include "ai/BaseAI.h"
#include "ai/BaseEnemyAI.h"
#include "ai/BikiniGroupController.h"
#include "ai/BillboardAI.h"
#include "ai/CoverUsingEnemyAI.h"
#include "ai/HostageAI.h"
#include "ai/TargettingEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "assembly/Generator.h"
#include "assembly/HealthPickup.h"
#include "assembly/SavePoint.h"
#include "assembly/Turret.h"
#include "audio/Sounds.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "cameras/BlendedCamera.h"
#include "cameras/Camera.h"
#include "cameras/CameraBehavior.h"
#include "cameras/CameraCinemaBehavior.h"
#include "cameras/CameraCircleBehavior.h"
#include "cameras/CameraPathBehavior.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/CameraVectorBehavior.h"
#include "cameras/DualPathCameraBehavior.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/PIPCamera.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/SpringManager.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "datatool/ActorModes.h"
#include "datatool/Command.h"
#include "devtools/BitVariableWidget.h"
#include "devtools/BooleanVariableWidget.h"
#include "devtools/DebugDemon.h"
#include "devtools/IntegerEnumerationVariableWidget.h"
#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"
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
#include "game/ActorCreation.h"
#include "lib/MemoryFiles.h"
#include "lib/ToolsCommon.h"
#include "links/LinkServices.h"
#include "player/BoxingCamera.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/FPSCameraBehavior.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/AccentLight.h"
#include "rules/CorvaneActor.h"
#include "rules/CorvaneDeity.h"
#include "rules/DialogMessage.h"
#include "rules/DialogMessageManager.h"
#include "rules/Door.h"
#include "rules/DroppedWeapon.h"
#include "rules/DynamicMusic.h"
#include "rules/FallDeathRegion.h"
#include "rules/LevelExitObject.h"
#include "rules/LightFlash.h"
#include "rules/LipSyncManager.h"
#include "rules/SkyObject.h"
#include "rules/VelmarPickup.h"
#include "ui/CompactTwoChoiceWidget.h"
#include "ui/ConceptArtMenuManager.h"
#include "ui/CountdownWidget.h"
#include "ui/DebugTextListWidget.h"
#include "ui/ExtrasMenuManager.h"
#include "ui/FunctionCallbackWidget.h"
#include "ui/MapMenuManager.h"
#include "ui/MenuBarManager.h"
#include "ui/StatsMenuManager.h"
#include "ui/TextValuePairWidget.h"
#include "world/BoxRegion.h"
#include "world/ComplexRegion.h"
#include "world/CylinderRegion.h"
#include "world/Light.h"
#include "world/Portal.h"
#include "world/Region.h"
#include "world/SphereRegion.h"
#include "world/SplitRegion.h"

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using HandReadFn = void (*)(const CActor&, std::vector<std::pair<std::string, std::string>>&);
using ObjectFn   = const unsigned char* (*)(const CActor&);

// A member property table and where its offsets start in the actor.
struct CClassTable
{
    // Printed as the heading over the table's rows.
    const char*      m_Title  = nullptr;
    // Rows end at the first one with a null tag; a null table marks an unused slot.
    const CProperty* m_Table  = nullptr;
    // Gives the address that the row offsets count from. It is a function because that is not
    // always the actor itself: the player's rows count from a record inside it.
    ObjectFn         m_Object = nullptr;
};

// A class of the game as the dump sees it: its run-time type record, the
// tables its name reaches (a base's among them; the dump keeps a table with
// the class that declares it), its own property reader and the values it
// reads by hand that a plain row cannot show.
struct CKnownClass
{
    // Plain name, used as a heading when the class has hand-read values but no table of its own.
    const char*                           m_Name;
    const CActor::dynamic_cast_info_type* m_Info;
    // One slot for each of the four member names that Known looks for; slots left over stay null
    // and are skipped by ClassChain.
    CClassTable                           m_Tables[4];
    // Null when the class has no reader that can be called with a CTextFileParser; ClassChain then
    // has nothing to probe.
    bool (*m_Parse)(CActor&, CTextFileParser&) = nullptr;
    HandReadFn            m_HandRead           = nullptr;
    // The C++ type, needed to tell apart classes that share one run-time type record.
    const std::type_info* m_Type               = nullptr;
};

// Goes through a cast to T first, so the address is right even if T's part does not begin where
// its CActor part does.
template <class T> const unsigned char* ObjectOf(const CActor& a)
{
    return reinterpret_cast<const unsigned char*>(static_cast<const T*>(&a));
}

// Builds a row by asking at compile time which of the usual table names T offers. A name that is
// missing, out of reach or of another type just leaves its branch out, so classes of different
// styles need no code of their own here.
template <class T> CKnownClass Known(const char* name, HandReadFn handRead = nullptr)
{
    // T::m_dynamic_cast_info finds the base's record when T declares none. Several rows can
    // therefore hold the same m_Info, which FindKnownClass and FindRecordlessClass sort out.
    CKnownClass k{name, &T::m_dynamic_cast_info, {}, nullptr, handRead, &typeid(T)};
    int         n = 0;
    // The name may be found in a base of T, in which case this slot points at the base's own
    // array. ClassChain later recognises the equal pointer and leaves the table to the base.
    if constexpr (requires {
                      {
                          &T::MemberProperties[0]
                          } -> std::same_as<const CProperty*>;
                  })
        k.m_Tables[n++] = {name, T::MemberProperties, &ObjectOf<T>};
    if constexpr (requires {
                      {
                          &T::m_MemberProperties[0]
                          } -> std::same_as<const CProperty*>;
                  })
        k.m_Tables[n++] = {name, T::m_MemberProperties, &ObjectOf<T>};
    if constexpr (requires {
                      {
                          &T::m_properties[0]
                          } -> std::same_as<const CProperty*>;
                  })
        k.m_Tables[n++] = {name, T::m_properties, &ObjectOf<T>};
    if constexpr (requires {
                      {
                          &T::m_Properties[0]
                          } -> std::same_as<const CProperty*>;
                  })
        k.m_Tables[n++] = {name, T::m_Properties, &ObjectOf<T>};
    // The qualified call T::ParseProperty goes round virtual dispatch. ClassChain can so run the
    // reader of a base on an actor of a more derived class and see what that base alone compares.
    if constexpr (requires(T & t, CTextFileParser & p) { t.T::ParseProperty(p); })
        k.m_Parse = [](CActor& a, CTextFileParser& p) { return static_cast<T&>(a).T::ParseProperty(p); };
    return k;
}

// The player's percentages and sounds, read beside its tuning record.
void PlayerHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    // The cast holds because the function is reached through the CPlayer row, which is used for
    // actors with CPlayer in their chain.
    const CPlayer& player = static_cast<const CPlayer&>(a);
    char           text[64];
    std::snprintf(text, sizeof text, "%g", double(player.m_Properties.m_GFA));
    out.emplace_back("GFA", text);
    std::snprintf(text, sizeof text, "%g", double(player.m_Properties.m_GFMS));
    out.emplace_back("GFMS", text);
    // Pairs of file tag and live field. The tags have to match the names the reader compares, or
    // ActorDump would list the same value a second time from the file text.
    const std::pair<const char*, const CSoundInfo*> sounds[] = {{"FootstepSound", &player.m_footstepSound},
                                                                {"PnSS", &player.m_painSoundStrong},
                                                                {"PnSM", &player.m_painSoundMedium},
                                                                {"PnSW", &player.m_painSoundWeak}};
    for (const auto& [tag, sound] : sounds)
    {
        std::snprintf(text, sizeof text, "sound %d", int(sound->m_SoundId));
        out.emplace_back(tag, text);
    }
}

// The enemy's damage sounds, read by hand after its table.
void EnemyHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CBaseEnemyAI&                             enemy    = static_cast<const CBaseEnemyAI&>(a);
    // What is shown is the sound id the actor ended up with, not the text that the file gave.
    const std::pair<const char*, const CSoundInfo*> sounds[] = {
        {"LDSd", &enemy.m_LightDamageSound}, {"MDSd", &enemy.m_MediumDamageSound}, {"HDSd", &enemy.m_HeavyDamageSound}};
    char text[64];
    for (const auto& [tag, sound] : sounds)
    {
        std::snprintf(text, sizeof text, "sound %d", int(sound->m_SoundId));
        out.emplace_back(tag, text);
    }
}

// The enemy weapon's fire sound and the accessory's drop sound, read by
// hand after their tables.
void AIWeaponHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    char text[64];
    std::snprintf(text, sizeof text, "sound %d", int(static_cast<const CAIWeapon&>(a).m_FireSound.m_SoundId));
    out.emplace_back("PSnd", text);
}

void AIAccessoryHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    char text[64];
    std::snprintf(text, sizeof text, "sound %d", int(static_cast<const CAIAccessory&>(a).m_DropSound.m_SoundId));
    out.emplace_back("DSnd", text);
}

// The weapon's reload sound and clip item, and the reserve item that
// follows the clip item by 16 when the weapon uses clips.
void WeaponHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CWeapon& weapon = static_cast<const CWeapon&>(a);
    char           text[64];
    std::snprintf(text, sizeof text, "sound %d", int(weapon.m_ReloadSound.m_SoundId));
    out.emplace_back("RCSd", text);
    std::snprintf(text, sizeof text, "history %d", int(weapon.m_ClipItem.m_History));
    out.emplace_back("Ahf", text);
    std::snprintf(text, sizeof text, "%u", unsigned(weapon.m_ClipItem.m_Item));
    out.emplace_back("Ahi", text);
    // Item 0 counts as no clip item. With a step of 16, clip item 5 gives "item 21"; without clips
    // or without an item the line says "none".
    if (weapon.m_UsesClips && weapon.m_ClipItem.m_Item != 0)
        std::snprintf(text, sizeof text, "item %u", unsigned(weapon.m_ClipItem.m_Item + CWeapon::RESERVE_ITEM_STEP));
    else
        std::snprintf(text, sizeof text, "none");
    out.emplace_back("reserve", text);
}

// The turret's angles, read in degrees and kept in radians.
void TurretHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CTurret&                      turret   = static_cast<const CTurret&>(a);
    const std::pair<const char*, float> angles[] = {
        {"MaxX", turret.m_MaxX}, {"MaxY", turret.m_MaxY}, {"XSpd", turret.m_XSpd}, {"YSpd", turret.m_YSpd}};
    char text[64];
    for (const auto& [tag, radians] : angles)
    {
        // Divides by the factor used for degrees, so a stored 1.5708 prints as about 90 and can be
        // compared with the file.
        std::snprintf(text, sizeof text, "%g degrees", double(radians / CTurret::kDegreesToRadians));
        out.emplace_back(tag, text);
    }
}

// The generator's used slots, one line each.
void GeneratorHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CGenerator& g = static_cast<const CGenerator&>(a);
    for (int i = 0; i < CGenerator::SLOTS; ++i)
    {
        // A slot is in use when its m_AcP text is not empty. Skipped slots keep their numbers, so
        // the output may go from slot 0 to slot 3.
        if (g.m_AcP[i].empty())
            continue;
        // snprintf cuts a line that would not fit, so very long names lose their end but cannot
        // run over the buffer.
        char text[320];
        std::snprintf(text, sizeof text, "\"%s\" named \"%s\" chance %d quantity %d", g.m_AcP[i].c_str(),
                      g.m_Nam[i].empty() ? "Generated Enemy" : g.m_Nam[i].c_str(), int(g.m_Cha[i]), int(g.m_Qua[i]));
        out.emplace_back("slot " + std::to_string(i), text);
    }
}

void DoorHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CDoor& door = static_cast<const CDoor&>(a);
    // A state other than STATE_OPEN prints as closed, and one above STATE_CLOSED is marked as not
    // opening at all. Lock states from LOCK_LOCKED upward count as locked.
    out.emplace_back("state", std::string(door.m_DSta == CDoor::STATE_OPEN ? "open" : "closed") +
                                  (door.m_DSta > CDoor::STATE_CLOSED ? " (never opens)" : "") + ", " +
                                  (door.m_LSta >= CDoor::LOCK_LOCKED ? "locked" : "unlocked"));
}

// The title's text id by its keys.
void SavePointHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CSavePoint& save = static_cast<const CSavePoint&>(a);
    // The tags are the file's keys, so ActorDump finds them in the records and can add its "(set)"
    // mark.
    out.emplace_back("w_tf", "group " + std::to_string(save.m_Title.m_Group));
    out.emplace_back("w_tn", std::to_string(save.m_Title.m_Number));
}

// The music's two tracks, read by hand after its fade times.
void MusicHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CDynamicMusic& music = static_cast<const CDynamicMusic&>(a);
    char                 text[64];
    std::snprintf(text, sizeof text, "sound %d", int(music.m_ExplorationMusic.m_SoundId));
    out.emplace_back("EM", text);
    std::snprintf(text, sizeof text, "sound %d", int(music.m_ActionMusic.m_SoundId));
    out.emplace_back("AM", text);
}

// The accent light's colours as the files write them, 0xBBGGRR.
void AccentHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CAccentLight& light = static_cast<const CAccentLight&>(a);
    const auto          bgr   = [](const fcolor3& c)
    {
        // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, or 0x80. The mask
        // keeps the low eight bits, so a colour above 1 wraps instead of stopping at 0xFF.
        const auto byte = [](float v) { return unsigned(v * 255.0f + 0.5f) & 0xFFu; };
        char       text[16];
        // Red goes into the lowest byte: red 1, green 0.5 and blue 0 print as 0x0080FF.
        std::snprintf(text, sizeof text, "0x%06X", byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16);
        return std::string(text);
    };
    out.emplace_back("LightColor", bgr(light.m_Color));
    out.emplace_back("SpecularColor", bgr(light.m_Specular));
}

// A pickup's sounds, read by hand after its table.
void DroppedWeaponHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CDroppedWeapon& weapon = static_cast<const CDroppedWeapon&>(a);
    char                  text[64];
    std::snprintf(text, sizeof text, "sound %d", int(weapon.m_DropSound.m_SoundId));
    out.emplace_back("DSnd", text);
    std::snprintf(text, sizeof text, "sound %d", int(weapon.m_PickupSound.m_SoundId));
    out.emplace_back("PSnd", text);
}

void HealthPickupHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    char text[64];
    std::snprintf(text, sizeof text, "sound %d", int(static_cast<const CHealthPickup&>(a).m_PickupSound.m_SoundId));
    out.emplace_back("PSnd", text);
}

// Every class with a run-time type record; the dump walks an actor's chain
// of records through them.
CKnownClass PlayerClass()
{
    // Known supplies the record, the reader and the type; the tables are then replaced, because
    // the player's rows describe a record inside the actor and not the actor.
    CKnownClass k = Known<CPlayer>("CPlayer", &PlayerHandRead);
    // The player's tuning record, live and as loaded.
    k.m_Tables[0] = {"CPlayer", CPlayerProperties::m_properties, [](const CActor& a) {
                         return reinterpret_cast<const unsigned char*>(&static_cast<const CPlayer&>(a).m_Properties);
                     }};
    // The same rows over a second record, so live values can be compared with the loaded ones.
    // ClassChain looks for repeated tables only in classes further down the chain, so both of
    // these are kept.
    k.m_Tables[1] = {"CPlayer (as loaded)", CPlayerProperties::m_properties, [](const CActor& a) {
                         return reinterpret_cast<const unsigned char*>(
                             &static_cast<const CPlayer&>(a).m_DefaultProperties);
                     }};
    // Clears whatever Known may have found by name, so that no table is read from the wrong
    // address.
    k.m_Tables[2] = k.m_Tables[3] = {};
    return k;
}

// Order matters where classes share a run-time type record: FindKnownClass takes the first match,
// so the class that declares the record has to stand above those that borrow it. A class without a
// row here shows up in the dump just as a note, with neither table nor hand-read values.
const CKnownClass KnownClasses[] = {
    Known<CActor>("CActor"),
    Known<CDeity>("CDeity"),
    Known<CPickup>("CPickup"),
    Known<CPlayerLineMonitor>("CPlayerLineMonitor"),
    Known<CPlayerPathMonitor>("CPlayerPathMonitor"),
    Known<CPlayerProximityMonitor>("CPlayerProximityMonitor"),
    Known<CVideoActor>("CVideoActor"),
    Known<CWaterActor>("CWaterActor"),
    Known<CAIAccessory>("CAIAccessory", &AIAccessoryHandRead),
    Known<CAIAttackMediator>("CAIAttackMediator"),
    Known<CAIGroupController>("CAIGroupController"),
    Known<CAIMarker>("CAIMarker"),
    Known<CAITarget>("CAITarget"),
    Known<CAIWeapon>("CAIWeapon", &AIWeaponHandRead),
    Known<CAttackingEnemyAI>("CAttackingEnemyAI"),
    Known<CBaseAI>("CBaseAI"),
    Known<CBaseEnemyAI>("CBaseEnemyAI", &EnemyHandRead),
    Known<CBikiniGroupController>("CBikiniGroupController"),
    Known<CBillboardAI>("CBillboardAI"),
    Known<CCoverUsingEnemyAI>("CCoverUsingEnemyAI"),
    Known<CHostageAI>("CHostageAI"),
    Known<CTargettingEnemyAI>("CTargettingEnemyAI"),
    Known<CBlendedCamera>("CBlendedCamera"),
    Known<CCamera>("CCamera"),
    Known<CCameraBehavior>("CCameraBehavior"),
    Known<CCameraCinemaBehavior>("CCameraCinemaBehavior"),
    Known<CCameraCircleBehavior>("CCameraCircleBehavior"),
    Known<CCameraPathBehavior>("CCameraPathBehavior"),
    Known<CCameraPointAttractBehavior>("CCameraPointAttractBehavior"),
    Known<CCameraVectorBehavior>("CCameraVectorBehavior"),
    Known<CDualPathCameraBehavior>("CDualPathCameraBehavior"),
    Known<CFreeFollowCameraBehavior>("CFreeFollowCameraBehavior"),
    Known<CPIPCamera>("CPIPCamera"),
    Known<CThirdPersonCamera>("CThirdPersonCamera"),
    Known<CSpringManager>("CSpringManager"),
    Known<CBitVariableWidget>("CBitVariableWidget"),
    Known<CBooleanVariableWidget>("CBooleanVariableWidget"),
    Known<CBooleanVariableWidget2>("CBooleanVariableWidget2"),
    Known<CDebugDemon>("CDebugDemon"),
    Known<CIntegerEnumerationVariableWidget>("CIntegerEnumerationVariableWidget"),
    Known<CTimedDebugMessage>("CTimedDebugMessage"),
    Known<CBoxerAI>("CBoxerAI"),
    Known<CButterfly>("CButterfly"),
    Known<CThespian>("CThespian"),
    Known<CHalvek>("CHalvek"),
    Known<CHeloBoss>("CHeloBoss"),
    Known<CMinigunThug>("CMinigunThug"),
    Known<CPinderBoss>("CPinderBoss"),
    Known<CRhosaBoss>("CRhosaBoss"),
    Known<CTarrowBoss1>("CTarrowBoss1"),
    Known<CTarrowBoss2>("CTarrowBoss2"),
    Known<CTarrowBoss3>("CTarrowBoss3"),
    Known<CVexilBoss>("CVexilBoss"),
    Known<CBadguy>("CBadguy"),
    Known<CCivilian>("CCivilian"),
    Known<CHalvekCrew>("CHalvekCrew"),
    Known<CHalvekGuard>("CHalvekGuard"),
    Known<CHalvekLauncher>("CHalvekLauncher"),
    Known<CHalvekMilitia>("CHalvekMilitia"),
    Known<CHalvekSniper>("CHalvekSniper"),
    Known<CKessa>("CKessa"),
    Known<CKessaAssassin>("CKessaAssassin"),
    Known<CKessaCrew>("CKessaCrew"),
    Known<CKessaGuard>("CKessaGuard"),
    Known<CLawCrew>("CLawCrew"),
    Known<CLawGuard>("CLawGuard"),
    Known<CLawMilitia>("CLawMilitia"),
    Known<CMafiaCrew>("CMafiaCrew"),
    Known<CPinderCrew>("CPinderCrew"),
    Known<CPinderGuard>("CPinderGuard"),
    Known<CPinderMilitia>("CPinderMilitia"),
    Known<CShotgunThug>("CShotgunThug"),
    Known<CStreetPunk>("CStreetPunk"),
    Known<CVexilCrew>("CVexilCrew"),
    Known<CVexilMilitia>("CVexilMilitia"),
    Known<CVexilSuburban>("CVexilSuburban"),
    PlayerClass(),
    Known<CWeapon>("CWeapon", &WeaponHandRead),
    Known<CAccentLight>("CAccentLight", &AccentHandRead),
    Known<CBoxingCamera>("CBoxingCamera"),
    Known<CCorvaneActor>("CCorvaneActor"),
    Known<CCorvaneCamera>("CCorvaneCamera"),
    Known<CCorvaneCameraBehavior>("CCorvaneCameraBehavior"),
    Known<CCorvaneDeity>("CCorvaneDeity"),
    Known<CDoor>("CDoor", &DoorHandRead),
    Known<CDroppedWeapon>("CDroppedWeapon", &DroppedWeaponHandRead),
    Known<CDynamicMusic>("CDynamicMusic", &MusicHandRead),
    Known<CFPSCameraBehavior>("CFPSCameraBehavior"),
    Known<CFallDeathRegion>("CFallDeathRegion"),
    Known<CGenerator>("CGenerator", &GeneratorHandRead),
    Known<CHealthPickup>("CHealthPickup", &HealthPickupHandRead),
    Known<CLevelExitObject>("CLevelExitObject"),
    Known<CLightFlash>("CLightFlash"),
    Known<CLipSyncManager>("CLipSyncManager"),
    Known<CSavePoint>("CSavePoint", &SavePointHandRead),
    Known<CSkyObject>("CSkyObject"),
    Known<CTurret>("CTurret", &TurretHandRead),
    Known<CVelmarPickup>("CVelmarPickup"),
    Known<CBoxerHUD>("CBoxerHUD"),
    Known<CCompactTwoChoiceWidget>("CCompactTwoChoiceWidget"),
    Known<CConceptArtMenuManager>("CConceptArtMenuManager"),
    Known<CCountdownWidget>("CCountdownWidget"),
    Known<CDebugTextListWidget>("CDebugTextListWidget"),
    Known<CDialogMessage>("CDialogMessage"),
    Known<CDialogMessageManager>("CDialogMessageManager"),
    Known<CExtrasMenuManager>("CExtrasMenuManager"),
    Known<CFunctionCallbackWidget>("CFunctionCallbackWidget"),
    Known<CMapMenuManager>("CMapMenuManager"),
    Known<CMenuBarManager>("CMenuBarManager"),
    Known<CScreenProxy>("CScreenProxy"),
    Known<CStatsMenuManager>("CStatsMenuManager"),
    Known<CTextValuePairWidget>("CTextValuePairWidget"),
    Known<CWidget>("CWidget"),
    Known<CBoxRegion>("CBoxRegion"),
    Known<CComplexRegion>("CComplexRegion"),
    Known<CCylinderRegion>("CCylinderRegion"),
    Known<CLight>("CLight"),
    Known<CPortal>("CPortal"),
    Known<CRegion>("CRegion"),
    Known<CSphereRegion>("CSphereRegion"),
    Known<CSplitRegion>("CSplitRegion"),
};

// A field as the table reads it.
std::string FieldText(const CProperty& row, const unsigned char* object)
{
    // The row's type alone decides how the bytes are read, so it has to agree with the field found
    // at that offset.
    const unsigned char* at = object + row.offset;
    char                 text[256];
    switch (row.type)
    {
    // These are all held as 32-bit values. A flag row prints the whole word and not its single
    // bit, so rows on the same word show the same number.
    case CProperty::TYPE_INT:
    case CProperty::TYPE_BOOL:
    case CProperty::TYPE_ENUM:
    case CProperty::TYPE_FLAG32:
        x_sprintf(text, "%d", *reinterpret_cast<const s32*>(at));
        break;
    case CProperty::TYPE_U32:
        x_sprintf(text, "%u", *reinterpret_cast<const u32*>(at));
        break;
    case CProperty::TYPE_S8:
        x_sprintf(text, "%d", *reinterpret_cast<const s8*>(at));
        break;
    case CProperty::TYPE_U8:
    case CProperty::TYPE_BOOL8:
    case CProperty::TYPE_FLAG8:
        x_sprintf(text, "%u", *at);
        break;
    case CProperty::TYPE_S16:
        x_sprintf(text, "%d", *reinterpret_cast<const s16*>(at));
        break;
    case CProperty::TYPE_U16:
    case CProperty::TYPE_FLAG16:
        x_sprintf(text, "%u", *reinterpret_cast<const u16*>(at));
        break;
    case CProperty::TYPE_FLOAT:
        x_sprintf(text, "%g", double(*reinterpret_cast<const float*>(at)));
        break;
    // Returns at once instead of using the buffer, so a long string is shown in full.
    case CProperty::TYPE_STRING:
        return std::string("\"") + reinterpret_cast<const x_std::string*>(at)->c_str() + "\"";
    case CProperty::TYPE_VECTOR3:
    {
        const vector3& v = *reinterpret_cast<const vector3*>(at);
        x_sprintf(text, "%g %g %g", double(v.x), double(v.y), double(v.z));
        break;
    }
    case CProperty::TYPE_VECTOR2:
    {
        const vector2& v = *reinterpret_cast<const vector2*>(at);
        x_sprintf(text, "%g %g", double(v.x), double(v.y));
        break;
    }
    case CProperty::TYPE_VECTOR4:
    case CProperty::TYPE_QUATERNION: // both four floats
    {
        const float* v = reinterpret_cast<const float*>(at);
        x_sprintf(text, "%g %g %g %g", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
        break;
    }
    // A type not handled here prints its number, so one strange row does not end the dump.
    default:
        x_sprintf(text, "(type %d)", row.type);
        break;
    }
    return text;
}

// One property met while the type's defaults were applied, kept whether or not the actor accepted
// it.
struct CDumpRecord
{
    std::string m_Tag;
    std::string m_Value; // as the file wrote it
    // What ParseProperty answered; a refused tag is listed at the end of the dump and does not
    // earn a "(set)" mark.
    bool        m_Taken;
};

struct CDumpContext
{
    // Not owned: ActorDump keeps the actor and has to hold it until the parse is over.
    CActor*                  m_pActor;
    // In the order the properties were met, with repeated tags kept as separate entries.
    std::vector<CDumpRecord> m_Records;
};

// Callback for ParseDefaultProperties: it offers the property to the actor as usual and keeps a
// note of the outcome. The context is the CDumpContext that ActorDump passes in.
bool ParseAndNote(CTextFileParser& parser, void* context)
{
    CDumpContext& c     = *static_cast<CDumpContext*>(context);
    const bool    taken = c.m_pActor->ParseProperty(parser);
    // A null name or value is turned into an empty text first, because a std::string cannot be
    // made from a null pointer.
    c.m_Records.push_back({parser.Name() ? parser.Name() : "", parser.Value() ? parser.Value() : "", taken});
    // The actor's own answer is passed on, so the caller sees the same result as without the note
    // taking.
    return taken;
}

// Gives the first accepted record of a tag, compared without regard to case, or null. The pointer
// leads into m_Records and holds until that vector changes.
const CDumpRecord* SetByFile(const CDumpContext& c, const char* tag)
{
    for (const CDumpRecord& r : c.m_Records)
        if (r.m_Taken && x_stricmp(r.m_Tag.c_str(), tag) == 0)
            return &r;
    return nullptr;
}

// A parser holding one property that no class reads: handed to a class's
// reader, it runs the reader and the readers below it to the end and notes
// each name they compare by hand.
class CProbeParser : public CTextFileParser
{
public:
    const char* FileName() const override { return "probe"; }
    bool        IsCompiled() const override { return false; }
    bool        IsDone() const override { return false; }
    bool        GetNext() override { return false; }
    int         Indentation() const override { return 0; }
    int         FileIndentation() const override { return 0; }
    // A reader that compares this text by itself leaves no note, since just the two comparison
    // operators call Note.
    const char* Name() const override { return "\x7f"; }
    int         Count() const override { return 0; }
    const char* Value() const override { return ""; }
    // Answers false so that a reader written as a row of comparisons goes on to the next one and
    // reveals its whole list.
    bool        operator==(const char* name) const override
    {
        Note(name);
        return false;
    }
    // Must answer the opposite of ==, so that a reader which tests for inequality also treats the
    // property as not its own.
    bool operator!=(const char* name) const override
    {
        Note(name);
        return true;
    }
    bool        HasValue(const char*) const override { return false; }
    const void* RawData() const override { return nullptr; }
    int         RawDataLength() const override { return 0; }
    const void* SectionData() const override { return nullptr; }
    int         SectionDataLength() const override { return 0; }

    // The Get forms fail and leave their target untouched, so a reader that asks for a value
    // without comparing the name first gets nothing to store.
    bool Get(double*) const override { return false; }
    bool Get(float*) const override { return false; }
    bool Get(int*) const override { return false; }
    bool Get(short*) const override { return false; }
    bool Get(signed char*) const override { return false; }
    bool Get(unsigned short*) const override { return false; }
    bool Get(unsigned char*) const override { return false; }
    bool Get(x_std::string*) const override { return false; }
    bool GetBoolean(int*) const override { return false; }
    bool GetBoolean(unsigned char*) const override { return false; }
    bool GetInteger(int*) const override { return false; }

    bool GetNext(vector2*) override { return false; }
    bool GetNext(vector3*) override { return false; }
    bool GetNext(vector4*) override { return false; }
    bool GetNext(quaternion*) override { return false; }
    bool GetNext(double*) override { return false; }
    bool GetNext(float*) override { return false; }
    bool GetNext(int*) override { return false; }
    bool GetNext(short*) override { return false; }
    bool GetNext(signed char*) override { return false; }
    bool GetNext(unsigned short*) override { return false; }
    bool GetNext(unsigned char*) override { return false; }
    bool GetNext(x_std::string*) override { return false; }

    using CTextFileParser::Get;
    using CTextFileParser::GetBoolean;
    using CTextFileParser::GetInteger;

    bool FloatIsNext() override { return false; }
    bool IntegerIsNext() override { return false; }
    void SavePosition() override {}
    void RestorePosition() override {}

    // Mutable because the comparison operators that fill it are const. Names stand in the order in
    // which they were first compared.
    mutable std::vector<std::string> m_Names;

private:
    void Note(const char* name) const
    {
        if (!name)
            return;
        // A name compared twice, perhaps by a class and again by its base, is kept once; case is
        // ignored, as in SetByFile.
        for (const std::string& n : m_Names)
            if (x_stricmp(n.c_str(), name) == 0)
                return;
        m_Names.emplace_back(name);
    }
};

// The class a run-time type record belongs to. A class without a record of
// its own shares its base's; its row comes after the base's, so the first
// row with the record is the class that declares it.
const CKnownClass* FindKnownClass(const CActor::dynamic_cast_info_type* info)
{
    // Compares addresses, since a record is identified by where it lives. Null means that the
    // table has no row for it.
    for (const CKnownClass& k : KnownClasses)
        if (k.m_Info == info)
            return &k;
    return nullptr;
}

// The row of a class answering as its base (no run-time type record of its
// own), found by the object's own type.
const CKnownClass* FindRecordlessClass(const CActor& actor)
{
    // typeid on the reference gives the object's real class. An ordinary class with a record of
    // its own matches here too, so ClassChain still has to compare the result with FindKnownClass.
    for (const CKnownClass& k : KnownClasses)
        if (k.m_Type && *k.m_Type == typeid(actor) && k.m_Info == actor.dynamic_cast_info())
            return &k;
    return nullptr;
}

// One class of an actor's chain, most derived first: the tables it declares
// and the names its reader compares by hand that its base's does not.
struct CChainLink
{
    // For a class without a record this is the base's record, so two links can hold the same
    // pointer.
    const CActor::dynamic_cast_info_type* m_Info;
    const CKnownClass*                    m_pClass; // null: a class this tool has no row for
    // Tables found through a base are left out here and appear at the base's link.
    std::vector<CClassTable>              m_Tables;
    // Names that the class's reader compares and the next reader below it does not.
    std::vector<std::string>              m_HandRead;
};

bool HasName(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (x_stricmp(n.c_str(), name) == 0)
            return true;
    return false;
}

// The chain of run-time type records from the actor's class up to CActor,
// as the game's readers run it. Probing runs on a fresh actor of the same
// class so that the dumped one keeps its values.
std::vector<CChainLink> ClassChain(const CActor& actor, CActor& fresh)
{
    std::vector<CChainLink> chain;
    // A class answering type queries as its base still reads its own keys.
    const CKnownClass* recordless = FindRecordlessClass(actor);
    // If the two rows differ, the actor's class borrows its record. For a class D that borrows
    // from B, the chain starts with D and B, both with B's record; for an ordinary class the rows
    // are equal and nothing is added.
    if (recordless && recordless != FindKnownClass(actor.dynamic_cast_info()))
        chain.push_back({actor.dynamic_cast_info(), recordless, {}, {}});
    for (const CActor::dynamic_cast_info_type* info = actor.dynamic_cast_info(); info; info = info->m_pParent)
        chain.push_back({info, FindKnownClass(info), {}, {}});
    // Runs parallel to chain, index by index. It is filled completely before the next loop, which
    // compares a link with the ones after it.
    std::vector<std::vector<std::string>> probed(chain.size());
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].m_pClass && chain[i].m_pClass->m_Parse)
        {
            CProbeParser probe;
            // The reader normally hands an unknown property on to its base, so the list holds the
            // names of the class and of the readers below it.
            chain[i].m_pClass->m_Parse(fresh, probe);
            probed[i] = std::move(probe.m_Names);
        }
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const CKnownClass* k = chain[i].m_pClass;
        // A link without a row stays in the chain with nothing in it, and ActorDump prints a note
        // in its place.
        if (!k)
            continue;
        // A table or a name reached from a base belongs to the base.
        for (const CClassTable& t : k->m_Tables)
        {
            // Equal table addresses mean the same array. If D has no table of its own, D's name
            // for it leads to B's array, and comparing with the links after D finds that out.
            bool inherited = false;
            for (size_t j = i + 1; j < chain.size() && !inherited; ++j)
                if (chain[j].m_pClass)
                    for (const CClassTable& u : chain[j].m_pClass->m_Tables)
                        inherited = inherited || (t.m_Table && u.m_Table == t.m_Table);
            if (t.m_Table && !inherited)
                chain[i].m_Tables.push_back(t);
        }
        // Finds the next link down that was probed. Links without a row or reader have an empty
        // list, and comparing with one would credit the base's names to this class.
        size_t below = i + 1;
        while (below < chain.size() && !(chain[below].m_pClass && chain[below].m_pClass->m_Parse))
            ++below;
        // Takes away what the reader below also compares: with {A, B, C} here and {B, C} below, A
        // is left. The last reader in the chain keeps its whole list.
        for (const std::string& name : probed[i])
            if (below == chain.size() || !HasName(probed[below], name.c_str()))
                chain[i].m_HandRead.push_back(name);
    }
    return chain;
}

// Outside any function because the print capture is a plain function pointer, and a lambda that
// converts to one cannot hold on to a local.
std::string s_Printed;

// The class of a code name: the game's table first, then the framework's.
CActor* MakeClass(const char* name)
{
    // The game's table goes first, so its class wins when both tables know the name.
    const ActorCreation::CActorCreationInfo* info =
        ActorCreation::FindCreationInfo(name, CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
    if (!info)
        info = ActorCreation::FindCreationInfo(name, ActorCreation::ActorCreationTable,
                                               ActorCreation::ActorCreationTableCount);
    if (!info)
        return nullptr;
    // An entry without a maker function stands for a plain CActor. The caller owns the new actor;
    // an unknown name gave null above.
    return info->m_Make ? info->m_Make() : new CActor;
}

// The type's modes that bind buttons, as a possessing debug demon reads
// them: the controller ("host" for the demon's host controller), the buttons
// to press and those to hold.
void PrintModeButtons(const CActorTypeInfo& type)
{
    // Holds back the heading until a mode with a button turns up, so a type without any prints
    // nothing.
    bool any = false;
    for (const CActorTypeInfo::CModeInformation* mode : type.m_Modes)
    {
        // A mode entry may be null, and so may its details; both are passed over, as is a mode
        // without a first button.
        const CActorModeDetails* details = mode ? mode->m_pDetails : nullptr;
        if (!details || !details->m_Button)
            continue;
        if (!any)
            std::printf("mode buttons:\n");
        any = true;
        // 8 is the value for the host controller. The others count from 0 and are printed from 1,
        // so 0 appears as controller 1.
        if (details->m_Controller == 8)
            std::printf("  %s: host controller, press 0x%x", mode->m_Name.c_str(), details->m_Button);
        else
            std::printf("  %s: controller %d, press 0x%x", mode->m_Name.c_str(), details->m_Controller + 1,
                        details->m_Button);
        if (details->m_SecondButton)
            std::printf(", hold 0x%x", details->m_SecondButton);
        std::printf("\n");
    }
}

// Loads the type and applies its defaults to a new actor while the game's prints are being
// collected, then puts the global hooks back and prints the values class by class. The first word
// of the subcommand is already gone, so args[0] is the file.
int ActorDump(const std::vector<std::string>& args)
{
    std::string className;
    if (args.size() == 3 && args[1] == "--class")
        className = args[2];
    else if (args.size() != 1)
        return DatatoolUsage("actor dump TYPE.atr [--class NAME]");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[0], bytes))
        return DatatoolError("cannot read %s", args[0].c_str());

    // Served from memory under a data-file name, as the game would find it.
    const size_t      slash = args[0].find_last_of("/\\");
    // The folder is dropped, with either kind of slash: "data/Boss.atr" is served as "$/Boss.atr".
    const std::string name  = "$/" + (slash == std::string::npos ? args[0] : args[0].substr(slash + 1));
    // Has to stay alive while the type is loaded, since that is where the bytes are served from.
    MemoryFiles       files;
    files.Add(GameServices::DataFileName(name.c_str()), bytes);

    // Text from an earlier run in the same process would otherwise show up under this run's
    // warnings.
    s_Printed.clear();
    // The game's link events and causes, as a level of the game reads them
    // (an attacking enemy's animations carry "FirW").
    CCorvaneLinkServices   gameLinks;
    // The services are a local object behind a global setting, so the earlier ones are remembered
    // and must be put back before this function ends.
    CLinkServices* const   previousLinks = SetLinkServices(&gameLinks);
    const x_PrintCaptureFn previous      = x_GetPrintCapture();
    // Keeps the game's messages out of the middle of the dump; they are printed together at the
    // end.
    x_SetPrintCapture([](const char* text) { s_Printed += text; });
    CActorTypeList  list(nullptr);
    CActorTypeInfo* type = list.AddTypeInfoFromFile(name.c_str());
    // Just a fallback: a name given with --class has already filled className and is kept.
    if (className.empty() && type)
        className = type->m_ClassName.c_str();
    // Stays null without a type, without a class name, or with a name that neither table knows;
    // the error branches below tell these cases apart.
    std::unique_ptr<CActor> actor(type && !className.empty() ? MakeClass(className.c_str()) : nullptr);
    CDumpContext            context{actor.get(), {}};
    if (actor)
    {
        // The type is attached before the defaults are parsed, so a reader that asks the actor for
        // its type finds it.
        actor->SetActorTypeInfo(type);
        actor->m_RenderOffset = type->m_GroundOffset;
        // ParseAndNote is called back for the properties and fills context.m_Records, from which
        // the "(set)" marks and the list of other tags are made.
        type->ParseDefaultProperties(&ParseAndNote, &context);
    }
    // Both globals go back before results are reported, and no return stands between setting and
    // restoring them.
    x_SetPrintCapture(previous);
    SetLinkServices(previousLinks);

    int result = 0;
    // Tested from the earliest failure to the latest, so the message names the first thing that
    // went wrong.
    if (!type)
        result = DatatoolError("%s: no actor type read", args[0].c_str());
    else if (className.empty())
        result = DatatoolError("%s: the type names no class (Actor_Code); give --class NAME", args[0].c_str());
    else if (!actor)
        result = DatatoolError("%s: no class \"%s\"", args[0].c_str(), className.c_str());
    else
    {
        std::printf("type %s: class %s\n", type->Name(), className.c_str());
        std::unique_ptr<CActor>       fresh(MakeClass(className.c_str()));
        // Probing runs readers on the actor it is given, so a second actor of the class takes that
        // part and the dumped one keeps its values.
        const std::vector<CChainLink> chain = ClassChain(*actor, fresh ? *fresh : *actor);
        std::vector<std::string>      printed; // every tag shown in a class's section
        for (size_t i = 0; i < chain.size(); ++i)
        {
            const CChainLink& link = chain[i];
            if (!link.m_pClass)
            {
                // The link gives no name of its own, so the note names the next class below it, or
                // "?" if that has no row either.
                std::printf("(a class datatool has no row for, derived from %s)\n",
                            i + 1 < chain.size() && chain[i + 1].m_pClass ? chain[i + 1].m_pClass->m_Name : "?");
                continue;
            }
            std::vector<std::pair<std::string, std::string>> handRead;
            // Live values come first, as they show what the actor really holds.
            if (link.m_pClass->m_HandRead)
                link.m_pClass->m_HandRead(*actor, handRead);
            // Adds the names found by probing that the row's function did not cover. For these
            // just the file's text can be shown, or a note that the file did not set them.
            for (const std::string& name : link.m_HandRead)
                if (std::none_of(handRead.begin(), handRead.end(),
                                 [&](const auto& r) { return x_stricmp(r.first.c_str(), name.c_str()) == 0; }))
                {
                    const CDumpRecord* r = SetByFile(context, name.c_str());
                    handRead.emplace_back(name, r ? r->m_Value : std::string("(read by hand, not set)"));
                }
            // A class that adds neither a table nor a hand-read name gets no heading.
            if (link.m_Tables.empty() && handRead.empty())
                continue;
            for (size_t t = 0; t < link.m_Tables.size(); ++t)
            {
                const CClassTable& table = link.m_Tables[t];
                std::printf("%s:\n", table.m_Title);
                const unsigned char* object = table.m_Object(*actor);
                // The row with a null tag closes the table, so a table without one would run past
                // its end.
                for (const CProperty* row = table.m_Table; row->tag; ++row)
                {
                    std::printf("  %s = %s%s\n", row->tag, FieldText(*row, object).c_str(),
                                SetByFile(context, row->tag) ? "  (set)" : "");
                    printed.emplace_back(row->tag);
                }
                // Values read by hand follow the class's first table.
                if (t == 0)
                    for (const auto& [tag, value] : handRead)
                    {
                        std::printf("  %s = %s%s\n", tag.c_str(), value.c_str(),
                                    SetByFile(context, tag.c_str()) ? "  (set)" : "");
                        printed.push_back(tag);
                    }
            }
            // With no table to follow, the hand-read values get a heading of their own under the
            // class name.
            if (link.m_Tables.empty())
            {
                std::printf("%s:\n", link.m_pClass->m_Name);
                for (const auto& [tag, value] : handRead)
                {
                    std::printf("  %s = %s%s\n", tag.c_str(), value.c_str(),
                                SetByFile(context, tag.c_str()) ? "  (set)" : "");
                    printed.push_back(tag);
                }
            }
        }
        std::printf("other tags:\n");
        // Lists what no section above showed: tags that the actor refused, and tags that it took
        // without a table row or a compared name to reveal them. A tag that was taken and printed
        // is left out.
        for (const CDumpRecord& r : context.m_Records)
            if (!r.m_Taken || !HasName(printed, r.m_Tag.c_str()))
                std::printf("  %s%s\n", r.m_Tag.c_str(), r.m_Taken ? "" : "  (refused)");
        PrintModeButtons(*type);
    }
    // Printed after failures too, since the collected messages may explain why no type or actor
    // came out. A line break is added if the last message had none.
    if (!s_Printed.empty())
        std::printf("warnings:\n%s%s", s_Printed.c_str(), s_Printed.back() == '\n' ? "" : "\n");
    // The actor points at a type owned by the list, so it lets go of the type and is destroyed
    // before the list is told to drop unused ones.
    if (actor)
        actor->SetActorTypeInfo(nullptr);
    actor.reset();
    list.DeleteUnusedTypes();
    return result;
}

// Sub-commands: a row each; a new one is a function and a row.
struct CActorSubcommand
{
    const char* m_Name;
    // Gets the arguments that follow the subcommand's name, and its result becomes the exit code.
    DatatoolFn  m_Fn;
};
const CActorSubcommand ActorSubcommands[] = {
    {"dump", &ActorDump},
    {"modes", &ActorModes},
};

// An empty command line and an unknown subcommand both fall through to the usage line, which
// returns 2.
int Actor(const std::vector<std::string>& args)
{
    if (!args.empty())
        for (const CActorSubcommand& s : ActorSubcommands)
            if (args[0] == s.m_Name)
                return s.m_Fn(std::vector<std::string>(args.begin() + 1, args.end()));
    return DatatoolUsage("actor dump TYPE.atr [--class NAME] | actor modes CLASS");
}

// Defining the object is what registers the command: its constructor adds it to the table during
// static initialisation, before main runs. It is a static, so the pointer kept in the table stays
// valid.
DatatoolCommand
    s_Actor("actor",
            "dump TYPE.atr [--class NAME] | modes CLASS    an actor type's properties by class; a class's "
            "mode and state tables",
            Actor,
            "actor dump TYPE.atr             print an actor type's properties, table by table of its class chain\n"
            "  --class NAME                  make this class instead of the type's Actor_Code\n"
            "actor modes CLASS               print a class's mode table (and state table, for AI classes)\n");
} // namespace
