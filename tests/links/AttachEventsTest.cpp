#include "links/events/AttachEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/channels/MachineConnection.h"
#include "debug/DebugSettings.h"
#include "render/ShadowManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"
#include "world/Region.h"

namespace
{
// A type with the named hot points, in order.
void AddHotPoints(CActorTypeInfo& type, std::initializer_list<const char*> names)
{
    // A hot point's index is its place in the list, and the tests below compare those indexes.
    type.m_pHotPoints = new CHotPoints;
    for (const char* name : names)
    {
        CHotPoint* h = new CHotPoint(-1, vector3(0, 0, 0));
        h->m_Name    = name;
        type.m_pHotPoints->Add(h);
    }
}

// Notes the arguments of each merge instead of joining anything, and reports success.
class MergingRegion : public CRegion
{
public:
    bool Merge(CActor& into, int first) override
    {
        merges.push_back({&into, first});
        return true;
    }
    std::vector<std::pair<const CActor*, int>> merges;
};
} // namespace

TEST_F(EventTest, AttachCouplesDriverAndDrivenAtTheirHotPoints)
{
    struct Case
    {
        const char* keys;
        bool        sourceDrives;
        // Indexes into each type's hot points; -1 means none was used.
        int         driverHotPoint, drivenHotPoint;
        const char* warnings;
    };
    // The source's type has hot points "a" and "b", the target's "x" and "y".
    const Case cases[] = {
        {"", true, -1, -1, ""},
        {"*Shp = \"b\" *Thp = \"y\" *Type = 1", true, 1, 1, ""},
        {"*A = 4 *Shp = \"b\" *Thp = \"x\"", false, 0, 1, ""}, // "Shp" still names the source's
        {"*Shp = \"zz\" *Thp = \"x\"", true, -1, 0, "Attach event could not find Source hot point 'zz'\n"},
        {"*Shp = \"a\" *Thp = \"qq\"", true, 0, -1, "Attach event could not find target hot point 'qq'\n"},
    };
    CActorTypeInfo sourceType, targetType;
    AddHotPoints(sourceType, {"a", "b"});
    AddHotPoints(targetType, {"x", "y"});
    for (const Case& k : cases)
    {
        CActor source, target;
        source.SetDebugName("src");
        target.SetDebugName("tgt");
        source.SetActorTypeInfo(&sourceType);
        target.SetActorTypeInfo(&targetType);
        PrintCapture printed;
        Make("_att", k.keys)->Apply(nullptr, &source, &target);
        CActor& driver = k.sourceDrives ? source : target;
        CActor& driven = k.sourceDrives ? target : source;
        EXPECT_EQ(driven.DrivingMachinePart(), &driver) << k.keys;
        CMachineConnection* c = driver.FindMachineConnection(&driven);
        ASSERT_NE(c, nullptr) << k.keys;
        EXPECT_EQ(c->m_DriverHotPoint, k.driverHotPoint) << k.keys;
        EXPECT_EQ(c->m_DrivenHotPoint, k.drivenHotPoint) << k.keys;
        EXPECT_EQ(printed.Text(), k.warnings) << k.keys;
        EXPECT_EQ(Narrations(),
                  std::vector<std::string>{k.sourceDrives ? "Attach 'tgt' to 'src'" : "Attach 'src' to 'tgt'"});

        // Detach undoes it; a second detach only narrates.
        for (int i = 0; i < 2; i++)
            Make("_att", "*A = 1")->Apply(nullptr, &source, &driven);
        // The target given to the detach event is the driven part, whichever actor that was, and
        // the link has to be gone from both sides.
        EXPECT_EQ(driven.DrivingMachinePart(), nullptr);
        EXPECT_EQ(driver.FindMachineConnection(&driven), nullptr);
        EXPECT_EQ(Narrations(), (std::vector<std::string>{"Detach", "Detach"}));
        // Both types serve every case, so the actors let go of them before they are destroyed.
        source.SetActorTypeInfo(nullptr);
        target.SetActorTypeInfo(nullptr);
    }
}

TEST_F(EventTest, AttachTakesTheDriversRotationAsAnglesAndOtherActionsDoNothing)
{
    CActor source, target;
    // A quarter turn about Y held as a quaternion.
    source.SetRotation(quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    // The target starts as a quaternion too, so the check for angles below shows that the event
    // changed how the rotation is held.
    target.SetRotation(quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    Make("_att", "*F = 1")->Apply(nullptr, &source, &target);
    EXPECT_EQ(target.m_Rotation.m_UsesQuaternion, 0u);
    // 0.7071 is the sine of 45 degrees, half the turn, so the yaw comes out as 90 degrees, or
    // 1.5708 radians.
    EXPECT_NEAR(target.m_Rotation.m_Angles.yaw, 1.5707963f, 1e-5f);

    // Drops what the attach above said, so the final check covers the loop alone.
    Narrations();
    CActor a, b;
    for (const char* keys : {"*A = 2", "*A = 3", "*A = 9"})
        Make("_att", keys)->Apply(nullptr, &a, &b);
    EXPECT_EQ(b.DrivingMachinePart(), nullptr);
    EXPECT_EQ(a.DrivingMachinePart(), nullptr);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(EventTest, MergeOnlyFromARegion)
{
    MergingRegion region;
    region.SetDebugName("room");
    CActor target, plain;
    Make("_mrg", "")->Apply(nullptr, &region, &target);
    Make("_mrg", "*Type = 3")->Apply(nullptr, &region, &target);
    Make("_mrg", "")->Apply(nullptr, &plain, &target);
    // The second argument is 1 by default and 0 for "*Type = 3". A source that is not a region
    // adds neither a merge nor a narration.
    EXPECT_EQ(region.merges, (std::vector<std::pair<const CActor*, int>>{{&target, 1}, {&target, 0}}));
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Region merge into: 'room'", "Region merge into: 'room'"}));
}

TEST_F(EventTest, ShadowBandAndSwitch)
{
    CActor target;
    Make("_shd", "*A = 1")->Apply(nullptr, nullptr, &target); // no shadow manager: nothing
    EXPECT_TRUE(Narrations().empty());

    CShadowManager        shadows;
    TestMaterialManager   materials;
    ScopedMaterialManager installed(&materials);
    materials.m_pShadowManager = &shadows;
    EXPECT_EQ(shadows.m_UpperLimit, 4.0f);
    // Limits left out of the keys count as 0 and replace the manager's own 4.
    Make("_shd", "")->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(shadows.m_UpperLimit, 0.0f);
    EXPECT_EQ(shadows.m_LowerLimit, 0.0f);
    Make("_shd", "*UL = 3 *LL = -2.5", true)->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(shadows.m_UpperLimit, 3.0f);
    EXPECT_EQ(shadows.m_LowerLimit, -2.5f);
    // Resetting does not bring back the starting limits; it opens the band to 100000000 either
    // way.
    Make("_shd", "*A = 1")->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(shadows.m_UpperLimit, 100000000.0f);
    EXPECT_EQ(shadows.m_LowerLimit, -100000000.0f);
    // Actions 3 and 2 turn the global debug switch off and on and leave the band alone. Turning it
    // on last also keeps shadows from staying off for other tests.
    Make("_shd", "*A = 3")->Apply(nullptr, nullptr, &target);
    EXPECT_FALSE(DebugSettings::Rendering.m_Shadows);
    Make("_shd", "*A = 2")->Apply(nullptr, nullptr, &target);
    EXPECT_TRUE(DebugSettings::Rendering.m_Shadows);
    // An action outside the known ones is ignored without a narration, so the list below ends at
    // "Shadows On".
    Make("_shd", "*A = 4")->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"ShadowParams Set", "ShadowParams Set", "ShadowParams Reset",
                                                      "Shadows Off", "Shadows On"}));
}
