// The sample's arena (sample/Data/Levels/Arena/) loaded into a test game
// from its readable sources, as every arena rig loads it: the types, weapons
// and instance files a rig names, the level's type with only those instance
// files, and the yard, built once per program by the project's geometry
// writer, as the world's collision. A rig derives from it, adds its sources
// in its constructor and then calls LoadLevel. What failed to load is listed
// in problems, so the benchmarks can share the rigs too.
#pragma once

#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/octree/CollisionOctree.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "rules/CorvaneLevel.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaSources.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A test game that makes the game's own actors, path nodes and links.
class CorvaneRigGame : public CTestGame
{
public:
    CActor*    CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
    CPathNode* CreatePathNode() override { return new CGamePathNode; }
    CNavLink*  CreateNavigationLink() override { return new CGameNavLink; }
};

template <class Game = CorvaneRigGame, class Level = CCorvaneLevel> struct ArenaRig
{
    static constexpr float dt = 1.0f / 60.0f;

    ArenaRig()
    {
        CRunTimeWarningsDebugMenu::Clear();
        game.m_FrameTime = dt;
    }
    void Add(const std::string& name, const std::string& text)
    {
        if (text.empty())
            problems += name + " is empty\n";
        files.Add(GameServices::DataFileName(name.c_str()), text);
    }
    // A sample file under the same name on the data path, without the
    // figures' meshes: the rigs test behaviour, not drawing.
    void AddSource(const std::string& path)
    {
        Add("$/" + path, WithoutLinesHolding(ArenaSourceText(path), {"Actor_Mesh"}));
    }
    void AddTypes(std::initializer_list<const char*> types)
    {
        for (const char* type : types)
            AddSource(std::string("Data/Types/") + type);
    }
    void AddWeapons(std::initializer_list<const char*> weapons)
    {
        for (const char* file : weapons)
            AddSource(std::string("Data/Actors/PlayerWeapons/") + file);
    }
    void AddLevelFiles(std::initializer_list<const char*> instanceFiles)
    {
        for (const char* file : instanceFiles)
            AddSource(std::string("Data/Levels/Arena/") + file);
    }
    // The player's instances without their script: it stands where it begins.
    void AddPlayerWithoutScript()
    {
        Add("$/Data/Levels/Arena/Player.ati",
            ArenaPlayerWithoutScript(ArenaSourceText("Data/Levels/Arena/Player.ati")));
    }
    // The level's type with only the instance files named, under a name of
    // the rig's own when its program reads the type with other files too;
    // then the level, whose world takes the yard's collision.
    void LoadLevel(std::initializer_list<std::string_view> instanceFiles, const std::string& name = "Arena.atr")
    {
        const std::string path = "$/Data/Levels/Arena/" + name;
        const std::string type = WithoutLinesHolding(ArenaSourceText("Data/Levels/Arena/Arena.atr"), {"Actor_Mesh"});
        Add(path, ArenaLevelWith(type, instanceFiles, name));
        std::string error;
        yard = ArenaYardGeometry(error);
        if (yard.empty())
            problems += error + "\n";
        Iff iff;
        if (!(iff.open("Arena.geo", yard.data(), int(yard.size())) && iff.seekForm("FILE", 0) &&
              iff.seekForm("COLL", 0) && octree.Load(iff)))
            problems += "the yard's collision did not load\n";
        level.Load(GameServices::DataFileName(path.c_str()));
        if (CActor* world = level.m_pWorldActor)
            GiveWorldItsOctree(level, *world, &octree);
        else
            problems += "the level has no world\n";
    }
    // One step as the rigs play it: every actor updated once.
    void Step()
    {
        level.ForEachActor([](CActor* a) { a->Update(dt); });
        level.m_FrameCount++;
        ++game.m_FrameCount;
    }
    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    MemoryFiles          files;
    Game                 game;
    ScopedGame           installed{game};
    CCorvaneLinkServices linkServices; // the game's own link events and causes
    ScopedLinkServices   installedLinks{&linkServices};
    std::vector<u8>      yard;
    CCollisionOctree     octree; // outlives the level's world
    Level                level;
    std::string          problems;
};
