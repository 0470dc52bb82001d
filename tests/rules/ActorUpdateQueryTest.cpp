// The game's rule for which actors update: always-updated kinds, damaged
// actors, the range around camera 0 (shortened by thick fog) and the
// in-front test for actors that ask for it.
#include "rules/ActorUpdateQuery.h"

#include "RulesFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Widget.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"

#include <memory>

namespace
{
class UpdateQuery : public RulesTest
{
protected:
    UpdateQuery()
    {
        // At the origin, looking down +Z.
        m_Camera = new CCamera;
        m_Level.AddActor(m_Camera, nullptr);
        m_Level.AddCamera(m_Camera);
        m_Camera->SetLookAtPoint(vector3(0, 0, 0), vector3(0, 0, 10));
    }
    CActor* At(vector3 p, s32 type = 1, s32 flags = 0)
    {
        CActor* a      = new CActor;
        a->m_Position  = p;
        a->m_TypeFlags = type;
        a->m_Flags     = flags;
        m_Level.AddActor(a, nullptr);
        return a;
    }
    int Ask(CActor* a) { return ActorUpdateQuery::ShouldActorUpdate(&m_Level, a); }

    CLevel   m_Level;
    CCamera* m_Camera = nullptr;
};
} // namespace

TEST_F(UpdateQuery, AlwaysUpdatedKindsUpdateAtAnyDistance)
{
    const vector3 far(0, 0, -500); // behind and out of range
    struct Case
    {
        s32 type, flags;
        int expected;
    } cases[] = {
        {1, 0, 0},          {1, 2, 1},    {0, 0, 1}, {8, 0, 1},    {0x1000, 0, 1}, {0x2000, 0, 1},
        {0x04000000, 0, 1}, {0x80, 0, 1}, {2, 0, 1}, {0x20, 0, 0}, {0x40, 0, 0},   {1, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(At(far, c.type, c.flags)), c.expected) << std::hex << c.type << " " << c.flags;

    CWidget* widget     = new CWidget(0, nullptr);
    widget->m_Position  = far;
    widget->m_TypeFlags = 1;
    m_Level.AddActor(widget, nullptr);
    EXPECT_EQ(Ask(widget), 1);
    CDeity* deity      = new CDeity;
    deity->m_Position  = far;
    deity->m_TypeFlags = 1;
    m_Level.AddActor(deity, nullptr);
    EXPECT_EQ(Ask(deity), 1);

    // A type in a split region.
    CActorTypeInfo type;
    type.m_SplitRegion = "Split";
    CActor* split      = At(far);
    split->m_pTypeInfo = &type;
    EXPECT_EQ(Ask(split), 1);
    split->m_pTypeInfo = nullptr;
}

TEST_F(UpdateQuery, NoLevelOrNoCameraUpdatesEverything)
{
    CActor* a = At(vector3(0, 0, -500));
    EXPECT_EQ(ActorUpdateQuery::ShouldActorUpdate(nullptr, a), 1);
    m_Level.RemoveCamera(m_Camera);
    EXPECT_EQ(Ask(a), 1);
}

TEST_F(UpdateQuery, FarActorsUpdateOnlyInFrontAndOnlyWhenTheyAsk)
{
    struct Case
    {
        vector3 at;
        s32     type, flags;
        int     expected;
    } cases[] = {
        {vector3(0, 0, 59), 1, 0, 1},                                   // in range
        {vector3(0, 0, -60), 1, 0, 1},                                  // in range, behind: the range is all round
        {vector3(0, 0, 70), 1, 0, 0},                                   // out of range, not asking
        {vector3(0, 0, 70), 1, 4, 1},                                   // asks by a_fl, in front
        {vector3(0, 0, -70), 1, 4, 0},                                  // asks, behind
        {vector3(5, 0, 70), 0x21, 0, 1},                                // asks by a_t
        {vector3(0, 0, -70), 0x21, 0, 0}, {vector3(70, 0, 0), 1, 4, 1}, // on the camera's vertical plane: in front
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(At(c.at, c.type, c.flags)), c.expected)
            << c.at.x << "," << c.at.z << " type " << c.type << " flags " << c.flags;
}

TEST_F(UpdateQuery, ThickFogEndingCloserShortensTheRange)
{
    CActor* a         = At(vector3(0, 0, -50));
    CFog&   fog       = m_Level.m_Properties.m_Fog;
    fog.m_Flags       = 1;
    fog.m_Thickness   = 1.0f;
    fog.m_EndDistance = 40.0f;
    EXPECT_EQ(Ask(a), 0);
    EXPECT_EQ(Ask(At(vector3(0, 0, -40))), 1);
    struct Case
    {
        u32   flags;
        float thickness, end;
    } ignored[] = {{0, 1.0f, 40.0f}, {1, 0.99f, 40.0f}, {1, 1.0f, 60.0f}};
    for (const Case& c : ignored)
    {
        fog.m_Flags       = c.flags;
        fog.m_Thickness   = c.thickness;
        fog.m_EndDistance = c.end;
        EXPECT_EQ(Ask(a), 1) << c.flags << " " << c.thickness << " " << c.end;
    }
}

TEST_F(UpdateQuery, InFrontFollowsTheCamerasYawOnly)
{
    CActor* a = At(vector3(10, 50, 0));
    struct Case
    {
        vector3 target;
        int     expected;
    } cases[] = {
        {vector3(10, 0, 0), 1},   {vector3(-10, 0, 0), 0},
        {vector3(10, 10, 1), 1},  {vector3(0, 0, 10), 1}, // the actor lies on the vertical plane
        {vector3(-1, -10, 0), 0},                         // looking steeply down, still yawed away
    };
    for (const Case& c : cases)
    {
        m_Camera->SetLookAtPoint(vector3(0, 0, 0), c.target);
        EXPECT_EQ(CheckIfActorIsInFrontOfPosition(m_Camera, a), c.expected) << c.target.x << "," << c.target.z;
    }
}
