/*
 * Checks what the set-up events leave on the object they are applied to: behaviours, masks,
 * switched collision parts, spring registrations and region fields. Tests make events from a tag
 * and a key string, apply them to local objects and compare the outcome, for behaviours and masks
 * as text that Settings builds from the actor. Region effects differ from the rest: they belong to
 * the event and the region merely points at them, so the life of an event decides what the region
 * holds. The last three tests turn on that, ending events early through temporaries or reset().
 */
#include "links/events/SetupEvents.h"

#include "EventTestSupport.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "collision/CollisionGeometry.h"
#include "collision/SpringManager.h"
#include "collision/parts/CollisionPart.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "links/events/RegionEffectEvents.h"

#include <cstdio>

namespace
{
// What the set-up events leave on an actor, one line per thing present.
std::string Settings(const CActor& a)
{
    char        line[160];
    std::string s;
    // An absent behaviour adds no line, so an empty string means none of the settings looked at
    // here is present. The blocks run in a fixed order (platform, damager, bouncer, spin, masks),
    // and expected strings must follow it whatever order the events were applied in.
    if (const CPlatformBehaviour* p = CPlatformBehaviour::Find(a))
    {
        const CPlatformBehaviour::CResponseSettings& r = p->m_Responses;
        std::snprintf(line, sizeof line, "platform mr%d dr%d md%g dd%g mc%d dc%d sag%d/%g\n", r.m_EmbarkResponse,
                      r.m_DisembarkResponse, r.m_EmbarkDelay, r.m_DisembarkDelay, r.m_EmbarkFlags, r.m_DisembarkFlags,
                      p->m_Sag.m_Kind, p->m_Sag.m_SagTime);
        s += line;
    }
    if (const CDamageBehaviour* d = CDamageBehaviour::Find(a))
    {
        std::snprintf(line, sizeof line, "damager T%u K%d amount %g\n", d->m_TypeMask, d->m_DamageKind, d->m_Damage);
        s += line;
    }
    if (const auto* b = static_cast<const CBounceBehaviour*>(
            a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CBounceBehaviour::m_Id)))
    {
        std::snprintf(line, sizeof line, "bouncer K%d R%d T%u N%u\n", b->m_Details.application, b->m_Details.frame,
                      b->m_TypeMask, b->m_NudgeFlags);
        s += line;
    }
    if (const auto* spin =
            static_cast<const CAutoSpin*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CAutoSpin::m_Id)))
    {
        // Rates in whole degrees per second.
        auto axis = [](const CAutoSpin::CInfo& i)
        {
            // Rates are held in radians, so 1.745329 times 57.29578 gives about 100, and the added
            // 0.5 turns truncation into rounding, which absorbs float error such as 99.99999. This
            // suits rates of zero and above.
            return std::to_string(int(i.kind)) + "/" + std::to_string(int(i.rate * 57.29578f + 0.5f)) + "/" +
                   std::to_string(int(i.factor));
        };
        s += "spin " + axis(spin->m_Pitch) + " " + axis(spin->m_Yaw) + " " + axis(spin->m_Roll) + "\n";
    }
    if (a.m_SolidMask || a.m_GhostMask || a.m_IgnoreMask)
    {
        std::snprintf(line, sizeof line, "masks %x %x %x\n", a.m_SolidMask, a.m_GhostMask, a.m_IgnoreMask);
        s += line;
    }
    return s;
}

// Counts the updated behaviours with the given id. Settings looks up one behaviour per class and
// would not show a duplicate, so tests of repeated set-up need this as well.
int Count(const CActor& a, const void* id)
{
    int n = 0;
    for (const CActorBehaviour* b = a.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        n += b->Id() == id;
    return n;
}

// A region as the level's data makes it: in the regions' list.
class ListedRegion : public CRegion
{
public:
    explicit ListedRegion(const char* name)
    {
        m_TypeFlags |= 0x80;
        SetDebugName(name);
    }
};

class SetupEventsTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear();
    }
};
} // namespace

TEST_F(SetupEventsTest, BehaviourAndMaskEventsLeaveTheirSettingsOnTheTarget)
{
    struct Case
    {
        const char* tag;
        const char* keys;
        bool        compiled;
        const char* left;
    };
    // Keys that are left out show their defaults in the expected text: "*md = 2" leaves the other
    // five responses at 0, and "_sag" with only K gives a sag time of 1.
    const Case cases[] = {
        {"_plr", "*mr = 1 *dr = 2 *md = 0.5 *dd = 3 *mc = 1 *dc = 2", false,
         "platform mr1 dr2 md0.5 dd3 mc1 dc2 sag0/0\n"},
        {"_plr", "*md = 2", true, "platform mr0 dr0 md2 dd0 mc0 dc0 sag0/0\n"}, // a compiled whole number
        {"_sag", "*K = 2", false, "platform mr0 dr0 md0 dd0 mc0 dc0 sag2/1\n"},
        {"_sud", "*T = 8 *K = 3", false, "damager T8 K3 amount 0\n"},
        {"_sud", "", false, "damager T0 K0 amount 0\n"},
        // Only "K": the list filter is 0 (not the behaviour's 8) and bounces nothing.
        {"_sub", "*K = 1", false, "bouncer K1 R0 T0 N0\n"},
        {"_sub", "*K = 2 *T = 9 *R = 3 *N = 4", true, "bouncer K2 R3 T9 N4\n"},
        // Follow kinds take the default rates (100, 300, 50); rolling pitch a factor.
        {"_asp", "*P = 1 *Y = 1 *R = 1", false, "spin 1/100/0 1/300/0 1/50/1\n"},
        {"_asp", "*P = 2", false, "spin 2/0/1 0/0/0 0/0/0\n"},
        {"_suc", "*S = 5 *G = 6 *I = 9", false, "masks 5 6 9\n"},
    };
    for (const Case& k : cases)
    {
        // New actors for each case, so that settings from an earlier case cannot show up in the
        // text.
        CActor source, target;
        Make(k.tag, k.keys, k.compiled)->Apply(nullptr, &source, &target);
        EXPECT_EQ(Settings(target), k.left) << k.tag << " " << k.keys;
        EXPECT_EQ(Settings(source), "") << k.tag << " " << k.keys;
    }
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(SetupEventsTest, ASecondSetUpChangesTheOneBehaviour)
{
    CActor source, target;
    // Adding the damager beforehand gives it an amount that the keys below do not set. The 7 in
    // the result proves that "_sud" reuses the behaviour, as a new one would have amount 0.
    CDamageBehaviour::AddDamager(target)->m_Damage = 7.0f; // amounts stay
    Make("_sud", "*T = 1 *K = 1")->Apply(nullptr, &source, &target);
    Make("_sud", "*T = 4 *K = 2")->Apply(nullptr, &source, &target);
    Make("_sub", "*K = 1 *T = 8")->Apply(nullptr, &source, &target);
    // Has no T, so the mask goes from 8 back to 0: the default is written rather than the earlier
    // value kept.
    Make("_sub", "*K = 3")->Apply(nullptr, &source, &target);
    // "_sag" and "_plr" share one platform behaviour but write separate settings, so the sag of
    // 1/1 set here survives the responses set next.
    Make("_sag", "*K = 1")->Apply(nullptr, &source, &target);
    Make("_plr", "*mr = 5")->Apply(nullptr, &source, &target);
    EXPECT_EQ(Settings(target), "platform mr5 dr0 md0 dd0 mc0 dc0 sag1/1\n"
                                "damager T4 K2 amount 7\n"
                                "bouncer K3 R0 T0 N0\n");
    EXPECT_EQ(Count(target, CDamageBehaviour::m_Id), 1);
    EXPECT_EQ(Count(target, CBounceBehaviour::m_Id), 1);
    EXPECT_EQ(Count(target, CPlatformBehaviour::m_Id), 1);
}

TEST_F(SetupEventsTest, CollisionPartsAreSwitchedByNameIgnoringCase)
{
    CActor source, target;
    target.SetDebugName("crate");
    CCollisionGeometry* geometry = new CCollisionGeometry;
    target.m_pCollisionGeometry  = geometry;
    // Two names that differ only in case and a third that differs altogether: one event must
    // switch both lids and leave the base alone.
    for (const char* name : {"Lid", "LID", "base"})
        geometry->AddSpherePart(1.0f, target)->m_Info.m_Name = name;
    auto enabled = [&]
    {
        std::string s;
        for (const CCollisionPart* p : geometry->m_Parts)
            s += p->IsEnabled() ? '1' : '0';
        return s;
    };
    struct Case
    {
        const char* keys;
        const char* after;
    };
    // The cases share one geometry and build on each other, so their order matters. A = 1 turns
    // the lids off ("001") and later the base ("000"); with A left out the lids come back on
    // ("110"). A = 2 on the enabled base changes nothing, and neither does a name that no part
    // has.
    const Case cases[] = {
        {"*A = 1 *N = \"lid\"", "001"}, {"*A = 2 *N = \"base\"", "001"}, {"*A = 1 *N = \"base\"", "000"},
        {"*N = \"LiD\"", "110"},        {"*A = 1 *N = \"none\"", "110"},
    };
    for (const Case& k : cases)
    {
        Make("_cop", k.keys)->Apply(nullptr, &source, &target);
        EXPECT_EQ(enabled(), k.after) << k.keys;
    }
    // Reading the narrations also empties them, which is why the check after the next event
    // expects a single line. The name is narrated as the key spells it, even when no part matches.
    EXPECT_EQ(Narrations(),
              (std::vector<std::string>{"Collision part 'lid'", "Collision part 'base'", "Collision part 'base'",
                                        "Collision part 'LiD'", "Collision part 'none'"}));
    // Without a collision geometry it only narrates.
    CActor bare;
    Make("_cop", "*A = 1 *N = \"lid\"")->Apply(nullptr, &source, &bare);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Collision part 'lid'"});
}

TEST_F(SetupEventsTest, SpringManagerRegistersTheSourceUntilItsChainIsBuilt)
{
    CSpringManager manager;
    CActor         plank, rope, late;
    // Without keys the registration shows the defaults checked below: index 0, damping 0.4 and
    // mass 1. The source is what gets registered; the target is the manager.
    Make("_rsm", "")->Apply(nullptr, &plank, &manager);
    // "Id" is the point index, not the event's own "id".
    Make("_rsm", "*Id = 2 *damp = 0.1 *Mass = 5")->Apply(nullptr, &rope, &manager);
    ASSERT_EQ(manager.m_Registered.size(), 2u);
    EXPECT_EQ(manager.m_Registered[0].m_Actor.get(), &plank);
    EXPECT_EQ(manager.m_Registered[0].m_Index, 0);
    EXPECT_FLOAT_EQ(manager.m_Registered[0].m_Damping, 0.4f);
    EXPECT_FLOAT_EQ(manager.m_Registered[0].m_Mass, 1.0f);
    EXPECT_EQ(manager.m_Registered[1].m_Actor.get(), &rope);
    EXPECT_EQ(manager.m_Registered[1].m_Index, 2);
    EXPECT_FLOAT_EQ(manager.m_Registered[1].m_Damping, 0.1f);
    EXPECT_FLOAT_EQ(manager.m_Registered[1].m_Mass, 5.0f);

    manager.m_NeedsSetup = 0; // the chain is built
    // Arrives too late, so the list stays at two entries. The event still narrates, hence three
    // narrations for two registrations.
    Make("_rsm", "*Id = 1")->Apply(nullptr, &late, &manager);
    EXPECT_EQ(manager.m_Registered.size(), 2u);
    EXPECT_EQ(Narrations(), (std::vector<std::string>(3, "Spring manager")));

    // Any other target is refused.
    CActor post;
    post.SetDebugName("post");
    PrintCapture out;
    Make("_rsm", "")->Apply(nullptr, &late, &post);
    EXPECT_EQ(out.Count("Spring manager event aimed at an actor that is not a spring manager: 'post'"), 1)
        << out.Text();
}

TEST_F(SetupEventsTest, RegionEffectsBecomeTheRegionsFieldOfTheirClass)
{
    ListedRegion region("pool");
    CActor       source;
    struct Case
    {
        const char*                  tag;
        const char*                  word;
        // A function rather than a stored pointer, so that the region's member is read afresh
        // after each event.
        std::function<const void*()> field;
    };
    const Case cases[] = {
        {"_rpo", "Point", [&] { return region.m_pPointField; }},
        {"_rli", "Linear", [&] { return region.m_pLinearField; }},
        {"_rax", "Axial", [&] { return region.m_pAxialField; }},
        {"_rpl", "Planar", [&] { return region.m_pPlanarField; }},
        {"_rci", "Circular", [&] { return region.m_pCircularField; }},
        {"_rpe", "Path", [&] { return region.m_pPathField; }},
    };
    for (const Case& k : cases)
    {
        // Both events are alive at once, so their effects have different addresses and a changed
        // pointer proves the replacement.
        auto first  = Make(k.tag, "*Eff = 1");
        auto second = Make(k.tag, "*Eff = 4");
        first->Apply(nullptr, &source, &region);
        const void* firstEffect = k.field();
        ASSERT_NE(firstEffect, nullptr) << k.tag;
        second->Apply(nullptr, &source, &region);
        const auto* effect = static_cast<const CRegionEffect*>(k.field());
        ASSERT_NE(effect, nullptr) << k.tag;
        EXPECT_NE(static_cast<const void*>(effect), firstEffect) << k.tag; // replaced
        EXPECT_EQ(effect->m_Mode, 4) << k.tag;
        // The replaced event going leaves the second one's field alone.
        first.reset();
        EXPECT_EQ(k.field(), static_cast<const void*>(effect)) << k.tag;

        // An ordinary actor, and a region object outside the regions' list,
        // are no regions.
        CActor  crate;
        CRegion unlisted;
        crate.SetDebugName("crate");
        unlisted.SetDebugName("unlisted");
        unlisted.m_TypeFlags = 0; // a region class whose kinds drop the regions' list
        PrintCapture out;
        CRunTimeWarningsDebugMenu::Clear();
        second->Apply(nullptr, &source, &crate);
        second->Apply(nullptr, &source, &unlisted);
        const std::string warning =
            std::string("Attempt to set up ") + k.word + " field effect on actor which is not region: ";
        EXPECT_EQ(out.Count(warning + "'crate'"), 1) << out.Text();
        EXPECT_EQ(out.Count(warning + "'unlisted'"), 1) << out.Text();
        EXPECT_EQ(unlisted.m_pPointField, nullptr);
    }
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(SetupEventsTest, RegionEffectsReadTheirKeys)
{
    ListedRegion region("pool");
    CActor       source;
    // These three events are temporaries: each dies at the end of its own statement, right after
    // Apply, which is what empties the region's fields again.
    Make("_rpo", "*Eff = 2 *St = 1.5 *Ra = 3")->Apply(nullptr, &source, &region);
    Make("_rli", "*IsR = 1 *SX = 1 *SY = 2 *SZ = 3 *RX = 4 *RY = 5 *RZ = -6.5", true)->Apply(nullptr, &source, &region);
    Make("_rpe", "*Eff = 3 *St = 4 *Ra = 0.5 *InS = 1.25 *InR = 2 *Hor = 1", true)->Apply(nullptr, &source, &region);
    // The region names the events' own effects; they stay while the events live.
    auto kept = Make("_rax", "*SY = 7 *Eff = 1");
    kept->Apply(nullptr, &source, &region);

    // The events above are gone: each withdrew its effect.
    EXPECT_EQ(region.m_pPointField, nullptr);
    EXPECT_EQ(region.m_pLinearField, nullptr);
    EXPECT_EQ(region.m_pPathField, nullptr);
    ASSERT_NE(region.m_pAxialField, nullptr);
    EXPECT_EQ(region.m_pAxialField->m_Strength[1], 7.0f);

    // The same keys again, now in named events. They must outlive the references taken below,
    // because the effects those refer to go with the events.
    auto point = Make("_rpo", "*Eff = 2 *St = 1.5 *Ra = 3");
    auto lin   = Make("_rli", "*IsR = 1 *SX = 1 *SY = 2 *SZ = 3 *RX = 4 *RY = 5 *RZ = -6.5", true);
    auto path  = Make("_rpe", "*Eff = 3 *St = 4 *Ra = 0.5 *InS = 1.25 *InR = 2 *Hor = 1", true);
    for (CLinkEvent* e : {point.get(), lin.get(), path.get()})
        e->Apply(nullptr, &source, &region);
    const CRegionPointEffect& p = *region.m_pPointField;
    EXPECT_EQ(p.m_Mode, 2);
    EXPECT_EQ(p.m_Strength, 1.5f);
    EXPECT_EQ(p.m_Range, 3.0f);
    const CRegionLinearEffect& l = *region.m_pLinearField;
    // The "_rli" keys contain no "Eff", so the mode is 0.
    EXPECT_EQ(l.m_Mode, 0);
    EXPECT_EQ(l.m_Relative, 1);
    EXPECT_EQ(std::vector<float>(l.m_Strength, l.m_Strength + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(l.m_Range, l.m_Range + 3), (std::vector<float>{4, 5, -6.5f}));
    const CRegionPathEffect& q = *region.m_pPathField;
    EXPECT_EQ(q.m_Mode, 3);
    EXPECT_EQ(q.m_Strength, 4.0f);
    EXPECT_EQ(q.m_Range, 0.5f);
    EXPECT_EQ(q.m_InwardStrength, 1.25f);
    EXPECT_EQ(q.m_InwardRange, 2.0f);
    EXPECT_EQ(q.m_Horizontal, 1);
}

TEST_F(SetupEventsTest, AGoneEventLeavesNoRegionNamingItsEffect)
{
    CActor source;
    auto   event = Make("_rpo", "*Eff = 1 *St = 2");
    auto   other = Make("_rci", "*Eff = 1");
    {
        // The inner block ends this region's life while the event lives on. If the event kept a
        // record of it, the reset() further down would reach for a region that is gone.
        ListedRegion early("early");
        event->Apply(nullptr, &source, &early);
        // The region goes first: the event forgets it.
    }
    ListedRegion a("a"), b("b");
    // Two applications to one region and one to another: the event has to keep track of several
    // regions, one of them repeated, and reset() must clear the field in both.
    event->Apply(nullptr, &source, &a);
    event->Apply(nullptr, &source, &a);
    event->Apply(nullptr, &source, &b);
    other->Apply(nullptr, &source, &b);
    event.reset();
    EXPECT_EQ(a.m_pPointField, nullptr);
    EXPECT_EQ(b.m_pPointField, nullptr);
    EXPECT_NE(b.m_pCircularField, nullptr); // another event's field stays
}
