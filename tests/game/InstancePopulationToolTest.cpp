// The instance population tool in a running level: copies, moves, deletes,
// placed copies and light edits kept as modifications, the starter menu, and
// "ActorTool.ati" written to the output folder and read back as an instance
// file with the same actors.
#include "devtools/InstancePopulationTool.h"

#include "actors/ActorTypeInfo.h"
#include "data/GameServices.h"
#include "devtools/DebugDemon.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "lib/MemoryFiles.h"
#include "lib/TempDir.h"
#include "support/ScopedGlobals.h"
#include "world/Light.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
using CTool         = CInstancePopulationTool;
using CModification = CInstancePopulationTool::CModification;

class CToolGame : public CGame
{
public:
    CToolGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

class InstanceToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
        HOST_Config().outDir = m_Out.Path().c_str();
        CTool::ForgetModifications();
        Add("$/Types/Crate.atr", "*Actor = \"$/Types/Crate.atr\" { *Actor_Code = \"Actor\" }\n");
        Add("$/Levels/L.atr",
            "*Actor = \"$/Levels/L.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/L.ati\" }\n");
        Add("$/Levels/L.ati", "*Actor = \"$/Types/Crate.atr\" { *name = \"A\" *Pos = { 1.0, 0.0, 0.0 } }\n"
                              "*Actor = \"$/Types/Crate.atr\" { *name = \"B\" *Pos = { 2.0, 0.0, 0.0 } }\n"
                              "*Actor = \"$/Types/Crate.atr\" { *name = \"C\" *Pos = { 3.0, 0.0, 0.0 } }\n");
        m_Level = Load("$/Levels/L.atr");
        m_Game.PushLevel(m_Level, false, false);
        m_Tool = new CTool(CJoystick());
        m_Level->SpawnActor(m_Tool, nullptr);
        ASSERT_NE(CTool::Demon(), nullptr);
    }
    void TearDown() override
    {
        CTool::ForgetModifications();
        HOST_ResetConfig();
    }
    void    Add(const char* name, const std::string& text) { m_Files.Add(GameServices::DataFileName(name), text); }
    CLevel* Load(const char* name)
    {
        CLevel* level = new CLevel;
        level->Load(GameServices::DataFileName(name));
        return level;
    }
    CActor* Named(const CLevel& level, const char* name) const
    {
        CActor* found = nullptr;
        level.ForEachActor(
            [&](CActor* a)
            {
                if (a->m_DebugName == name && !a->HasEnded())
                    found = a;
            });
        return found;
    }
    // Puts the demon just behind the actor, looking at it (null: looking
    // away from everything).
    void Target(CActor* actor)
    {
        CDebugDemon* demon = CTool::Demon();
        demon->SetPosition(actor ? actor->m_Position + vector3(0.0f, 0.0f, 0.5f) : vector3(0.0f, 0.0f, -1000.0f));
        demon->SetRotations(0.0f, 0.0f, 0.0f);
    }
    std::string Saved() const
    {
        std::ifstream      in(m_Out / "ActorTool.ati");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir     m_Out;
    MemoryFiles m_Files;
    CToolGame   m_Game;
    CLevel*     m_Level = nullptr;
    CTool*      m_Tool  = nullptr;
    ScopedGame  m_Installed{m_Game};
};
} // namespace

TEST(InstanceToolModification, RecordsKeepTheFirstStartingValuesAndNameTheirStatus)
{
    CActor a;
    a.SetPosition(1.0f, 2.0f, 3.0f);
    CModification m;
    m.SetupActorAsMoved(nullptr);
    EXPECT_EQ(m.GetActor(), nullptr);
    m.SetupActorAsMoved(&a);
    a.SetPosition(5.0f, 0.0f, 0.0f);
    m.SetupActorAsMoved(&a); // a second move keeps the first start
    vector3 start, now;
    m.GetOriginalPosition(start);
    m.GetPosition(now);
    EXPECT_EQ(start, vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(now, vector3(5.0f, 0.0f, 0.0f));

    CActor other;
    m.SetupActorAsMoved(&other); // names another actor: left alone
    EXPECT_EQ(m.GetActor(), &a);

    CModification copied;
    copied.SetupActorAsCopied(&other);
    copied.SetupActorAsDeleted(&other); // a copy is never turned into a deletion
    EXPECT_EQ(copied.GetStatus(), CModification::STATUS_COPIED);

    const char* texts[] = {"Invalid", "Moved", "Deleted", "Copied"};
    EXPECT_STREQ(CModification().GetStatusString(), texts[0]);
    EXPECT_STREQ(m.GetStatusString(), texts[1]);
    EXPECT_STREQ(copied.GetStatusString(), texts[3]);
}

TEST_F(InstanceToolTest, SavedChangesLoadBackAsAnInstanceFileWithTheSameActors)
{
    // Move A and turn it a quarter turn.
    Target(Named(*m_Level, "A"));
    m_Tool->HandleMoveActor();
    CActor* a = Named(*m_Level, "A");
    a->SetPosition(5.0f, 0.0f, 1.0f);
    a->SetRotations(0.0f, X_PI / 2.0f, 0.0f);
    m_Tool->HandleDropActor();
    // Copy B and move the copy.
    CActor* b = Named(*m_Level, "B");
    Target(b);
    m_Tool->HandleCopyActor();
    ASSERT_EQ(CTool::m_modifications.size(), 2u);
    CActor* copy = CTool::m_modifications.back()->GetActor();
    ASSERT_NE(copy, b);
    EXPECT_EQ(copy->m_Position, b->m_Position);
    EXPECT_EQ(CTool::Demon()->Host(), copy);
    copy->SetPosition(7.0f, 0.0f, 0.0f);
    m_Tool->HandleDropActor();
    // Delete C: it leaves the level but is kept with its record.
    Target(Named(*m_Level, "C"));
    m_Tool->HandleDeleteActor();
    EXPECT_EQ(Named(*m_Level, "C"), nullptr);
    ASSERT_EQ(CTool::m_modifications.size(), 3u);

    m_Tool->HandleSaveModifications();
    const std::string text = Saved();
    EXPECT_NE(text.find("*Operation = \"Moved\""), std::string::npos) << text;
    EXPECT_NE(text.find("*Operation = \"Copied\""), std::string::npos);
    EXPECT_NE(text.find("*Operation = \"Deleted\""), std::string::npos);
    EXPECT_NE(text.find("*OriginalPosition"), std::string::npos);
    EXPECT_NE(text.find("90."), std::string::npos); // the quarter turn in degrees
    EXPECT_NE(m_Tool->Status().find("'ActorTool.ati'"), std::string::npos);

    // The file as a level's instance file gives the same actors.
    Add("$/Levels/Tool.atr",
        "*Actor = \"$/Levels/Tool.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/Tool.ati\" }\n");
    Add("$/Levels/Tool.ati", text);
    // The game owns it, so that its types go with it (a level deleted
    // behind the game's back leaves them to the next test).
    CLevel* loaded = Load("$/Levels/Tool.atr");
    m_Game.PushLevel(loaded, false, false);
    struct
    {
        const char* name;
        vector3     position;
    } expected[] = {{"A", {5.0f, 0.0f, 1.0f}}, {"B", {7.0f, 0.0f, 0.0f}}, {"C", {3.0f, 0.0f, 0.0f}}};
    int count    = 0;
    loaded->ForEachTopActorDeep([&count](CActor*) { ++count; });
    EXPECT_EQ(count, 5); // the world actor, the three blocks and the memory bar
    for (const auto& e : expected)
    {
        CActor* actor = Named(*loaded, e.name);
        ASSERT_NE(actor, nullptr) << e.name;
        EXPECT_EQ(actor->m_Position, e.position) << e.name;
        EXPECT_STREQ(actor->ActorTypeInfo()->Name(), Named(*m_Level, "A")->ActorTypeInfo()->Name());
    }
    radian3 r;
    Named(*loaded, "A")->GetRotations(&r);
    EXPECT_NEAR(r.yaw, X_PI / 2.0f, 1e-4f);
}

TEST_F(InstanceToolTest, DeletingUndoesCopiesAndTurnsMovesIntoDeletions)
{
    CActor* a = Named(*m_Level, "A");
    Target(a);
    m_Tool->HandleMoveActor();
    a->SetPosition(9.0f, 0.0f, 0.0f);
    Target(a);
    m_Tool->HandleDeleteActor();
    ASSERT_EQ(CTool::m_modifications.size(), 1u);
    CModification* m = CTool::m_modifications.front();
    EXPECT_EQ(m->GetStatus(), CModification::STATUS_DELETED);
    vector3 start;
    m->GetOriginalPosition(start);
    EXPECT_EQ(start, vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(a->m_pLevel, nullptr);
    EXPECT_EQ(CTool::m_pActorBrush, nullptr);

    // A copy that is deleted leaves no trace.
    Target(Named(*m_Level, "B"));
    m_Tool->HandleCopyActor();
    CActor* copy = CTool::m_pActorBrush->GetActor();
    copy->SetPosition(2.0f, 0.0f, 5.0f); // off B, which the demon would see first
    Target(copy);
    m_Tool->HandleDeleteActor();
    EXPECT_EQ(CTool::m_modifications.size(), 1u);
    EXPECT_TRUE(copy->HasEnded());

    // Without a target nothing changes.
    Target(nullptr);
    m_Tool->HandleDeleteActor();
    EXPECT_EQ(m_Tool->Status(), "No actor was selected - find an actor");
}

TEST_F(InstanceToolTest, APlacedCopyTakesTheBrushPositionButItsStartingRotationAndScale)
{
    CActor* b = Named(*m_Level, "B");
    m_Tool->HandlePlaceActor();
    EXPECT_EQ(m_Tool->Status(), "No actor brush was selected - find an actor");
    Target(b);
    m_Tool->HandleMoveActor();
    b->SetPosition(4.0f, 1.0f, 0.0f);
    b->SetRotations(0.0f, 1.0f, 0.0f);
    b->SetScale(2.0f, 2.0f, 2.0f);
    m_Tool->HandlePlaceActor();
    CActor* placed = CTool::m_pActorBrush->GetActor();
    ASSERT_NE(placed, b);
    EXPECT_EQ(placed->m_Position, vector3(4.0f, 1.0f, 0.0f));
    EXPECT_EQ(placed->m_Scale, vector3(1.0f, 1.0f, 1.0f));
    radian3 r;
    placed->GetRotations(&r);
    EXPECT_EQ(r.yaw, 0.0f);
    EXPECT_EQ(CTool::m_pActorBrush->GetStatus(), CModification::STATUS_COPIED);
    EXPECT_EQ(CTool::Demon()->Host(), placed);
}

TEST_F(InstanceToolTest, TheMenuShowsWhatAppliesAndEditsALight)
{
    auto active = [this](int choice) { return !m_Tool->Item(choice)->IsHidden(); };
    EXPECT_TRUE(active(CTool::CHOICE_COPY));
    EXPECT_FALSE(active(CTool::CHOICE_PLACE_COPY));
    EXPECT_FALSE(active(CTool::CHOICE_SAVE)); // nothing to save yet
    EXPECT_EQ(m_Tool->Prompt(), "Find an actor");

    // Accepting the focused choice acts and refreshes the menu.
    Target(Named(*m_Level, "A"));
    m_Tool->ChangeFocus(m_Tool->Item(CTool::CHOICE_MOVE));
    EXPECT_EQ(m_Tool->HandleButtonsJustPressed(0x1000, 0x1000), 1);
    EXPECT_TRUE(active(CTool::CHOICE_PLACE_COPY));
    EXPECT_FALSE(active(CTool::CHOICE_COPY));
    EXPECT_TRUE(active(CTool::CHOICE_SAVE));
    EXPECT_EQ(m_Tool->Prompt(), "Place a copy or drop actor");
    EXPECT_FALSE(m_Tool->FinalFocus()->IsHidden());
    m_Tool->HandleDropActor();

    // A light's colours and intensity follow the menu values.
    CLight* light      = static_cast<CLight*>(CLight::MakeDynamicPointLight());
    light->m_TypeFlags = 0x2000;
    light->SetColor(fcolor3(1.0f, 0.5f, 0.0f));
    light->SetStrength(2.0f);
    light->SetPosition(0.0f, 0.0f, -20.0f); // clear of the tool's own rows
    m_Level->SpawnActor(light, nullptr);
    Target(light);
    m_Tool->HandleModifyActor();
    m_Tool->UpdateMenuChoices();
    EXPECT_TRUE(active(CTool::CHOICE_DONE_MODIFYING));
    EXPECT_FALSE(active(CTool::CHOICE_MOVE));
    // The colour group follows its "Color..." row; its first row is red.
    CWidget* group = static_cast<CWidget*>(m_Tool->GetChild(8));
    CWidget* red   = static_cast<CWidget*>(group->GetChild(0));
    EXPECT_FALSE(group->IsHidden());
    m_Tool->ChangeFocus(red);
    m_Tool->HandleButtonsJustPressed(0x10, 0x10); // L1 counts as left
    m_Tool->Update(0.1f);
    EXPECT_NEAR(light->Color().r, 254.0f / 255.0f, 1e-6f);
    EXPECT_EQ(light->Strength(), 2.0f);
    m_Tool->HandleDoneModifyingActor();
    EXPECT_TRUE(group->IsHidden());
}

TEST_F(InstanceToolTest, SavingNothingWritesNothingAndTheStarterMenuStopsTheTool)
{
    m_Tool->HandleSaveModifications();
    EXPECT_EQ(m_Tool->Status(), "");
    EXPECT_EQ(Saved(), "");

    // With the tool's demon alive the starter offers to stop it; accepting
    // makes the tool quit at its next update, demon and all.
    CInstanceToolStarterDebugMenu starter{CJoystick()};
    EXPECT_STREQ(starter.FinalFocus()->m_Text.c_str(), "Stop demon");
    CActor* demon = CTool::Demon();
    starter.HandleAccept();
    EXPECT_TRUE(CTool::m_bQuit);
    m_Tool->Update(0.1f);
    EXPECT_TRUE(m_Tool->HasEnded());
    EXPECT_TRUE(demon->HasEnded());
    EXPECT_EQ(CTool::Demon(), nullptr);
    CInstanceToolStarterDebugMenu again{CJoystick()};
    EXPECT_STREQ(again.FinalFocus()->m_Text.c_str(), "Start demon");
}
