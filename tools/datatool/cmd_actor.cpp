// datatool actor SUBCOMMAND ...: actor-type files seen through the classes
// that read them.
//   actor dump TYPE.atr [--class NAME]   the type's properties, class by class

#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "ai/AIAccessory.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "ai/AttackingEnemyAI.h"
#include "ai/BaseAI.h"
#include "ai/BaseEnemyAI.h"
#include "ai/BikiniGroupController.h"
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
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "datatool/ActorModes.h"
#include "datatool/Command.h"
#include "enemies/BoxerAI.h"
#include "enemies/bosses/Halvek.h"
#include "enemies/bosses/MinigunThug.h"
#include "enemies/bosses/TarrowBoss1.h"
#include "enemies/bosses/TarrowBoss2.h"
#include "enemies/common/Badguy.h"
#include "enemies/common/Civilian.h"
#include "enemies/factions/HalvekCrew.h"
#include "enemies/factions/HalvekGuard.h"
#include "enemies/factions/HalvekSniper.h"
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
#include "game/ActorCreation.h"
#include "lib/MemoryFiles.h"
#include "lib/ToolsCommon.h"
#include "links/LinkServices.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/AccentLight.h"
#include "rules/CorvaneActor.h"
#include "rules/Door.h"
#include "rules/DroppedWeapon.h"
#include "rules/DynamicMusic.h"
#include "rules/FallDeathRegion.h"
#include "rules/LevelExitObject.h"
#include "rules/VelmarPickup.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The property tables this tool knows, most derived first where one class
// builds on another.
struct CKnownPropertyTable
{
    const char*                           m_ClassName;
    const CActor::dynamic_cast_info_type* m_Info;
    const CProperty*                      m_Table;
    const unsigned char* (*m_Object)(const CActor&); // where the table's offsets start
    // Values the class reads by hand, printed after the table's rows.
    void (*m_HandRead)(const CActor&, std::vector<std::pair<std::string, std::string>>&) = nullptr;
};

// The player's percentages and sounds, read beside its tuning record.
void PlayerHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CPlayer& player = static_cast<const CPlayer&>(a);
    char           text[64];
    std::snprintf(text, sizeof text, "%g", double(player.m_Properties.m_GFA));
    out.emplace_back("GFA", text);
    std::snprintf(text, sizeof text, "%g", double(player.m_Properties.m_GFMS));
    out.emplace_back("GFMS", text);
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
    const std::pair<const char*, const CSoundInfo*> sounds[] = {
        {"LDSd", &enemy.m_LightDamageSound}, {"MDSd", &enemy.m_MediumDamageSound}, {"HDSd", &enemy.m_HeavyDamageSound}};
    char text[64];
    for (const auto& [tag, sound] : sounds)
    {
        std::snprintf(text, sizeof text, "sound %d", int(sound->m_SoundId));
        out.emplace_back(tag, text);
    }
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
        if (g.m_AcP[i].empty())
            continue;
        char text[320];
        std::snprintf(text, sizeof text, "\"%s\" named \"%s\" chance %d quantity %d", g.m_AcP[i].c_str(),
                      g.m_Nam[i].empty() ? "Generated Enemy" : g.m_Nam[i].c_str(), int(g.m_Cha[i]), int(g.m_Qua[i]));
        out.emplace_back("slot " + std::to_string(i), text);
    }
}

void DoorHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CDoor& door = static_cast<const CDoor&>(a);
    out.emplace_back("state", std::string(door.m_DSta == CDoor::STATE_OPEN ? "open" : "closed") +
                                  (door.m_DSta > CDoor::STATE_CLOSED ? " (never opens)" : "") + ", " +
                                  (door.m_LSta >= CDoor::LOCK_LOCKED ? "locked" : "unlocked"));
}

// The title's text id by its keys.
void SavePointHandRead(const CActor& a, std::vector<std::pair<std::string, std::string>>& out)
{
    const CSavePoint& save = static_cast<const CSavePoint&>(a);
    out.emplace_back("w_tf", "group " + std::to_string(save.m_Title.m_Group));
    out.emplace_back("w_tn", std::to_string(save.m_Title.m_Number));
}

const CProperty NoProperties[] = {{nullptr, 0, 0, nullptr}};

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
        const auto byte = [](float v) { return unsigned(v * 255.0f + 0.5f) & 0xFFu; };
        char       text[16];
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

const CKnownPropertyTable KnownTables[] = {
    {"CShotgunThug", &CShotgunThug::m_dynamic_cast_info, CShotgunThug::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CShotgunThug*>(&a)); }},
    {"CStreetPunk", &CStreetPunk::m_dynamic_cast_info, CStreetPunk::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CStreetPunk*>(&a)); }},
    {"CLawCrew", &CLawCrew::m_dynamic_cast_info, CLawCrew::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CLawCrew*>(&a)); }},
    {"CLawGuard", &CLawGuard::m_dynamic_cast_info, CLawGuard::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CLawGuard*>(&a)); }},
    {"CLawMilitia", &CLawMilitia::m_dynamic_cast_info, CLawMilitia::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CLawMilitia*>(&a)); }},
    {"CHalvek", &CHalvek::m_dynamic_cast_info, CHalvek::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHalvek*>(&a)); }},
    {"CVexilCrew", &CVexilCrew::m_dynamic_cast_info, CVexilCrew::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CVexilCrew*>(&a)); }},
    {"CVexilMilitia", &CVexilMilitia::m_dynamic_cast_info, CVexilMilitia::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CVexilMilitia*>(&a)); }},
    {"CPinderMilitia", &CPinderMilitia::m_dynamic_cast_info, CPinderMilitia::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CPinderMilitia*>(&a)); }},
    {"CHalvekCrew", &CHalvekCrew::m_dynamic_cast_info, CHalvekCrew::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHalvekCrew*>(&a)); }},
    {"CHalvekGuard", &CHalvekGuard::m_dynamic_cast_info, CHalvekGuard::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHalvekGuard*>(&a)); }},
    {"CHalvekSniper", &CHalvekSniper::m_dynamic_cast_info, CHalvekSniper::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHalvekSniper*>(&a)); }},
    {"CKessaAssassin", &CKessaAssassin::m_dynamic_cast_info, CKessaAssassin::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CKessaAssassin*>(&a)); }},
    {"CKessaCrew", &CKessaCrew::m_dynamic_cast_info, CKessaCrew::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CKessaCrew*>(&a)); }},
    {"CKessaGuard", &CKessaGuard::m_dynamic_cast_info, CKessaGuard::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CKessaGuard*>(&a)); }},
    {"CMafiaCrew", &CMafiaCrew::m_dynamic_cast_info, CMafiaCrew::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CMafiaCrew*>(&a)); }},
    {"CMinigunThug", &CMinigunThug::m_dynamic_cast_info, CMinigunThug::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CMinigunThug*>(&a)); }},
    {"CTarrowBoss1", &CTarrowBoss1::m_dynamic_cast_info, CTarrowBoss1::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CTarrowBoss1*>(&a)); }},
    {"CTarrowBoss2", &CTarrowBoss2::m_dynamic_cast_info, CTarrowBoss2::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CTarrowBoss2*>(&a)); }},
    {"CTurret", &CTurret::m_dynamic_cast_info, CTurret::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CTurret*>(&a)); },
     &TurretHandRead},
    {"CGenerator", &CGenerator::m_dynamic_cast_info, CGenerator::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CGenerator*>(&a)); },
     &GeneratorHandRead},
    {"CDoor", &CDoor::m_dynamic_cast_info, CDoor::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CDoor*>(&a)); },
     &DoorHandRead},
    {"CSavePoint", &CSavePoint::m_dynamic_cast_info, CSavePoint::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CSavePoint*>(&a)); },
     &SavePointHandRead},
    {"CLevelExitObject", &CLevelExitObject::m_dynamic_cast_info, CLevelExitObject::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CLevelExitObject*>(&a)); }},
    {"CFallDeathRegion", &CFallDeathRegion::m_dynamic_cast_info, NoProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CFallDeathRegion*>(&a)); }},
    {"CDynamicMusic", &CDynamicMusic::m_dynamic_cast_info, CDynamicMusic::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CDynamicMusic*>(&a)); },
     &MusicHandRead},
    {"CAccentLight", &CAccentLight::m_dynamic_cast_info, CAccentLight::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CAccentLight*>(&a)); },
     &AccentHandRead},
    {"CWeapon", &CWeapon::m_dynamic_cast_info, CWeapon::m_properties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CWeapon*>(&a)); },
     &WeaponHandRead},
    {"CAIWeapon", &CAIWeapon::m_dynamic_cast_info, CAIWeapon::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CAIWeapon*>(&a)); }},
    {"CAIAccessory", &CAIAccessory::m_dynamic_cast_info, CAIAccessory::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CAIAccessory*>(&a)); }},
    {"CAIMarker", &CAIMarker::m_dynamic_cast_info, CAIMarker::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CAIMarker*>(&a)); }},
    {"CDroppedWeapon", &CDroppedWeapon::m_dynamic_cast_info, CDroppedWeapon::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CDroppedWeapon*>(&a)); },
     &DroppedWeaponHandRead},
    {"CHealthPickup", &CHealthPickup::m_dynamic_cast_info, CHealthPickup::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHealthPickup*>(&a)); },
     &HealthPickupHandRead},
    {"CVelmarPickup", &CVelmarPickup::m_dynamic_cast_info, CVelmarPickup::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CVelmarPickup*>(&a)); }},
    {"CAIGroupController", &CAIGroupController::m_dynamic_cast_info, CAIGroupController::MemberProperties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(static_cast<const CAIGroupController*>(&a)); }},
    {"CBikiniGroupController", &CBikiniGroupController::m_dynamic_cast_info, CBikiniGroupController::MemberProperties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(static_cast<const CBikiniGroupController*>(&a)); }},
    {"CBadguy", &CBadguy::m_dynamic_cast_info, CBadguy::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CBadguy*>(&a)); }},
    {"CCoverUsingEnemyAI", &CCoverUsingEnemyAI::m_dynamic_cast_info, CCoverUsingEnemyAI::MemberProperties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(static_cast<const CCoverUsingEnemyAI*>(&a)); }},
    {"CAttackingEnemyAI", &CAttackingEnemyAI::m_dynamic_cast_info, CAttackingEnemyAI::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CAttackingEnemyAI*>(&a)); }},
    {"CTargettingEnemyAI", &CTargettingEnemyAI::m_dynamic_cast_info, CTargettingEnemyAI::MemberProperties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(static_cast<const CTargettingEnemyAI*>(&a)); }},
    {"CCivilian", &CCivilian::m_dynamic_cast_info, CCivilian::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CCivilian*>(&a)); }},
    {"CHostageAI", &CHostageAI::m_dynamic_cast_info, CHostageAI::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CHostageAI*>(&a)); }},
    {"CBaseEnemyAI", &CBaseEnemyAI::m_dynamic_cast_info, CBaseEnemyAI::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CBaseEnemyAI*>(&a)); },
     &EnemyHandRead},
    // The player's tuning record, live and as loaded.
    {"CPlayer", &CPlayer::m_dynamic_cast_info, CPlayerProperties::m_properties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(&static_cast<const CPlayer&>(a).m_Properties); },
     &PlayerHandRead},
    {"CPlayer (as loaded)", &CPlayer::m_dynamic_cast_info, CPlayerProperties::m_properties,
     [](const CActor& a)
     { return reinterpret_cast<const unsigned char*>(&static_cast<const CPlayer&>(a).m_DefaultProperties); }},
    {"CBoxerAI", &CBoxerAI::m_dynamic_cast_info, CBoxerAI::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CBoxerAI*>(&a)); }},
    {"CBaseAI", &CBaseAI::m_dynamic_cast_info, CBaseAI::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CBaseAI*>(&a)); }},
    {"CCorvaneActor", &CCorvaneActor::m_dynamic_cast_info, CCorvaneActor::MemberProperties,
     [](const CActor& a) { return reinterpret_cast<const unsigned char*>(static_cast<const CCorvaneActor*>(&a)); }},
};

// A field as the table reads it.
std::string FieldText(const CProperty& row, const unsigned char* object)
{
    const unsigned char* at = object + row.offset;
    char                 text[256];
    switch (row.type)
    {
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
    case CProperty::TYPE_STRING:
        return std::string("\"") + reinterpret_cast<const x_std::string*>(at)->c_str() + "\"";
    case CProperty::TYPE_VECTOR3:
    {
        const vector3& v = *reinterpret_cast<const vector3*>(at);
        x_sprintf(text, "%g %g %g", double(v.x), double(v.y), double(v.z));
        break;
    }
    default:
        x_sprintf(text, "(type %d)", row.type);
        break;
    }
    return text;
}

struct CDumpRecord
{
    std::string m_Tag;
    bool        m_Taken;
};

struct CDumpContext
{
    CActor*                  m_pActor;
    std::vector<CDumpRecord> m_Records;
};

bool ParseAndNote(CTextFileParser& parser, void* context)
{
    CDumpContext& c     = *static_cast<CDumpContext*>(context);
    const bool    taken = c.m_pActor->ParseProperty(parser);
    c.m_Records.push_back({parser.Name() ? parser.Name() : "", taken});
    return taken;
}

bool SetByFile(const CDumpContext& c, const char* tag)
{
    for (const CDumpRecord& r : c.m_Records)
        if (r.m_Taken && x_stricmp(r.m_Tag.c_str(), tag) == 0)
            return true;
    return false;
}

bool InAnyPrintedTable(const CActor& actor, const char* tag)
{
    for (const CKnownPropertyTable& t : KnownTables)
    {
        if (!CActor::dynamic_cast_type_is_in_hierarchy(t.m_Info, actor.dynamic_cast_info()))
            continue;
        if (CProperty::Find(t.m_Table, tag))
            return true;
        std::vector<std::pair<std::string, std::string>> handRead;
        if (t.m_HandRead)
            t.m_HandRead(actor, handRead);
        for (const auto& r : handRead)
            if (x_stricmp(r.first.c_str(), tag) == 0)
                return true;
    }
    return false;
}

std::string s_Printed;

// The class of a code name: the game's table first, then the framework's.
CActor* MakeClass(const char* name)
{
    const ActorCreation::CActorCreationInfo* info =
        ActorCreation::FindCreationInfo(name, CorvaneActorFactory::Table, CorvaneActorFactory::TableCount);
    if (!info)
        info = ActorCreation::FindCreationInfo(name, ActorCreation::ActorCreationTable,
                                               ActorCreation::ActorCreationTableCount);
    if (!info)
        return nullptr;
    return info->m_Make ? info->m_Make() : new CActor;
}

// The type's modes that bind buttons, as a possessing debug demon reads
// them: the controller ("host" for the demon's host controller), the buttons
// to press and those to hold.
void PrintModeButtons(const CActorTypeInfo& type)
{
    bool any = false;
    for (const CActorTypeInfo::CModeInformation* mode : type.m_Modes)
    {
        const CActorModeDetails* details = mode ? mode->m_pDetails : nullptr;
        if (!details || !details->m_Button)
            continue;
        if (!any)
            std::printf("mode buttons:\n");
        any = true;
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

int ActorDump(const std::vector<std::string>& args)
{
    std::string className;
    if (args.size() == 3 && args[1] == "--class")
        className = args[2];
    else if (args.size() != 1)
        return DatatoolError("usage: actor dump TYPE.atr [--class NAME]");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[0], bytes))
        return DatatoolError("cannot read %s", args[0].c_str());

    // Served from memory under a data-file name, as the game would find it.
    const size_t      slash = args[0].find_last_of("/\\");
    const std::string name  = "$/" + (slash == std::string::npos ? args[0] : args[0].substr(slash + 1));
    MemoryFiles       files;
    files.Add(GameServices::DataFileName(name.c_str()), bytes);

    s_Printed.clear();
    // The game's link events and causes, as a level of the game reads them
    // (an attacking enemy's animations carry "FirW").
    CCorvaneLinkServices   gameLinks;
    CLinkServices* const   previousLinks = SetLinkServices(&gameLinks);
    const x_PrintCaptureFn previous      = x_GetPrintCapture();
    x_SetPrintCapture([](const char* text) { s_Printed += text; });
    CActorTypeList  list(nullptr);
    CActorTypeInfo* type = list.AddTypeInfoFromFile(name.c_str());
    if (className.empty() && type)
        className = type->m_ClassName.c_str();
    std::unique_ptr<CActor> actor(type && !className.empty() ? MakeClass(className.c_str()) : nullptr);
    CDumpContext            context{actor.get(), {}};
    if (actor)
    {
        actor->SetActorTypeInfo(type);
        actor->m_RenderOffset = type->m_GroundOffset;
        type->ParseDefaultProperties(&ParseAndNote, &context);
    }
    x_SetPrintCapture(previous);
    SetLinkServices(previousLinks);

    int result = 0;
    if (!type)
        result = DatatoolError("%s: no actor type read", args[0].c_str());
    else if (className.empty())
        result = DatatoolError("%s: the type names no class (Actor_Code); give --class NAME", args[0].c_str());
    else if (!actor)
        result = DatatoolError("%s: no class \"%s\"", args[0].c_str(), className.c_str());
    else
    {
        std::printf("type %s: class %s\n", type->Name(), className.c_str());
        for (const CKnownPropertyTable& t : KnownTables)
        {
            if (!CActor::dynamic_cast_type_is_in_hierarchy(t.m_Info, actor->dynamic_cast_info()))
                continue;
            std::printf("%s:\n", t.m_ClassName);
            const unsigned char* object = t.m_Object(*actor);
            for (const CProperty* row = t.m_Table; row->tag; ++row)
                std::printf("  %s = %s%s\n", row->tag, FieldText(*row, object).c_str(),
                            SetByFile(context, row->tag) ? "  (set)" : "");
            std::vector<std::pair<std::string, std::string>> handRead;
            if (t.m_HandRead)
                t.m_HandRead(*actor, handRead);
            for (const auto& [tag, value] : handRead)
                std::printf("  %s = %s%s\n", tag.c_str(), value.c_str(),
                            SetByFile(context, tag.c_str()) ? "  (set)" : "");
        }
        std::printf("other tags:\n");
        for (const CDumpRecord& r : context.m_Records)
            if (!r.m_Taken || !InAnyPrintedTable(*actor, r.m_Tag.c_str()))
                std::printf("  %s%s\n", r.m_Tag.c_str(), r.m_Taken ? "" : "  (refused)");
        PrintModeButtons(*type);
    }
    if (!s_Printed.empty())
        std::printf("warnings:\n%s%s", s_Printed.c_str(), s_Printed.back() == '\n' ? "" : "\n");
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
    DatatoolFn  m_Fn;
};
const CActorSubcommand ActorSubcommands[] = {
    {"dump", &ActorDump},
    {"modes", &ActorModes},
};

int Actor(const std::vector<std::string>& args)
{
    if (!args.empty())
        for (const CActorSubcommand& s : ActorSubcommands)
            if (args[0] == s.m_Name)
                return s.m_Fn(std::vector<std::string>(args.begin() + 1, args.end()));
    return DatatoolError("usage: actor dump TYPE.atr [--class NAME] | actor modes CLASS");
}

DatatoolCommand s_Actor("actor",
                        "dump TYPE.atr [--class NAME] | modes CLASS    an actor type's properties by class; a class's "
                        "mode and state tables",
                        Actor);
} // namespace
