/*
 * Drives the events that change a third-person camera and those that change circle and dual-path
 * camera behaviours, and checks the calls made, the fields moved and the text printed or narrated.
 * A test has Make build an event from a tag and key text, applies it to an actor and compares
 * strings. RecordingCamera turns the virtual calls into notes and formats the directly written
 * fields as one line, so a table row can describe a whole outcome. The fixture ties the target to
 * a level that holds the cameras. Narrations hands over the lines gathered since its last call, so
 * loops that check it read it on every pass.
 */
#include "EventTestSupport.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "actors/channels/ChannelIds.h"
#include "cameras/CameraCircleBehavior.h"
#include "cameras/DualPathCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "links/EventTypes.h"
#include "links/events/CameraBehaviourEvents.h"
#include "links/events/CameraEvent.h"
#include "world/Path.h"

#include <cmath>
#include <cstdio>

namespace
{
// A null actor prints as "none", so an expected string can tell a cleared actor from the "hero"
// named in SetUp.
std::string Name(const CActor* a) { return a ? a->m_DebugName.c_str() : "none"; }
std::string Num(float f)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 75 prints as "75", and 2.070796 as
    // "2.0708". Expected strings in the tables have to be written in that form.
    std::snprintf(text, sizeof(text), "%g", double(f));
    return text;
}

// Records the operations asked of it.
class RecordingCamera : public CThirdPersonCamera
{
public:
    // The overrides below only note the call and do not run the base operation. State changed
    // through them therefore stays as it was, and Fields shows just what an event writes by
    // itself.
    void Note(const std::string& s) { calls.push_back(s); }
    void SetFocusActor(CActor* a, int n) override { Note("Focus " + Name(a) + " " + std::to_string(n)); }
    void AddActorToKeepInView(CActor* a, int x, int y, int z) override
    {
        // The three numbers are run together, so "110" means x 1, y 1 and z 0. That stays readable
        // only while they are single digits.
        Note("KeepInView " + Name(a) + " " + std::to_string(x) + std::to_string(y) + std::to_string(z));
    }
    void RemoveActorToKeepInView(CActor* a) override { Note("StopKeepingInView " + Name(a)); }
    void SetFollowRadii(float a, float b, float c, float d) override
    {
        Note("Radii " + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d));
    }
    void SetFollowVerticalDifferenceRangeOverride(float a, float b) override
    {
        Note("Vertical " + Num(a) + " " + Num(b));
    }
    void SetMicrophoneActor(CActor* a) override { Note("Microphone " + Name(a)); }
    void FollowMaintainRelativeVectorToFocusActor(vector3 v, float a, float b, float c) override
    {
        Note("Relative " + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + " " + Num(a) + " " + Num(b) + " " + Num(c));
    }
    void EndFollowMaintainRelativeVectorToFocusActor() override { Note("EndRelative"); }

    // The field of view in degrees, with the change on its channel that runs.
    std::string Fov() const
    {
        // Rounding to whole degrees hides the float error of the conversion from radians. A
        // running change is appended as its target and duration: "75>60/0.5" is a camera still at
        // 75 on its way to 60 in half a second, and a plain "50" has no change running.
        std::string text = Num(std::round(XFOVRadians() * 57.295776f));
        for (CActorBehaviour* b = m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
            if (b->Id() == CChannelChangeBehaviour::m_Id)
            {
                // The id comparison above is what makes this cast valid, since the list can hold
                // behaviours of other classes.
                const auto* c = static_cast<const CChannelChangeBehaviour*>(b);
                if (c->m_Channel == ActorChannels::CHANNEL_CAMERA_FOV)
                    text += ">" + Num(c->m_Target) + "/" + Num(c->m_Duration);
            }
        return text;
    }
    // The fields written directly, as notes of what changed.
    std::string Fields() const
    {
        // The roll appears as the present angle and then as the end and duration of its
        // interpolation, because an event may write it at once or start it moving. Both angles are
        // in radians, while the RDT key is in degrees.
        return "fov " + Fov() + " roll " + Num(m_Roll) + " " + Num(m_RollInterpolation.m_End) + "/" +
               Num(m_RollInterpolation.m_Duration) + " height " + Num(m_FocusHeightOffset) + " second " +
               Name(m_SecondaryActor) + " flags " + std::to_string(m_ThirdPersonFlags);
    }

    std::vector<std::string> calls;
};

class CameraEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        target.SetDebugName("hero");
        // The target is the one actor these tests hand to Apply, so its level pointer is the link
        // from the event's arguments to the level's cameras.
        target.m_pLevel = &level;
        camera.SetDebugName("cam");
    }
    // Undoes the links before the base fixture tears down. Tests register cameras that live on the
    // stack, some of them loop locals, so the level's list must not be used after a test has
    // ended.
    void TearDown() override
    {
        target.m_pLevel = nullptr;
        level.m_Cameras.clear();
        EventTest::TearDown();
    }
    RecordingActor  target;
    RecordingCamera camera;
};
} // namespace

TEST_F(CameraEventTest, ActionBitsInOrderWithTheFirstOfTwoAlternativesWinning)
{
    // Some expected values are derived. Do = 128 with RDT = 90 and RDR = 1 adds 1.5708 to the
    // present roll of 0.5, hence the end of 2.0708. A relative vector that FV3Z = 0 leaves at
    // 0,0,0 is passed on as 0,0,4, while without that key it is 0,0,-1. A field of view time of 0,
    // as in the last row, writes 50 at once and starts no change.
    struct Case
    {
        const char*              keys;
        std::vector<std::string> calls;
        const char*              fields; // "" unchanged
    };
    // What a new camera shows once its roll is set to 0.5. The roll is not 0 so that a reset and a
    // turn relative to the present angle can both be seen.
    const std::string unchanged = "fov 75 roll 0.5 0/0 height 0 second none flags 2";
    // Do is a bit mask, and several rows set two opposed bits. 3 is 1 and 2, and the target is
    // kept in view, not dropped; 96 is 32 and 64, and the focus is set, not cleared. 3072, 12288,
    // 49152 and 196608 pair up the same way, with the lower bit winning. In 384 it is the higher
    // one: the roll ends at 0 and the 90 degrees go unused. 4145 is 4096 + 32 + 16 + 1, and its
    // notes come in rising order of the bits.
    const Case        cases[]   = {
                 {"*Do = 3", {"KeepInView hero 110"}, ""},
                 {"*Do = 1 *TGTA = 0", {"KeepInView hero 010"}, ""},
                 {"*Do = 2", {"StopKeepingInView hero"}, ""},
                 {"*Do = 96", {"Focus hero 0"}, ""},
                 {"*Do = 64", {"Focus none 0"}, ""},
                 {"*Do = 4 *FR1 = 1 *FR2 = 2 *FR3 = 2 *FR4 = 5", {"Radii 1 2 2 5"}, ""},
                 {"*Do = 8 *FVL = -2 *FVU = 3.5", {"Vertical -2 3.5"}, ""},
                 {"*Do = 16 *TFV = 60 *FVCT = 0.5", {}, "fov 75>60/0.5 roll 0.5 0/0 height 0 second none flags 2"},
                 {"*Do = 384 *RDT = 90", {}, "fov 75 roll 0 0/0 height 0 second none flags 2"},
                 {"*Do = 128 *RDT = 90 *RDR = 1 *RTM = 2", {}, "fov 75 roll 0.5 2.0708/2 height 0 second none flags 2"},
                 {"*Do = 512 *AYO = 1.5", {}, "fov 75 roll 0.5 0/0 height 1.5 second none flags 2"},
                 {"*Do = 3072", {}, "fov 75 roll 0.5 0/0 height 0 second hero flags 2"},
                 {"*Do = 12288", {"Microphone hero"}, ""},
                 {"*Do = 8192", {"Microphone none"}, ""},
                 {"*Do = 49152", {}, "fov 75 roll 0.5 0/0 height 0 second none flags 0"},
                 {"*Do = 65536", {"Relative 0,0,-1 0.1 90 1"}, ""},
                 {"*Do = 196608 *FV3Z = 0 *FV3M = 2 *FV3T = 45 *FV3O = 3", {"Relative 0,0,4 2 45 3"}, ""},
                 {"*Do = 131072", {"EndRelative"}, ""},
                 {"*Do = 4145 *TFV = 50 *FVCT = 0",
                  {"KeepInView hero 110", "Focus hero 0", "Microphone hero"},
                  "fov 50 roll 0.5 0/0 height 0 second none flags 2"},
    };
    // An event must act the same whether its keys come as text or in compiled form, so the whole
    // table runs once for each.
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            // A new camera per row keeps notes and fields of the row before from leaking in. It
            // has to be the level's camera before Apply runs.
            RecordingCamera cam;
            cam.m_Roll = 0.5f;
            level.SetCamera(&cam);
            Make("_cam", k.keys, compiled)->Apply(nullptr, nullptr, &target);
            EXPECT_EQ(cam.calls, k.calls) << k.keys;
            EXPECT_EQ(cam.Fields(), k.fields[0] ? k.fields : unchanged) << k.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Camera"});
        }
}

// Tries the higher bit of two pairs from the action table without the lower one. Both fields start
// at the opposite of the expected value, because a new camera already has no secondary actor and
// would hide an event that does nothing.
TEST_F(CameraEventTest, SecondaryActorClearsAndFollowFlagSets)
{
    level.SetCamera(&camera);
    camera.m_SecondaryActor   = &target;
    camera.m_ThirdPersonFlags = 0;
    Make("_cam", "*Do = 34816")->Apply(nullptr, nullptr, &target); // 0x800 | 0x8000
    EXPECT_EQ(camera.m_SecondaryActor.get(), nullptr);
    EXPECT_EQ(camera.m_ThirdPersonFlags, CThirdPersonCamera::FLAG_FOLLOW);
}

// Neighbouring radii are compared pair by pair, and a failure does not end the check: 3, 2, 1, 5
// gives two warnings, as 2 < 3 and 1 < 2 but 5 > 1. One bad pair holds back the whole call to the
// camera. Equal neighbours pass, as 1, 2, 2, 5 does in the action table.
TEST_F(CameraEventTest, FollowRadiiOutOfOrderWarnEachStepAndChangeNothing)
{
    level.SetCamera(&camera);
    struct Case
    {
        const char* radii;
        const char* warned;
    };
    const Case cases[] = {
        {"*FR1 = 3 *FR2 = 2 *FR3 = 1 *FR4 = 5", "Radius 2 < Radius 1 in Camera(Set Follow Radius) Event.\n"
                                                "Radius 3 < Radius 2 in Camera(Set Follow Radius) Event.\n"},
        {"*FR1 = 1 *FR2 = 2 *FR3 = 4 *FR4 = 3", "Radius 4 < Radius 3 in Camera(Set Follow Radius) Event.\n"},
        {"*FR1 = 5 *FR2 = 4 *FR3 = 3 *FR4 = 2", "Radius 2 < Radius 1 in Camera(Set Follow Radius) Event.\n"
                                                "Radius 3 < Radius 2 in Camera(Set Follow Radius) Event.\n"
                                                "Radius 4 < Radius 3 in Camera(Set Follow Radius) Event.\n"},
    };
    for (const Case& k : cases)
    {
        PrintCapture printed;
        Make("_cam", std::string("*Do = 4 ") + k.radii)->Apply(nullptr, nullptr, &target);
        EXPECT_EQ(printed.Text(), k.warned) << k.radii;
        EXPECT_TRUE(camera.calls.empty()) << k.radii;
    }
}

TEST_F(CameraEventTest, OnlyAThirdPersonCameraZeroTakesTheEvent)
{
    CCamera plain;
    for (bool cameras : {true, false})
    {
        // The first pass puts a plain camera at index 0 and the recording one behind it, and the
        // event must not search on. The second has no camera and gives the same message. It also
        // leaves the list empty, which matters because plain is gone before TearDown runs.
        level.m_Cameras.clear();
        if (cameras)
        {
            level.AddCamera(&plain);
            level.AddCamera(&camera);
        }
        PrintCapture printed;
        // 97 is 64 + 32 + 1, so several actions are asked for, yet one message is expected for the
        // whole event.
        Make("_cam", "*Do = 97")->Apply(nullptr, nullptr, &target);
        EXPECT_EQ(printed.Text(), "Camera event can only apply to CThirdPersonCamera\n");
    }
    EXPECT_TRUE(camera.calls.empty());
}

// Pins the values an event keeps when no keys are given. The relative parameters 0.1, 90 and 1 and
// the -1 in z are what the action table expects from Do = 65536 alone, so a changed default has to
// be changed there too.
TEST_F(CameraEventTest, Defaults)
{
    std::unique_ptr<CLinkEvent> e = Make("_cam", "");
    const auto&                 c = static_cast<const CLinkEventToChangeCamera&>(*e);
    EXPECT_EQ(c.m_EventType, EVENT_CHANGE_CAMERA);
    EXPECT_EQ(c.m_Actions, 0);
    EXPECT_FLOAT_EQ(c.m_Weight, 1.0f);
    for (float r : c.m_FollowRadii)
        EXPECT_FLOAT_EQ(r, -1.0f);
    EXPECT_FLOAT_EQ(c.m_VerticalLower, -1.0f);
    EXPECT_FLOAT_EQ(c.m_FieldOfView, -1.0f);
    EXPECT_FLOAT_EQ(c.m_FieldOfViewTime, 1.0f);
    EXPECT_EQ(c.m_KeepInViewFlag, 1);
    EXPECT_FLOAT_EQ(c.m_RelativeParameters[0], 0.1f);
    EXPECT_FLOAT_EQ(c.m_RelativeParameters[1], 90.0f);
    EXPECT_FLOAT_EQ(c.m_RelativeParameters[2], 1.0f);
    EXPECT_FLOAT_EQ(c.m_RelativeVector[2], -1.0f);
}

// ---- Camera behaviours -------------------------------------------------------------

TEST_F(EventTest, BehaviourFadeTimesOnlyWithTheFlagAndNotNegative)
{
    struct Case
    {
        const char* keys;
        float       on, off;
    };
    // Bit 1 of cflg admits both times; without it the second row changes nothing. With it, 0 is a
    // valid time and is stored, while -0.5 leaves the 2.0 set beforehand and the other time is
    // still taken. A key that is absent, like fout in the first row, leaves its field alone.
    const Case cases[] = {
        {"*cflg = 1 *fint = 0.5", 0.5f, 3.0f},
        {"*cflg = 0 *fint = 0.5 *fout = 0.7", 2.0f, 3.0f},
        {"*cflg = 1 *fint = 0 *fout = 0.7", 0.0f, 0.7f},
        {"*cflg = 3 *fint = -0.5 *fout = 1", 2.0f, 1.0f},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CCameraCircleBehavior b;
            // The two starting values differ from each other and from the values in the keys, so
            // an untouched field can be told from a written one.
            b.m_TurnOnTime  = 2.0f;
            b.m_TurnOffTime = 3.0f;
            Make("_cbs", k.keys, compiled)->Apply(nullptr, &b, &b);
            EXPECT_FLOAT_EQ(b.m_TurnOnTime, k.on) << k.keys;
            EXPECT_FLOAT_EQ(b.m_TurnOffTime, k.off) << k.keys;
            EXPECT_EQ(Narrations(), std::vector<std::string>{"Camera behavior properties"});
        }
}

TEST_F(EventTest, CameraBehaviourEventsWarnOfTheWrongTarget)
{
    RecordingActor        actor;
    CCameraCircleBehavior circle;
    struct Case
    {
        const char* tag;
        CActor*     target;
        const char* narration;
        const char* warning;
    };
    // The actor is no camera behaviour at all, and circle is one but not of the dual-path kind.
    // The narration is expected even though the target is refused, so it must not depend on the
    // type check.
    const Case cases[] = {
        {"_cbs", &actor, "Camera behavior properties",
         "Camera behavior properties event target is not a CameraBehavior actor"},
        {"_dpp", &circle, "Dual path camera node properties",
         "Dual path node properties event target is not a DualPathCamera actor"},
        {"_dpl", &circle, "Dual Path Camera Lock", "Dual path lock event target is not a DualPathCamera actor"},
        {"_dpu", &circle, "Dual Path Camera Node Properties",
         "Dual path node properties event target is not a DualPathCamera actor"},
    };
    for (const Case& k : cases)
    {
        PrintCapture printed;
        Make(k.tag, "")->Apply(nullptr, k.target, k.target);
        EXPECT_EQ(printed.Text(), std::string(k.warning) + "\n") << k.tag;
        EXPECT_EQ(Narrations(), std::vector<std::string>{k.narration}) << k.tag;
    }
}

TEST_F(EventTest, DualPathPropertiesByFlag)
{
    CPath path;
    path.m_Type = CPath::OPEN;
    // Node 0 gets 0 and the others 2, which CalculateTimes adds up to 0, 2, 4, 6 and 8. Nodes in
    // the keys count from 1, so nmin = 2 and nmax = 4 give the parameter range 2 to 6. The
    // positions are all equal and play no part in this.
    for (int i = 0; i < 5; i++)
        path.AddNode(vector3(0.0f, 0.0f, 0.0f), i ? 2.0f : 0.0f);
    path.CalculateTimes();
    // The values are the same in all rows, so cflg alone decides what is stored. Bit 32 stores
    // btol = -0.6 without its sign as 0.6, whereas bit 4 with tolr = 0.1 leaves the forward
    // tolerance at 0.2.
    const std::string all = "*bmov = 0 *fmov = 0 *tolr = 0.1 *btol = -0.6 *laos = 1.5 *nmin = 2 *nmax = 4 "
                            "*dmax = 1 *dtol = 2 *dmxp = 3 *losa = 4 ";
    struct Case
    {
        int         flags;
        const char* fields;
    };
    // back, fore, tolerances, look-at offset, parameter range, side deviation, line of sight
    const Case cases[] = {
        {0, "1 1 0.2/0.2 0 0-1 0/0/0 0"},  {3, "0 0 0.2/0.2 0 0-1 0/0/0 0"},   {4, "1 1 0.2/0.2 0 0-1 0/0/0 0"},
        {32, "1 1 0.2/0.6 0 0-1 0/0/0 0"}, {8, "1 1 0.2/0.2 1.5 0-1 0/0/0 0"}, {16, "1 1 0.2/0.2 0 2-6 0/0/0 0"},
        {64, "1 1 0.2/0.2 0 0-1 1/2/3 0"}, {128, "1 1 0.2/0.2 0 0-1 0/0/0 4"}, {255, "0 0 0.2/0.6 1.5 2-6 1/2/3 4"},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CDualPathCameraBehavior b;
            b.m_pLookatPath = &path;
            Make("_dpp", all + "*cflg = " + std::to_string(k.flags), compiled)->Apply(nullptr, &b, &b);
            const std::string fields =
                std::to_string(b.m_BackwardMovementAllowed) + " " + std::to_string(b.m_ForwardMovementAllowed) + " " +
                Num(b.m_ForwardTolerance) + "/" + Num(b.m_BackwardTolerance) + " " + Num(b.m_DesiredLookatOffset) +
                " " + Num(b.m_MinimumParameter) + "-" + Num(b.m_MaximumParameter) + " " + Num(b.m_SideDeviationAmount) +
                "/" + Num(b.m_InnerSideDeviationDistance) + "/" + Num(b.m_OuterSideDeviationDistance) + " " +
                Num(b.m_DesiredLineOfSightAdditionalDistance);
            EXPECT_EQ(fields, k.fields) << k.flags;
        }
}

TEST_F(EventTest, DualPathNodeRangeRefusedOutOfOrderOrWithoutAPath)
{
    CDualPathCameraBehavior b;
    b.SetDebugName("dual");
    PrintCapture printed;
    // Equal nodes are refused as well, and the message shows them counted from 0, so 3 prints as
    // 2. There is no path here either, but only the order is reported, so that check comes first.
    Make("_dpp", "*cflg = 16 *nmin = 3 *nmax = 3")->Apply(nullptr, &b, &b);
    EXPECT_EQ(printed.Text(), "Dual path node constraints are out of order (Max < Min), ignoring\n"
                              "Behavior name : ''dual'', Nodes (min):2  (max):2\n");
    Make("_dpp", "*cflg = 16 *nmin = 1 *nmax = 2")->Apply(nullptr, &b, &b);
    EXPECT_EQ(printed.Count("Dual path node constraints ignored since there is no path"), 1);
    // Neither refused range may touch the parameters, which still hold their initial 0 to 1.
    EXPECT_FLOAT_EQ(b.m_MinimumParameter, 0.0f);
    EXPECT_FLOAT_EQ(b.m_MaximumParameter, 1.0f);
}

TEST_F(EventTest, DualPathLockAroundTheParameterAndUnlock)
{
    for (const char* keys : {"", "*mova = 2"})
    {
        CDualPathCameraBehavior b;
        // The lock is centred on the current parameter: with mova = 2 it spans 3 to 7, and without
        // the key the allowance is 0 and both limits are 5.
        b.m_CurrentParameter = 5.0f;
        Make("_dpl", keys)->Apply(nullptr, &b, &b);
        const float allowed = keys[0] ? 2.0f : 0.0f;
        EXPECT_EQ(b.m_Locked, 1);
        EXPECT_FLOAT_EQ(b.m_LockLower, 5.0f - allowed) << keys;
        EXPECT_FLOAT_EQ(b.m_LockUpper, 5.0f + allowed) << keys;
        // Unlocking needs no keys. Its narration is the text about node properties, not one about
        // a lock, as the list below expects.
        Make("_dpu", "")->Apply(nullptr, &b, &b);
        EXPECT_EQ(b.m_Locked, 0);
        EXPECT_EQ(Narrations(),
                  (std::vector<std::string>{"Dual Path Camera Lock", "Dual Path Camera Node Properties"}));
    }
}
