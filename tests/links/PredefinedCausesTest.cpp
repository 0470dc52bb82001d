/*
 * Checks the conditions under which links fire. Most tests read one cause from its tag and key
 * text and ask ConditionIsTrue about an owner, an optional other actor and an untyped details
 * pointer, whose real type depends on the cause. Other tests put whole links on actors and let
 * counters, collisions, cinemas, performances or pad frames raise the cause, then look at which
 * recording events were applied. Several causes also read or write global state, such as input,
 * controller masks or the last controller number, so those tests set it up first and put some of
 * it back.
 */
#include "PredefinedTestSupport.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "collision/Collision.h"
#include "engine/input/InputManager.h"
#include "game/cinema/Cinema.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"
#include "links/causes/ActorLinkCauses.h"
#include "links/causes/ControllerLinkCauses.h"
#include "links/causes/NameLinkCauses.h"
#include "links/causes/TimeLinkCauses.h"
#include "links/causes/ValueLinkCauses.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "support/PadFrames.h"
#include "support/ScopedGlobals.h"
#include "support/TestVideoManager.h"
#include "world/Path.h"
#include "world/PathFollower.h"

namespace
{
// One cause read from its keys and asked about what the raiser hands in.
struct CauseCase
{
    const char* tag;
    const char* keys;
    // Borrowed and untyped: it must point to the kind of value this cause expects and stay alive
    // until Check returns.
    const void* details;
    bool        expected;
    bool        withOther = false;
};
} // namespace

class CauseTest : public PredefinedTest
{
protected:
    // Asks each case twice, with the keys read as plain text and as compiled data, so both readers
    // must give the same answer. The owner is always handed in, the other actor only when the case
    // asks for it.
    void Check(const std::vector<CauseCase>& cases)
    {
        for (const CauseCase& k : cases)
            for (bool compiled : {false, true})
                EXPECT_EQ(
                    Cause(k.tag, k.keys, compiled).ConditionIsTrue(k.withOther ? &other : nullptr, &owner, k.details),
                    k.expected)
                    << k.tag << " " << k.keys << (compiled ? " compiled" : "");
    }
    CActor owner, other;
};

TEST_F(CauseTest, CounterCause)
{
    // Each change holds the counter, its old value and its new value. Without further keys the
    // cause waits for a new value of 0. "C" and "V" test the new value, "OC" and "OV" the old one:
    // with "OC" = 2 the old value -2 passes against 0 and fails against -2. Another counter's
    // change does not count.
    const CCounters::CChange toZero{3, -2, 0}, toMinus{3, 1, -1}, otherCounter{4, 0, 5};
    Check({
        {"c_ct", "*N = 3", &toZero, true},
        {"c_ct", "*N = 3", &toMinus, false},
        {"c_ct", "*N = 3", &otherCounter, false},
        {"c_ct", "*N = 3 *C = 1 *V = 0", &toMinus, true},
        {"c_ct", "*N = 3 *OC = 2 *OV = 0", &toZero, true},
        {"c_ct", "*N = 3 *OC = 2 *OV = -2", &toZero, false},
        {"c_ct", "*N = 3 *C = 9", &toMinus, true}, // no test
    });
}

TEST_F(CauseTest, HistoryItemCause)
{
    using D = CHistoryItemValueLinkCause::CDetails;
    // The item number has two halves, 2 in the lower and 1 or 3 in the upper. The last field marks
    // a value that was set, which a cause ignores unless "IoS" is 0.
    const D plain{1 << 16 | 2, 5, 0}, set{1 << 16 | 2, 5, 1}, clone{3 << 16 | 2, 5, 0};
    // The keys below name no item; the owner's default history has the same number that plain and
    // set carry.
    CDefaultHistory::AddDefaultHistoryInfo(owner)->m_History = 1 << 16 | 2;
    Check({
        {"c_hi", "*Val = 5", &plain, true},
        {"c_hi", "*Val = 4 *Comp = 4", &plain, true},
        {"c_hi", "*Val = 5", &set, false},
        {"c_hi", "*Val = 5 *IoS = 0", &set, true},
        {"c_hi", "*Val = 5 *cc = 1", &plain, false}, // no counters
    });
    // With counter 1 at 2, "cc" = 1 matches the details with 3 in the upper half and no longer
    // those with 1. Before the owner had counters the same key failed.
    CCounters::SetActorCounter(owner, 1, 2);
    Check({{"c_hi", "*Val = 5 *cc = 1", &clone, true}, {"c_hi", "*Val = 5 *cc = 1", &plain, false}});
}

TEST_F(CauseTest, DamagedCause)
{
    // "hc" and "V" compare the owner's health, not the damage of 3. With "hc" = 3 a health of 9
    // passes against 10 and fails against 9; with "hc" = 4 it passes against 9.
    CActorHealth::AddHealthInfo(owner)->m_Health = 9.0f;
    other.m_TypeFlags                            = 0x8;
    // The damage is of kind 2, and "K" is a mask of kinds: 1 << 2 = 4 lets it in, while 3 covers
    // kinds 0 and 1 only. "nK" = 4 shuts the same kind out.
    const CDamageInfo fire(3.0f, 2);
    Check({
        {"c_dm", "*hc = 3 *V = 10.0", &fire, true},
        {"c_dm", "*hc = 3 *V = 9", &fire, false},
        {"c_dm", "*hc = 4 *V = 9", &fire, true},
        {"c_dm", "*hc = 7", &fire, false},
        {"c_dm", "*T = 8", &fire, false},
        {"c_dm", "*T = 8", &fire, true, true},
        {"c_dm", "*K = 4", &fire, true},
        {"c_dm", "*K = 3", &fire, false},
        {"c_dm", "*nK = 4", &fire, false},
    });
}

TEST_F(CauseTest, ModeAndNameCauses)
{
    // For a mode change the old mode comes in as the details, while the new one is looked up on
    // the actor. That is why "Idle" passes when only "New" = "run" is asked for.
    predefined.modes[&owner] = "Run";
    predefined.modes[&other] = "Fly";
    Check({
        {"c_mc", "*Old = \"walk\" *New = \"run\"", "Walk", true},
        {"c_mc", "*Old = \"walk\" *New = \"run\"", "Idle", false},
        {"c_mc", "*New = \"run\"", "Idle", true},
        {"c_mc", "*Old = \"walk\"", nullptr, false},
        {"c_pc", "*New = \"fly\"", "Idle", false},
        {"c_pc", "*New = \"fly\"", "Idle", true, true},
        {"c_n", "*Name = \"door\"", "DOOR", true},
        {"c_n", "*Name = \"door\"", nullptr, false},
        {"c_n", "", "window", true},
        {"c_tp", "*P = \"a\"", "b", false},
        {"c_ci", "", nullptr, true},
    });
}

TEST_F(CauseTest, BitCauses)
{
    // The details are a mask, and 5 is 0x4 + 0x1. "C" = 4 shares a bit with it and "C" = 2 shares
    // none. "On" = 7 fails because 0x2 is missing from 5.
    const u32 five = 5, zero = 0;
    Check({
        {"c_us", "*C = 4", &five, true},
        {"c_us", "*C = 2", &five, false},
        {"c_pl", "*C = 1", &five, true},
        {"c_fo", "", &zero, true},
        {"c_fo", "*C = 1", &five, true},
        {"c_fo", "*C = 1", &zero, false},
        {"c_fo", "*C = 2", &zero, true},
        {"c_lv", "*An = 2", &five, false},
        {"c_lv", "*On = 5", &five, true},
        {"c_lv", "*On = 7", &five, false},
        {"c_ky", "", nullptr, true},
    });
    // Read from the stored fields, because here a key of 0 is not kept as 0: the key sequence
    // becomes 1 and the range conditions become 20. Leaving "C" out of the range cause gives 4
    // instead.
    EXPECT_EQ(static_cast<const CKeySequenceLinkCause&>(Cause("c_ky", "*C = 0")).m_Sequence, 1);
    EXPECT_EQ(static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", "*C = 0")).m_Conditions, 20);
    EXPECT_EQ(static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", "")).m_Conditions, 4);
}

TEST_F(CauseTest, MemoryUnitAndSoundCauses)
{
    using M = CMemoryUnitCause::CDetails;
    using S = CSoundLinkCause::CDetails;
    // The first number tells a save, 1, from a load, 2. Without keys only {1, 5} passes, so both
    // numbers count: {1, 4} and {2, 5} fail. Null details fail as well.
    const M save5{1, 5}, save4{1, 4}, load5{2, 5}, save2{1, 2};
    const S sound{3, 1, 0}, sound2{3, 3, 7};
    Check({
        {"c_mu", "", nullptr, false},
        {"c_mu", "", &save5, true},
        {"c_mu", "", &save4, false},
        {"c_mu", "", &load5, false},
        {"c_mu", "*S = 2", &save4, true},
        {"c_mu", "*S = 6", &save2, true},
        {"c_mu", "*S = 8", &save2, false},
        {"c_sn", "*A = 3", &sound, true},
        {"c_sn", "*A = 3", nullptr, false},
        {"c_sn", "*A = 3 *SC = 2 *LG = 7", &sound2, true},
        {"c_sn", "*A = 3 *SC = 1", &sound, false},
    });
}

TEST_F(CauseTest, ActorFilterAndCollisionCauses)
{
    CActor passenger;
    passenger.m_TypeFlags                                  = 0x8;
    passenger.m_RunTimeName                                = "Bob";
    other.m_TypeFlags                                      = 0x2;
    // The spawn cause takes its actor from this record on the owner, which is why its case below
    // passes with no other actor handed in.
    CLastSpawnedActor::AddLastSpawnedActor(owner)->m_Actor = &passenger;
    struct Case
    {
        const char*   tag;
        const char*   keys;
        const CActor* subject; // as the other actor, or the details for drops
        bool          expected;
    };
    const Case cases[] = {
        {"c_em", "*T = 8", &passenger, true},
        {"c_em", "*T = 8", &other, false},
        {"c_en", "*N = \"bob\"", &passenger, true},
        {"c_ex", "*N = \"bob\"", nullptr, false},
        {"c_di", "", nullptr, true},
        {"c_sp", "*T = 8 *N = \"Bob\"", nullptr, true},
        {"c_em", "*S = \"crate.ati\"", &passenger, false}, // no type
    };
    // The subject goes in as the other actor here. With null, a cause that filters by name is
    // false, while one without keys still holds.
    for (const Case& k : cases)
        EXPECT_EQ(Cause(k.tag, k.keys).ConditionIsTrue(k.subject, &owner, nullptr), k.expected) << k.tag << k.keys;
    // For a drop the actor to filter is the details, not the other actor. The second check shows
    // it: the passenger has flag 0x8 but stands in the other actor's place, and the details' flags
    // are 0x2, so "T" = 8 fails.
    EXPECT_TRUE(Cause("c_dp", "*T = 8").ConditionIsTrue(nullptr, &owner, &passenger));
    EXPECT_FALSE(Cause("c_dx", "*T = 8").ConditionIsTrue(&passenger, &owner, &other));

    // The material passes through the game's adjustment (here a shift).
    CCollision hit{};
    hit.m_Target       = nullptr;
    hit.m_MaterialType = 0x3;
    game.adjustShift   = 1; // 0x6
    struct Collision
    {
        const char* keys;
        bool        expected;
    };
    // All masks are compared with the adjusted 0x6, not the raw 0x3. "Any" = 4 shares a bit, while
    // "Any" = 1 would match only the raw value. "Only" = 6 fits exactly and 7 does not. "Nevr" = 2
    // is hit and so fails. "T" filters the actor that was met.
    const Collision collisions[] = {
        {"*Any = 4", true},  {"*Any = 1", false},  {"*Only = 6", true},       {"*Only = 7", false},
        {"*Nevr = 8", true}, {"*Nevr = 2", false}, {"*T = 8 *Any = 2", true}, {"*T = 4", false},
    };
    for (const Collision& k : collisions)
    {
        const CLinkCause& c = Cause("c_c", k.keys);
        EXPECT_EQ(c.ConditionIsTrue(&passenger, &owner, &hit), k.expected) << k.keys;
        // The form for particles is given no other actor, so the one that was hit has to come from
        // the collision itself. The target is cleared again so that the next actor form relies on
        // its argument alone.
        hit.m_Target = &passenger;
        EXPECT_EQ(c.ConditionIsTrue(static_cast<const CParticle*>(nullptr), &hit), k.expected) << k.keys;
        hit.m_Target = nullptr;
    }
}

namespace
{
// A follower that stands where the test puts it.
class StandingFollower : public CPathFollower
{
public:
    void Start(CActor&) override {}
    using CPathFollower::Advance;
    void Advance(CActor&, float, const vector3*) override {}
};
} // namespace

TEST_F(CauseTest, PathNodeCauses)
{
    const int two = 2;
    CPath     loop;
    loop.m_Name = "Loop";
    for (int i = 0; i < 6; i++) // last node 5
        loop.AddNode(vector3(float(i), 0.0f, 0.0f));
    // The details name node 2 and the key asks for it, yet without a path on the owner the cause
    // is false.
    Check({{"c_pa", "*Node = 3", &two, false}}); // no path held
    CActorPath::AddPath(owner)->m_pPath = &loop;
    auto* follower = static_cast<StandingFollower*>(CPathFollower::AddPathFollower(owner, new StandingFollower));
    // These stand in for an arrival when no details are given. Keys count nodes from 1, so
    // arriving at 3 matches "Node" = 4 and leaving 1 matches "Node" = 2.
    follower->m_ArrivedAtNode    = 3;
    follower->m_DepartedFromNode = 1;
    Check({
        {"c_pa", "*Node = 3", &two, true},
        {"c_pa", "*Node = 4", &two, false},
        {"c_pa", "*Node = 4", nullptr, true},
        {"c_pd", "*Node = 2", nullptr, true},
        {"c_pa", "*Node = -1", nullptr, false},
        {"c_pa", "*PN = \"loop\"", nullptr, true},
        {"c_pa", "*PN = \"other\"", nullptr, false},
    });
    // "Node" = -1 means the path's last node, 5 of 0 to 5, so it becomes true only now.
    follower->m_ArrivedAtNode = 5;
    Check({{"c_pa", "*Node = -1", nullptr, true}});
    delete owner.RemoveBehaviour(follower);
    // The path record stays on the owner without the follower. An arrival handed in still matches,
    // but with neither details nor a follower there is no node to compare.
    Check({{"c_pa", "*Node = -1", nullptr, false}, {"c_pa", "*Node = 3", &two, true}});
}

TEST_F(CauseTest, PerformanceEndedCauseChecksTheGroupWhileItTriggers)
{
    CPerformanceGroup dance("dance.prf");
    std::string       keys = "*Name = \"dance.prf\"";
    Give(owner, "*Cause = \"c_pf\" { " + keys + " } *Event = \"_rec\"");
    Give(other, "*Cause = \"c_pf\" *Event = \"_rec\"");
    // Raised by hand, outside a group's update, there is no group whose name could match, so the
    // named cause does not fire.
    owner.HandleCause(CAUSE_PERFORMANCE_ENDED, nullptr, nullptr);
    EXPECT_TRUE(Applied().empty());
    // Performances with nothing recorded end at the group's first update,
    // which fires each performer's links, a removed one's not.
    auto* gone = new CActor;
    Give(*gone, "*Cause = \"c_pf\" *Event = \"_rec\"");
    auto Perform = [](CPerformanceGroup& group, CActor* actor)
    {
        CPerformance* p = new CPerformance("performer");
        // Playing starts before the performance joins the group, so each one already has its actor
        // when the group is updated.
        p->StartPlaying(actor);
        group.Add(p);
    };
    Perform(dance, &owner);
    Perform(dance, gone);
    Perform(dance, &other);
    // Deleted while its performance is still in the group. The update below has to pass over it
    // and go on to the third performer.
    delete gone;
    dance.Update(0.1f);
    // Read directly and not through Applied, because the targets are wanted; the two come in the
    // order in which they joined. The call to Applied afterwards empties the record.
    ASSERT_EQ(g_World.applied.size(), 2u);
    EXPECT_EQ(g_World.applied[0].target, &owner);
    EXPECT_EQ(g_World.applied[1].target, &other);
    Applied();
    // The group under check is shared static state, set only for the time of the triggering. Left
    // in place, it would let later causes match a group that is gone.
    EXPECT_EQ(CPerformanceEndedLinkCause::m_PerformanceGroupToCheck, nullptr);
    CPerformanceGroup another("other.prf");
    Perform(another, &owner);
    // The owner's link names "dance.prf", so the end of a different group leaves it alone.
    another.Update(0.1f);
    EXPECT_TRUE(Applied().empty());
}

namespace
{
class FakeVideo : public TestVideoManager
{
public:
    // Lets a test start a video by name alone.
    void Playing(const char* name) { Play(name, nullptr, 1.0f); }
};
} // namespace

TEST_F(CauseTest, VideoStreamCauseComparesTheNameWithoutItsExtension)
{
    FakeVideo video;
    // No video manager is installed yet: a cause without a name holds, one with a name does not.
    Check({{"c_vs", "", nullptr, true}, {"c_vs", "*VN = \"intro.pss\"", nullptr, false}});
    ScopedStreamingVideoManager installed(&video);
    const CLinkCause&           intro     = Cause("c_vs", "*VN = \"intro.pss\"");
    // The name is taken back from the cause, since reading the key may change its form. Four
    // characters, the length of ".pss", are cut off, and any playing name that begins with the
    // rest matches, so the "_part2.str" ending makes no difference.
    const std::string           stored    = static_cast<const CVideoStreamLinkCause&>(intro).m_VideoName.c_str();
    const std::string           prefix    = stored.substr(0, stored.size() - 4);
    const std::string           playing   = prefix + "_part2.str";
    const std::string           elsewhere = "outro.pss";
    video.Playing(playing.c_str());
    EXPECT_TRUE(intro.ConditionIsTrue(nullptr, &owner, nullptr));
    video.Playing(elsewhere.c_str());
    EXPECT_FALSE(intro.ConditionIsTrue(nullptr, &owner, nullptr));
    // A name shorter than an extension is an empty prefix.
    EXPECT_TRUE(Cause("c_vs", "*VN = \"ab\"").ConditionIsTrue(nullptr, &owner, nullptr));
}

TEST_F(CauseTest, ControllerButtonCause)
{
    // Cause keys number the buttons differently from the joystick, so the mask is translated bit
    // by bit: 0x1 becomes 0x8, and 0xC00000 becomes 0x300.
    EXPECT_EQ(CControllerButtonLinkCause::JoystickButtons(0x1), 0x8u);
    EXPECT_EQ(CControllerButtonLinkCause::JoystickButtons(0xC00000), 0x300u);
    EXPECT_EQ(CControllerButtonLinkCause::JoystickButtons(0xFF000000), 0u); // bits 24 and above
    // Joining the results of the 24 lower bits gives 24 bits again, so no two of them can share
    // one joystick button if each yields a single bit.
    u32 all = 0;
    for (int i = 0; i < 24; i++)
        all |= CControllerButtonLinkCause::JoystickButtons(1u << i);
    EXPECT_EQ(all, 0xFFFFFFu);
    const auto& apsZero = static_cast<const CControllerButtonLinkCause&>(Cause("c_bu", "*Any = 1 *APs = 0 *AGc = 3"));
    // The other two keys add no buttons; 0x8 is the translation of "Any" = 1 alone.
    EXPECT_EQ(apsZero.m_Buttons, 0x8u);

    CInputManager::Reset();
    // Controller 2 is in use and controller 0 is disabled. The modes in the table select by this:
    // 0 tests only the controller in the binding, 1 those not disabled, 2 those in use.
    controllers.m_usedMask     = 0x4;
    controllers.m_disabledMask = 0x1;
    struct Case
    {
        const char* keys;
        int         mode, index;
        int         controller; // whose buttons are set; -1 none
        u32         down, justDown, justUp;
        int         expected; // 0 false, else the controller number reported
    };
    // The number reported is the controller plus one, which keeps 0 free for none. In mode 1 a
    // press on controller 3 reports 4; in mode 2 it is passed over, as 3 is not in the used mask
    // 0x4, while controller 2 reports 3.
    const Case cases[] = {
        {"*Any = 1", 0, 1, 1, 0x8, 0x8, 0, 2},           {"*Any = 1", 0, 1, 0, 0x8, 0x8, 0, 0}, // another controller
        {"*Any = 1", 1, 8, 0, 0x8, 0x8, 0, 0}, // controller 0 is disabled
        {"*Any = 1", 1, 8, 3, 0x8, 0x8, 0, 4},           {"*Any = 1", 2, 8, 3, 0x8, 0x8, 0, 0}, // not in use
        {"*Any = 1", 2, 8, 2, 0x8, 0x8, 0, 3},           {"*Any = 1 *C = 1", 0, 1, 1, 0, 0, 0x8, 2},
        {"*Any = 1 *C = 2", 0, 1, 1, 0x8, 0, 0, 2},      {"*Any = 1 *C = 4", 0, 1, 1, 0x8, 0x8, 0, 0},
        {"*Any = 1 *Down = 2", 0, 1, 1, 0x8, 0x8, 0, 0}, // 0x2 is not down
        {"*Any = 1 *Down = 2", 0, 1, 1, 0xA, 0x8, 0, 2},
    };
    CActorJoystick* binding = CActorJoystick::AddJoystick(owner);
    for (const Case& k : cases)
    {
        CInputManager::Reset();
        // Cleared before each case, so that an expected 0 shows that a false cause leaves the
        // number alone.
        CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
        auto n                                                               = CPlatformJoystick::Number(k.controller);
        CInputManager::SetButtonsDown(n, k.down);
        CInputManager::SetButtonsJustDown(n, k.justDown);
        CInputManager::SetButtonsJustUp(n, k.justUp);
        binding->m_Usage    = u8(k.mode);
        binding->m_Joystick = CPlatformJoystick::Number(k.index);
        EXPECT_EQ(Cause("c_bu", k.keys).ConditionIsTrue(nullptr, &owner, nullptr), k.expected != 0)
            << k.keys << " mode " << k.mode;
        EXPECT_EQ(CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause, k.expected);
    }
    // A released binding, or none, tests no controller.
    CActorJoystick::ReleaseJoystick(owner);
    EXPECT_FALSE(Cause("c_bu", "*Any = 1").ConditionIsTrue(nullptr, &owner, nullptr));
    delete owner.RemoveBehaviour(binding);
    EXPECT_FALSE(Cause("c_bu", "*Any = 1").ConditionIsTrue(nullptr, &owner, nullptr));
    CInputManager::Reset();
    CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
}

TEST_F(CauseTest, ControllerCauseOverTheMasks)
{
    using D = CControllerLinkCause::CDetails;
    D release, assign, bad;
    // The details are either an assignment, 0 for release and 1 for assign, or a connection
    // change. Kind 3 is neither, and the cause rejects it even with all four "C" bits set.
    release.MakeAssignmentDetails(0);
    assign.MakeAssignmentDetails(1);
    bad.m_Kind = 3;
    struct Case
    {
        const char* keys;
        u32         before, now, used;
        bool        expected;
    };
    // The connected mask before is compared with the one now. From 0x1 to 0x3 controller 1 was
    // gained; from 0x3 to 0x5 controller 1 was lost and controller 2 gained. "C" picks the
    // direction, 1 for gained and 2 for lost, and "Co" the demand on it. The bits from 256 up name
    // single controllers, so 512 is controller 1 and 32768 is controller 7.
    const Case cases[] = {
        {"*C = 1 *Co = 1", 0x1, 0x3, 0x1, true},
        {"*C = 2 *Co = 1", 0x1, 0x3, 0x1, false}, // nothing was disconnected
        {"*C = 1 *Co = 4", 0x1, 0x3, 0x1, false}, // the new one is not used
        {"*C = 1 *Co = 4", 0x1, 0x3, 0x2, true},
        {"*C = 1 *Co = 8", 0x0, 0x3, 0x3, true}, // all used ones present
        {"*C = 1 *Co = 8", 0x0, 0x1, 0x3, false},
        {"*C = 1 *Co = 16", 0x1, 0x3, 0x1, true},
        {"*C = 1 *Co = 512", 0x1, 0x3, 0x1, true}, // controller 1
        {"*C = 1 *Co = 256", 0x1, 0x3, 0x1, false},
        {"*C = 1 *Co = 32768", 0x0, 0x80, 0x0, true}, // controller 7
        {"*C = 2 *Co = 2", 0x1, 0x0, 0x1, true},      // the last one went
        {"*C = 2 *Co = 2", 0x3, 0x1, 0x1, true},      // none was connected either
        {"*C = 2 *Co = 2", 0x3, 0x5, 0x1, false},
        {"*C = 2 *Co = 4", 0x3, 0x1, 0x2, true},
        {"*C = 2 *Co = 8", 0x3, 0x1, 0x2, true}, // no used one is left
        {"*C = 2 *Co = 8", 0x3, 0x1, 0x3, false},
        {"*C = 2 *Co = 16", 0x3, 0x1, 0x1, true},
        {"*C = 2 *Co = 512", 0x3, 0x1, 0x1, true},
        {"*C = 3 *Co = 1", 0x1, 0x1, 0x1, false}, // no change
    };
    for (const Case& k : cases)
    {
        D d;
        // Only the former mask travels in the details. The present and used masks come from the
        // controllers object, so they are set before the cause is asked.
        d.MakeConnectionDetails(k.before);
        controllers.m_connectedMask = k.now;
        controllers.m_usedMask      = k.used;
        EXPECT_EQ(Cause("c_co", k.keys).ConditionIsTrue(nullptr, &owner, &d), k.expected) << k.keys << " " << k.before;
    }
    Check({
        {"c_co", "*C = 8", &release, true},
        {"c_co", "*C = 4", &release, false},
        {"c_co", "*C = 4", &assign, true},
        {"c_co", "*C = 15 *Co = 1", &bad, false},
        {"c_co", "*C = 15", nullptr, false},
    });
}

TEST_F(CauseTest, TimeOfDayCause)
{
    owner.m_pLevel         = &level;
    // A reference into the clock, so the values written in the loop are what the cause reads.
    CGeneralClockTime& now = state.m_Clock.m_Time;
    struct Case
    {
        const char* keys;
        int         day, hour, minute;
        bool        expected;
    };
    // -1 accepts any day, hour or minute. A key left out counts as 0, so empty keys mean day 0 at
    // 0:00 and fail on day 1.
    const Case cases[] = {
        {"*D = -1 *H = 6 *M = 0", 0, 6, 0, true},
        {"*D = -1 *H = 6 *M = 0", 3, 6, 0, true},
        {"*D = -1 *H = 6 *M = 0", 3, 6, 1, false},
        {"", 0, 0, 0, true},
        {"", 1, 0, 0, false},
        {"*D = -1 *H = -1 *M = 30", 2, 5, 30, true},
    };
    for (const Case& k : cases)
    {
        now.m_Days    = k.day;
        now.m_Hours   = k.hour;
        now.m_Minutes = k.minute;
        EXPECT_EQ(Cause("c_td", k.keys).ConditionIsTrue(nullptr, &owner, nullptr), k.expected) << k.keys;
    }
}

TEST_F(CauseTest, TimeOfDayRangeOverAClockSteppedForwardAndSetBack)
{
    owner.m_pLevel       = &level;
    CGeneralClock& clock = state.m_Clock;
    // The clock starts two minutes before the window from 22:00 to 2:00, so the first entry falls
    // within the run.
    clock.SetHours(21);
    clock.SetMinutes(58);
    const auto& forward = static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", "*D = -1 *H = 22 *HC = 4 *C = 4"));
    std::vector<std::string> fired;
    // Two days a minute at a time: the window is entered once a day, at 22:00.
    for (int i = 0; i < 2 * 24 * 60; i++)
    {
        // Copied before the step: the cause needs the time before and after to see that the
        // window's edge was crossed. Inside the window, from 22:01 on, both times are inside and
        // nothing fires.
        CGeneralClockTime before = clock.m_Time;
        clock.AddMinutes(1);
        if (forward.ConditionIsTrue(nullptr, &owner, &before))
            fired.push_back(std::to_string(clock.m_Time.m_Days) + " " + std::to_string(clock.m_Time.m_Hours) + ":" +
                            std::to_string(clock.m_Time.m_Minutes));
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"0 22:0", "1 22:0"}));
    // Set back into the window: only the stored 20 ("C" 0) fires.
    const auto& either = static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", "*D = -1 *H = 22 *HC = 4 *C = 0"));
    clock.Reset();
    clock.SetDays(1);
    clock.SetHours(3);
    // From 3:00, outside, back to 1:00, inside. The copy has to be taken before the hour is
    // changed.
    CGeneralClockTime before = clock.m_Time;
    clock.SetHours(1);
    EXPECT_TRUE(either.ConditionIsTrue(nullptr, &owner, &before));
    // The same step back does not count as entering for "C" = 4, which covers only time going
    // forward. The extra 16 in the stored 20 makes the difference.
    EXPECT_FALSE(Cause("c_dr", "*D = -1 *H = 22 *HC = 4 *C = 4").ConditionIsTrue(nullptr, &owner, &before));
    // At set-up (no previous time): 64 inside, 128 outside.
    EXPECT_TRUE(Cause("c_dr", "*D = -1 *H = 22 *HC = 4 *C = 64").ConditionIsTrue(nullptr, &owner, nullptr));
    EXPECT_FALSE(Cause("c_dr", "*D = -1 *H = 22 *HC = 4 *C = 128").ConditionIsTrue(nullptr, &owner, nullptr));
}

TEST_F(CauseTest, TimeOfDayRangeWindows)
{
    struct Case
    {
        const char* keys;
        int         day, hour, minute;
        bool        inside;
    };
    // The start belongs to the window and the end does not: 8:29 is inside 8:00 plus 30 minutes,
    // 8:30 is not. Windows run over midnight and over the hour. With any hour, minute 50 and 20
    // minutes, 7:05 still lies in the window opened at 6:50. With day 1, 23:00 and two hours, day
    // 2 at 0:59 is inside and 1:00 is not. A window of no length holds no time, not even its
    // start.
    const Case cases[] = {
        {"*D = -1 *H = 22 *HC = 4", 0, 23, 59, true},
        {"*D = -1 *H = 22 *HC = 4", 5, 1, 59, true},
        {"*D = -1 *H = 22 *HC = 4", 0, 2, 0, false},
        {"*D = -1 *H = 22 *HC = 4", 0, 21, 59, false},
        {"*D = -1 *H = 8 *MC = 30", 0, 8, 29, true},
        {"*D = -1 *H = 8 *MC = 30", 0, 8, 30, false},
        {"*D = -1 *H = -1 *M = 50 *MC = 20", 0, 7, 55, true},
        {"*D = -1 *H = -1 *M = 50 *MC = 20", 0, 7, 5, true},
        {"*D = -1 *H = -1 *M = 50 *MC = 20", 0, 7, 10, false},
        {"*D = 1 *H = 23 *HC = 2", 1, 23, 0, true},
        {"*D = 1 *H = 23 *HC = 2", 2, 0, 59, true},
        {"*D = 1 *H = 23 *HC = 2", 2, 1, 0, false},
        {"*D = 1 *H = 23 *HC = 2", 0, 23, 30, false},
        {"*D = 1 *H = -1", 1, 0, 0, false},
    };
    for (const Case& k : cases)
    {
        // IsInside is handed the clock and the time, so this test needs neither a level nor the
        // shared clock.
        CGeneralClock clock(60, 60, 24, 1.0f);
        clock.m_Time.m_Days    = k.day;
        clock.m_Time.m_Hours   = k.hour;
        clock.m_Time.m_Minutes = k.minute;
        const auto& c          = static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", k.keys));
        EXPECT_EQ(c.IsInside(clock, clock.m_Time), k.inside)
            << k.keys << " " << k.day << " " << k.hour << ":" << k.minute;
    }
    // A clock without minutes or hours has no windows and divides by nothing.
    CGeneralClock empty;
    const auto&   c = static_cast<const CTimeOfDayRangeLinkCause&>(Cause("c_dr", "*D = -1 *H = 0 *HC = 4 *C = 255"));
    EXPECT_FALSE(c.IsInside(empty, empty.m_Time));
    EXPECT_TRUE(c.IsSatisfied(empty, nullptr)); // outside at the first test
}

TEST(ConditionsSatisfiedLookup, Table)
{
    // Entries 0, 3, 4 and 7 are 0, so no condition can be met there. From 8 on the values
    // alternate between 0x82 and 0x41, so only the lowest bit of the index matters.
    const u32 expected[16] = {0x0, 0x5, 0xa, 0x0, 0x0, 0x11, 0x22, 0x0, 0x82, 0x41, 0x82, 0x41, 0x82, 0x41, 0x82, 0x41};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(ConditionsSatisfiedLookup[i], expected[i]) << i;
}

TEST_F(CauseTest, PredefinedCausesFireThroughLinkBlocks)
{
    for (bool compiled : {false, true})
    {
        CActor       actor;
        CActorLinks* links = CActorLinks::AddActorLinks(actor);
        // Link A waits for counter 3 to become 0. In link B the "d_ct" entry works as a condition
        // for what follows it: counter 1 has to be 2 before "_rec" is applied.
        Read(links->m_Links,
             "*Link = \"A\" { *Cause = \"c_ct\" { *N = 3 } *Event = \"_rec\" { *id = 1 } }\n"
             "*Link = \"B\" { *Cause = \"c_c\" *Event = \"d_ct\" { *N = 1 *V1 = 2 } *Event = \"_rec\" { *id = 2 } }\n",
             compiled);
        // The step to -1 must not fire link A; only the step to 0 does, so id 1 is recorded once.
        CCounters::SetActorCounter(actor, 3, -1);
        CCounters::SetActorCounter(actor, 3, 0);
        EXPECT_EQ(Applied(), std::vector<int>{1});
        actor.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        // The collision cause is met, but counter 1 is not 2 yet, so the link stops before its
        // recording event.
        EXPECT_TRUE(Applied().empty());
        CCounters::SetActorCounter(actor, 1, 2);
        actor.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        EXPECT_EQ(Applied(), std::vector<int>{2});
    }
}

TEST_F(CauseTest, CinemaCauseFiresForItsCinemaWhenItFinishes)
{
    CCinema intro, outro;
    // The cinema carries its name in the data-file form the key is read into.
    intro.m_Name  = static_cast<const CCinemaLinkCause&>(Cause("c_ci", "*CN = \"intro.cin\"")).m_Name;
    outro.m_Name  = "outro.cin";
    intro.m_Owner = &owner;
    outro.m_Owner = &owner;
    Give(owner, "*Cause = \"c_ci\" { *CN = \"intro.cin\" } *Event = \"_rec\"");
    // Both cinemas have the same owner, so the finish reaches the owner's link each time, and only
    // the name decides whether it fires.
    outro.HandleFinishedPlaying();
    EXPECT_TRUE(Applied().empty());
    intro.HandleFinishedPlaying();
    EXPECT_EQ(Applied().size(), 1u);
    owner.HandleCause(CAUSE_CINEMA, nullptr, nullptr); // a name must be handed in
    EXPECT_TRUE(Applied().empty());
}

class ButtonCauseFromPads : public PadFrames
{
};

TEST_F(ButtonCauseFromPads, FiresInTheFrameInWhichTheButtonGoesDown)
{
    host::string error;
    // The script presses left on pad 0 at frame 40 and lets go at frame 46, well inside the 60
    // frames run below.
    ASSERT_TRUE(HOST_PadParseScript("0 0 plug\n"
                                    "40 0 left\n"
                                    "46 0 -\n",
                                    error))
        << error;
    TestServices       services;
    ScopedLinkServices installed(&services);
    g_World                                                              = World();
    CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;

    CLevel level;
    CActor actor;
    actor.m_pLevel = &level;
    actor.Setup();
    actor.Begin();
    const std::string    text = "*Link = \"L\" { *Cause = \"c_bu\" { *Any = 1 *C = 0 } *Event = \"_rec\" }";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    // The parser has to stand on the first entry before the link block is read from it.
    parser.GetNext();
    ASSERT_TRUE(CActorLinks::AddActorLinks(actor)->m_Links.ParseAndAddLinks(parser, CLink::CONTEXT_ACTOR_INSTANCE));
    CActorJoystick::SetJoystick(actor, CJoystick(CPlatformJoystick::JOYSTICK_0));

    std::vector<int> fired;
    for (int frame = 0; frame < 60; frame++)
    {
        StartFrame();
        // No level update runs in this test, so the frame count is moved on by hand.
        level.m_FrameCount++;
        // Comparing the count around the update gives the frame in which the link fired, not just
        // that it did.
        const size_t before = g_World.applied.size();
        actor.Update(1.0f / 60.0f);
        if (g_World.applied.size() != before)
            fired.push_back(frame);
        EndFrame();
    }
    // Frame 40's press is scanned at its end and seen at the start of frame 41;
    // holding the button down fires nothing more.
    EXPECT_EQ(fired, std::vector<int>{41});
    // Controller 0 is reported as 1. The number is static, so it is set back to 0 for later tests.
    EXPECT_EQ(CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause, 1);
    CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
}

// The keyword table and the named cause types agree on every tag's number.
TEST(CauseTypes, KeywordTableMatchesTheNamedTypes)
{
    ASSERT_EQ(CLinkCause::PredefinedCauseCount, CauseTypeCount);
    for (int i = 0; i < CLinkCause::PredefinedCauseCount; i++)
    {
        const CLinkCause::CRow& row = CLinkCause::PredefinedCauses[i];
        // Type numbers start at 1 and index the name table less one. A 0 would wrap below the
        // table's start, so this check has to stop the test before the lookup.
        ASSERT_GE(row.type, 1u) << row.tag;
        ASSERT_LT(row.type, u32(FIRST_GAME_CAUSE)) << row.tag;
        EXPECT_STREQ(CauseTypeNames[row.type - 1].tag, row.tag);
    }
}
