// The sample's arena (sample/Arena.txt, sample/Data/Levels/Arena/) loaded
// into a test game from its readable sources: its game file, its yard built
// by the project's geometry writer, and the player standing in it. What
// failed to load is listed in problems; the tests and the benchmarks share it.
#pragma once

#include "InventoryHistories.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIBoneOverride.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "game/HostInfo.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "support/ArenaSources.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Region.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string ArenaSource(const std::string& path) { return ArenaSourcePath(path); }

std::string ArenaText(const std::string& path)
{
    std::ifstream     in(ArenaSource(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game's own classes, the player among them.
class ArenaGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// The arena level loaded from its files; the player's figure is drawing
// only, so its mesh is left out.
struct ArenaWorld
{
    // Without its script the player keeps still: no cinematic and no goto.
    enum Script
    {
        WITH_SCRIPT,
        WITHOUT_SCRIPT,
    };
    explicit ArenaWorld(Script script = WITH_SCRIPT)
    {
        CRunTimeWarningsDebugMenu::Clear();
        // The wall hug's file-wide switches start clear in a new game.
        WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 0;
        WallHugModeFunctions::m_bHackShelfFireToDuckEnabled = 0;
        game.m_FrameTime                                    = dt;
        for (const char* type : {"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaWeaponPickup.atr",
                                 "ArenaHealthPickup.atr", "ArenaDancingPickup.atr"})
            Add(std::string("$/Data/Types/") + type, ArenaText(std::string("Data/Types/") + type));
        for (const char* type : {"ArenaPlayer.atr", "ArenaTarrow.atr"})
            Add(std::string("$/Data/Types/") + type,
                WithoutLinesHolding(ArenaText(std::string("Data/Types/") + type), {"Actor_Mesh"}));
        for (const char* file : {"SW99/SW99.atr", "ButterflyKnife/ButterflyKnife.atr", "TarrowFist/TarrowFist.atr"})
            Add(std::string("$/Data/Actors/PlayerWeapons/") + file,
                ArenaText(std::string("Data/Actors/PlayerWeapons/") + file));
        // A new game's inventory: the pistol, the SPAS12, the grenade
        // launcher and the melee weapon, with the guns skill.
        for (int type : {1, 16, 21, 24})
        {
            histories.weapons->SetItemDefaultValue(type, 1);
            histories.weapons->Item(type).SetValue(1);
        }
        histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(1);
        for (const char* file : {"Arena.ati", "Nav.ati", "Characters.ati", "Pickups.ati"})
            Add(std::string("$/Data/Levels/Arena/") + file, ArenaText(std::string("Data/Levels/Arena/") + file));
        std::string players = ArenaText("Data/Levels/Arena/Player.ati");
        if (script == WITHOUT_SCRIPT)
            players = WithoutLinesHolding(WithoutBlocks(players, "\t*Link = \"cinematic\"\n\t{", "\t}"), {"\"goto\""});
        Add("$/Data/Levels/Arena/Player.ati", players);
        // The level's world takes the yard's collision from the built
        // geometry file here; its drawing is left out.
        Add("$/Data/Levels/Arena/Arena.atr",
            WithoutLinesHolding(ArenaText("Data/Levels/Arena/Arena.atr"), {"Actor_Mesh"}));
        std::string error;
        yard = ArenaYardGeometry(error);
        if (yard.empty())
            problems += error + "\n";
        Iff iff;
        if (!(iff.open("Arena.geo", yard.data(), int(yard.size())) && iff.seekForm("FILE", 0) &&
              iff.seekForm("COLL", 0) && octree.Load(iff)))
            problems += "the yard's collision did not load\n";

        level.Load(GameServices::DataFileName("$/Data/Levels/Arena/Arena.atr"));
        CActor* world = level.m_pWorldActor;
        if (!world)
            problems += "the level has no world\n";
        if (world)
        {
            world->m_TypeFlags = 2;
            world->m_SolidMask = 1;
            world->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
            world->SetCollision(0.0f, 0);
            COctreeCollisionPart* part = new COctreeCollisionPart(&octree);
            world->m_pCollisionGeometry->AddPart(part, *world);
            part->SetRadius();
            world->m_pCollisionGeometry->m_SphereIsCurrent = 0;
            world->m_pCollisionGeometry->SetSphere(world);
            world->RefreshWorldSphere();
            world->SetCollides(true);
            level.SetupWorldCollisionOctree();
        }
        level.ForEachActor(
            [&](CActor* a)
            {
                if (CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, a->dynamic_cast_info()))
                    (a->m_RunTimeName == "Player" ? player : second) = static_cast<CPlayer*>(a);
                if (a->m_DebugName == "PLAYERDUCK")
                    duck = a;
            });
    }
    void Add(const std::string& name, const std::string& text)
    {
        if (text.empty())
            problems += name + " is empty\n";
        files.Add(GameServices::DataFileName(name.c_str()), text);
    }
    // Steps as the game does: the level updates its top actors and each
    // runs its children, so every clock moves once a frame.
    void Frames(int n, float step = dt)
    {
        game.m_FrameTime = step;
        for (int i = 0; i < n; i++)
            level.Update(step);
    }
    // The player standing still on the floor at (x, z) of p, facing -z
    // turned by yaw.
    void Place(const vector3& p, float yaw = 0.0f)
    {
        player->SetPosition(vector3(p.x, kStanding, p.z));
        player->SetRotations(0.0f, yaw, 0.0f);
    }

    static constexpr float dt        = 1.0f / 60.0f;
    static constexpr float kStanding = 1.0585f; // the hips above the feet
    MemoryFiles            files;
    ArenaGame              game;
    ScopedGame             installed{game};
    InventoryHistories     histories{game};
    CCorvaneLinkServices   linkServices; // the game's own link events and causes
    ScopedLinkServices     installedLinks{&linkServices};
    std::vector<u8>        yard;
    CCollisionOctree       octree; // outlives the level's world
    CCorvaneLevel          level;
    CPlayer*               player = nullptr;
    CPlayer*               second = nullptr; // the other character
    CActor*                duck   = nullptr;
    std::string            problems;
};
} // namespace
