/*
 * Applies the "_grp" event to a level holding two fragments and checks which of them it switches.
 * The fixture places one actor in each fragment and one in neither, so a test can see both the
 * fragment's own flags and their effect on its actors. One test holds the fragment fixed and
 * varies the action bits; the other holds the action fixed and varies how the fragment is found.
 */
#include "links/events/ActorGroupEvent.h"

#include "EventTestSupport.h"

namespace
{
// A level with two fragments: "Bridge", named, and the one of group 3.
class ActorGroupTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        bridge = level.Fragment(level.AddFragment("Bridge", "", 1));
        // Asking for "Bridge" again has to give the number of the fragment made above, since the
        // tests expect this actor to follow that one.
        level.SetCurrentFragmentNumber(level.AddFragment("Bridge", "", 1));
        level.AddActor(member = new RecordingActor, nullptr);
        // Back to fragment 0, so the next two actors do not join "Bridge".
        level.SetCurrentFragmentNumber(0);
        grouped                = new RecordingActor;
        grouped->m_GroupNumber = 3;
        level.AddActor(grouped, nullptr);
        // Looked up only after an actor of group 3 has been added, as nothing else here sets that
        // fragment up.
        group = level.m_Fragments.FindByGroup(3);
        level.AddActor(loose = new RecordingActor, nullptr);
    }
    CLevelFragment* bridge  = nullptr;
    CLevelFragment* group   = nullptr;
    RecordingActor* member  = nullptr;
    RecordingActor* grouped = nullptr;
    RecordingActor* loose   = nullptr;
};

std::string State(const CLevelFragment& f) { return std::to_string(f.m_Updated) + std::to_string(f.m_Rendered); }
} // namespace

TEST_F(ActorGroupTest, BitsSwitchUpdatingAndRenderingOnWinningOverOff)
{
    struct Case
    {
        int         action;
        const char* before; // updated, rendered
        const char* after;
    };
    // Each on/off pair resolves to on when both bits are set, as 0x3 gives "11". The 0x100/0x200
    // pair overrides the low pair: 0x102 ends on, 0x201 ends off. 0x40 and 0 change nothing.
    const Case cases[] = {
        {0x1, "00", "11"},   {0x2, "11", "00"},   {0x3, "00", "11"},   {0x4, "00", "10"},
        {0x8, "11", "01"},   {0xC, "00", "10"},   {0x10, "00", "01"},  {0x20, "11", "10"},
        {0x30, "00", "01"},  {0x100, "00", "11"}, {0x200, "11", "00"}, {0x300, "00", "11"},
        {0x102, "11", "11"}, {0x201, "00", "00"}, {0x40, "01", "01"},  {0, "10", "10"},
    };
    for (const Case& c : cases)
    {
        bridge->SetUpdated(c.before[0] == '1');
        bridge->SetRendered(c.before[1] == '1');
        Make("_grp", "*G = \"bridge\" *A = " + std::to_string(c.action))->Apply(nullptr, loose, loose);
        EXPECT_EQ(State(*bridge), c.after) << c.action;
        // The members follow.
        EXPECT_EQ((member->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED) != 0, c.after[1] == '0') << c.action;
        // Both actor flags are negative, so a '0' in the state means the flag is set.
        EXPECT_EQ((member->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES) != 0, c.after[0] == '0') << c.action;
    }
    EXPECT_EQ(State(*group), "11");
}

TEST_F(ActorGroupTest, FragmentFoundByNameOrTheTargetsGroup)
{
    struct Case
    {
        std::string keys;
        CActor*     target;
        const char* bridgeAfter;
        const char* groupAfter;
    };
    // A name is matched without regard to case and beats the target's group. An unknown name does
    // not fall back to that group, so "nowhere" leaves both fragments on.
    const Case cases[] = {
        {"*A = 2 *G = \"BRIDGE\"", grouped, "00", "11"},
        {"*A = 2", grouped, "11", "00"},
        {"*A = 2", loose, "11", "11"},
        {"*A = 2 *G = \"nowhere\"", grouped, "11", "11"},
    };
    for (const Case& c : cases)
    {
        for (CLevelFragment* f : {bridge, group})
        {
            f->SetUpdated(true);
            f->SetRendered(true);
        }
        Narrations();
        Make("_grp", c.keys)->Apply(nullptr, c.target, c.target);
        EXPECT_EQ(State(*bridge), c.bridgeAfter) << c.keys;
        EXPECT_EQ(State(*group), c.groupAfter) << c.keys;
        // The event narrates even when it found no fragment.
        EXPECT_EQ(Narrations(), std::vector<std::string>{"Actor group"}) << c.keys;
    }
    // Unloading ends the fragment's actors only.
    Make("_grp", "*A = 128")->Apply(nullptr, grouped, grouped);
    EXPECT_EQ(grouped->ended, 1);
    EXPECT_EQ(member->ended + loose->ended, 0);
}
