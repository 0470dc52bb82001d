/*
 * Applies damage events, tagged "_dam", and compares who gets hurt, and by how much, with short
 * text lines. Victim and DamageLevel override the engine's damage calls and write each call to the
 * shared log s_Log instead of carrying it out, so a test sees the event's exact arguments in call
 * order. DamageTest ties three victims and one collision to that level, and its Run clears the log
 * before each event. The last test uses a plain CLevel, so that the real area search and falloff
 * run as well.
 */
#include "links/events/DamageEvent.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/HotPoints.h"
#include "collision/Collision.h"
#include "debug/DebugSettings.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"

#include <sstream>

namespace
{
// Shared by all victims and levels, which keeps direct hits and area calls in the order they were
// made. Code that applies an event without Run has to clear it first.
std::vector<std::string> s_Log;

std::string DamageName(const CActor* a) { return a ? a->m_DebugName.c_str() : "-"; }

class Victim : public CActor
{
public:
    explicit Victim(const char* name) { SetDebugName(name); }
    // The base class is not called, so a hit is logged and has no other effect here. "hit hit 50
    // k0 by src c 1" reads: the victim named hit, amount 50, kind 0, source src, collision
    // present, raise 1. A " p" before the " c" marks a source particle.
    void HandleDamage(CDamageInfo& info, int raise) override
    {
        std::ostringstream s;
        s << "hit " << m_DebugName.c_str() << " " << info.m_Amount << " k" << info.m_Kind << " by "
          << DamageName(info.m_pSourceActor) << (info.m_pSourceParticle ? " p" : "") << (info.m_pCollision ? " c" : "")
          << " " << raise;
        s_Log.push_back(s.str());
    }
};

// Records the area damage it is asked for.
class DamageLevel : public CLevel
{
public:
    bool DamageActors(const CActor* d, float amount, int mask, int others, int self, int kind,
                      const CActor* excluded) override
    {
        // In the log, t is the mask, o and s tell whether others and the damager itself are
        // included, and x names the excluded actor, with "-" for none.
        std::ostringstream s;
        s << "level by " << DamageName(d) << " " << amount << " t" << mask << " o" << others << " s" << self << " k"
          << kind << " x " << DamageName(excluded);
        s_Log.push_back(s.str());
        return true;
    }
    bool DamageActorsWithinRadiusOfActor(const CActor* d, float r, float amount, float edge, int mask, int others,
                                         int self, signed char hp, int kind, const CActor* excluded) override
    {
        std::ostringstream s;
        // The hot point is a signed char, which a stream would print as a character; the cast to
        // int makes -1 appear as "-1".
        s << "radius of " << DamageName(d) << " r" << r << " " << amount << ">" << edge << " t" << mask << " o"
          << others << " s" << self << " hp" << int(hp) << " k" << kind << " x " << DamageName(excluded);
        s_Log.push_back(s.str());
        return true;
    }
    bool DamageActorsWithinRadiusOfParticle(const CParticle*, float r, float amount, float edge, int, int others,
                                            int self, int kind, const CActor* excluded) override
    {
        // The mask is left out of this line, so the particle cases do not check it.
        std::ostringstream s;
        s << "radius of particle r" << r << " " << amount << ">" << edge << " o" << others << " s" << self << " k"
          << kind << " x " << DamageName(excluded);
        s_Log.push_back(s.str());
        return true;
    }
    void AddSphereDebugMarker(const vector3& at, float r, u32, float seconds) override
    {
        std::ostringstream s;
        s << "sphere " << at.x << " r" << r << " " << seconds << "s";
        s_Log.push_back(s.str());
    }
};

class DamageTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        s_Log.clear();
        // The victims get a level pointer without being added to the level. It is enough for an
        // event to find the level, and TearDown takes the pointer away again before the actors are
        // destroyed.
        for (CActor* a : {(CActor*)&source, (CActor*)&target, (CActor*)&hit})
            a->m_pLevel = &world;
        // The collision runs from target to hit, so a link on source can hurt a third actor. The
        // contact at x 7 and the source at x 3 let the sphere tests tell the two centres apart.
        collision.m_Source          = &target;
        collision.m_Target          = &hit;
        collision.m_Contact.m_Point = vector3(7, 0, 0);
        source.m_Position           = vector3(3, 0, 0);
    }
    void TearDown() override
    {
        for (CActor* a : {(CActor*)&source, (CActor*)&target, (CActor*)&hit})
            a->m_pLevel = nullptr;
        EventTest::TearDown();
    }
    std::vector<std::string> Run(const std::string& keys, CActor* src, CActor* tgt)
    {
        s_Log.clear();
        Make("_dam", keys)->Apply(nullptr, src, tgt);
        return s_Log;
    }
    DamageLevel world;
    Victim      source{"src"}, target{"tgt"}, hit{"hit"};
    CCollision  collision{};
};
using Lines = std::vector<std::string>;
} // namespace

TEST_F(DamageTest, VictimsByWhoForActorLinks)
{
    struct Case
    {
        const char* keys;
        bool        colliding;
        Lines       log;
    };
    // With no Who key the others are damaged and the source is spared; 1 turns that round, and 2,
    // 5 and the unknown 99 include both. Who 3 needs a collision and does nothing without one. Who
    // 4 hurts the struck actor directly and then excludes it from the area damage, so it is not
    // hurt twice. A radius key switches the area call to the radius form, here with 50 falling to
    // 10 at the edge.
    const Case cases[] = {
        {"", false, {"level by src 1 t0 o1 s0 k0 x src"}},
        {"*Who = 1", false, {"level by src 1 t0 o0 s1 k0 x -"}},
        {"*Who = 2 *d = 3 *t = 8 *Kind = 4", false, {"level by src 3 t8 o1 s1 k4 x -"}},
        {"*Who = 3", true, {"hit hit 1 k0 by src c 1"}},
        {"*Who = 3", false, {}},
        {"*Who = 4 *r = 5 *d = 50 *ed = 10",
         true,
         {"hit hit 50 k0 by src c 1", "radius of src r5 50>10 t0 o1 s1 hp-1 k0 x hit"}},
        {"*Who = 5", false, {"level by src 1 t0 o1 s1 k0 x -"}},
        {"*Who = 6 *d = 2", false, {"hit src 2 k0 by src 1"}},
        {"*Who = 7 *d = 2", false, {"hit tgt 2 k0 by src 1"}},
        {"*Who = 99", false, {"level by src 1 t0 o1 s1 k0 x -"}},
    };
    for (const Case& k : cases)
    {
        world.m_pCurrentCollision = k.colliding ? &collision : nullptr;
        EXPECT_EQ(Run(k.keys, &source, &target), k.log) << k.keys;
    }
    world.m_pCurrentCollision = nullptr;

    // Without a source the target damages.
    EXPECT_EQ(Run("*Who = 6", nullptr, &target), Lines{"hit tgt 1 k0 by tgt 1"});
    // The collision's source is the hit actor when the target was hit.
    world.m_pCurrentCollision = &collision;
    // Here the link's target is the collision's own target, so the victim is the actor at the
    // other end, tgt.
    EXPECT_EQ(Run("*Who = 3", &source, &hit), Lines{"hit tgt 1 k0 by src c 1"});
    world.m_pCurrentCollision = nullptr;
}

TEST_F(DamageTest, SettingsThatStopDamage)
{
    target.m_PublicSettings |= CActor::PUBLIC_NOT_DAMAGEABLE;
    EXPECT_TRUE(Run("*Who = 7", &source, &target).empty());
    // The flag is cleared so that the runs below can be stopped by the source's setting alone.
    target.m_PublicSettings &= ~CActor::PUBLIC_NOT_DAMAGEABLE;
    source.m_PublicSettings |= 0x1000; // deals no damage
    for (const char* keys : {"", "*Who = 6", "*Who = 7", "*r = 4"})
        EXPECT_TRUE(Run(keys, &source, &target).empty()) << keys;
    // One narration comes from the run on the undamageable target and four from the loop: an event
    // is narrated even when it damages nobody.
    EXPECT_EQ(Narrations().size(), 5u);
}

TEST_F(DamageTest, RadiusCentreHotPointIsCheckedOnTheDamager)
{
    // These types live on the stack while the actors belong to the fixture and outlive them. The
    // actors must let go of the types before the test ends.
    CActorTypeInfo targetType, sourceType;
    for (CActorTypeInfo* t : {&targetType, &sourceType})
        t->m_pHotPoints = new CHotPoints;
    for (const char* n : {"a", "b", "c"})
    {
        CHotPoint* h = new CHotPoint(-1, vector3(0, 0, 0));
        h->m_Name    = n;
        targetType.m_pHotPoints->Add(h);
    }
    sourceType.m_pHotPoints->Add(new CHotPoint(-1, vector3(0, 0, 0)));
    sourceType.m_pHotPoints->Add(new CHotPoint(-1, vector3(0, 0, 0)));
    target.SetActorTypeInfo(&targetType);
    source.SetActorTypeInfo(&sourceType);
    struct Case
    {
        const char* keys;
        int         hotPoint;
        const char* warning;
    };
    // The name is looked up on the target, which has three hot points, but the resulting index
    // must exist on the source, which has two. So "b" gives 1 and is used, while "c" gives 2 and
    // falls back to -1 with a warning. An unknown name falls back to HPX when that is given, and
    // an HPX of 5 is refused by the same check on the source.
    const Case cases[] = {
        {"*r = 2 *HPN = \"b\"", 1, ""},
        {"*r = 2 *HPN = \"c\"", -1, "Damage event hotpoint 2 is not on 'src'"}, // the damager has two
        {"*r = 2 *HPN = \"zz\" *HPX = 1", 1, "Damage event hotpoint 'zz' on 'tgt' not found!"},
        {"*r = 2 *HPN = \"zz\"", -1, "Damage event hotpoint 'zz' on 'tgt' not found!"},
        {"*r = 2 *HPX = 5", -1, "Damage event hotpoint 5 is not on 'src'"},
    };
    for (const Case& k : cases)
    {
        PrintCapture printed;
        Lines        log = Run(k.keys, &source, &target);
        ASSERT_EQ(log.size(), 1u);
        // The spaces around the text make the whole number match, so that 1 is not found inside a
        // longer index.
        EXPECT_NE(log[0].find(" hp" + std::to_string(k.hotPoint) + " "), std::string::npos) << k.keys << log[0];
        if (k.warning[0])
            EXPECT_EQ(printed.Count(k.warning), 1) << k.keys;
        else
            EXPECT_EQ(printed.Text(), "") << k.keys;
    }
    target.SetActorTypeInfo(nullptr);
    source.SetActorTypeInfo(nullptr);
}

TEST_F(DamageTest, DebugSpheresOnlyWithTheDisplaySwitches)
{
    DebugSettings::Show.m_Markers = true;
    world.m_pCurrentCollision     = &collision;
    // The direct hit is marked at the contact point, x 7, with radius 0.25. The level-wide damage
    // has no radius of its own and is marked with 10 around the source at x 3; the radius form
    // below uses its real 6.
    EXPECT_EQ(Run("*Who = 4", &source, &target), (Lines{"hit hit 1 k0 by src c 1", "sphere 7 r0.25 2s",
                                                        "level by src 1 t0 o1 s1 k0 x hit", "sphere 3 r10 2s"}));
    EXPECT_EQ(Run("*r = 6", &source, &target),
              (Lines{"radius of src r6 1>0 t0 o1 s0 hp-1 k0 x src", "sphere 3 r6 2s"}));
    // The switch is shared by the whole program, so it is also turned off for the tests that
    // follow.
    DebugSettings::Show.m_Markers = false;
    EXPECT_EQ(Run("*r = 6", &source, &target), (Lines{"radius of src r6 1>0 t0 o1 s0 hp-1 k0 x src"}));
    world.m_pCurrentCollision = nullptr;
}

TEST_F(DamageTest, ParticleLinks)
{
    PlacedParticle particle(&world);
    particle.m_pRootActor = &source;
    struct Case
    {
        const char* keys;
        bool        colliding;
        Lines       log;
    };
    // The particle's root actor takes the place of the source. The particle is noted in the hit
    // only for the collision victims of Who 3 and 4; Who 6 and 7 log no " p". Who 7 has no link
    // target to use here and takes the collision's target, so without a collision it hits nobody.
    const Case cases[] = {
        {"", false, {"level by src 1 t0 o1 s0 k0 x src"}},
        {"*r = 3", false, {"radius of particle r3 1>0 o1 s0 k0 x src"}},
        {"*Who = 3", true, {"hit hit 1 k0 by src p c 1"}},
        {"*Who = 4", true, {"hit hit 1 k0 by src p c 1", "level by src 1 t0 o1 s1 k0 x hit"}},
        {"*Who = 6", false, {"hit src 1 k0 by src 1"}},
        {"*Who = 7", true, {"hit hit 1 k0 by src 1"}},
        {"*Who = 7", false, {}},
    };
    for (const Case& k : cases)
    {
        world.m_pCurrentCollision = k.colliding ? &collision : nullptr;
        s_Log.clear();
        Make("_dam", k.keys)->Apply(&particle);
        EXPECT_EQ(s_Log, k.log) << k.keys;
    }
    world.m_pCurrentCollision = nullptr;

    // Without a root actor: no direct damage to it, the level-wide form runs without one.
    particle.m_pRootActor = nullptr;
    // The log is cleared once for both events, so the single expected line also proves that the
    // first one hit nobody.
    s_Log.clear();
    Make("_dam", "*Who = 6")->Apply(&particle);
    Make("_dam", "")->Apply(&particle);
    EXPECT_EQ(s_Log, Lines{"level by - 1 t0 o1 s0 k0 x -"});
    EXPECT_EQ(Narrations().back(), "Damage (particle)");
}

TEST_F(DamageTest, AreaDamageReachesTheActorsOfARealLevel)
{
    CLevel  level;
    Victim* damager = new Victim("boom");
    level.AddActor(damager, nullptr);
    // The distances lie inside, on and beyond the radius of 4 used below.
    const std::pair<const char*, float> placed[] = {{"near", 2}, {"edge", 4}, {"far", 5}};
    for (const auto& p : placed)
    {
        Victim* v     = new Victim(p.first);
        v->m_Position = vector3(p.second, 0, 0);
        level.AddActor(v, nullptr);
    }
    s_Log.clear();
    Make("_dam", "*r = 4 *d = 10 *ed = 0 *Kind = 2")->Apply(nullptr, damager, damager);
    // The damage falls with the square of the distance: at 2 of 4 it is 10 * (1 - 0.25) = 7.5,
    // where a straight line would give 5. At exactly 4 the actor is still hit, with 0, and at 5 it
    // is left out. The damager stands at the centre but is excluded.
    EXPECT_EQ(s_Log, (Lines{"hit near 7.5 k2 by boom 1", "hit edge 0 k2 by boom 1"}));
    s_Log.clear();
    Make("_dam", "*Who = 1 *d = 3")->Apply(nullptr, damager, damager);
    EXPECT_EQ(s_Log, Lines{"hit boom 3 k0 by boom 1"});
}
