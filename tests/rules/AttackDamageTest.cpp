// Melee volumes: what they strike, once per swing, for how long, and the
// bookkeeping's limits.
#include "assembly/AttackDamage.h"

#include "GameEventFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/AttackDamagers.h"
#include "assembly/GameCause.h"
#include "assembly/events/DamageEvents.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/SphereCollisionPart.h"
#include "data/GameServices.h"
#include "enemies/BoxerAI.h"
#include "enemies/common/Badguy.h"
#include "lib/MemoryFiles.h"
#include "links/TimeEvents.h"
#include "player/Player.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// A victim or attacker that keeps the attack-damage causes it is told.
template <class Base> class CStrikeNoting : public Base
{
public:
    // Each strike is copied out by value, so a test can read it after the call whatever becomes of
    // the sender's data. The cause still goes on to Base, so the actor takes its damage as it
    // would without the noting.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The cast holds for this cause alone, so the test on the cause must come before it.
        if (cause == CAUSE_ATTACK_DAMAGE)
            m_Strikes.push_back({other, *static_cast<const CAttackDamageCause::CDetails*>(data)});
        Base::HandleCause(cause, other, data);
    }
    // The actor in each pair is the other party: a noting victim keeps its attacker here, a noting
    // attacker keeps the one it struck.
    std::vector<std::pair<CActor*, CAttackDamageCause::CDetails>> m_Strikes;
};

// One ball of collision in the first collision list, solid to the player's
// kind, with 100 of health.
void MakeStrikable(CActor& actor, const vector3& position, float radius = 0.5f, float height = 0.0f)
{
    auto* ball = new CSphereCollisionPart;
    ball->SetRadius(radius);
    // An actor that already has a geometry keeps it and gains the ball as a further part.
    if (!actor.m_pCollisionGeometry)
        actor.m_pCollisionGeometry = new CCollisionGeometry;
    actor.m_pCollisionGeometry->AddPart(ball, vector3(0.0f, height, 0.0f), actor);
    actor.m_PublicSettings |= CActor::PUBLIC_COLLIDES;
    // Lets attackers that carry the player's type flag touch this actor; the boxer test gives its
    // boxer that flag for the same reason.
    actor.m_SolidMask |= CPlayer::TYPE_PLAYER;
    actor.m_TypeFlags |= 1;
    actor.SetPosition(position);
    CActorHealth* health = CActorHealth::AddHealthInfo(actor);
    // The maximum goes first, so that the 100 set next lies within it whatever the maximum was
    // before.
    health->SetMaxHealth(100.0f);
    health->SetHealth(100.0f, 0, 0);
    actor.SetCollisionGridPlacement();
}

class AttackDamageTest : public GameEventTest
{
protected:
    // gtest builds the fixture anew for each test, so every test starts with empty pools and its
    // first identifier is 1, which the expiry test counts on.
    AttackDamageTest() { m_Level.m_pAttackDamagers = new CAttackDamagers; }

    // Builds the attack through the file event rather than by hand, so its values pass through the
    // same key reading as game data. If no event is made, the result is a default attack and the
    // caller's expectations have to catch it.
    CAttackDamage Attack(const std::string& keys)
    {
        auto e = MakeAs<CLinkEventToApplyAttackDamage>("AtDa", keys);
        return e ? e->m_Attack : CAttackDamage();
    }
    // This player can strike but has no ball from MakeStrikable, and it is not in the level's
    // player list. A test in which an enemy strikes it must add both.
    CPlayer* Player()
    {
        auto* player = Add<CPlayer>();
        player->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        player->m_TypeFlags |= CPlayer::TYPE_PLAYER;
        return player;
    }
    CAttackDamagers& Damagers() { return *m_Level.m_pAttackDamagers; }
};

TEST_F(AttackDamageTest, FileValuesAreCorrected)
{
    // A radius of 0 or less falls back to 0.5, while p is held between 0 and 16: 20 becomes 16 and
    // -3 becomes 0.
    const struct
    {
        const char* keys;
        float       radius;
        int         kind;
    } cases[] = {
        {"", 0.5f, 0},        {"R = 0", 0.5f, 0},  {"R = -2", 0.5f, 0}, {"R = 2 p = 5", 2.0f, 5},
        {"p = 20", 0.5f, 16}, {"p = -3", 0.5f, 0}, // no negative shift of the mask
    };
    for (const auto& c : cases)
    {
        const CAttackDamage a = Attack(c.keys);
        EXPECT_EQ(a.m_Radius, c.radius) << c.keys;
        EXPECT_EQ(a.m_Kind, c.kind) << c.keys;
    }
}

// A volume lasting 0.5 s strikes a victim that walks in after 0.3 s once,
// and is gone at 0.5 s; a new swing may strike it again.
TEST_F(AttackDamageTest, PlayerVolumeStrikesAVictimOncePerSwing)
{
    CPlayer* player = Player();
    auto*    victim = Add<CStrikeNoting<CActor>>();
    // The volume's centre is at z = -1 and its reach is 1 plus the ball's 0.5. At z = -6 the
    // victim is 5 away and out of reach; moved to -1.2 it is only 0.2 away.
    MakeStrikable(*victim, vector3(0.0f, 0.0f, -6.0f));
    const CAttackDamage attack = Attack("D = 10 R = 1 Z = -1 T = 0.5 p = 3");
    // The identifier must exist before the volume is applied, because victims are remembered under
    // it. Without one nothing would mark the victim as already struck in later frames.
    Damagers().StartNewAttack(*player);
    attack.ApplyAttack(*player);
    EXPECT_EQ(Damagers().ActiveCount(), 1);
    // Applying an attack strikes at once whatever is in reach, as the last check of this test
    // shows, so full health here means the victim was out of reach.
    EXPECT_EQ(CActorHealth::Health(*victim), 100.0f);

    // Six steps of 0.1 s pass the 0.5 s life with one to spare, so rounding in the summed time
    // cannot decide the result. The victim is in reach from the third step on, for several
    // updates, yet loses 10 only once.
    for (int frame = 1; frame <= 6; ++frame)
    {
        if (frame == 3)
            victim->SetPosition(vector3(0.0f, 0.0f, -1.2f));
        Damagers().Update(0.1f, m_Level);
    }
    EXPECT_EQ(CActorHealth::Health(*victim), 90.0f);
    EXPECT_EQ(Damagers().ActiveCount(), 0);
    ASSERT_EQ(victim->m_Strikes.size(), 1u);
    EXPECT_EQ(victim->m_Strikes[0].first, player);
    // The mask has the bit numbered by p, so p = 3 gives 8.
    EXPECT_EQ(victim->m_Strikes[0].second.m_AttackMask, 1u << 3);
    EXPECT_TRUE(victim->m_Strikes[0].second.m_Flags & CAttackDamageCause::FLAG_COUNTED);

    attack.ApplyAttack(*player);
    EXPECT_EQ(CActorHealth::Health(*victim), 90.0f) << "the same swing";
    // The victim is still remembered, but under the old identifier, so the new one lets it be
    // struck again: 90 - 10 = 80.
    Damagers().StartNewAttack(*player);
    attack.ApplyAttack(*player);
    EXPECT_EQ(CActorHealth::Health(*victim), 80.0f) << "a new swing";
}

// Victims are forgotten after 3 s and identifiers after 5 s; an attacker
// without an identifier keeps no victims.
TEST_F(AttackDamageTest, VictimsAndIdentifiersExpire)
{
    CActor& a = *Add<CActor>();
    CActor& v = *Add<CActor>();
    // The victim comes first and the attacker second. With no identifier for the attacker yet, the
    // entry is dropped without being stored.
    Damagers().AddRecentVictim(v, a);
    EXPECT_EQ(Damagers().VictimCount(), 0);
    EXPECT_EQ(Damagers().StartNewAttack(a), 1);
    Damagers().AddRecentVictim(v, a);
    EXPECT_TRUE(Damagers().WasRecentVictim(v, a));
    // The record has a direction: a having struck v says nothing of v having struck a.
    EXPECT_FALSE(Damagers().WasRecentVictim(a, v));
    Intersection::CBox bounds;
    // The steps add up to 2.9, 3.0, 4.9 and 5.0 s, one just short of each limit and one on it, so
    // an entry goes when its limit is reached, not after it. No volume is active here, so only the
    // ageing counts.
    Damagers().Update(2.9f, bounds);
    EXPECT_TRUE(Damagers().WasRecentVictim(v, a));
    Damagers().Update(0.1f, bounds);
    EXPECT_FALSE(Damagers().WasRecentVictim(v, a));
    Damagers().Update(1.9f, bounds);
    EXPECT_EQ(Damagers().FindAttackId(a), 1);
    Damagers().Update(0.1f, bounds);
    // 0 means that the attacker has no identifier, which is why real ones start at 1.
    EXPECT_EQ(Damagers().FindAttackId(a), 0);
    EXPECT_EQ(Damagers().StartNewAttack(a), 2) << "identifiers are never reused";
}

TEST_F(AttackDamageTest, FullPoolsWarnAndDropTheNewEntry)
{
    std::vector<CActor*> attackers;
    for (int i = 0; i < CAttackDamagers::MAX_ENTRIES; ++i)
    {
        attackers.push_back(Add<CActor>());
        EXPECT_NE(Damagers().StartNewAttack(*attackers.back()), 0);
        // Every entry names the first attacker as its victim, which is why destroying that one
        // actor later empties the whole victim pool. The identifier has to be started first or the
        // entry would not be stored.
        Damagers().AddRecentVictim(*attackers.front(), *attackers.back());
    }
    CActor&             extra  = *Add<CActor>();
    const CAttackDamage attack = Attack("T = 1");
    for (int i = 0; i < CAttackDamagers::MAX_ENTRIES; ++i)
        Damagers().Add(attackers[size_t(i)], &attack, vector3(0.0f, 0.0f, 0.0f));
    // Exactly 50 entries fit without a warning; the 51st is the first to be refused. Warnings()
    // also clears what it returns, so each check below sees only the newest warning.
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(Damagers().StartNewAttack(extra), 0);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Too many attack identifiers at once, limit is 50"});
    // The attacker here has an identifier, so the call gets as far as the full pool. With extra as
    // the attacker it would be dropped for lack of an identifier. Victims and volumes share one
    // warning text.
    Damagers().AddRecentVictim(extra, *attackers.back());
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Too many attacks in progress at once, limit is 50"});
    Damagers().Add(&extra, &attack, vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Too many attacks in progress at once, limit is 50"});
    EXPECT_EQ(Damagers().ActiveCount(), 50);
    EXPECT_EQ(Damagers().VictimCount(), 50);
    // A destroyed attacker empties its entries at the next update.
    m_Level.RemoveActor(attackers[0]);
    delete attackers[0];
    Intersection::CBox bounds;
    // A step of 0 s ages nothing, so the entries lost here are lost only because their actor is
    // gone.
    Damagers().Update(0.0f, bounds);
    EXPECT_EQ(Damagers().ActiveCount(), 49);
    EXPECT_EQ(Damagers().AttackIdCount(), 49);
    EXPECT_EQ(Damagers().VictimCount(), 0) << "every victim entry was of the destroyed actor";
}

// An enemy's volume strikes the level's players: with height 0 the sphere
// misses a player standing above it; with a height the cylinder reaches it.
TEST_F(AttackDamageTest, EnemyVolumeUsesTheSphereAtHeightZeroElseTheCylinder)
{
    CPlayer* player = Player();
    // The ball spans heights 0.9 to 1.5. A sphere of radius 0.5 at height 0 reaches a ball of 0.3
    // only within 0.8, and this one is 1.2 away.
    MakeStrikable(*player, vector3(0.0f, 0.0f, -1.0f), 0.3f, 1.2f);
    m_Level.m_Players.push_back(player);
    auto* enemy = Add<CStrikeNoting<CActor>>();
    Attack("D = 5 R = 0.5 Z = -1 f = 1").ApplyAttack(*enemy);
    EXPECT_EQ(CActorHealth::Health(*player), 100.0f);
    Attack("D = 5 R = 0.5 H = 3 Z = -1 f = 1").ApplyAttack(*enemy);
    EXPECT_EQ(CActorHealth::Health(*player), 95.0f);
    ASSERT_EQ(enemy->m_Strikes.size(), 1u) << "cause 55 reaches the attacker too";
    EXPECT_EQ(enemy->m_Strikes[0].first, player);
}

// The player's blows on a bad guy are multiplied by its melee factor; an
// attacker that may not do damage strikes nothing.
TEST_F(AttackDamageTest, MeleeFactorAndAttackersThatMayNotStrike)
{
    CPlayer* player = Player();
    auto*    badguy = Add<CBadguy>();
    MakeStrikable(*badguy, vector3(0.0f, 0.0f, -1.0f));
    // 4 times 2.5 is 10, which takes 100 to 90.
    badguy->m_MeleeDamageMultiplier = 2.5f;
    const CAttackDamage attack      = Attack("D = 4 Z = -1");
    attack.ApplyAttack(*player);
    EXPECT_EQ(CActorHealth::Health(*badguy), 90.0f);
    // No attack identifier was started, so no victim is remembered and a second blow could land.
    // Only this flag can be what keeps the health at 90.
    player->m_PublicSettings |= CAttackDamage::ATTACKER_NO_DAMAGE;
    attack.ApplyAttack(*player);
    EXPECT_EQ(CActorHealth::Health(*badguy), 90.0f);
}

TEST_F(AttackDamageTest, BoxerAndPlayerAttacksWithoutTheirAttackerWarn)
{
    auto*               crate  = Add<CActor>();
    const CAttackDamage boxing = Attack("f = 32 T = 1"), playing = Attack("T = 1");
    boxing.ApplyAttack(*crate);
    playing.ApplyAttack(*crate);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Attack damage with boxer damage type but no boxer to use.",
                                                    "Attack damage with player damage type but no player to use."}));
    EXPECT_EQ(Damagers().ActiveCount(), 2) << "the lasting volumes are kept and skipped";
    // The warning belongs to applying the attack; updating the volumes that were kept must not
    // repeat it every frame.
    Damagers().Update(0.1f, m_Level);
    EXPECT_TRUE(Warnings().empty());

    // A boxer strikes its opponent only.
    auto* boxer     = Add<CStrikeNoting<CBoxerAI>>();
    auto* opponent  = Add<CBoxerAI>();
    auto* bystander = Add<CActor>();
    MakeStrikable(*opponent, vector3(0.0f, 0.0f, -1.0f));
    // The bystander stands exactly where the opponent does, so only the choice of victim, not
    // distance, can spare it.
    MakeStrikable(*bystander, vector3(0.0f, 0.0f, -1.0f));
    boxer->m_SolidMask = opponent->m_SolidMask = CPlayer::TYPE_PLAYER;
    boxer->m_TypeFlags |= CPlayer::TYPE_PLAYER;
    boxer->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
    const CAttackDamage punch = Attack("D = 7 Z = -1 f = 32");
    punch.ApplyAttack(*boxer);
    EXPECT_EQ(CActorHealth::Health(*opponent), 100.0f) << "no opponent yet";
    boxer->SetOpponent(opponent);
    punch.ApplyAttack(*boxer);
    EXPECT_EQ(CActorHealth::Health(*opponent), 93.0f);
    EXPECT_EQ(CActorHealth::Health(*bystander), 100.0f);
}
} // namespace

namespace
{
// Without the environment variable the path starts from the working directory. A file that cannot
// be opened gives an empty string and no error here.
std::string AttackSampleText(const char* path)
{
    const char*       source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

// The sample brawler's punch animation carries a new attack and a lasting
// volume that strikes the player ahead of it once a swing.
TEST_F(AttackDamageTest, TheSampleBrawlersPunchStrikesThePlayerOncePerSwing)
{
    MemoryFiles files;
    // The text is stored under the resolved name, so that the loader finds it when it is given the
    // "$/" path.
    files.Add(GameServices::DataFileName("$/Data/Types/ArenaBrawler.atr"),
              AttackSampleText("Data/Types/ArenaBrawler.atr"));
    CActorTypeList        list(nullptr);
    const CActorTypeInfo* type = list.AddTypeInfoFromFile("$/Data/Types/ArenaBrawler.atr");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->m_pAnimationLinks, nullptr);
    ASSERT_EQ(type->m_pAnimationLinks->size(), 1u);
    const CLink* punch = (*type->m_pAnimationLinks)[0]->m_pLinks->m_pHead;
    ASSERT_NE(punch, nullptr);
    // These pointers are borrowed from the type's links, so the type list has to outlive them.
    std::vector<const CLinkEvent*> events;
    for (const CLinkEvent* e = punch->m_Events.m_pHead; e; e = e->m_pNext)
        events.push_back(e);
    ASSERT_EQ(events.size(), 2u);

    auto* brawler = Add<CBadguy>();
    brawler->m_TypeFlags |= 1;
    CPlayer* player = Player();
    MakeStrikable(*player, vector3(0.0f, 0.0f, -1.0f), 0.4f, 0.3f);
    m_Level.m_Players.push_back(player);
    for (int swing = 0; swing < 2; ++swing)
    {
        // The events run in their list order, as the new attack must take effect before its volume
        // strikes.
        for (const CLinkEvent* e : events)
            e->Apply(nullptr, brawler, brawler);
        // Ten frames last about 0.17 s, far less than the 3 s a victim is remembered. The second
        // swing can therefore only hurt through its new identifier: 100 - 2 * 10 = 80.
        for (int frame = 0; frame < 10; ++frame)
            Damagers().Update(1.0f / 60.0f, m_Level);
    }
    EXPECT_EQ(CActorHealth::Health(*player), 80.0f) << "10 a swing";
    EXPECT_TRUE(Warnings().empty());
    m_Level.RemoveActor(brawler);
    delete brawler;
}
