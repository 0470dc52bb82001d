// Levels built from type and instance files held in memory: the load order,
// every instance-file entry kind in plain and compiled form, the three update
// passes, the render phases, and standby, pending and asynchronous levels
// over several frames.
#include "game/level/Level.h"

#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "game/PreCacheManager.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "support/ParticleEffects.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Filled by all recorders of a test, so it shows their order relative to each other; tests clear
// it to look at a single step.
std::vector<std::string> s_LevelLog;
std::vector<std::string> s_LevelPrinted;
void                     CaptureLevel(const char* text) { s_LevelPrinted.push_back(text); }

// Looks for the text inside each captured line, so a test can name the part of a message that
// matters.
bool Printed(const std::string& text)
{
    for (const std::string& p : s_LevelPrinted)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}

// Logs its updates and drawing with the level's render phase; its order
// comes from its name's first character: '-' first pass, '+' last pass.
class CRecorder : public CActor
{
public:
    // The time step is logged with two decimals, which is enough to tell scaled from unscaled
    // time: a step of 1 at half speed gives "z 0.50", and "real 1.00" for an actor on real time.
    void Update(float dt) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.2f", m_DebugName.c_str(), dt);
        s_LevelLog.push_back(text);
        CActor::Update(dt);
    }
    // Logs instead of drawing and does not call the base, so a recorder needs no mesh or graphics.
    // The phase is read from the level, so the actor has to be in one.
    void Render() override
    {
        s_LevelLog.push_back("draw " + std::string(m_DebugName.c_str()) + " " +
                             std::to_string(m_pLevel->m_RenderPhase));
    }
    void Begin() override
    {
        s_LevelLog.push_back("begin " + std::string(m_DebugName.c_str()));
        CActor::Begin();
    }
    // For a level cause the payload is one int, the kind of change: 128 when the level goes to
    // standby, 256 when it comes back.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_LEVEL && data)
            s_LevelLog.push_back(std::string(m_DebugName.c_str()) + " level " + std::to_string(*(const int*)data));
        CActor::HandleCause(cause, other, data);
    }
};

class CLevelGame : public CGame
{
public:
    CLevelGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    // Adds one actor code to those of the game, so a type file with *Actor_Code = "Recorder" makes
    // a recorder. Other names, and null, go on to the base.
    CActor*     CreateActor(const char* name) override
    {
        if (name && std::string(name) == "Recorder")
            return new CRecorder;
        return CGame::CreateActor(name);
    }
};

// Gives the binary form of an instance file. A compile error fails the test with the compiler's
// own message, but the function still returns and the level then loads whatever was written.
std::vector<unsigned char> Compile(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string                error;
    EXPECT_TRUE(PROP_Compile(text, "ati", out, error)) << error;
    return out;
}

// Counts from 0, where 0 is usually the world actor, and returns null when the list is shorter.
CActor* CLevelTopActor(const CLevel& level, int n)
{
    CActor* a = level.m_TopActors.first();
    while (a && n--)
        a = CLevel::CTopActors::next(a);
    return a;
}

// Types and instance files live in m_Files and are read through the normal load. Members are
// destroyed in reverse order: the game is uninstalled first, then the levels go, while the game
// object and the files still exist.
class LevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DMAMAN_ForceTasksFinished();
        // Warnings are kept in a global list, and some tests count them, so leftovers of an
        // earlier test have to go.
        CRunTimeWarningsDebugMenu::Clear();
        s_LevelLog.clear();
        s_LevelPrinted.clear();
        x_SetPrintCapture(CaptureLevel);
        // Types of the recorder class, one a prop.
        Type("$/Types/Rec.atr", "*Actor_Code = \"Recorder\"");
        Type("$/Types/Prop.atr", "*Actor_Code = \"Prop\"");
    }
    void TearDown() override { x_SetPrintCapture(nullptr); }
    // Wraps the body in the block a type file needs: *Actor = "name" { body }. The stored name
    // goes through DataFileName just as the loads do, so that the two match.
    void Type(const char* name, const std::string& body)
    {
        m_Files.Add(GameServices::DataFileName(name), std::string("*Actor = \"") + name + "\" {\n" + body + "\n}\n");
    }
    void File(const char* name, const std::string& text) { m_Files.Add(GameServices::DataFileName(name), text); }
    // A level whose type lists one instance file of that text.
    CLevel* Level(const std::string& instances, bool compiled = false)
    {
        Type("$/Levels/L.atr", "*Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/L.ati\"");
        if (compiled)
            m_Files.Add(GameServices::DataFileName("$/Levels/L.ati"), Compile(instances));
        else
            File("$/Levels/L.ati", instances);
        CLevel* level = new CLevel;
        level->Load(GameServices::DataFileName("$/Levels/L.atr"));
        m_Levels.emplace_back(level);
        return level;
    }
    // The names come in the order in which the level visits its actors, with the world actor first
    // when the level has one.
    std::vector<std::string> Names(const CLevel& level)
    {
        std::vector<std::string> names;
        // The memory bar every game level carries is left out.
        level.ForEachActor(
            [&](CActor* a)
            {
                if (a->m_DebugName != "Memory bar")
                    names.push_back(a->m_DebugName.c_str());
            });
        return names;
    }

    MemoryFiles                          m_Files;
    CLevelGame                           m_Game;
    std::vector<std::unique_ptr<CLevel>> m_Levels;
    ScopedGame                           m_Installed{m_Game};
};
} // namespace

// The world actor is made from the level's own type and shows as "[Level]". It is a plain actor
// here, so the log has "begin" for the two recorders alone.
TEST_F(LevelTest, LoadMakesTheWorldActorPlacesInstancesThenSetsUpAndBeginsEveryActor)
{
    CLevel* level = Level("*Actor = \"$/Types/Rec.atr\" { *name = \"A\" *Pos = { 1.0, 2.0, 3.0 } }\n"
                          "*Actor = \"$/Types/Rec.atr\" { *name = \"B\" }\n");
    EXPECT_EQ(level->m_LoadState, LEVEL_LOADED);
    ASSERT_NE(level->m_pWorldActor, nullptr);
    EXPECT_EQ(level->m_Properties.m_LevelKind, LEVEL_KIND_GAME);
    EXPECT_EQ(Names(*level), (std::vector<std::string>{"[Level]", "A", "B"}));
    EXPECT_EQ(s_LevelLog, (std::vector<std::string>{"begin A", "begin B"}));
    // Goes over the world actor and the memory bar too, not just the recorders.
    level->ForEachActor(
        [](CActor* a)
        {
            EXPECT_TRUE(a->m_PrivateFlags & CActor::PRIVATE_SET_UP);
            EXPECT_TRUE(a->m_PrivateFlags & CActor::PRIVATE_BEGUN);
        });
    EXPECT_EQ(level->m_TopActors.last()->m_Position.x, 0.0f);
    EXPECT_TRUE(Printed("No pre-cache file found"));
}

TEST_F(LevelTest, ALoadReadsItsPreCacheListAndAReloadKeepsIt)
{
    Type("$/Types/Extra.atr", "*Actor_Code = \"Recorder\"");
    // The list is found by the level's file name: l.atr reads l.pcl. It names a type that no
    // instance uses, so finding that type in the list below can come from nothing but this file.
    File("y:/data/precachelists/l.pcl", "*PF = 1\n*PR = \"$/Types/Extra.atr\"\n*ST = \"F\"\n");
    CLevel* level = Level("*Actor = \"$/Types/Rec.atr\" { *name = \"A\" }\n");
    ASSERT_NE(level->m_pPreCacheManager, nullptr);
    const CActorTypeInfo* extra = m_Game.m_pActorTypeList->FindType(GameServices::DataFileName("$/Types/Extra.atr"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->m_pFirstLevel, level);
    EXPECT_TRUE(Printed("Actors           1 files")); // the list's statistics
    EXPECT_FALSE(Printed("No pre-cache file found"));

    CPreCacheManager* kept = level->m_pPreCacheManager;
    // Without clearing, the statistics of the first load would still be found and the check after
    // the reload would fail.
    s_LevelPrinted.clear();
    level->Reload(1);
    EXPECT_EQ(level->m_pPreCacheManager, kept);
    EXPECT_FALSE(Printed(" files ")); // not read again
    EXPECT_EQ(Names(*level), (std::vector<std::string>{"[Level]", "A"}));
}

TEST_F(LevelTest, BadLevelFilesLeaveAnEmptyLoadedLevel)
{
    // A load without a file still ends as LEVEL_LOADED. Other tests rely on this to get a working
    // level with no world actor in it.
    CLevel empty;
    empty.Load(nullptr);
    EXPECT_EQ(empty.m_LoadState, LEVEL_LOADED);
    EXPECT_TRUE(empty.IsEmpty());

    // The file can be read but has no *Actor block, so there is nothing to build. The load reports
    // it and ends as loaded and empty.
    File("$/Levels/Bad.atr", "*d_t = 2\n");
    CLevel bad;
    bad.Load(GameServices::DataFileName("$/Levels/Bad.atr"));
    EXPECT_EQ(bad.m_LoadState, LEVEL_LOADED);
    EXPECT_TRUE(bad.IsEmpty());
    EXPECT_TRUE(Printed("Level seems to be empty - perhaps it needs to be compiled."));
}

TEST_F(LevelTest, PropsTakeTypeDefaultsThenInstancePropertiesAndArePlacedAndUnplaced)
{
    // The distances are written plain and kept squared: 3 becomes 9 and the type's 9 becomes 81.
    // The first instance overrides the maximum with 6, which gives 36; its normal distance still
    // comes from the type.
    Type("$/Types/Crate.atr", "*Actor_Code = \"Prop\"\n*Actor_Variables = { *p_nd = 3.0 *p_md = 9.0 }");
    CLevel* level = Level("*Actor = \"$/Types/Crate.atr\" { *Pos = { 0.5, 0.0, 0.0 } *p_md = 6.0 }\n"
                          "*Actor = \"$/Types/Crate.atr\" { *Pos = { -0.5, 0.0, 0.0 } }\n");
    // Props are kept in a list of their own, in file order, so the index tells which instance is
    // which.
    ASSERT_EQ(level->m_Props.size(), 2u);
    const CProp& a = *level->m_Props[0];
    const CProp& b = *level->m_Props[1];
    EXPECT_FLOAT_EQ(a.m_NormalDrawDistanceSquared, 9.0f);
    EXPECT_FLOAT_EQ(a.m_MaximumDrawDistanceSquared, 36.0f); // the instance's own
    EXPECT_FLOAT_EQ(b.m_MaximumDrawDistanceSquared, 81.0f); // the type's
    // Set up with the level: grids over its limits, both props placed.
    ASSERT_NE(level->RenderOptimizer().Grids(), nullptr);
    EXPECT_NE(a.m_RenderGridHandle, nullptr);
    EXPECT_NE(b.m_RenderGridHandle, nullptr);
    // The count is global and may include props of others, so the test compares it with itself:
    // two fewer once the level is gone.
    const int count = CProp::m_TotalCount.m_Current;
    CCamera   camera;
    EXPECT_TRUE(level->RenderProps(&camera));
    EXPECT_FALSE(level->RenderProps(nullptr));
    // Deletes the level, and with it the props that a and b refer to, so neither is used after
    // this.
    m_Levels.clear();
    EXPECT_EQ(CProp::m_TotalCount.m_Current, count - 2);
}

TEST_F(LevelTest, InstanceEntriesInPlainAndCompiledForm)
{
    // The *Actors lines build a table of types: index 0 is Rec, 1 is Prop and 2 an entry whose
    // type could not be read. An *Actor whose name starts with a digit picks from that table. "12"
    // is past the end and "2" has no type, so neither is placed; "0x" is reported but still placed
    // as type 0.
    const std::string text = "*Level = \"x\"\n"
                             "*Actors = \"$/Types/Rec.atr\"\n"
                             "*Actors = \"$/Types/Prop.atr\"\n"
                             "*Actors = \"$/Types/Missing.atr\"\n"
                             "*Actor = \"0\" { *name = \"ByIndex\" *a_rn = \"Outer\" *Id = 1500 }\n"
                             "*Actor = \"0x\" { *name = \"Malformed\" }\n"
                             "*Actor = \"12\" { *name = \"OutOfRange\" }\n"
                             "*Actor = \"2\" { *name = \"NullType\" }\n"
                             "*Actor = \"1\" { *Pos = { 1.0, 1.0, 1.0 } }\n"
                             "*Actor = \"$/Types/Prop.atr\" { *Pos = { 2.0, 2.0, 2.0 } }\n"
                             "*Actor = \"$/Types/Rec.atr\" { *name = \"Nested\" *Vars = { *Pos = { 5.0, 0.0, 0.0 } }\n"
                             "    *Actor = \"$/Types/Rec.atr\" { *name = \"Child\" }\n"
                             "    *Link = \"grow\" { *Cause = \"c_se\" *Event = \"_sch\" { *C = 14 *V = 3.0 } }\n"
                             "    *Link = { *Cause = \"c_zz\" } *Junk = 1 }\n"
                             "*Path = { *Point = 1 }\n"
                             "*Bogus = 3\n"
                             "*Actor = \"$/Types/Rec.atr\" { *name = \"Last\" }\n";
    // The same expectations hold for both forms, so a reader changed for one has to be changed for
    // the other.
    for (bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "plain");
        // Cleared for each form, so that the compiled load has to print its own messages.
        CRunTimeWarningsDebugMenu::Clear();
        s_LevelPrinted.clear();
        CLevel* level = Level(text, compiled);
        // The nested block joins the level before its enclosing block.
        EXPECT_EQ(Names(*level),
                  (std::vector<std::string>{"[Level]", "ByIndex", "Malformed", "Child", "Nested", "Last"}));
        // One was placed by index and one by name; both routes lead to the same type.
        EXPECT_EQ(level->m_Props.size(), 2u);
        EXPECT_EQ(level->m_Props[1]->Position().x, 2.0f);
        // The nested block's parent would be an earlier actor whose run-time
        // name is the enclosing block's name; there is none.
        EXPECT_EQ(level->m_TopActors.size(), 7u); // with the memory bar
        // The table is indexed directly by id, so the single id 1500 makes it 1501 long and the
        // slots before it are null.
        EXPECT_EQ(level->m_ActorIds.size(), 1501u);
        EXPECT_EQ(level->ActorById(1500)->m_DebugName, "ByIndex");
        EXPECT_EQ(level->ActorById(1499), nullptr);
        EXPECT_EQ(level->FindActor("outer"), level->ActorById(1500));
        // Counting from 0: world actor, ByIndex, Malformed, Child, Nested. The position stands
        // inside a *Vars block and is read as if it stood in the instance itself.
        EXPECT_FLOAT_EQ(CLevelTopActor(*level, 4)->m_Position.x, 5.0f); // read through Vars
        // Its instance link ran when it began; the bad link is left out.
        EXPECT_FLOAT_EQ(CLevelTopActor(*level, 4)->m_Scale.x, 3.0f);
        EXPECT_TRUE(Printed("Error parsing links on actor: "));
        EXPECT_TRUE(Printed("Malformed non-numeric name in *Actor = 0x"));
        EXPECT_TRUE(Printed("Numeric name out of range in in *Actor = 12"));
        // Either spelling of the token is accepted, because the loop runs over the plain and the
        // compiled form.
        EXPECT_TRUE(Printed("Invalid token 'BOGUS'") || Printed("Invalid token 'Bogus'"));
        EXPECT_TRUE(Printed("Unable to read actor types"));
    }
}

// The second block has the *name "Holder" and no run-time name. Its child therefore goes not under
// the block it is written in, but under the earlier actor that carries "Holder" as its run-time
// name.
TEST_F(LevelTest, NestedBlocksFindTheirParentByRunTimeName)
{
    CLevel* level  = Level("*Actor = \"$/Types/Rec.atr\" { *name = \"Holder\" *a_rn = \"Holder\" }\n"
                            "*Actor = \"$/Types/Rec.atr\" { *name = \"Holder\"\n"
                            "    *Actor = \"$/Types/Rec.atr\" { *name = \"Child\" } }\n");
    CActor* holder = level->FindActor("Holder");
    ASSERT_NE(holder, nullptr);
    // Asserted first, because GetChild(0) below needs a child to return.
    ASSERT_EQ(holder->ChildCount(), 1u);
    EXPECT_EQ(holder->GetChild(0)->m_DebugName, "Child");
}

// A plain marker alone in the level's last instance file is found by its
// name, past an actor of a like name in an earlier file.
TEST_F(LevelTest, AMarkerInItsOwnInstanceFileIsFoundByName)
{
    Type("$/Types/Marker.atr", "*Actor_Code = \"Object\"");
    Type("$/Levels/M.atr", "*Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/First.ati\"\n"
                           "*ActorInstances = \"$/Levels/Skills.ati\"");
    File("$/Levels/First.ati", "*Actor = \"$/Types/Rec.atr\" { *name = \"Skills2\" }\n");
    File("$/Levels/Skills.ati", "*Actor = \"$/Types/Marker.atr\" { *name = \"Skills\" *a_rn = \"Skills\" }\n");
    // Built by hand, since the helper makes a level with a single instance file. The fixture takes
    // ownership before the load.
    CLevel* level = new CLevel;
    m_Levels.emplace_back(level);
    level->Load(GameServices::DataFileName("$/Levels/M.atr"));
    CActor* marker = level->FindActor("Skills");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->m_DebugName, "Skills");
    EXPECT_EQ(marker->m_pLevel, level);
}

TEST_F(LevelTest, InstanceFilesOfAnActorsTypeArePlacedRelativeToIt)
{
    Type("$/Types/Group.atr", "*Actor_Code = \"Recorder\" *ActorInstances = \"$/Types/Group.ati\"");
    File("$/Types/Group.ati",
         "*Actor = \"$/Types/Rec.atr\" { *name = \"Member\" *Pos = { 1.0, 0.0, 0.0 } *Scale = { 1.0, 2.0, 3.0 } }\n");
    CLevel* level = Level(
        "*Actor = \"$/Types/Group.atr\" { *name = \"Group\" *Pos = { 10.0, 0.0, 0.0 } *Scale = { 2.0, 2.0, 2.0 } }\n");
    CActor* member = nullptr; // the last placed, before the memory bar
    // Searched by name, as the place in the list depends on what else the level adds.
    for (CActor* a = level->m_TopActors.first(); a; a = CLevel::CTopActors::next(a))
        if (a->m_DebugName == "Member")
            member = a;
    ASSERT_NE(member, nullptr);
    // The group's scale applies to the member's offset before its position is added: 10 + 2 x 1 =
    // 12. The scales multiply per axis: 2 x 3 = 6.
    EXPECT_FLOAT_EQ(member->m_Position.x, 12.0f);
    EXPECT_FLOAT_EQ(member->m_Scale.z, 6.0f);
}

// A type whose instance files place that type again, itself or through
// another, must not read them without end: the inner placement is refused
// with a warning and the rest of the level loads.
TEST_F(LevelTest, ATypeThatPlacesItselfIsReadOnce)
{
    struct Case
    {
        const char*              name;
        const char*              type;  // the type the level places, and the warning names
        const char*              outer; // its instance's name
        std::vector<std::string> names;
    };
    // The inner actor is placed, but its type's files are not opened a second time. Ping brings
    // Pong, Pong brings InnerPing, and there it stops; reading on would add another Pong. "After"
    // proves that the rest of the level file is still read.
    const Case cases[] = {
        {"itself", "$/Types/Self.atr", "Self", {"[Level]", "Self", "InnerSelf", "After"}},
        {"through another", "$/Types/Ping.atr", "Ping", {"[Level]", "Ping", "Pong", "InnerPing", "After"}},
    };
    Type("$/Types/Self.atr", "*Actor_Code = \"Recorder\" *ActorInstances = \"$/Types/Self.ati\"");
    Type("$/Types/Ping.atr", "*Actor_Code = \"Recorder\" *ActorInstances = \"$/Types/Ping.ati\"");
    Type("$/Types/Pong.atr", "*Actor_Code = \"Recorder\" *ActorInstances = \"$/Types/Pong.ati\"");
    for (const bool compiled : {false, true})
    {
        // Stores the types' instance files in the form under test. The level's own file stays
        // plain in both rounds.
        const auto add = [&](const char* name, const std::string& text)
        {
            if (compiled)
                m_Files.Add(GameServices::DataFileName(name), Compile(text));
            else
                File(name, text);
        };
        add("$/Types/Self.ati", "*Actor = \"$/Types/Self.atr\" { *name = \"InnerSelf\" }\n");
        add("$/Types/Ping.ati", "*Actor = \"$/Types/Pong.atr\" { *name = \"Pong\" }\n");
        add("$/Types/Pong.ati", "*Actor = \"$/Types/Ping.atr\" { *name = \"InnerPing\" }\n");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (compiled ? ", compiled" : ", plain"));
            // The count of 1 below is meant per case, so the warnings of the case before have to
            // go.
            CRunTimeWarningsDebugMenu::Clear();
            s_LevelPrinted.clear();
            CLevel* level = Level(std::string("*Actor = \"") + c.type + "\" { *name = \"" + c.outer +
                                  "\" }\n*Actor = \"$/Types/Rec.atr\" { *name = \"After\" }\n");
            EXPECT_EQ(Names(*level), c.names);
            const std::string warning = std::string("Actor type places itself through its instance files, left out: ") +
                                        GameServices::DataFileName(c.type);
            // Asserted, because the next line reads the first warning.
            ASSERT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
            EXPECT_NE(std::string(CRunTimeWarningsDebugMenu::m_warnings[0]).find(warning), std::string::npos)
                << warning;
        }
    }
}

TEST_F(LevelTest, FragmentActorsAreNotTopActors)
{
    Type("$/Types/Head.atr", "*Actor_Code = \"Recorder\" *ActorInstances = \"$/Types/Head.ati\"");
    File("$/Types/Head.ati", "*Actor = \"$/Types/Rec.atr\" { *name = \"Inside\" }\n");
    CLevel* level = Level("*Fragment = \"$/Types/Head.atr\" { *name = \"Head\" *a_rn = \"Room\" }\n"
                          "*Actor = \"$/Types/Rec.atr\" { *name = \"After\" }\n");
    ASSERT_EQ(level->FragmentCount(), 1);
    // Fragments count from 1, and the nickname comes from the run-time name "Room", not from
    // *name.
    EXPECT_EQ(level->Fragment(1)->m_NickName, "Room");
    // "Inside" comes from the head's instance file and belongs to the fragment, which is why it is
    // not among the top actors below.
    EXPECT_EQ(level->Fragment(1)->m_Owned.size(), 1u);
    EXPECT_EQ(level->m_TopActors.size(), 4u); // world, head, after and the memory bar
    // Set back after the fragment is read; otherwise "After" would have been taken for a part of
    // it.
    EXPECT_EQ(level->m_pCurrentFragment, nullptr);
}

TEST_F(LevelTest, UpdatePassesFollowTheUpdateOrders)
{
    CLevel level;
    // A loaded level without a world actor, so the log holds the actors placed here and no others.
    level.Load(nullptr);
    // The spawn order is mixed on purpose. Order 0 runs before the positive orders, these run in
    // rising order, and equal ones keep the order of spawning, as p1a and p1b show. Time source 2
    // ignores the level's time scale.
    struct Placed
    {
        const char* name;
        s8          order;
        u8          timeSource;
    } placed[] = {{"p2", 2, 0}, {"z", 0, 0}, {"p1a", 1, 0}, {"m1", -1, 0}, {"p1b", 1, 0}, {"real", 0, 2}};
    for (const Placed& p : placed)
    {
        CRecorder* a     = new CRecorder;
        a->m_DebugName   = p.name;
        a->m_UpdateOrder = p.order;
        a->m_TimeSource  = p.timeSource;
        level.SpawnActor(a, nullptr);
    }
    level.m_State.m_TimeScale = 0.5f;
    s_LevelLog.clear();
    level.Update(1.0f);
    // The negative order waits for the next update's first pass.
    EXPECT_EQ(s_LevelLog, (std::vector<std::string>{"z 0.50", "real 1.00", "p1a 0.50", "p1b 0.50", "p2 0.50"}));
    s_LevelLog.clear();
    level.Update(1.0f);
    EXPECT_EQ(s_LevelLog,
              (std::vector<std::string>{"m1 0.50", "z 0.50", "real 1.00", "p1a 0.50", "p1b 0.50", "p2 0.50"}));
    // The level's clock runs on scaled time: two steps of 1 at half speed make 1. The frame count
    // takes each update as one whatever its length.
    EXPECT_FLOAT_EQ(level.m_LevelTime, 1.0f);
    EXPECT_EQ(level.m_FrameCount, 2);
}

TEST_F(LevelTest, TheLevelsParticlesUpdateWithItAndKeepTheirDefinitionsOverAReload)
{
    CLevel*             level     = Level("");
    CParticleContainer* particles = level->m_pParticles;
    ASSERT_NE(particles, nullptr);
    // The particles come from a pool shared by the tests, which has to be tied to this level's
    // system before anything is spawned.
    SharedTestParticlePool().Bind(particles->m_pParticleSystem);
    matrix4 at;
    at.Identity();
    RegisterParticleEffect(*particles->m_pEffectSys, "spark");
    CEmit* dying = particles->SpawnParticle("spark", 0, at, nullptr);
    ASSERT_NE(dying, nullptr);
    particles->SpawnParticle("spark", 0, at, nullptr);
    // Killing marks the particle and the next update removes it, so of the two spawned one is
    // left.
    dying->Kill();
    level->Update(0.1f);
    // The level's system holds them: the killed one went with the update.
    ASSERT_NE(particles->m_pParticleSystem, nullptr);
    EXPECT_EQ(particles->m_pParticleSystem->m_ParticleCount, 1);

    // A reload keeps the container and its effect definitions but drops the live particles, so
    // "spark" can be found again without being registered anew.
    level->Reload(1);
    EXPECT_EQ(level->m_pParticles, particles);
    EXPECT_EQ(particles->m_pParticleSystem->m_ParticleCount, 0);
    EXPECT_NE(particles->m_pEffectSys->FindEffect(CStringHash("spark")), nullptr);
}

TEST_F(LevelTest, EndedActorsLeaveAtTheNextCleanUpAndUpdateStatusIsTold)
{
    CLevel level;
    level.Load(nullptr);
    CRecorder* a   = new CRecorder;
    a->m_DebugName = "a";
    a->m_PrivateFlags |= CActor::PRIVATE_WANTS_UPDATE_STATUS;
    // Turns null when the actor is deleted, so it can still be asked after the plain pointer a has
    // become invalid.
    safe_ptr<CActor> kept(a);
    level.SpawnActor(a, nullptr);
    level.Update(0.1f);
    // An index of 0 means that the actor is not in the update list, so the listed ones start at 1.
    // The index goes back to 0 while the actor is hidden.
    EXPECT_EQ(a->m_UpdateListIndex, 1);
    a->Hide(-1.0f);
    s_LevelLog.clear();
    level.Update(0.1f); // hidden: not listed, told once
    level.Update(0.1f);
    EXPECT_EQ(a->m_UpdateListIndex, 0);
    a->End();
    // The second call must not queue the actor again; with two entries the clean-up would meet an
    // actor it had already deleted.
    a->End();
    EXPECT_EQ(level.m_ActorsToEnd.size(), 1u);
    // End only queues. The actor lives until the next update cleans up, so code that runs after
    // End in the same frame can still use it.
    EXPECT_NE(kept.get(), nullptr);
    level.Update(0.1f);
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_TRUE(level.IsEmpty());
}

TEST_F(LevelTest, RenderPhasesDrawEverySceneBeforeAnyOverlayAndLayersInOrder)
{
    CLevel level;
    level.Load(nullptr);
    // Spawned in another order than they are drawn: the scene goes from layer -3 over 0 to 2, and
    // layer 112 counts as an overlay.
    struct Placed
    {
        const char* name;
        s8          layer;
    } placed[] = {{"after", 2}, {"normal", 0}, {"overlay", 112}, {"before", -3}};
    for (const Placed& p : placed)
    {
        CRecorder* a     = new CRecorder;
        a->m_DebugName   = p.name;
        a->m_RenderOrder = p.layer;
        // Without a mesh a plain actor has nothing to render and stays out
        // of the render grids: the recorders insist on being drawn.
        a->m_PrivateFlags |= CActor::PRIVATE_FORCE_COMPLEX;
        level.SpawnActor(a, nullptr);
    }
    CCamera* first  = new CCamera;
    CCamera* second = new CCamera;
    level.SpawnActor(first, nullptr);
    level.SpawnActor(second, nullptr);
    level.AddCamera(first);
    level.AddCamera(second);
    // Adding a camera twice has no effect; a second entry would draw the scene a third time.
    level.AddCamera(first);
    EXPECT_EQ(level.CameraCount(), 2);
    s_LevelLog.clear();
    level.Render();
    // The number is the level's render phase: 2 while the scene is drawn and 4 for overlays. Both
    // cameras' scenes come first, then the overlay once for each camera, so no scene can cover an
    // overlay.
    const std::vector<std::string> scene = {"draw before 2", "draw normal 2", "draw after 2"};
    std::vector<std::string>       expected;
    expected.insert(expected.end(), scene.begin(), scene.end());
    expected.insert(expected.end(), scene.begin(), scene.end());
    expected.push_back("draw overlay 4");
    expected.push_back("draw overlay 4");
    EXPECT_EQ(s_LevelLog, expected);
    EXPECT_EQ(level.m_RenderPhase, 0);

    // Without cameras only the overlays are drawn.
    level.SetCamera(nullptr);
    s_LevelLog.clear();
    level.Render();
    EXPECT_EQ(s_LevelLog, (std::vector<std::string>{"draw overlay 1"}));
}

TEST_F(LevelTest, StandbyAndPendingLevelsMoveAtTheStartOfTheNextUpdates)
{
    // The levels' own type is a recorder, so the world actor "[Level]" logs what the level is
    // told.
    Type("$/Levels/A.atr", "*Actor_Code = \"Recorder\"");
    Type("$/Levels/B.atr", "*Actor_Code = \"Recorder\"");
    m_Game.PushPendingLevel("$/Levels/A.atr", false, false);
    m_Game.PushPendingLevel("$/Levels/B.atr", false, false);
    ASSERT_TRUE(m_Game.UsePendingLevel(false)); // the last pushed first
    m_Game.Update(0.1f);
    ASSERT_EQ(m_Game.m_LevelStack.size(), 1u);
    CLevel* b = m_Game.TopLevel();
    EXPECT_STREQ(b->FileName(), "levels\\b.atr");

    m_Game.MoveLevelToStandby(b);
    m_Game.MoveLevelToStandby(b); // once only
    // The level hears of the move (128) at the call itself, and the second call adds no second
    // line. It leaves the stack at the next update.
    EXPECT_EQ(s_LevelLog, (std::vector<std::string>{"begin [Level]", "[Level] 0.10", "[Level] level 128"}));
    EXPECT_EQ(m_Game.m_LevelStack.size(), 1u);
    m_Game.Update(0.1f);
    EXPECT_TRUE(m_Game.m_LevelStack.empty());
    EXPECT_EQ(m_Game.FindStandbyLevelByFileName("levels\\b.atr"), b);

    // Pushed again by name it comes off standby without loading and hears of it.
    s_LevelLog.clear();
    // Requests A, and the push on the next line replaces that request, so b is the level that
    // arrives.
    m_Game.UsePendingLevel(false); // A
    m_Game.PushLevelSoon("$/Levels/B.atr", false, false);
    m_Game.Update(0.1f);
    EXPECT_EQ(m_Game.TopLevel(), b);
    EXPECT_TRUE(m_Game.m_StandbyLevels.empty());
    EXPECT_NE(std::find(s_LevelLog.begin(), s_LevelLog.end(), "[Level] level 256"), s_LevelLog.end());

    // Returns whether anything was deleted; standby is empty here.
    EXPECT_TRUE(m_Game.DeleteStandbyLevels(0, 0) == false);
}

// The delays count from each actor's start. After 0.25 s A pushes B. In B's own time, A is parked
// at 0.25 s, asked for as a pending level at 0.55, put on top at 0.65 by the event without a name,
// and popped at 0.95. A comes back from standby without starting again, so its link does not push
// B a second time.
TEST_F(LevelTest, InstanceLinksRunParkBringBackAndPopLevelsOverFrames)
{
    Type("$/Levels/A.atr", "*Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/A.ati\"");
    Type("$/Levels/B.atr", "*Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/B.ati\"");
    File("$/Levels/A.ati", "*Actor = \"$/Types/Rec.atr\" { *name = \"a\" *Link = \"L\" { *Cause = \"c_se\"\n"
                           "  *Event = \"_lvl\" { *Do = 16 *LN = \"$/Levels/B.atr\" *F = 3 *e_d = 0.25 } } }\n");
    File("$/Levels/B.ati", "*Actor = \"$/Types/Rec.atr\" { *name = \"b\" *Link = \"L\" { *Cause = \"c_se\"\n"
                           "  *Event = \"_lvl\" { *Do = 1024 *LN = \"$/Levels/A.atr\" *e_d = 0.25 }\n"
                           "  *Event = \"_lvl\" { *Do = 2 *LN = \"$/Levels/A.atr\" *F = 3 *e_d = 0.55 }\n"
                           "  *Event = \"_lvl\" { *Do = 16 *e_d = 0.65 }\n"
                           "  *Event = \"_lvl\" { *Do = 1 *e_d = 0.95 } } }\n");
    // The stack from bottom to top, a bar, then the levels on standby, so one string shows in
    // which of the two lists a level is.
    auto state = [this]
    {
        std::string s;
        for (CLevel* level : m_Game.m_LevelStack)
            s += std::string(level->FileName()) + " ";
        s += "|";
        for (CLevel* level : m_Game.m_StandbyLevels)
            s += " " + std::string(level->FileName());
        return s;
    };
    m_Game.PushLevelSoon("$/Levels/A.atr", false, false);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 30; ++frame)
    {
        m_Game.Update(0.1f);
        // Only changes are kept, so the test fixes the order of the states and not the frame in
        // which each one comes. Thirty frames of 0.1 s leave ample time for the last event.
        if (seen.empty() || seen.back() != state())
            seen.push_back(state());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"levels\\a.atr |", "levels\\a.atr levels\\b.atr |",
                                              "levels\\b.atr | levels\\a.atr", "levels\\b.atr levels\\a.atr |",
                                              "levels\\b.atr |"}));
    // The pending A was used up when it was put on top.
    EXPECT_TRUE(m_Game.m_PendingLevels.empty());
}

TEST_F(LevelTest, AsynchronousLevelsReachStandbyOnTheThirdFrame)
{
    Type("$/Levels/C.atr", "*Actor_Code = \"Recorder\"");
    File("y:/data/precachelists/c.pcl", "x");
    m_Game.PushAsynchronousPendingLevel("$/Levels/C.atr");
    // The load is spread over updates: after each of the first two the level is not yet on
    // standby, and the third puts it there complete.
    m_Game.Update(0.1f);
    EXPECT_TRUE(m_Game.m_StandbyLevels.empty());
    m_Game.Update(0.1f);
    EXPECT_TRUE(m_Game.m_StandbyLevels.empty());
    m_Game.Update(0.1f);
    ASSERT_EQ(m_Game.m_StandbyLevels.size(), 1u);
    CLevel* c = m_Game.m_StandbyLevels[0];
    // The level is set up and begun while still on standby, so a later push has nothing left to
    // load.
    EXPECT_TRUE(c->m_pWorldActor->m_PrivateFlags & CActor::PRIVATE_BEGUN);

    // Asked again, the loaded level is found and nothing is loaded.
    m_Game.PushAsynchronousPendingLevel("$/Levels/C.atr");
    m_Game.Update(0.1f);
    // The request is dropped as answered, and the count of 1 below shows that no second copy was
    // made.
    EXPECT_TRUE(m_Game.m_AsynchronousPendingLevels.empty());
    EXPECT_EQ(m_Game.m_StandbyLevels.size(), 1u);
    EXPECT_TRUE(m_Game.DeleteStandbyLevels(0, 0));
    EXPECT_TRUE(m_Game.m_StandbyLevels.empty());
}

// A child given to an actor in a level is spawned there: attached to its
// parent, found by its run-time name, set up and begun; outside a level it
// is only attached.
TEST_F(LevelTest, AChildAddedInALevelIsSpawnedThere)
{
    CLevel level;
    level.Load(nullptr);
    CActor* parent = new CActor;
    level.SpawnActor(parent, nullptr);
    CActor* child = new CActor;
    // Named before it is added, so that the level can register the name when it takes the child
    // in.
    child->SetRunTimeName("kid");
    parent->AddChild(child);
    // The child was given to its parent, not to the level; it gets the level from the parent.
    EXPECT_EQ(child->m_pLevel, &level);
    EXPECT_EQ(parent->GetChild(0), child);
    EXPECT_EQ(level.FindActor("kid"), child);
    EXPECT_TRUE(child->m_PrivateFlags & CActor::PRIVATE_BEGUN);

    CActor  loose;
    CActor* orphan = new CActor;
    loose.AddChild(orphan);
    EXPECT_EQ(loose.GetChild(0), orphan);
    // The parent has no level to pass on, so the child is held by it but neither set in a level
    // nor begun.
    EXPECT_EQ(orphan->m_pLevel, nullptr);
    EXPECT_FALSE(orphan->m_PrivateFlags & CActor::PRIVATE_BEGUN);
}
