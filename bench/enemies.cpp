// 200 enemies in the arena's yard over its navigation graph (written from
// sample/Data/Levels/Arena/Nav.obj by the navigation writer; CORVANE_SOURCE_DIR
// names the source tree): half follow ping-pong paths along the graph's rows
// with a stop at their middle nodes, half go to goto targets and are sent to
// another once there. Each frame runs every enemy's update: its state, the
// path follower or the goto, turning and the gait, the stuck check every
// 0.1 s and its infrequent update on one frame in five. The walk is given
// by hand along the facing, as the animations' root would carry it.
// BM_EnemyFrame counts the time per enemy and per frame of 200, and the
// share of enemies walking or running.
#include "BenchGame.h"
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseEnemyAI.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "lib/PathNavWriter.h"
#include "lib/ToolsCommon.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ScopedGlobals.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
const int   kEnemies    = 200;
const float kEnemyFrame = 1.0f / 60.0f;

class EnemyBenchGame : public BenchGame
{
public:
    CNavLink*  CreateNavigationLink() override { return new CGameNavLink; }
    CPathNode* CreatePathNode() override { return new CGamePathNode; }
};

// A goto target that moves on to another marker once reached.
class CBenchEnemy : public CBaseEnemyAI
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_ARRIVED && m_pMarkers)
        {
            m_NextMarker = (m_NextMarker + 1) % int(m_pMarkers->size());
            SetGotoTarget((*m_pMarkers)[size_t(m_NextMarker)]);
        }
        CBaseEnemyAI::HandleCause(cause, other, data);
    }
    const std::vector<CActor*>* m_pMarkers   = nullptr;
    int                         m_NextMarker = 0;
};

std::string EnemyBenchFile(const std::string& path)
{
    const char*     root = std::getenv("CORVANE_SOURCE_DIR");
    std::vector<u8> bytes;
    TOOLS_ReadFile(std::string(root ? root : ".") + "/" + path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

struct EnemyYard
{
    EnemyYard()
    {
        std::string text, error;
        if (PATHNAV_WriteNav(EnemyBenchFile("sample/Data/Levels/Arena/Nav.obj"), text, error))
        {
            CPlainTextFileParser parser;
            parser.Load(text.data(), int(text.size()));
            while (parser.GetNext())
                if (parser == "NavData")
                {
                    level.SetNavData(CNavData::CreateByParsing(parser));
                    break;
                }
        }
        // The graph's rows and columns as ping-pong paths, the middle node
        // of each with a stop.
        const char* rows[] = {"-8 0.05 -9|0 0.05 -9|9 0.05 -9", "-8 0.05 0|0 0.05 0|9 0.05 0", "-8 0.05 -9|-8 0.05 0",
                              "9 0.05 -9|9 0.05 0|3 0.05 9"};
        for (const char* row : rows)
        {
            std::string block = "*Path = \"Row\"\n{\n*Type = \"PingPong\"\n";
            std::string r(row);
            int         index = 0;
            for (size_t at = 0; at <= r.size();)
            {
                size_t end = r.find('|', at);
                if (end == std::string::npos)
                    end = r.size();
                block += "*p_no = 1\n{\n*p_po = { " + r.substr(at, end - at) + " }\n";
                if (index++ == 1)
                    block += "*p_st = 1.0\n*SMod = \"Special1\"\n";
                block += "}\n";
                at = end + 1;
            }
            block += "}\n";
            CPlainTextFileParser parser;
            parser.Load(block.data(), int(block.size()));
            parser.GetNext();
            paths.emplace_back(CPath::CreateByParsing(parser));
        }
        const vector3 spots[] = {vector3(-8, 0, -4), vector3(9, 0, -5), vector3(0, 0, 4), vector3(-6, 0, 5)};
        for (const vector3& p : spots)
        {
            CActor* marker = new CActor;
            level.AddActor(marker, nullptr);
            marker->SetPosition(p);
            markers.push_back(marker);
        }
        std::mt19937 random(5);
        for (int i = 0; i < kEnemies; ++i)
        {
            CBenchEnemy* e = new CBenchEnemy;
            level.AddActor(e, nullptr);
            e->SetPosition(vector3(float(int(random() % 18)) - 9.0f, 0.0f, float(int(random() % 18)) - 9.0f));
            e->m_TurnSpeed                               = 3.0f;
            CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 100.0f;
            e->SetHealth(100.0f);
            e->Setup();
            e->HandleAllResourcesLoaded(nullptr);
            e->Begin();
            if (i % 2 == 0)
            {
                e->SetupPath(paths[size_t(i / 2) % paths.size()].get());
                e->SetState(CBaseEnemyAI::STATE_FOLLOW_PATH);
            }
            else
            {
                e->m_pMarkers   = &markers;
                e->m_NextMarker = i % int(markers.size());
                e->SetGotoTarget(markers[size_t(e->m_NextMarker)]);
                e->SetState(CBaseEnemyAI::STATE_GOTO);
            }
            enemies.push_back(e);
        }
    }

    void Frame()
    {
        for (CBenchEnemy* e : enemies)
        {
            const int mode = e->m_pMode ? e->m_pMode->m_CurrentId : 0;
            if (mode == CBaseEnemyAI::MODE_WALK || mode == CBaseEnemyAI::MODE_RUN)
                e->SetPosition(e->m_Position +
                               e->ForwardInWorld() * ((mode == CBaseEnemyAI::MODE_RUN ? 4.0f : 1.5f) * kEnemyFrame));
            e->Update(kEnemyFrame);
        }
        ++game.m_FrameCount;
    }

    EnemyBenchGame                      game;
    ScopedGame                          installed{game};
    std::vector<std::unique_ptr<CPath>> paths; // outlive the level's enemies
    CLevel                              level;
    std::vector<CActor*>                markers;
    std::vector<CBenchEnemy*>           enemies;
};

void BM_EnemyFrame(benchmark::State& state)
{
    auto yard = std::make_unique<EnemyYard>();
    for (int f = 0; f < 60; ++f)
        yard->Frame();
    double frames = 0.0, moving = 0.0;
    for (auto _ : state)
    {
        yard->Frame();
        frames += 1.0;
        for (const CBenchEnemy* e : yard->enemies)
            moving += e->IsInMovementMode() ? 1.0 : 0.0;
    }
    state.counters["per_enemy"] =
        benchmark::Counter(frames * kEnemies, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moving%"]   = frames > 0.0 ? 100.0 * moving / (frames * kEnemies) : 0.0;
}
BENCHMARK(BM_EnemyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
