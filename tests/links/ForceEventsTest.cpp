/*
 * Applies force, hot point and texture events to actors in a small level and checks what comes of
 * them. Forces are seen twice: Pushed logs each call and then lets CActor respond, so a test can
 * compare both the vector handed over and the velocity. The other two events show only as
 * narrations, timed messages or console text. Reading Narrations() also empties the list, so the
 * order of the reads matters.
 */
#include "links/events/ForceEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTimers.h"
#include "actors/engine/TimedDebugMessage.h"
#include "collision/BasicPhysics.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"

namespace
{
// Records the forces and nudges it is handed.
class Pushed : public CActor
{
public:
    // Forwarding to CActor after logging keeps the actor's normal response, so the log does not
    // replace the behaviour under test.
    void HandleForceEvent(int kind, CActor* source, const vector3& f) override
    {
        forces.push_back({kind, source, f});
        CActor::HandleForceEvent(kind, source, f);
    }
    void HandleNudge(unsigned int kind, float p) override { nudges.push_back({kind, p}); }
    struct Force
    {
        int           kind;
        const CActor* source;
        vector3       f;
    };
    std::vector<Force>                      forces;
    std::vector<std::pair<unsigned, float>> nudges;
};

class ForceTest : public EventTest
{
protected:
    // An actor of the level at a position; the level owns it.
    Pushed* Place(float x, float y, float z, s32 mask = 0)
    {
        Pushed* a = new Pushed;
        a->SetPosition(x, y, z);
        a->m_TypeFlags = mask;
        world.AddActor(a, nullptr);
        return a;
    }
    CLevel world;
};
} // namespace

TEST_F(ForceTest, WhoIsPushedAndHowHard)
{
    // Everyone but the source stands 3 units away, so distance cannot explain who is passed over:
    // the hidden actor and those with type flags 0x80, 0x1000 and 0x2 are skipped on other
    // grounds.
    Pushed* source = Place(0, 0, 0);
    Pushed* east   = Place(3, 0, 0);
    Pushed* hidden = Place(0, 0, 3);
    hidden->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    Pushed* region = Place(0, 0, -3, 0x80);
    Pushed* camera = Place(0, 0, -3, 0x1000);
    Pushed* world_ = Place(0, 0, -3, 0x2);
    // With no keys the defaults apply: 10 outward and 10 up, with no fall-off at distance 3. The
    // source is also the target, and its own push must leave it out.
    Make("_for", "")->Apply(nullptr, source, source);
    ASSERT_EQ(east->forces.size(), 1u);
    EXPECT_EQ(east->forces[0].kind, 0);
    EXPECT_EQ(east->forces[0].source, source);
    ExpectNear(east->forces[0].f, vector3(10, 10, 0), "outward and up");
    ExpectNear(east->m_pPhysics->m_Velocity, vector3(10, 10, 0), "kind 0 adds to the velocity");
    for (Pushed* p : {source, hidden, region, camera, world_})
        EXPECT_TRUE(p->forces.empty()) << p->m_Position.z;
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Force"});

    // Fall-off from the centre to the radius; the type mask filters.
    struct Case
    {
        vector3     at;
        const char* keys;
        int         forces;
        vector3     expected;
    };
    // The first row's 7.5 fits a fall-off by the square of the distance: 1 - (2/4)² = 0.75, times
    // 10. In the sideways row outward is (0,0,-1), and its cross product with up (0,1,0) is
    // (1,0,0). In the last row no radius is given, and the centre factor 0.5 holds at distance 2.
    const Case cases[] = {
        {{2, 0, 0}, "*Rad = 4 *Cntr = 1 *Edge = 0 *FrcY = 0", 1, {7.5f, 0, 0}},
        {{0, 0, 4}, "*Rad = 4 *Cntr = 1 *Edge = 0 *FrcY = 0", 1, {0, 0, 0}}, // factor 0, still handed
        {{4.1f, 0, 0}, "*Rad = 4 *Cntr = 1 *Edge = 0", 0, {0, 0, 0}},
        {{0, 0, 0}, "*FrcY = 0", 1, {10, 0, 0}},                     // at the centre: along +x
        {{0, 5, 0}, "*VDir = 1 *FrcY = 0", 1, {10, 0, 0}},           // straight above, horizontal only
        {{0, 0, -2}, "*FrcX = 0 *FrcY = 0 *FrcZ = 1", 1, {1, 0, 0}}, // sideways: outward cross up
        {{2, 0, 0}, "*t = 4 *FrcY = 0", 0, {0, 0, 0}},
        {{2, 0, 0}, "*Kind = 1 *FrcY = 0 *Cntr = 0.5", 1, {5, 0, 0}},
    };
    for (const Case& k : cases)
        for (bool compiled : {false, true})
        {
            CLevel  level;
            CActor* centre = new CActor;
            Pushed* a      = new Pushed;
            a->SetPosition(k.at);
            level.AddActor(centre, nullptr);
            level.AddActor(a, nullptr);
            Make("_for", k.keys, compiled)->Apply(nullptr, centre, centre);
            // Fatal on a mismatch, so forces[0] is not read from an empty log.
            ASSERT_EQ(int(a->forces.size()), k.forces) << k.keys;
            if (k.forces)
                ExpectNear(a->forces[0].f, k.expected, k.keys);
        }
}

TEST_F(ForceTest, ByMassNudgesAndParticles)
{
    Pushed* source = Place(0, 0, 0);
    Pushed* heavy  = Place(1, 0, 0);
    Pushed* light  = Place(-1, 0, 0);
    heavy->AddPhysics();
    heavy->m_pPhysics->SetMass(50.0f);
    light->AddPhysics();
    light->m_pPhysics->SetMass(0.0f);
    // Kind 2 divides by the mass: 100 x 1 / 50 gives the heavy actor 2 along +x. Mass 0 leaves the
    // light one at rest.
    Make("_for", "*Kind = 2 *FrcX = 1 *FrcY = 0 *NudK = 3 *NudP = 0.5")->Apply(nullptr, source, source);
    ExpectNear(heavy->m_pPhysics->m_Velocity, vector3(2, 0, 0), "100 times the force over the mass");
    ExpectNear(light->m_pPhysics->m_Velocity, vector3(0, 0, 0), "no mass: not moved");
    EXPECT_EQ(heavy->nudges, (std::vector<std::pair<unsigned, float>>{{3u, 0.5f}}));
    // Drops the first event's narration so that the particle check below sees just its own.
    Narrations();

    PlacedParticle particle;
    particle.SetLevel(&world);
    particle.m_Position = vector3(0, 0, 5);
    Make("_for", "*FrcY = 0")->Apply(&particle);
    // A single entry also shows that the first event skipped its own source. The particle at z 5
    // pushes towards -z, and with no actor behind the push the source is null.
    ASSERT_EQ(source->forces.size(), 1u);
    EXPECT_EQ(source->forces[0].source, nullptr);
    ExpectNear(source->forces[0].f, vector3(0, 0, -10), "away from the particle");
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Force (particle)"});
}

TEST_F(ForceTest, HotPointAndTextureOnlyReport)
{
    CActor* target = new CActor;
    world.AddActor(target, nullptr);
    // *s = 1 turns the point on; leaving the key out turns it off.
    Make("_hot", "*Name = \"muzzle\" *s = 1")->Apply(nullptr, target, target);
    Make("_hot", "*Name = \"muzzle\"")->Apply(nullptr, target, target);
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Hotpoint muzzle = on", "Hotpoint muzzle = off"}));
    std::vector<std::string> shown;
    world.ForEachActor(
        [&](CActor* a)
        {
            if (auto* m = dynamic_cast<CTimedDebugMessage*>(a))
            {
                shown.push_back(m->m_Text.c_str());
                const CActorTimers* timers = static_cast<const CActorTimers*>(
                    m->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
                ASSERT_NE(timers, nullptr);
                EXPECT_EQ(timers->m_Timer, 2.0f);
            }
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"Hotpoint muzzle turned ON", "Hotpoint muzzle turned OFF"}));

    PrintCapture out;
    Make("_txr", "*Anything = 1")->Apply(nullptr, target, target);
    EXPECT_EQ(out.Count("Texture change is not supported"), 1);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Texture"});
}

TEST_F(ForceTest, TimedDebugMessageEndsAfterItsTime)
{
    CTimedDebugMessage* m = new CTimedDebugMessage("hello", 0.5f);
    world.SpawnActor(m, nullptr);
    m->Update(0.25f);
    EXPECT_FALSE(m->HasEnded());
    // 0.25 + 0.25 is exactly 0.5, so reaching the time is enough to end the message.
    m->Update(0.25f);
    EXPECT_TRUE(m->HasEnded());
}
