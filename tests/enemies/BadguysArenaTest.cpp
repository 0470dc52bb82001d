// The sample arena's common enemies, civilians and target crate
// (sample/Data/Levels/Arena/Badguys.ati) loaded with the arena from their
// readable sources and run over fixed 1/60 s steps: the types read as the
// game reads them, the seat link, the targetable list, and bad guys that
// leave a player at its start alone. The figures' meshes are left out.
#include "ai/HostageAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/CollisionPart.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/common/Badguy.h"
#include "enemies/common/Civilian.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryHistories.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaRig.h"
#include "support/SampleArena.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct BadguysArena : ArenaRig<>
{
    BadguysArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "ArenaPlayer.atr", "ArenaBadguy.atr",
                  "ArenaBadguyPlain.atr", "ArenaCivilian.atr", "ArenaCrate.atr"});
        AddWeapons({"EnemyPistol.atr"});
        AddLevelFiles({"Arena.ati", "Player.ati", "Badguys.ati"});
        // Only the instance files above: the arena's other actors need types this rig leaves out.
        LoadLevel({"Arena.ati", "Player.ati", "Badguys.ati"});
        EXPECT_EQ(problems, "");
        armoured = dynamic_cast<CBadguy*>(level.FindActor("BadguyArmoured"));
        plain    = dynamic_cast<CBadguy*>(level.FindActor("BadguyPlain"));
        standing = dynamic_cast<CCivilian*>(level.FindActor("CivilianStanding"));
        seated   = dynamic_cast<CCivilian*>(level.FindActor("CivilianSeated"));
        player   = dynamic_cast<CPlayer*>(level.FindActor("Player"));
        // Without their meshes nothing tells them their resources are in,
        // which is when they enter their initial states.
        for (CBaseEnemyAI* e : std::vector<CBaseEnemyAI*>{armoured, plain, standing, seated})
            if (e)
                e->HandleAllResourcesLoaded(nullptr);
    }
    void Frame() { Step(); }
    bool Targetable(const CActor* a) const
    {
        for (auto i = level.FirstTargetableActor(); i != level.m_TargetableActors.end(); ++i)
            if (*i == a)
                return true;
        return false;
    }

    InventoryHistories histories{game};
    CBadguy*           armoured = nullptr;
    CBadguy*           plain    = nullptr;
    CCivilian*         standing = nullptr;
    CCivilian*         seated   = nullptr;
    CPlayer*           player   = nullptr;
};
} // namespace

TEST(BadguysArena, TheTypesReadAsTheGameReadsThem)
{
    BadguysArena w;
    ASSERT_TRUE(w.armoured && w.plain && w.standing && w.seated && w.player);
    CBadguy& a = *w.armoured;
    EXPECT_EQ(a.m_EvadeDirections, 15);
    EXPECT_EQ(a.m_ReloadFullClip, 0);
    EXPECT_EQ(a.m_WeakpointMultiplier, 2.0f);
    EXPECT_EQ(a.m_StunThreshold, 15.0f);
    EXPECT_EQ(a.m_StrongReactionThreshold, 30.0f);
    EXPECT_EQ(a.m_WeakReactionChance, 50);
    EXPECT_EQ(a.m_Armor, 50.0f) << "copied from Armr at set-up";
    // The weak point and the armoured legs, as the hit's part index finds them.
    ASSERT_TRUE(a.m_pCollisionGeometry);
    const std::vector<CCollisionPart*>& parts = a.m_pCollisionGeometry->m_Parts;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->m_Info.m_Name, "weakpoint");
    EXPECT_EQ(parts[2]->m_Info.m_MaterialType & 0x40000, 0x40000);
    EXPECT_EQ(parts[1]->m_Info.m_MaterialType & 0x40000, 0);

    CBadguy& p = *w.plain;
    EXPECT_EQ(p.m_EvadeDirections, 0);
    EXPECT_EQ(p.m_ReloadFullClip, 1);
    EXPECT_EQ(p.m_StunThreshold, 20.0f);
    EXPECT_EQ(p.m_WeakReactionChance, 100);

    EXPECT_EQ(w.standing->m_FidgetMinTime, 2.0f);
    EXPECT_EQ(w.standing->m_FidgetMaxTime, 4.0f);
    for (CCivilian* c : {w.standing, w.seated})
    {
        EXPECT_GE(c->m_RunSpeed, 0.8f);
        EXPECT_LE(c->m_RunSpeed, 1.2f);
        EXPECT_STREQ(c->StateName(), "Fidget");
    }
    ASSERT_NE(w.level.FindActor("Bench"), nullptr);
    ASSERT_NE(w.level.FindActor("TargetCrate"), nullptr);
    EXPECT_EQ(w.seated->m_pSeat.get(), w.level.FindActor("Bench")) << "its set-up link seats it";
    EXPECT_TRUE(w.standing->m_pSeat.get() == nullptr);

    EXPECT_TRUE(w.Targetable(w.level.FindActor("TargetCrate")));
    EXPECT_EQ(w.level.FindActor("TargetCrate")->m_Flags & 8, 8);
    EXPECT_TRUE(w.Targetable(w.armoured));
    EXPECT_TRUE(w.Targetable(w.plain));
    EXPECT_FALSE(w.Targetable(w.standing));
}

// Six seconds with the player at its start: the bad guys, facing away, never
// take it as a target nor tell the level; the standing civilian fidgets and
// the seated one fidgets seated and never stands.
TEST(BadguysArena, TheBadGuysLeaveThePlayerAtItsStartAlone)
{
    BadguysArena w;
    ASSERT_TRUE(w.armoured && w.plain && w.standing && w.seated && w.player);
    std::vector<int> standingModes, seatedModes;
    for (int i = 0; i < 360; ++i)
    {
        w.level.m_PlayerTargeted = 0;
        w.Frame();
        EXPECT_EQ(w.armoured->SightTarget(), nullptr) << i;
        EXPECT_EQ(w.plain->SightTarget(), nullptr) << i;
        EXPECT_EQ(w.level.m_PlayerTargeted, 0) << i;
        standingModes.push_back(w.Mode(*w.standing));
        seatedModes.push_back(w.Mode(*w.seated));
        if (HasFailure())
            break;
    }
    EXPECT_NE(std::find(standingModes.begin(), standingModes.end(), int(CCivilian::MODE_FIDGET)), standingModes.end());
    EXPECT_NE(std::find(seatedModes.begin(), seatedModes.end(), int(CCivilian::MODE_SEATED_FIDGET)), seatedModes.end());
    EXPECT_NE(std::find(seatedModes.begin(), seatedModes.end(), int(CBaseEnemyAI::MODE_SIT)), seatedModes.end());
    EXPECT_EQ(std::find(seatedModes.begin(), seatedModes.end(), int(CBaseEnemyAI::MODE_IDLE)), seatedModes.end());
}
