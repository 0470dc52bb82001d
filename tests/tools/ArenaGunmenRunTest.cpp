// The arena's gunmen in the game itself, as `./run.sh --game Arena.txt`
// runs it: datatool disc over sample/, then the game in fixed steps with
// the arena's input script, the gunmen's states and shots read after every
// shown frame. Their figures' meshes are loaded, so the hot points they aim
// at and see by come from the skinned figure.
#include "ai/AttackingEnemyAI.h"
#include "ai/PlayerAIServices.h"
#include "game/Game.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{
struct GunmanFrame
{
    int     state = -1, mode = -1, shots = 0;
    bool    seesPlayer = false, visible = false, token = false;
    vector3 aim;         // where it aims, from the player's chest
    float   lead = 0.0f; // the most its aim may lead the player's chest
};

struct GunmenRunFrame
{
    GunmanFrame north, east;
    vector3     chest;           // the player's "AimChest", from its origin at the hips
    float       health      = 0; // the player's
    int         enemyRounds = 0; // live rounds of the enemies' weapons
    int         strikes     = 0; // their rounds that ended at the player this frame
};

std::vector<GunmenRunFrame> s_GunmenRunFrames;

void ReadGunman(CCorvaneLevel& level, CPlayer* player, const char* name, GunmanFrame& f)
{
    auto* g = ActorAs<CAttackingEnemyAI>(level.FindActor(name));
    if (!g)
        return;
    f.state      = g->StateId();
    f.mode       = g->m_pMode ? g->m_pMode->m_CurrentId : -1;
    f.shots      = g->m_ShotsFired;
    f.seesPlayer = player && g->SightTarget() == player;
    f.visible    = g->m_TargetVisible != 0;
    f.token      = g->m_HoldsAttackToken != 0;
    if (!player)
        return;
    const vector3    chest  = player->AimAtPoint(CBaseAI::AIM_CHEST);
    const CAIWeapon* weapon = g->CurrentWeapon();
    f.aim                   = g->TargetAimAtPosition() - chest;
    f.lead                  = PlayerAIServices::RealVelocity(player).Length() * (chest - g->m_Position).Length() /
             (weapon ? weapon->m_MuzzleSpeed : 20.0f) * g->m_Lead;
}

// The enemies' live rounds (their definitions have a collision link; the
// weapon is not the player's), and the sparks such rounds ended in at the
// player this frame: a round that strikes ends where it meets the figure.
void CountEnemyRounds(CParticle* p, const CPlayer& player, GunmenRunFrame& f)
{
    for (; p; p = p->m_pNextSibling)
    {
        const CActor* root = p->GetActorFromRoot();
        if (root && root->RootOwner() != &player && p->m_pPartDef)
        {
            f.enemyRounds += p->m_pPartDef->Flag(CPartDef::PDF_HAS_COLLISION_LINKS);
            const vector3 d = p->m_Position - player.m_Position;
            f.strikes += std::string_view(p->m_pPartDef->m_Name.c_str()).ends_with("\\spark") &&
                         p->m_Age < 0.5f / 60.0f && std::hypot(d.x, d.z) < 1.0f && d.y > -1.2f && d.y < 1.0f;
        }
        if (p->IsEmitter())
            CountEnemyRounds(static_cast<CEmit*>(p)->m_pFirstChild, player, f);
    }
}

void WatchGunmen(int frame)
{
    if (frame < 0)
        return;
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    if (s_GunmenRunFrames.size() <= size_t(frame))
        s_GunmenRunFrames.resize(size_t(frame) + 1);
    GunmenRunFrame& f      = s_GunmenRunFrames[size_t(frame)];
    CPlayer*        player = level->FirstPlayer();
    ReadGunman(*level, player, "GunmanNorth", f.north);
    ReadGunman(*level, player, "GunmanEast", f.east);
    if (!player)
        return;
    f.chest  = player->AimAtPoint(CBaseAI::AIM_CHEST) - player->m_Position;
    f.health = player->Health();
    if (CParticleSystem* system = level->m_pParticles ? level->m_pParticles->GetPostEffectParticleSystem() : nullptr)
        CountEnemyRounds(system->m_pRootList, *player, f);
}

constexpr int kGunmenRunFrames = 900;
} // namespace

// The north and east gunmen see the player, confirm it by their line of
// sight to its chest, reach their Attack state and fire at it: every shot
// is aimed at the player's chest (its "AimChest" hot point on the skinned
// figure, which once sat 2.7 above the floor, over the sight rays). The
// attack token keeps them from attacking together. Their rounds strike the
// player and take 2 of its health each.
TEST(ArenaGunmenRun, TheGunmenSeeThePlayerAttackAndFireAtItsChest)
{
    s_GunmenRunFrames.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "Arena.txt", kGunmenRunFrames, "Arena.txt", &WatchGunmen);
    ASSERT_EQ(error, "");
    const std::vector<GunmenRunFrame>& f = s_GunmenRunFrames;
    ASSERT_GE(f.size(), size_t(kGunmenRunFrames - 10));

    int  seen = -1, attack = -1, shots = 0;
    bool bothTokens = false;
    for (size_t i = 1; i < f.size(); ++i)
    {
        for (auto member : {&GunmenRunFrame::north, &GunmenRunFrame::east})
        {
            const GunmanFrame &g = f[i].*member, &before = f[i - 1].*member;
            if (seen < 0 && g.seesPlayer && g.visible)
                seen = int(i);
            if (attack < 0 && g.seesPlayer && g.state == CAttackingEnemyAI::STATE_ATTACK)
                attack = int(i);
            if (g.shots <= before.shots)
                continue;
            // A shot: in an attack, at the player, aimed at its chest (led
            // by its movement), which is above the hips (the origin, 1.0585
            // above the feet) and below the head.
            ++shots;
            EXPECT_TRUE(g.seesPlayer) << i;
            EXPECT_GE(g.mode, CAttackingEnemyAI::MODE_ATTACK) << i;
            EXPECT_LE(g.mode, CAttackingEnemyAI::MODE_FIFTH_ATTACK) << i;
            EXPECT_LE(g.aim.Length(), g.lead + 0.01f) << i;
            EXPECT_GT(f[i].chest.y, 0.1f) << i;
            EXPECT_LT(f[i].chest.y, 0.7f) << i;
            EXPECT_LT(std::hypot(f[i].chest.x, f[i].chest.z), 0.4f) << i;
        }
        bothTokens = bothTokens || (f[i].north.token && f[i].east.token);
    }
    EXPECT_GE(seen, 0);
    EXPECT_GE(attack, seen);
    EXPECT_GT(shots, 2);
    EXPECT_FALSE(bothTokens);

    // Their rounds strike: the player's health falls by exactly 2 for each
    // round that ends at it, and at no other time.
    int hits = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i - 1].health <= 0.0f) // before its health link
            continue;
        EXPECT_FLOAT_EQ(f[i - 1].health - f[i].health, 2.0f * float(f[i].strikes)) << i;
        EXPECT_TRUE(f[i].strikes == 0 || f[i - 1].enemyRounds > 0) << i;
        hits += f[i].strikes;
    }
    EXPECT_GT(hits, 5);
    EXPECT_GT(f.back().health, 0.0f);
}
