/*
 * Checks the "_mmu" link event, which starts a memory-unit command and reports its end. Apply
 * fills the manager's request record, partly through the game, and leaves a callback with the
 * manager. When the request ends, the callback calls the game's handler, raises cause 28 on the
 * level's actors and narrates the result. The tests complete waiting requests by hand through the
 * fixture's Complete, so an initialised manager, a game and an actor in a level must be in place
 * before an event is applied.
 */
#include "links/events/MemoryUnitEvent.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "game/Histories.h"
#include "game/MemoryUnitManager.h"
#include "support/ScopedGlobals.h"

namespace
{
// Records the completion handlers the event calls and the record it fills.
class CardGame : public CTestGame
{
public:
    // The mark 2 is looked for in the manager's record later, to show that the event let the game
    // add its part.
    void AssignMemoryUnitData(CMemoryUnitData& d) override { d.m_SaveType = 2; }
    void HandleSaveDataComplete(CMemoryUnitData&) override { handled.push_back("Save"); }
    void HandleLoadDataComplete(CMemoryUnitData&) override { handled.push_back("Load"); }
    void HandleLoadDataError(CMemoryUnitData&) override { handled.push_back("LoadError"); }
    void HandleDeleteDataComplete(CMemoryUnitData&) override { handled.push_back("Delete"); }
    void HandleCheckAvailableSpaceComplete(CMemoryUnitData&) override { handled.push_back("Space"); }
    void HandleFormatComplete(CMemoryUnitData&) override { handled.push_back("Format"); }
    void HandleCheckFileExistComplete(CMemoryUnitData&) override { handled.push_back("Exist"); }
    std::vector<std::string> handled;
};

// Records the memory-unit causes raised on it with their two masks.
class CardActor : public RecordingActor
{
public:
    // For cause 28 the data is two s32 values, the action mask and then the result mask. They are
    // copied here rather than keeping the pointer, and each cause is still passed on to the base
    // class.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == 28)
        {
            const s32* m = static_cast<const s32*>(data);
            masks.push_back({m[0], m[1]});
        }
        RecordingActor::HandleCause(cause, other, data);
    }
    std::vector<std::pair<s32, s32>> masks;
};

class MemoryUnitEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        game.m_pMemoryUnitManager = &manager;
        // Set by hand because the event does nothing with a manager that is not initialised.
        manager.m_Initialized     = 1;
        parent.m_pLevel = child.m_pLevel = &level;
        level.m_TopActors.push_back(&parent);
        // The child hangs below the top actor, so that the tests can tell whether the cause
        // reaches the whole tree.
        parent.m_Children.push_back(&child);
    }
    void TearDown() override
    {
        // The actors are members of this fixture and are destroyed before the inherited level,
        // which would otherwise be left with pointers to dead actors.
        parent.m_Children.erase(&child, false);
        level.m_TopActors.erase(&parent, false);
        manager.m_pCallback       = nullptr;
        manager.m_pCallbackData   = nullptr;
        game.m_pMemoryUnitManager = nullptr;
        EventTest::TearDown();
    }
    // The manager's completion of the request it holds, with a result.
    void Complete(int result)
    {
        // The callback is taken out and the manager set idle before the call, so the handler finds
        // no request pending. A missing callback fails the assertion, which leaves only this
        // function and not the calling test.
        CMemoryUnitManager::Callback callback = manager.m_pCallback;
        const void*                  context  = manager.m_pCallbackData;
        manager.m_pCallback                   = nullptr;
        manager.m_pCallbackData               = nullptr;
        manager.m_State                       = CMemoryUnitManager::STATE_IDLE;
        ASSERT_NE(callback, nullptr);
        CMemoryUnitData d = manager.m_Data;
        d.m_Result        = result;
        callback(d, context);
    }

    CardGame           game;
    CMemoryUnitManager manager;
    CardActor          parent, child;
    // Declared last and so destroyed first, while the game it refers to still exists.
    ScopedGame         installed{game};
};
} // namespace

// The first mask is 1 << action. The second has bit result + 2 for results from -2 to 29: -2 gives
// bit 0, 9 gives bit 11 and 29 gives bit 31. Results outside that range, such as -3 and 30, give
// 0.
TEST_F(MemoryUnitEventTest, ActionsStartCommandsAndCompletionsTellTheGameAndTheLevel)
{
    struct Case
    {
        int         action;
        // The manager's own action number. It is not simply action + 1: action 3 becomes 5 and
        // action 4 stays 4.
        int         code;
        int         result; // 24: the manager completes the request at once
        const char* handler;
        s32         resultMask;
    };
    // No card type is known here, so saves and loads end at once with
    // result 9; the other requests wait and are completed by hand.
    const Case cases[] = {
        {0, 1, 24, "Save", 1 << 11}, {1, 2, 24, "LoadError", 1 << 11},      {2, 3, 16, "Delete", 1 << 18},
        {2, 3, -1, "Delete", 0x2},   {3, 5, 14, "Space", 1 << 16},          {4, 4, 0, "Format", 0x4},
        {5, 6, -2, "Exist", 0x1},    {5, 6, 29, "Exist", s32(0x80000000u)}, {5, 6, 30, "Exist", 0},
        {5, 6, -3, "Exist", 0},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            game.handled.clear();
            parent.masks.clear();
            child.masks.clear();
            Make("_mmu", "*A = " + std::to_string(k.action) + " *V = 7 *FNam = \"slot\"", compiled)
                ->Apply(nullptr, &parent, &parent);
            EXPECT_EQ(manager.m_Data.m_Action, k.code) << k.action;
            EXPECT_EQ(manager.m_Data.m_Slot, 7);
            EXPECT_EQ(manager.m_Data.m_RequestName, "slot");
            EXPECT_EQ(manager.m_Data.m_SaveType, 2); // the game's part of the record
            int result = 9;
            if (k.result != 24)
            {
                // Nothing may be reported while the request is still waiting.
                EXPECT_TRUE(game.handled.empty());
                Complete(k.result);
                result = k.result;
            }
            EXPECT_EQ(game.handled, std::vector<std::string>{k.handler}) << k.action << " " << k.result;
            const std::vector<std::pair<s32, s32>> masks{{1 << k.action, k.resultMask}};
            EXPECT_EQ(parent.masks, masks) << k.action << " " << k.result;
            EXPECT_EQ(child.masks, masks) << k.action << " " << k.result;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"MemoryUnit: Action:" + std::to_string(k.action) +
                                                             "  ErrorCode:" + std::to_string(result)});
            // Requests that ended at once never pass through Complete, so the state is reset here
            // for the next case.
            manager.m_State = CMemoryUnitManager::STATE_IDLE;
        }
}

TEST_F(MemoryUnitEventTest, LockCompletesAtOnceWithNoHandlerOrCause)
{
    Make("_mmu", "*A = 6")->Apply(nullptr, &parent, &parent);
    EXPECT_EQ(manager.m_pCallback, nullptr);
    EXPECT_TRUE(game.handled.empty());
    EXPECT_TRUE(parent.masks.empty());
    const std::vector<std::string> said = Narrations();
    ASSERT_EQ(said.size(), 1u);
    // Compares only the beginning of the text; the error code after it is left open.
    EXPECT_EQ(said[0].rfind("MemoryUnit: Action:6  ErrorCode:", 0), 0u);
}

// Covers action numbers on both sides of the known ones, a manager that is not initialised and no
// manager at all. None may leave a callback or a narration.
TEST_F(MemoryUnitEventTest, NothingWithoutAnInitialisedManagerOrAKnownAction)
{
    for (const char* keys : {"*A = 8", "*A = -1"})
    {
        Make("_mmu", keys)->Apply(nullptr, &parent, &parent);
        EXPECT_EQ(manager.m_pCallback, nullptr) << keys;
    }
    manager.m_Initialized = 0;
    Make("_mmu", "*A = 0")->Apply(nullptr, &parent, &parent);
    EXPECT_EQ(manager.m_pCallback, nullptr);
    game.m_pMemoryUnitManager = nullptr;
    Make("_mmu", "*A = 0")->Apply(nullptr, &parent, &parent);
    EXPECT_TRUE(Narrations().empty());
}

// With "U" absent the slot comes from "V"; with 1 it comes from a history item, named by "hf" and
// "hi" or else by the actor's default history; with 2 it is 0.
TEST_F(MemoryUnitEventTest, ValueFromTheKeyOrAHistory)
{
    CHistories histories;
    CHistory*  quest = new CHistory(4, "quest.his", 1);
    histories.Insert(quest);
    quest->Item(2).SetValue(5);
    quest->Item(3).SetValue(9);
    game.m_pHistories                                         = &histories;
    // The shift binds before the or, giving 0x10003. The low part, 3, picks the item holding 9,
    // and the 1 above it matches the number quest was made with.
    CDefaultHistory::AddDefaultHistoryInfo(parent)->m_History = 1 << 16 | 3;
    struct Case
    {
        const char* keys;
        int         value;
    };
    const Case cases[] = {
        {"*V = 4", 4},
        {"*U = 1 *hf = \"quest.his\" *hi = 2 *V = 4", 5},
        {"*U = 1 *V = 4", 9},
        {"*U = 2 *V = 4", 0},
    };
    for (const Case& k : cases)
    {
        Make("_mmu", std::string("*A = 3 ") + k.keys)->Apply(nullptr, &parent, &parent);
        EXPECT_EQ(manager.m_Data.m_Slot, k.value) << k.keys;
        // Action 3 waits, so each request must be finished before the next event is applied.
        Complete(0);
    }
    // The game outlives this local object, so its pointer is cleared first.
    game.m_pHistories = nullptr;
    histories.Clear();
}

// A pending request is dropped when the level of the actor that started it is destroyed, so its
// callback can never run against a dead level. The game is not told.
TEST_F(MemoryUnitEventTest, ALevelThatGoesTakesItsCompletionWithIt)
{
    CardActor stranger;
    {
        CLevel gone;
        stranger.m_pLevel = &gone;
        Make("_mmu", "*A = 2")->Apply(nullptr, &stranger, &stranger);
        ASSERT_NE(manager.m_pCallback, nullptr);
        // Another level going leaves the command alone.
        {
            CLevel other;
        }
        EXPECT_NE(manager.m_pCallback, nullptr);
    }
    // The actor outlives the level it pointed to, so the pointer must not be kept.
    stranger.m_pLevel = nullptr;
    EXPECT_EQ(manager.m_pCallback, nullptr);
    EXPECT_EQ(manager.m_pCallbackData, nullptr);
    EXPECT_TRUE(game.handled.empty());
}
