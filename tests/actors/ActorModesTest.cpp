/*
 * Checks the modes of an actor: hand-written mode tables with functions and tasks first, then
 * modes and animations read from type text. A mode change runs the old mode's exit and the new
 * mode's setup, raises cause 5 on the actor and passes cause 30 to its children and driven parts.
 * Each update then runs the mode's advance function and one task from its list. The mode functions
 * write to the global Calls, which the fixture clears before each test and Frame clears before
 * each update. In the animation tests a fake mesh collects the play requests instead.
 */
#include "ActorAnimationSupport.h"
#include "ActorTestSupport.h"
#include "actors/ActorMode.h"
#include "actors/ActorModeBehaviour.h"
#include "actors/ActorModeDetails.h"
#include "actors/channels/MachineConnection.h"
#include "base/x_random.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The mode functions are plain function pointers without room for extra data, so their log has to
// be a global.
std::vector<std::string> Calls;

void Log(const std::string& s) { Calls.push_back(s); }
// The name is asked for inside the call, so it also shows that the new mode is already current
// during setup and that the old one still is during exit.
void Setup(CActor& a) { Log(std::string("setup ") + a.ModeName()); }
void Exit(CActor& a) { Log(std::string("exit ") + a.ModeName()); }
void Advance(CActor& a, float dt)
{
    Log(std::string("advance ") + a.ModeName() + " " + std::to_string(dt).substr(0, 4));
}

int TaskA(CActor&)
{
    // A result of 1 means the task is done and the list moves on; 0 keeps the same task for the
    // next frame.
    Log("task A");
    return 1;
}
int TaskBCalls = 0;
// Not done the first time it runs.
int TaskB(CActor&)
{
    Log("task B");
    // Odd calls return 0 and even calls 1, so the task takes two frames each time the list reaches
    // it.
    return ++TaskBCalls % 2 == 0;
}
// Changes the mode from inside a task.
int TaskLeave(CActor& a)
{
    Log("task leave");
    // This replaces the task list while a task from it is still running. Returning 1 afterwards
    // must not move the new list on.
    a.SetMode(4);
    return 1;
}

// A task list ends with a null entry, after which it starts again at its first task.
const ModeTaskFunction kChaseTasks[] = {TaskA, TaskB, nullptr};
const ModeTaskFunction kLeaveTasks[] = {TaskLeave, TaskA, nullptr};

// The base class's table and a derived one that repeats, adds and withdraws
// rows.
const CActorModeInfo kBaseTable[] = {
    {1, "Idle", Setup, Advance, Exit, 0, 0, nullptr},
    {2, "BaseGuard", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {5, "Old", Setup, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Guard takes the place of the base's second row, and the withdrawn row hides Old, which the base
// still offers. The numbers after the functions are the priority and the mode's flags. A row with
// id 0 ends the table.
const CActorModeInfo kWalkerTable[] = {
    {2, "Guard", Setup, Advance, Exit, 900, 0x10, nullptr},
    {3, "Alert", Setup, Advance, Exit, 700, 0, nullptr},
    {4, "Chase", Setup, Advance, Exit, 900, 0, kChaseTasks},
    {5, "Old", nullptr, nullptr, nullptr, 0, CActorModeInfo::FLAG_WITHDRAWN, nullptr},
    {6, "Leave", nullptr, nullptr, nullptr, 0, 0, kLeaveTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy kBaseHierarchy   = {kBaseTable, nullptr};
// Lookups start in the derived table and follow the link to the base, so the first row found
// decides.
const CActorModeHierarchy kWalkerHierarchy = {kWalkerTable, &kBaseHierarchy};

struct SeenCause
{
    short         cause;
    const CActor* other;
    // The name is copied into a string, so the record stays valid after the handler returns and
    // can be compared by content.
    std::string   data;
    bool          operator==(const SeenCause&) const = default;
};

class Walker : public CActor
{
public:
    const CActorModeInfo*      ModeTable() const override { return kWalkerTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &kWalkerHierarchy; }
    void                       HandleCause(short cause, CActor* other, const void* data) override
    {
        // Both causes carry the name of the mode that was left. It is turned into a string, so it
        // must not be null; an actor that had no mode sends an empty name.
        if (cause == 5 || cause == 30)
            m_Causes.push_back({cause, other, static_cast<const char*>(data)});
        CActor::HandleCause(cause, other, data);
    }
    std::vector<SeenCause> m_Causes;
};

struct ModesTest : ::testing::Test
{
    void SetUp() override
    {
        // The globals outlive a test, so both are reset here. Otherwise TaskB could start on an
        // even call and finish on its first run.
        Calls.clear();
        TaskBCalls = 0;
        walker.Setup();
        walker.Begin();
    }
    std::vector<std::string> Frame(float dt = 0.25f)
    {
        // Clearing first limits the result to what this one update did, and calls made by an
        // earlier SetMode do not show.
        Calls.clear();
        walker.Update(dt);
        return Calls;
    }
    Walker walker;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(ModesTest, AModeTableWalkedFrameByFrame)
{
    // No mode record exists until a mode is first asked for.
    EXPECT_EQ(walker.m_pMode, nullptr);
    EXPECT_EQ(walker.SetMode(1), 1);
    EXPECT_EQ(Calls, (Strings{"setup Idle"}));
    EXPECT_EQ(Frame(), (Strings{"advance Idle 0.25"}));

    Calls.clear();
    // Names are matched without regard to case; the table spells it Chase.
    EXPECT_EQ(walker.SetMode("CHASE"), 1);
    EXPECT_EQ(Calls, (Strings{"exit Idle", "setup Chase"}));
    EXPECT_EQ(walker.m_pMode->m_PreviousId, 1);
    // One task a frame; a task that is not done runs again; the list wraps.
    EXPECT_EQ(Frame(), (Strings{"advance Chase 0.25", "task A"}));
    EXPECT_EQ(Frame(), (Strings{"advance Chase 0.25", "task B"}));
    EXPECT_EQ(Frame(), (Strings{"advance Chase 0.25", "task B"}));
    EXPECT_EQ(Frame(), (Strings{"advance Chase 0.25", "task A"}));
    // Four frames of 0.25 have passed since Chase was entered, and the time spent in Idle is not
    // included.
    EXPECT_FLOAT_EQ(walker.m_pMode->m_TimeInMode, 1.0f);

    // Leaving the mode runs its exit and keeps the record without a mode.
    Calls.clear();
    EXPECT_EQ(walker.SetMode(0), 1);
    EXPECT_EQ(Calls, (Strings{"exit Chase"}));
    EXPECT_STREQ(walker.ModeName(), "");
    EXPECT_EQ(walker.m_pMode->m_Updated, 1);
    EXPECT_EQ(Frame(), Strings{});
    // Leaving when there is no mode succeeds but changes nothing, so the list below holds three
    // causes and not four.
    EXPECT_EQ(walker.SetMode(0), 1);

    // Each cause names the mode that was left, so entering Idle for the first time gives an empty
    // name.
    EXPECT_EQ(walker.m_Causes, (std::vector<SeenCause>{{5, nullptr, ""}, {5, nullptr, "Idle"}, {5, nullptr, "Chase"}}));
}

TEST_F(ModesTest, ATaskThatChangesTheModeKeepsThePositionTheChangeSet)
{
    walker.SetMode(6);
    // The changed mode is set up within the same frame but its advance waits for the next one.
    // Leave has no exit function, so none is logged.
    EXPECT_EQ(Frame(), (Strings{"task leave", "setup Chase"}));
    // The list must stand at its first entry. If the finished task had still moved it on, the next
    // frame would run task B first.
    EXPECT_EQ(walker.m_pMode->m_pTask, kChaseTasks);
    EXPECT_EQ(Frame(), (Strings{"advance Chase 0.25", "task A"}));
}

TEST_F(ModesTest, PrioritiesAndLocksRefuseChanges)
{
    walker.SetMode(4);
    Calls.clear();
    walker.m_Causes.clear();
    // The second argument asks for the priority check: the new mode is refused when its priority
    // is lower than that of the current one.
    EXPECT_EQ(walker.SetMode(3, 1), 0); // 700 below 900
    EXPECT_EQ(walker.SetMode(2, 1), 1); // equal is accepted
    EXPECT_EQ(walker.SetMode(3, 0), 1); // no check asked
    EXPECT_EQ(Calls, (Strings{"exit Chase", "setup Guard", "exit Guard", "setup Alert"}));

    walker.m_pMode->m_Lock = 1;
    Calls.clear();
    // Asking for the current mode is answered before the lock is looked at, and it runs neither
    // exit nor setup.
    EXPECT_EQ(walker.SetMode(3), 1); // already there, even while locked
    EXPECT_EQ(walker.SetMode(1), 0);
    EXPECT_EQ(walker.SetMode("Idle"), 0);
    EXPECT_EQ(walker.SetMode(0), 0);
    EXPECT_EQ(Calls, Strings{});
    // Only the changes to Guard and Alert were carried out, so refused requests raise no cause.
    EXPECT_EQ(walker.m_Causes.size(), 2u);

    // Unknown modes are refused without effect.
    walker.m_pMode->m_Lock = 0;
    // An unknown mode is refused with 0, unlike mode 0 itself, which means no mode and is
    // accepted.
    EXPECT_EQ(walker.SetMode(99), 0);
    EXPECT_EQ(walker.SetMode("Nowhere"), 0);
    EXPECT_EQ(walker.SetMode((const char*)nullptr), 0);
    EXPECT_STREQ(walker.ModeName(), "Alert");
}

TEST_F(ModesTest, HiddenOrUnmanagedActorsSkipTheirFunctionsButStillChange)
{
    walker.SetMode(1);
    // Without management the mode functions are skipped, but the change itself happens and cause 5
    // is still raised with the old name.
    walker.SetModeIsManaged(0);
    Calls.clear();
    EXPECT_EQ(walker.SetMode(4), 1);
    EXPECT_EQ(walker.SetMode(0), 1);
    EXPECT_EQ(Calls, Strings{});
    EXPECT_EQ(walker.m_Causes.back(), (SeenCause{5, nullptr, "Chase"}));
    // The setting belongs to the record and not to a mode, so it survives both changes above.
    EXPECT_EQ(walker.m_pMode->m_Managed, 0);

    walker.SetModeIsManaged(1);
    walker.SetMode(1);
    // The flag is set directly, which hides the actor without starting a timer or running any hide
    // code.
    walker.m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    Calls.clear();
    EXPECT_EQ(Frame(), Strings{}); // a hidden actor's mode does not advance
    EXPECT_EQ(walker.SetMode(2), 1);
    EXPECT_EQ(Calls, Strings{});
    walker.m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN);

    // The actor is visible again and Guard has an advance function, so the empty frame is due to
    // this switch alone.
    walker.SetModeUpdated(0);
    EXPECT_EQ(Frame(), Strings{});
}

TEST_F(ModesTest, LookupsFollowTheTableChain)
{
    EXPECT_STREQ(walker.ModeInfo(2)->m_Name, "Guard"); // the derived row hides the base's
    EXPECT_STREQ(walker.ModeInfo(1)->m_Name, "Idle");  // from the base
    EXPECT_EQ(walker.ModeInfo(5), nullptr);            // withdrawn in the derived class
    EXPECT_EQ(walker.ModeInfo("old"), nullptr);
    EXPECT_STREQ(walker.ModeName(4), "Chase");
    EXPECT_STREQ(walker.ModeName(42), "");

    // Before the first change there is no record to read flags from, and even a mask with all bits
    // set must answer false.
    EXPECT_EQ(walker.ModeFlags(), 0u);
    EXPECT_FALSE(walker.HasAnyModeFlags(-1));
    walker.SetMode("guard");
    EXPECT_EQ(walker.ModeFlags(), 0x10u);
    // One common bit is enough: 0x10 is part of 0x30 but not of 0x20.
    EXPECT_TRUE(walker.HasAnyModeFlags(0x30));
    EXPECT_FALSE(walker.HasAnyModeFlags(0x20));

    // A second request for the record keeps it and its mode.
    CActorModeBehaviour* b = walker.AddActorMode();
    CActorMode*          m = walker.m_pMode;
    EXPECT_EQ(walker.AddActorMode(), b);
    EXPECT_EQ(walker.m_pMode, m);
    EXPECT_STREQ(walker.ModeName(), "Guard");
}

TEST_F(ModesTest, ChildrenAndDrivenPartsHearOfTheParentsModeChange)
{
    Walker* child = new Walker;
    walker.AddChild(child);
    Walker              part;
    CMachineConnection* link = new CMachineConnection;
    // A driven part is no child of the walker, so the news reaches it through this connection.
    link->m_Driven           = &part;
    walker.AddDrivenMachinePart(link);
    walker.SetMode(1);
    walker.SetMode(3);
    // They receive 30 in place of 5, with the walker as the other actor. The first entry has an
    // empty name because the walker had no mode before.
    const std::vector<SeenCause> heard = {{30, &walker, ""}, {30, &walker, "Idle"}};
    EXPECT_EQ(child->m_Causes, heard);
    EXPECT_EQ(part.m_Causes, heard);
}

TEST(ActorModeDetails, ControllerAndButtonsFromTheModesProperties)
{
    // The controller is one less than the number in the text, except that 0 becomes 8. Buttons are
    // translated into bit masks: 3 gives 0x1, 5 gives 0x400 and 11 gives 0x80. A second button
    // that is left out gives no bits.
    struct Case
    {
        const char* props;
        s32         controller;
        u32         button, second;
        s32         flags;
    } cases[] = {
        {"*m_pc = 1 *m_pb = 3 *m_ps = 5", 0, 0x1, 0x400, 0},
        {"*m_pc = 8 *m_pb = 11 *m_f = 17", 7, 0x80, 0, 17},
        {"*m_pc = 0 *m_pb = 12 *m_ps = -1", 8, 0, 0, 0}, // outside the button table: none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.props);
        TypesFromText types(std::string("*Modes[1] = { *MODE = \"Run\" { *PROP = { ") + c.props + " } } }");
        // Each form of the same text must produce the same details, so the checks run on all of
        // them.
        for (CActorTypeInfo* t : types.forms)
        {
            ASSERT_EQ(t->m_Modes.size(), 1u);
            const CActorModeDetails* d = t->m_Modes[0]->m_pDetails;
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->m_Controller, c.controller);
            EXPECT_EQ(d->m_Button, c.button);
            EXPECT_EQ(d->m_SecondButton, c.second);
            EXPECT_EQ(d->m_Flags, c.flags);
        }
    }
}

// ---- Mode animations from a type file ----------------------------------------

namespace
{
// The user modes take their ids from their order: Idle 1, Walk 2, Run 3. Run has no animation,
// Swim has no user mode, and Walk has two animations to choose from. Deft gives the blend for
// transitions without their own, and Trns overrides it from Idle to Walk.
const char* kWalkerType = R"(
*UserModes[3] = { "Idle", "Walk", "Run" }
*Modes[3] = {
  *MODE = "Idle" { *ANIM = { *ANIM_FILE = "idle.anm" *PLAY = 1 *SCAL = 0.5 } }
  *MODE = "Walk" {
    *ANIM = { *ANIM_FILE = "walk1.anm" *FREQ = 1.0 }
    *ANIM = { *ANIM_FILE = "walk2.anm" *FREQ = 3.0 }
    *PROP = { *m_f = 17 }
  }
  *MODE = "Swim" { *ANIM = { *ANIM_FILE = "swim.anm" } }
}
*Deft = { *BLND = 2 *TIME = 0.25 *FNSH = 1 }
*Trns[1] = { *TRAN[2] = "Idle" { *To = "Walk" { *Step = { *BLND = 1 *TIME = 0.5 } } *To = "Run" } }
)";

struct TypedWalker
{
    // The order matters: the type is attached first, then the mesh, then setup runs, and only then
    // is the actor told that its animations are there. Begin is left out, as it can play an
    // animation by itself.
    explicit TypedWalker(CActorTypeInfo* type)
    {
        type->SetupActor(&actor);
        mesh = GiveMesh(actor, new FakeMesh(4));
        actor.Setup();
        actor.HandleAnimationsLoaded(actor.m_pGeometry);
    }
    CActor    actor;
    FakeMesh* mesh;
};
} // namespace

TEST(ActorModeAnimations, EnteringAModePlaysItsAnimationWithTheTransitionsBlend)
{
    TypesFromText types(kWalkerType);
    for (CActorTypeInfo* type : types.forms)
    {
        TypedWalker w(type);
        // User modes bound by name; a type mode without a user mode stays unbound.
        EXPECT_EQ(type->m_Modes[0]->m_ModeId, 1);
        EXPECT_EQ(type->m_Modes[1]->m_ModeId, 2);
        EXPECT_EQ(type->m_Modes[2]->m_ModeId, 0);
        EXPECT_EQ(type->m_Transitions[0]->m_FromModeId, 1);
        EXPECT_EQ(type->m_Transitions[0]->m_Targets[0].m_ToModeId, 2);
        EXPECT_EQ(type->m_Transitions[0]->m_Targets[1].m_ToModeId, 3);

        ASSERT_EQ(w.actor.SetMode("Idle"), 1);
        ASSERT_EQ(w.mesh->m_Requests.size(), 1u);
        CAnimData idle = w.mesh->m_Requests[0];
        // The animation is the index of its file in the text, so idle.anm is 0. Playing once and
        // starting at 0.5 come from its PLAY and SCAL entries.
        EXPECT_EQ(idle.m_Animation, 0);
        EXPECT_EQ(idle.m_PlayMode, Anim::PLAY_ONCE);
        EXPECT_FLOAT_EQ(idle.m_StartTime, 0.5f);
        // From no mode: the default blend.
        EXPECT_EQ(idle.m_BlendType, CMesh::BLEND_SMOOTH);
        EXPECT_FLOAT_EQ(idle.m_BlendTime, 0.25f);
        EXPECT_EQ(idle.m_Flags, 1u);
        EXPECT_EQ(idle.m_RootFlags, 0u);

        ASSERT_EQ(w.actor.SetMode("walk"), 1);
        ASSERT_EQ(w.mesh->m_Requests.size(), 2u);
        CAnimData walk = w.mesh->m_Requests[1];
        // Walk has two animations and one is drawn at random, so either index is right.
        EXPECT_TRUE(walk.m_Animation == 1 || walk.m_Animation == 2);
        // The step from Idle to Walk overrides the default: linear for 0.5 in place of smooth for
        // 0.25.
        EXPECT_EQ(walk.m_BlendType, CMesh::BLEND_LINEAR);
        EXPECT_FLOAT_EQ(walk.m_BlendTime, 0.5f);
        EXPECT_EQ(walk.m_Flags, 1u); // the default's finish flag stays
        EXPECT_EQ(walk.m_RootFlags, 0x9u);
        EXPECT_EQ(w.actor.m_StateFlags & 3, 1);

        // Run has no animation; the change still succeeds.
        EXPECT_EQ(w.actor.SetMode("Run"), 1);
        EXPECT_EQ(w.mesh->m_Requests.size(), 2u);
        EXPECT_EQ(w.actor.PlayAnyModeAnimationFrom(1), 1);
        EXPECT_STREQ(w.actor.ModeName(), "Run");

        CMesh::eBlendType blend;
        float             time;
        unsigned          flags;
        // This asks about Idle to Run without changing the mode, so the answer depends on the ids
        // alone.
        w.actor.GetAnimationTransitionInfo(1, 3, blend, time, flags);
        EXPECT_EQ(blend, CMesh::BLEND_SMOOTH); // a "To" with no steps takes the defaults read before it
        EXPECT_FLOAT_EQ(time, 0.25f);
        EXPECT_EQ(flags, 1u);
    }
}

TEST(ActorModeAnimations, VariationsAreChosenByFrequency)
{
    TypesFromText types(kWalkerType);
    TypedWalker   w(types.forms[0]);
    // A fixed seed makes the draws the same on every run.
    x_srand(7);
    int second = 0, total = 4000;
    for (int i = 0; i < total; ++i)
    {
        const CAnimationVariation* v = w.actor.AnyModeAnimationFor(2);
        ASSERT_NE(v, nullptr);
        second += v->m_AnimationIndex == 2;
    }
    // The frequencies are weights: 3 out of 1 + 3 is 0.75. Over 4000 draws the usual spread is
    // about 0.007, so 0.03 leaves ample room.
    EXPECT_NEAR(second / double(total), 0.75, 0.03);
    EXPECT_EQ(w.actor.AnyModeAnimationFor(3), nullptr);
}

TEST(ActorModeAnimations, ASingleModeClassShowsItsAnimationAtBeginWithoutEnteringIt)
{
    TypesFromText types("*UserModes[1] = { \"Only\" } *Modes[1] = { *MODE = \"Only\" { *ANIM = { *PLAY = 2 } } }");
    TypedWalker   w(types.forms[1]);
    // Begin plays the animation of the sole mode so that the actor does not stand without one, yet
    // the actor has no current mode afterwards.
    w.actor.Begin();
    ASSERT_EQ(w.mesh->m_Requests.size(), 1u);
    EXPECT_EQ(w.mesh->m_Requests[0].m_PlayMode, Anim::PLAY_LOOP_BACKWARD);
    EXPECT_STREQ(w.actor.ModeName(), "");
}
