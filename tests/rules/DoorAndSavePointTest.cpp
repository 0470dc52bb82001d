// Doors moving along their two-node paths, and save points recording the
// game's progress and opening the save menu; level exits and fall-death
// regions keep their data.
#include "GameHistoryFixture.h"
#include "actors/channels/ActorChannels.h"
#include "assembly/CorvaneGame.h"
#include "assembly/SavePoint.h"
#include "data/CauseTypes.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "rules/CorvaneDeity.h"
#include "rules/CorvaneLevel.h"
#include "rules/Door.h"
#include "rules/FallDeathRegion.h"
#include "rules/LevelExitObject.h"
#include "world/NavData.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <string>

namespace
{
// Gives each property of the text to the object in turn. One that the object does not take fails
// the test by name, and the rest are still read.
template <class T> void ParseDoorOrSave(T& object, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(object.ParseProperty(parser)) << parser.Name();
}

// Reads 0 for an actor with no mode object, so it can be asked before the door has been given one.
int DoorModeOf(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

class DoorTest : public RulesTest
{
protected:
    DoorTest()
    {
        // Closed at x 0, open at x 2, one second apart.
        m_Path.m_Type = CBasePath::OPEN;
        m_Path.AddNode(vector3(0.0f, 0.0f, 0.0f), 1.0f);
        m_Path.AddNode(vector3(2.0f, 0.0f, 0.0f), 1.0f);
        m_Path.CalculateTimes();
    }
    // Members are destroyed in reverse order, m_Path before m_Level, so the doors are deleted here
    // while the path they were set up on still exists.
    ~DoorTest() override { m_Level.DeleteActors(); }

    // The level takes the door and deletes it at the end. Properties and path come before Setup,
    // which places the door by its state at one end of that path.
    CDoor* Door(const char* properties, bool withPath = true)
    {
        CDoor* d = new CDoor;
        ParseDoorOrSave(*d, properties);
        m_Level.AddActor(d, nullptr);
        if (withPath)
            d->SetupPath(&m_Path);
        d->Setup();
        return d;
    }
    // Frames of 0.1 s until the door rests or 5 s pass.
    int Run(CDoor& d)
    {
        // The mode is looked at before each update, so a door at rest gives 0. The cap of 50
        // frames keeps a door that never stops from hanging the test.
        int frames = 0;
        for (; frames < 50 && DoorModeOf(d) != CDoor::MODE_IDLE; ++frames)
            d.Update(0.1f);
        return frames;
    }

    CCorvaneLevel m_Level;
    CPath         m_Path;
};
} // namespace

TEST_F(DoorTest, SetupPlacesTheDoorAtTheEndOfItsState)
{
    // State 0 rests at the open end, x 2, and states 1 and 2 at the closed end, x 0. The last
    // column is the answer expected from OpenDoor.
    const struct
    {
        const char* keys;
        float       x;
        int         opens;
    } cases[] = {{"*DSta = 0", 2.0f, 0}, {"*DSta = 1", 0.0f, 1}, {"*DSta = 2", 0.0f, 0}};
    for (const auto& c : cases)
    {
        CDoor* d = Door(c.keys);
        d->Update(0.1f);
        const CPathFollower* f = CPathFollower::Find(*d);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->m_Paused) << c.keys;
        EXPECT_NEAR(d->m_Position.x, c.x, 1e-3f) << c.keys;
        EXPECT_EQ(DoorModeOf(*d), CDoor::MODE_IDLE) << c.keys;
        EXPECT_EQ(d->OpenDoor(), c.opens) << c.keys << ": only state 1 opens";
    }
}

TEST_F(DoorTest, RequestsChangeTheStateAtOnceAndTheDoorStopsAtTheEnd)
{
    CDoor*               d = Door("*DSta = 1 *LSta = 1");
    const CNavLink       link;
    const CNavNode       node;
    // The door stands in for the actor that asks, and link and node are the same in each call, so
    // only the door's state can change the answer.
    const CActor&        any = *d;
    const CPathFollower* f   = CPathFollower::Find(*d);
    EXPECT_FALSE(d->CanFacilitateNavigationLink(any, link, node));
    EXPECT_EQ(d->OpenDoor(), 0) << "locked";
    EXPECT_EQ(d->CloseDoor(), 0) << "already closed";
    // The result tells whether anything changed: 1 for the first call, 0 for the repeat.
    EXPECT_EQ(d->UnlockDoor(), 1);
    EXPECT_EQ(d->UnlockDoor(), 0);
    EXPECT_EQ(d->OpenDoor(nullptr), 1);
    EXPECT_EQ(d->m_DSta, CDoor::STATE_OPEN);
    EXPECT_TRUE(d->CanFacilitateNavigationLink(any, link, node)) << "open as soon as asked";
    EXPECT_EQ(DoorModeOf(*d), CDoor::MODE_OPEN);
    // The path takes 1 s, about ten frames of 0.1 s, so more than five shows that the door travels
    // and does not jump.
    EXPECT_GT(Run(*d), 5);
    EXPECT_NEAR(d->m_Position.x, 2.0f, 1e-3f);
    EXPECT_TRUE(f->m_Paused);
    // A locked open door still closes, and runs back to node 0.
    EXPECT_EQ(d->LockDoor(), 1);
    EXPECT_EQ(d->LockDoor(), 0);
    EXPECT_EQ(d->CloseDoor(), 1);
    EXPECT_FALSE(d->CanFacilitateNavigationLink(any, link, node));
    EXPECT_EQ(DoorModeOf(*d), CDoor::MODE_CLOSE);
    Run(*d);
    EXPECT_NEAR(d->m_Position.x, 0.0f, 1e-3f);
    // Turned round half way it runs back from where it is.
    d->UnlockDoor();
    d->OpenDoor();
    for (int i = 0; i < 5; ++i)
        d->Update(0.1f);
    // The follower's time is where the door is on its path.
    EXPECT_NEAR(f->m_Time, 0.5f, 1e-3f);
    EXPECT_EQ(d->CloseDoor(), 1);
    // Back from 0.5 s is about five frames. Finishing the opening first would take about five more
    // and then ten to return, past the limit of 8.
    EXPECT_LT(Run(*d), 8);
    EXPECT_NEAR(f->m_Time, 0.0f, 1e-3f);
    EXPECT_TRUE(f->m_Paused);
    EXPECT_EQ(DoorModeOf(*d), CDoor::MODE_IDLE);
    CPathFollower::Find(*d)->m_pPath = nullptr;
}

TEST_F(DoorTest, ADoorWithoutAPathChangesStateButDoesNotMove)
{
    CDoor* d = Door("*DSta = 1", false);
    EXPECT_EQ(d->OpenDoor(), 1);
    d->Update(0.1f);
    d->Update(0.1f);
    // With no path there is no end to arrive at, so the mode is still MODE_OPEN after two frames.
    EXPECT_EQ(DoorModeOf(*d), CDoor::MODE_OPEN);
    EXPECT_EQ(d->m_Position, vector3(0.0f, 0.0f, 0.0f));
}

// ---- Save points ---------------------------------------------------------------

namespace
{
class SavePointTest : public GameHistoryTest
{
protected:
    SavePointTest()
    {
        m_Level.m_pWorldActor = &m_World;
        m_Deity.m_Act         = 2;
        m_Deity.m_Scene       = 4;
        m_Level.m_pDeity      = &m_Deity;
    }
    ~SavePointTest() override
    {
        // m_World and m_Deity are declared after m_Level and so are destroyed before it; the level
        // has to let go of them here.
        m_Level.m_pWorldActor = nullptr;
        m_Level.m_pDeity      = nullptr;
        m_Level.DeleteActors();
    }
    CSavePoint* SavePoint(const char* properties)
    {
        CSavePoint* s = new CSavePoint;
        ParseDoorOrSave(*s, properties);
        m_Level.AddActor(s, nullptr);
        s->Setup();
        return s;
    }
    void Say(CSavePoint& s, const char* text) { s.HandleCause(CAUSE_NAME, nullptr, text); }

    // The level before the game object, as the game makes them.
    CCorvaneLevel               m_Level;
    CCorvaneGame                m_Corvane;
    ScopedGlobal<CCorvaneGame*> m_InstalledCorvane{g_CorvaneGame, &m_Corvane};
    CActor                      m_World;
    CCorvaneDeity               m_Deity;
};
} // namespace

TEST_F(SavePointTest, SaveRecordsActSceneAndPointAndPushesTheMenu)
{
    // Each pair is an item's number and its maximum. Item 13 can hold 3 at most, so the point
    // number 5 below is stored as 3, while act 2 and scene 4 fit under 9.
    CHistory*   game = AddHistory("Game.hst", 16, {{11, 9}, {12, 9}, {13, 3}});
    CSavePoint* s    = SavePoint("*SP = 5 *L = \"$/Data/Levels/Arena/Arena.atr\" *Pos = { 0, 0, 0 }");
    Say(*s, "jump");
    EXPECT_EQ(game->Item(13).m_Value, 0) << "another name only reaches the links";
    EXPECT_TRUE(m_Game.m_PushRequest.m_FileName.empty());
    // Some text to start with, so that the empty one found afterwards is seen to have been written
    // by the save.
    m_Corvane.m_SaveLocationText = "Before";
    Say(*s, "SaVe");
    // Items 11, 12 and 13 counted from 1: the three the saved game packs.
    EXPECT_EQ(game->Item(10).m_Value, 0);
    EXPECT_EQ(game->Item(11).m_Value, 2);
    EXPECT_EQ(game->Item(12).m_Value, 4);
    EXPECT_EQ(game->Item(13).m_Value, 3) << "clamped to the item's maximum";
    EXPECT_EQ(m_Corvane.m_SaveName, "$/Data/Levels/Arena/Arena.atr");
    EXPECT_EQ(m_Corvane.m_SaveLocationText, "") << "the title's text: none without text groups";
    const CGame::CLevelCreationInfo& r = m_Game.m_PushRequest;
    EXPECT_EQ(r.m_FileName, x_std::string("$/Data/Levels/menus/InGameSave/InGameSave.atr"));
    EXPECT_TRUE(r.m_AllowsOthersToRender);
    EXPECT_FALSE(r.m_AllowsOthersToUpdate);
    EXPECT_FALSE(r.m_LoadingScreen);
    EXPECT_TRUE(r.m_Reload);
    EXPECT_TRUE(r.m_Rendered);
    EXPECT_TRUE(r.m_Updated);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SavePointTest, NothingWithoutAWorldActorOrDeityAndAWarningWithoutTheHistory)
{
    CHistory*   game = AddHistory("Game.hst", 16);
    CSavePoint* s    = SavePoint("*SP = 1");
    // The deity is missing the first time and the world actor the second, so each is shown to be
    // needed by itself.
    m_Level.m_pDeity = nullptr;
    Say(*s, "save");
    m_Level.m_pDeity      = &m_Deity;
    m_Level.m_pWorldActor = nullptr;
    Say(*s, "save");
    EXPECT_EQ(game->Item(13).m_Value, 0);
    EXPECT_TRUE(m_Game.m_PushRequest.m_FileName.empty());
    m_Level.m_pWorldActor = &m_World;
    // A history too short for item 13 records nothing, with a warning; the
    // menu still opens.
    delete m_Game.m_pHistories;
    m_Game.m_pHistories = new CHistories;
    CHistory* shorter   = AddHistory("Game.hst", 12);
    Say(*s, "save");
    // Item 11 exists in a history of 12, but it stays 0: the save writes the three items together
    // or not at all.
    EXPECT_EQ(shorter->Item(11).m_Value, 0);
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_FALSE(m_Game.m_PushRequest.m_FileName.empty());
    delete m_Game.m_pHistories;
    m_Game.m_pHistories = new CHistories;
    // Emptied so that the last check sees a new request and not the one made above.
    m_Game.m_PushRequest.m_FileName.clear();
    Say(*s, "save");
    EXPECT_EQ(Warnings().size(), 1u) << "no game history";
    EXPECT_FALSE(m_Game.m_PushRequest.m_FileName.empty());
}

TEST_F(SavePointTest, EndOfLevelSetsCounterOneAndExitsKeepTheirData)
{
    CSavePoint* ends  = SavePoint("*EOL = 1 *SP = 2 *w_tn = 7");
    CSavePoint* plain = SavePoint("");
    EXPECT_EQ(ActorChannels::ChannelValue(*ends, CSavePoint::COUNTER_END_OF_LEVEL), 1.0f);
    EXPECT_EQ(ActorChannels::ChannelValue(*plain, CSavePoint::COUNTER_END_OF_LEVEL), 0.0f);
    EXPECT_EQ(ends->m_SP, 2);
    EXPECT_EQ(ends->m_Title.m_Number, 7);

    CLevelExitObject exit;
    ParseDoorOrSave(exit, "*Radi = 2.5 *Heit = 3 *LvlN = \"$/Data/Levels/Begin/Begin.atr\" *Pos = { 1, 2, 3 }");
    EXPECT_EQ(exit.m_Radi, 2.5f);
    EXPECT_EQ(exit.m_Heit, 3.0f);
    EXPECT_EQ(exit.m_LvlN, x_std::string("$/Data/Levels/Begin/Begin.atr"));
    // Neither this object nor the region below has been added to a level, yet each is at the front
    // of its class's global list.
    EXPECT_EQ(CInlineGlobalLister<CLevelExitObject>::Front(), &exit);
    CFallDeathRegion fall;
    ParseDoorOrSave(fall, "*Pos = { 0, -10, 0 }");
    EXPECT_EQ(CInlineGlobalLister<CFallDeathRegion>::Front(), &fall);
}
