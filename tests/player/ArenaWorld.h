// The sample's arena with the player standing in it, on the arena rig the
// tests share; the tests and the benchmarks share it. What failed to load is
// listed in problems.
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
#include "support/ArenaRig.h"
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
// The game's own classes, the player among them.
class ArenaGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// The arena level with the player and the other character, its pickups and
// its navigation; the player's figure is drawing only, so its mesh is left out.
struct ArenaWorld : ArenaRig<ArenaGame>
{
    // Without its script the player keeps still: no cinematic and no goto.
    enum Script
    {
        WITH_SCRIPT,
        WITHOUT_SCRIPT,
    };
    explicit ArenaWorld(Script script = WITH_SCRIPT)
    {
        // The wall hug's file-wide switches start clear in a new game.
        WallHugModeFunctions::m_bHackDuckToShelfFireEnabled = 0;
        WallHugModeFunctions::m_bHackShelfFireToDuckEnabled = 0;
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaWeaponPickup.atr",
                  "ArenaHealthPickup.atr", "ArenaDancingPickup.atr", "ArenaPlayer.atr", "ArenaTarrow.atr"});
        AddWeapons({"SW99/SW99.atr", "ButterflyKnife/ButterflyKnife.atr", "TarrowFist/TarrowFist.atr"});
        // A new game's inventory: the pistol, the SPAS12, the grenade
        // launcher and the melee weapon, with the guns skill.
        for (int type : {1, 16, 21, 24})
        {
            histories.weapons->SetItemDefaultValue(type, 1);
            histories.weapons->Item(type).SetValue(1);
        }
        histories.skills->Item(CInventoryManager::SKILL_GUNS).SetValue(1);
        AddLevelFiles({"Arena.ati", "Nav.ati", "Characters.ati", "Pickups.ati"});
        if (script == WITHOUT_SCRIPT)
            AddPlayerWithoutScript();
        else
            AddLevelFiles({"Player.ati"});
        LoadLevel({"Arena.ati", "Nav.ati", "Player.ati", "Characters.ati", "Pickups.ati"});
        level.ForEachActor(
            [&](CActor* a)
            {
                if (CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, a->dynamic_cast_info()))
                    (a->m_RunTimeName == "Player" ? player : second) = static_cast<CPlayer*>(a);
                if (a->m_DebugName == "PLAYERDUCK")
                    duck = a;
            });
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

    static constexpr float kStanding = 1.0585f; // the hips above the feet
    InventoryHistories     histories{game};
    CPlayer*               player = nullptr;
    CPlayer*               second = nullptr; // the other character
    CActor*                duck   = nullptr;
};
} // namespace
