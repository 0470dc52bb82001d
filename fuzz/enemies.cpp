// Feeds arbitrary bytes to the actor-type list as a type file (read as
// compiled when they begin with the compiled prefix, as a file's would be: a
// seed does) and to the level-text reader as "Path" blocks of the game's
// nodes; sets enemies, guards, markers and a group controller up from each
// of the first two types read, puts an enemy on every path read, and runs a
// few frames of its states, movement, damage and death.
#include "FuzzDataFile.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "ai/BaseEnemyAI.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "enemies/factions/PinderGuard.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "rules/GamePathNode.h"
#include "world/Path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
class EnemyFuzzGame : public CGame
{
public:
    EnemyFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
    CPathNode*  CreatePathNode() override { return new CGamePathNode; }
};

// A frame of each thing an enemy does on its own. One frame is enough: more
// reach the same code with the same values, and the fuzzer's bookkeeping of
// their coverage cost more than running them.
void EnemyFuzzRun(CLevel& level, CBaseEnemyAI& enemy, CActor& target, const CPath* path)
{
    CActorHealth::AddHealthInfo(enemy)->m_MaxHealth = 10.0f;
    CActorHealth::Find(enemy)->SetHealth(10.0f, 1, 0);
    enemy.Setup();
    enemy.HandleAllResourcesLoaded(nullptr);
    enemy.Begin();
    if (path)
        enemy.SetupPath(path);
    enemy.SetGotoTarget(&target);
    enemy.SetMovementOverride("Run");
    // A frame's time, no time (a frame after a load) and a long frame, in turn.
    const float times[] = {1.0f / 60.0f, 0.0f, 0.25f};
    int         frame   = 0;
    for (int state : {3, 2, 1, 16, 17, 3})
    {
        enemy.SetState(state);
        ++g_Game->m_FrameCount;
        enemy.Update(times[frame++ % 3]);
        enemy.SetPosition(enemy.m_Position + vector3(1.5f, 0.0f, -2.0f));
    }
    (void)enemy.RotateToPosition(target.m_Position, 0.1f);
    enemy.MoveToDestination(0.1f);
    (void)enemy.IsOutsideLeashRange(target);
    CDamageInfo info(20.0f, 0, &target, nullptr);
    enemy.HandleDamage(info, 1);
    enemy.Update(1.0f / 60.0f);
    enemy.Reset();
    (void)level;
}

// Whether the bytes hold "path" in any case: only then can the level-text
// reader find a "Path" block in them, and the walk over them is needed. The
// scan's branches are left uncounted: they say nothing of the reader.
__attribute__((no_sanitize("coverage"))) bool MayHoldAPath(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size; ++i)
        if (quickUpper[data[i]] == 'P' && quickUpper[data[i + 1]] == 'A' && quickUpper[data[i + 2]] == 'T' &&
            quickUpper[data[i + 3]] == 'H')
            return true;
    return false;
}

// Types set up and run from one input: more repeat the same code with other
// values, which the fuzzer reaches as well by changing the first ones (an
// instance file read as types has its first enemy second).
constexpr int kMaxTypesRun = 2;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EnemyFuzzGame game;
    g_Game = &game;
    MemoryFiles files;
    FuzzAddDataFile(files, "$/enemies.atr", data, size);

    // The paths of the bytes read as level text.
    std::vector<std::unique_ptr<CPath>> paths;
    if (MayHoldAPath(data, size))
    {
        std::string          text(reinterpret_cast<const char*>(data), size);
        CPlainTextFileParser parser;
        parser.Load(text.data(), int(text.size()));
        parser.GetNext();
        for (int n = 0; n < 1000 && !parser.IsDone() && paths.size() < 4; ++n)
        {
            if (parser == "Path")
            {
                if (CPath* path = CPath::CreateByParsing(parser))
                    paths.emplace_back(path);
            }
            else if (!parser.GetNext())
                break;
        }
    }

    CActorTypeList list(nullptr);
    list.AddTypeInfoFromFile("$/enemies.atr");
    const int types = list.Count();
    for (int i = 0; i < (types > 0 ? std::min(types, kMaxTypesRun) : 1); ++i)
    {
        CLevel level;
        auto*  enemy  = new CBaseEnemyAI;
        auto*  guard  = static_cast<CPinderGuard*>(CPinderGuard::Make());
        auto*  marker = new CAIMarker;
        auto*  group  = new CAIGroupController;
        for (CActor* a : {static_cast<CActor*>(enemy), static_cast<CActor*>(guard), static_cast<CActor*>(marker),
                          static_cast<CActor*>(group)})
        {
            level.AddActor(a, nullptr);
            if (types > 0)
                list.Type(i)->SetupActor(a);
        }
        marker->Setup();
        marker->SetPosition(vector3(4.0f, 0.0f, -6.0f));
        enemy->HandleHey(*group, nullptr, nullptr, 0.0f);
        enemy->HandleHey(*enemy, marker, nullptr, 0.0f);
        const CPath* path = paths.empty() ? nullptr : paths[size_t(i) % paths.size()].get();
        EnemyFuzzRun(level, *enemy, *marker, path);
        EnemyFuzzRun(level, *guard, *marker, path);
        guard->ReduceHealth(3.0f);
        (void)enemy->RequestGroupAction(1);
        for (CActor* a : {static_cast<CActor*>(enemy), static_cast<CActor*>(guard), static_cast<CActor*>(marker),
                          static_cast<CActor*>(group)})
            a->SetActorTypeInfo(nullptr);
    }
    list.DeleteUnusedTypes();
    return 0;
}
