/*
 * Checks the event that makes an actor or a level slot remember an actor, and the one that sends a
 * target a "hey" with a third actor, a text and a number. What was remembered is read back from
 * the actors' own records or from the level's numbered slots, and the notifications from the list
 * each HeyActor keeps. The cross-level form looks its actor up by name, so it needs an installed
 * game with the named level on its stack, and its failures are checked through the printed
 * warnings.
 */
#include "links/events/FingerEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "support/ScopedGlobals.h"

namespace
{
// Records the "hey" notifications it is sent.
class HeyActor : public RecordingActor
{
public:
    struct Hey
    {
        const CActor* sender;
        const CActor* third;
        std::string   message; // "(none)" for a null text
        float         value;
    };
    void HandleHey(CActor& sender, CActor* third, const char* message, float value) override
    {
        heys.push_back({&sender, third, message ? message : "(none)", value});
    }
    std::vector<Hey> heys;
};

// Gives null both when the actor has no record and when its record holds no actor.
CActor* Fingered(const CActor& a)
{
    const CLastFingeredActor* r = CLastFingeredActor::Find(a);
    return r ? r->m_Actor.get() : nullptr;
}

class FingerTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        source.SetDebugName("source");
        target.SetDebugName("target");
        source.m_pLevel = target.m_pLevel = &level;
    }
    void TearDown() override
    {
        source.m_pLevel = target.m_pLevel = nullptr;
        EventTest::TearDown();
    }
    // Empties the recorder as it reads, so a case in a loop sees only its own narration.
    std::vector<std::string> Said()
    {
        std::vector<std::string> texts;
        for (auto& n : recorder.narrations)
            texts.push_back(n.second);
        recorder.narrations.clear();
        return texts;
    }

    HeyActor source, target, other;
};
} // namespace

TEST_F(FingerTest, KindPicksActorFingeringOrALevelSlot)
{
    // The two remembered pointers serve only as marks for "the target" and "the source": each pass
    // makes its own actors s and t, and the checks translate the marks to those.
    struct Case
    {
        const char*   keys;
        const CActor* sourceRemembers;
        const CActor* targetRemembers;
        int           slot; // the level slot that holds the target, 0 none
    };
    // Without *K the source remembers the target, and *F = 1 turns that round. Kinds 1 to 5 put
    // the target in the level slot of that number, with *F making no difference for kind 3. Kinds
    // 6 and -1 store nothing, yet the event is still narrated.
    const Case cases[] = {
        {"", &target, nullptr, 0},        {"*F = 1", nullptr, &source, 0},
        {"*K = 1", nullptr, nullptr, 1},  {"*K = 3 *F = 1", nullptr, nullptr, 3},
        {"*K = 5", nullptr, nullptr, 5},  {"*K = 6", nullptr, nullptr, 0},
        {"*K = -1", nullptr, nullptr, 0},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            HeyActor s, t;
            t.m_pLevel = &level;
            Make("_fng", k.keys, compiled)->Apply(nullptr, &s, &t);
            EXPECT_EQ(Fingered(s), k.sourceRemembers == &target ? &t : nullptr) << k.keys;
            EXPECT_EQ(Fingered(t), k.targetRemembers == &source ? &s : nullptr) << k.keys;
            // The level is shared by all passes. A slot empties when its actor is destroyed, so
            // the t of the *K = 1 case has left slot 1 before the *K = 3 case expects only slot 3
            // to be filled.
            for (int slot = 1; slot <= 5; slot++)
                EXPECT_EQ(level.FingeredActor(slot), slot == k.slot ? &t : nullptr) << k.keys << " slot " << slot;
            EXPECT_EQ(Said(), std::vector<std::string>{"Finger"}) << k.keys;
        }
}

TEST_F(FingerTest, SlotThreeIsReachedByTargetKindFifteen)
{
    ScopedLinkServices defaults(nullptr); // the default services read the level's slots
    Make("_fng", "*K = 3")->Apply(nullptr, &source, &target);
    // Kind 3 filled slot 3 alone, so type 15 finds the target while its neighbour 14 finds
    // nothing.
    EXPECT_EQ(CLinkEvent::FindTarget(CLinkEvent::SpecialTargetType(15), 0, level, nullptr, &source), &target);
    EXPECT_EQ(CLinkEvent::FindTarget(CLinkEvent::SpecialTargetType(14), 0, level, nullptr, &source), nullptr);
    // The slot lets go of an actor that goes.
    {
        HeyActor gone;
        gone.m_pLevel = &level;
        Make("_fng", "*K = 4")->Apply(nullptr, &source, &gone);
        EXPECT_EQ(level.FingeredActor(4), &gone);
    }
    EXPECT_EQ(level.FingeredActor(4), nullptr);
}

TEST_F(FingerTest, CrossLevelFormFindsTheActorByNameInTheNamedLevel)
{
    CTestGame  game;
    ScopedGame installed(game);
    CLevel     other;
    HeyActor   named;
    named.m_RunTimeName = "guard";
    named.m_pLevel      = &other;
    other.m_RunTimeNamed.push_back(&named);
    other.m_FileName = "other.atr";
    game.m_LevelStack.push_back(&other);
    // This is the level that "<finger>" stands for in the second case. The capitals here and in
    // "GUARD" check that level and actor names match whatever their case.
    game.SetFingeredLevelFileName("OTHER.atr");

    struct Case
    {
        const char*   keys;
        const CActor* slotted; // other level's slot 2
        const char*   warnings;
    };
    // The level is looked up before the actor, so an unknown level gives no warning about the
    // actor. A missing name gives two warnings, one for the empty key and one for the failed
    // search.
    const Case cases[] = {
        {"*K = 2 *N = \"guard\" *L = \"other.atr\"", &named, ""},
        {"*K = 2 *N = \"GUARD\" *L = \"<finger>\"", &named, ""},
        {"*K = 2 *L = \"other.atr\"", nullptr,
         "WARNING: Finger (cross-level): missing actor name\nWARNING: Finger (cross-level): Could not find target "
         "actor ''\n"},
        {"*K = 2 *N = \"guard\"", nullptr,
         "WARNING: Finger (cross-level): missing level name\nWARNING: Finger (cross-level): Could not find level ''\n"},
        {"*K = 2 *N = \"guard\" *L = \"nowhere.atr\"", nullptr,
         "WARNING: Finger (cross-level): Could not find level 'nowhere.atr'\n"},
        {"*K = 2 *N = \"cook\" *L = \"other.atr\"", nullptr,
         "WARNING: Finger (cross-level): Could not find target actor 'cook'\n"},
    };
    for (const Case& k : cases)
    {
        CRunTimeWarningsDebugMenu::Clear(); // the game reports each warning once
        PrintCapture printed;
        Make("_fng", k.keys)->Apply(nullptr, &source, &target);
        EXPECT_EQ(other.FingeredActor(2), k.slotted) << k.keys;
        // The source and target handed to Apply belong to this level, which must stay untouched:
        // the actor comes from the name.
        EXPECT_EQ(level.FingeredActor(2), nullptr) << k.keys;
        EXPECT_EQ(printed.Text(), k.warnings) << k.keys;
        EXPECT_EQ(Said(), k.slotted ? std::vector<std::string>{"Finger"} : std::vector<std::string>{}) << k.keys;
        // The other level lives through the whole loop, so its slot is emptied before the next
        // case.
        other.SetFingeredActor(2, nullptr);
    }
    // Both lists hold pointers to locals, so they are emptied before those locals are destroyed.
    other.m_RunTimeNamed.clear();
    game.m_LevelStack.clear();
}

TEST_F(FingerTest, LevelNameBecomesADataFileNameWhenRead)
{
    CTestGame  game;
    ScopedGame installed(game);
    for (const char* name : {"$/Levels/Other.atr", "<finger>", "levels/plain.atr"})
    {
        std::unique_ptr<CLinkEvent> e = Make("_fng", std::string("*L = \"") + name + "\"");
        x_std::string               expected(name);
        // The expected name comes from the game's own conversion. That alone would also pass if
        // the conversion changed nothing, which the last check of the test rules out.
        game.ChangeToDataFileName(expected);
        EXPECT_STREQ(static_cast<CLinkEventToFinger&>(*e).m_LevelName.c_str(), expected.c_str()) << name;
    }
    EXPECT_STRNE(game.MakeDataFileName("$/Levels/Other.atr").c_str(), "$/Levels/Other.atr");
}

TEST_F(FingerTest, NotifyHandsTheThirdActorTextAndNumber)
{
    HeyActor remembered;
    struct Case
    {
        const char*   keys;
        bool          sourceFingered;
        const CActor* third;
        const char*   message;
        float         value;
    };
    // Without *K the third actor is the first argument of Apply; kind 1 takes the one the source
    // remembers, or null if there is none; kind 2 passes null even when the source remembers one.
    // A missing *M arrives as a null text and a missing *V as 0.
    const Case cases[] = {
        {"*V = 2.5 *M = \"hello\"", false, &other, "hello", 2.5f},
        {"*K = 1 *V = 3", true, &remembered, "(none)", 3.0f},
        {"*K = 1", false, nullptr, "(none)", 0.0f},
        {"*K = 2 *M = \"x\"", true, nullptr, "x", 0.0f},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            HeyActor s, t;
            if (k.sourceFingered)
                s.HandleFingeredActor(&remembered);
            Make("_hey", k.keys, compiled)->Apply(&other, &s, &t);
            ASSERT_EQ(t.heys.size(), 1u) << k.keys;
            EXPECT_EQ(t.heys[0].sender, &s);
            EXPECT_EQ(t.heys[0].third, k.third) << k.keys;
            EXPECT_EQ(t.heys[0].message, k.message) << k.keys;
            EXPECT_FLOAT_EQ(t.heys[0].value, k.value) << k.keys;
            EXPECT_EQ(Said(), std::vector<std::string>{"Hey!"});
        }
}
