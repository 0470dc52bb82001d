// Links on a loaded level that read the actors' own records through the
// default link services: the mode name, the animation loop, the last spawned
// actor and the machine parts of a weld. Every link block is read from plain
// and from compiled instance text; the trigger-name event reports what each
// link chose as its target and source.
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/x_printf.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "links/LinkServices.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A named cause that reached an actor, with the actor it came from.
struct Heard
{
    const CActor* target;
    const CActor* source;
    std::string   name;
    bool          operator==(const Heard&) const = default;
};
std::vector<Heard> s_Heard;

// Keeps the names that events raise on it; the "go" names are the test's own
// triggers.
class CListener : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        const char* name = static_cast<const char*>(data);
        if (cause == 6 && name && std::strncmp(name, "go", 2) != 0)
            s_Heard.push_back({this, other, name});
        CActor::HandleCause(cause, other, data);
    }
};

class CRecordsGame : public CGame
{
public:
    CRecordsGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override
    {
        if (name && std::string(name) == "Listener")
            return new CListener;
        return CGame::CreateActor(name);
    }
};

// A link on the named trigger whose one event (or conditional and event)
// is the given text.
std::string On(const std::string& trigger, const std::string& body)
{
    return "  *Link = \"L\" { *Cause = \"c_n\" { *Name = \"" + trigger + "\" } " + body + " }\n";
}
std::string Tell(const std::string& name, const std::string& keys)
{
    return "*Event = \"_nam\" { *Name = \"" + name + "\" " + keys + " }";
}

// Base (id 1) drives Arm (id 2) once welded; Walker (id 3) walks, runs and
// spawns; Probe (id 4) names the others by id.
const std::string Instances =
    "*Actor = \"$/Types/Part.atr\" { *name = \"Base\" *Id = 1\n" +
    On("go-weld", "*Event = \"_att\" { *e_id = 2 *Type = 0 }") + On("go-10", Tell("t10", "*e_t = 10")) +
    On("go-s10", Tell("s10", "*e_s = 10")) + "}\n" + "*Actor = \"$/Types/Part.atr\" { *name = \"Arm\" *Id = 2\n" +
    On("go-9", Tell("t9", "*e_t = 9")) + On("go-s9", Tell("s9", "*e_s = 9")) + "}\n" +
    "*Actor = \"$/Types/Walker.atr\" { *name = \"Walker\" *Id = 3\n" +
    "  *Link = \"L\" { *Cause = \"c_mc\" { *Old = \"Walk\" *New = \"Run\" } " + Tell("walk-to-run", "") + " }\n" +
    "  *Link = \"L\" { *Cause = \"c_mc\" { *New = \"walk\" } " + Tell("to-walk", "") + " }\n" +
    On("go-mode", Tell("in-run", "*Mode = \"RUN\"") + " " + Tell("in-walk", "*Mode = \"walk\"") + " " +
                      Tell("loop-1", "*e_l = 1") + " " + Tell("loop-up-to-1", "*e_l = -1")) +
    On("go-md", "*Event = \"d_md\" { *C = 0 *M = \"RUN\" } " + Tell("md-c0-upper", "")) +
    On("go-md", "*Event = \"D_MD\" { *C = 0 *M = \"run\" } " + Tell("md-c0-lower", "")) +
    On("go-md", "*Event = \"d_md\" { *C = 1 *M = \"RUN\" } " + Tell("md-c1-upper", "")) +
    On("go-md", "*Event = \"D_MD\" { *C = 1 *M = \"run\" } " + Tell("md-c1-lower", "")) +
    On("go-spawn", "*Event = \"_spa\" { *act = \"$/Types/Part.atr\" }") + On("go-7", Tell("t7", "*e_t = 7")) +
    On("go-s7", Tell("s7", "*e_s = 7")) + "}\n" + "*Actor = \"$/Types/Part.atr\" { *name = \"Probe\" *Id = 4\n" +
    On("go-8", Tell("t8", "*e_t = 8 *e_id = 3")) + On("go-s8", Tell("s8", "*e_id = 3 *e_s = 8")) +
    On("go-11", Tell("t11", "*e_t = 11 *e_id = 2")) + On("go-s11", Tell("s11", "*e_id = 2 *e_s = 11")) +
    On("go-12", Tell("t12", "*e_t = 12 *e_id = 1")) + On("go-s12", Tell("s12", "*e_id = 1 *e_s = 12")) + "}\n";

class ActorRecordLinks : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
        s_Heard.clear();
        m_Services.emplace(nullptr); // the game's own answers
        m_GameScope.emplace(m_Game);
        Type("$/Types/Part.atr", "*Actor_Code = \"Listener\"");
        Type("$/Types/Walker.atr", "*Actor_Code = \"Listener\" *UserModes[2] = { \"Walk\", \"Run\" }");
        Type("$/Levels/L.atr", "*Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/L.ati\"");
        if (GetParam())
        {
            std::vector<unsigned char> bytes;
            std::string                error;
            ASSERT_TRUE(PROP_Compile(Instances, "ati", bytes, error)) << error;
            m_Files.Add(GameServices::DataFileName("$/Levels/L.ati"), bytes);
        }
        else
            m_Files.Add(GameServices::DataFileName("$/Levels/L.ati"), Instances);
        m_Level = std::make_unique<CLevel>();
        m_Level->Load(GameServices::DataFileName("$/Levels/L.atr"));
        for (int id = 1; id <= 4; id++)
            ASSERT_NE(m_Level->ActorById(id), nullptr) << id;
        s_Heard.clear();
    }
    void TearDown() override
    {
        m_Level.reset();
        m_GameScope.reset();
        m_Services.reset();
    }
    void Type(const char* name, const std::string& body)
    {
        m_Files.Add(GameServices::DataFileName(name), std::string("*Actor = \"") + name + "\" {\n" + body + "\n}\n");
    }
    CActor* Id(int id) { return m_Level->ActorById(id); }
    // Raises the trigger on the actor and answers what it made heard.
    std::vector<Heard> Fire(int id, const char* trigger)
    {
        s_Heard.clear();
        Id(id)->HandleCause(6, nullptr, trigger);
        return s_Heard;
    }
    std::vector<std::string> Said()
    {
        std::vector<std::string> names;
        for (const Heard& h : s_Heard)
            names.push_back(h.name);
        s_Heard.clear();
        return names;
    }

    MemoryFiles                       m_Files;
    CRecordsGame                      m_Game;
    std::unique_ptr<CLevel>           m_Level;
    std::optional<ScopedLinkServices> m_Services;
    std::optional<ScopedGame>         m_GameScope;
};

using Names = std::vector<std::string>;
} // namespace

TEST_P(ActorRecordLinks, ModeFilterModeChangeCauseAndModeConditional)
{
    CActor* walker = Id(3);
    walker->SetMode("Walk"); // it may begin in its first mode
    Said();
    walker->HandleCause(6, nullptr, "go-mode");
    // No mesh: loop 0, which passes "up to 1" and not "exactly 1".
    EXPECT_EQ(Said(), (Names{"in-walk", "loop-up-to-1"}));
    walker->HandleCause(6, nullptr, "go-md");
    EXPECT_EQ(Said(), (Names{"md-c1-upper", "md-c1-lower"}));

    ASSERT_EQ(walker->SetMode("Run"), 1);
    EXPECT_EQ(Said(), Names{"walk-to-run"});
    walker->HandleCause(6, nullptr, "go-mode");
    EXPECT_EQ(Said(), (Names{"in-run", "loop-up-to-1"}));
    walker->HandleCause(6, nullptr, "go-md");
    EXPECT_EQ(Said(), (Names{"md-c0-upper", "md-c0-lower"}));

    // Back to walking fires only the link whose "New" is Walk.
    ASSERT_EQ(walker->SetMode("Walk"), 1);
    EXPECT_EQ(Said(), Names{"to-walk"});
    ASSERT_EQ(walker->SetMode("Run"), 1);
    EXPECT_EQ(Said(), Names{"walk-to-run"});
}

TEST_P(ActorRecordLinks, SpawnedActorKinds)
{
    CActor* walker = Id(3);
    CActor* probe  = Id(4);
    // Before any spawn the kinds name nobody.
    for (const char* trigger : {"go-7", "go-s7"})
        EXPECT_TRUE(Fire(3, trigger).empty()) << trigger;
    for (const char* trigger : {"go-8", "go-s8"})
        EXPECT_TRUE(Fire(4, trigger).empty()) << trigger;

    Fire(3, "go-spawn");
    const CLastSpawnedActor* record = CLastSpawnedActor::Find(*walker);
    ASSERT_NE(record, nullptr);
    CActor* kid = record->m_Actor.get();
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(Fire(3, "go-7"), (std::vector<Heard>{{kid, walker, "t7"}}));
    EXPECT_EQ(Fire(3, "go-s7"), (std::vector<Heard>{{walker, kid, "s7"}}));
    EXPECT_EQ(Fire(4, "go-8"), (std::vector<Heard>{{kid, probe, "t8"}}));
    EXPECT_EQ(Fire(4, "go-s8"), (std::vector<Heard>{{walker, kid, "s8"}}));
}

TEST_P(ActorRecordLinks, MachinePartKindsOverAWeld)
{
    CActor* base  = Id(1);
    CActor* arm   = Id(2);
    CActor* probe = Id(4);
    // Unconnected top actors have neither drivers, parents nor driven parts.
    const std::pair<int, const char*> unwelded[] = {{2, "go-9"},  {2, "go-s9"},  {1, "go-10"}, {1, "go-s10"},
                                                    {4, "go-11"}, {4, "go-s11"}, {4, "go-12"}, {4, "go-s12"}};
    for (const auto& [id, trigger] : unwelded)
        EXPECT_TRUE(Fire(id, trigger).empty()) << trigger;

    Fire(1, "go-weld");
    ASSERT_EQ(arm->DrivingMachinePart(), base);
    ASSERT_EQ(base->DrivenMachinePart(0), arm);
    EXPECT_EQ(Fire(2, "go-9"), (std::vector<Heard>{{base, arm, "t9"}}));
    EXPECT_EQ(Fire(2, "go-s9"), (std::vector<Heard>{{arm, base, "s9"}}));
    EXPECT_EQ(Fire(1, "go-10"), (std::vector<Heard>{{arm, base, "t10"}}));
    EXPECT_EQ(Fire(1, "go-s10"), (std::vector<Heard>{{base, arm, "s10"}}));
    EXPECT_EQ(Fire(4, "go-11"), (std::vector<Heard>{{base, probe, "t11"}}));
    EXPECT_EQ(Fire(4, "go-s11"), (std::vector<Heard>{{arm, base, "s11"}}));
    EXPECT_EQ(Fire(4, "go-12"), (std::vector<Heard>{{arm, probe, "t12"}}));
    EXPECT_EQ(Fire(4, "go-s12"), (std::vector<Heard>{{base, arm, "s12"}}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompiled, ActorRecordLinks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Compiled" : "Plain"; });
