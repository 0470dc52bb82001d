// A level's cameras and the ordered render's four view slots: a camera
// takes a slot once, whatever levels list it, and never on a menu level.
#include "cameras/Camera.h"
#include "cameras/CameraBehavior.h"
#include "engine/gfx/DMAMAN.h"
#include "game/GameDebug.h"
#include "game/level/Level.h"
#include "render/OrderedRender.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
class LevelCameras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DMAMAN_ForceTasksFinished();
        FreeAllViews();
    }
    void        TearDown() override { FreeAllViews(); }
    static void FreeAllViews()
    {
        COrderedRender::Install();
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::RemoveView(i);
    }
};

TEST_F(LevelCameras, ACameraKeepsItsViewAndTakesOneSlotForAnyNumberOfLevels)
{
    view other;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(COrderedRender::AddView(other), i);
    CCamera held;
    held.m_ViewIndex = COrderedRender::AddView(held.m_View);
    ASSERT_EQ(held.m_ViewIndex, 3);
    COrderedRender::RemoveView(0);

    CLevel first, second;
    first.AddCamera(&held);
    EXPECT_EQ(held.m_ViewIndex, 3);
    EXPECT_EQ(COrderedRender::m_nView, 3);

    CCamera shared;
    first.AddCamera(&shared);
    second.AddCamera(&shared);
    second.AddCamera(&shared);
    EXPECT_EQ(shared.m_ViewIndex, 0);
    EXPECT_EQ(COrderedRender::m_nView, 4);
    EXPECT_EQ(first.CameraCount(), 2);
    EXPECT_EQ(second.CameraCount(), 1);
    EXPECT_TRUE(first.RemoveCamera(&shared));
    EXPECT_TRUE(first.RemoveCamera(&held));
    EXPECT_EQ(COrderedRender::m_nView, 2);
    second.RemoveCamera(&shared);
}

// Setting a camera lists it alone; the cameras dropped keep their views, so
// one listed again draws in the slot it had.
TEST_F(LevelCameras, SettingACameraDropsTheOthersButLeavesTheirViews)
{
    CCamera first, second, third;
    CLevel  level;
    level.AddCamera(&first);
    level.AddCamera(&second);
    level.SetCamera(&third);
    EXPECT_EQ(level.CameraCount(), 1);
    EXPECT_EQ(level.Camera(0), &third);
    EXPECT_EQ(first.m_ViewIndex, 0);
    EXPECT_EQ(second.m_ViewIndex, 1);
    EXPECT_EQ(third.m_ViewIndex, 2);
    EXPECT_EQ(COrderedRender::m_nView, 3);
    level.AddCamera(&first);
    EXPECT_EQ(first.m_ViewIndex, 0);
    EXPECT_EQ(COrderedRender::m_nView, 3);

    // A dropped camera that leaves the level gives its view back.
    CCamera* placed = new CCamera;
    level.AddActor(placed, nullptr);
    level.AddCamera(placed);
    EXPECT_EQ(placed->m_ViewIndex, 3);
    level.SetCamera(&first);
    level.RemoveActor(placed);
    delete placed;
    EXPECT_EQ(COrderedRender::m_nView, 3);
    level.SetCamera(nullptr);
}

// The debug camera update while the game is frozen moves the camera
// behaviours (with no time) and the shown cameras; other actors, whatever
// their "a_fl" word holds, stay still.
TEST_F(LevelCameras, TheDebugCameraUpdateMovesTheBehavioursAndTheShownCameras)
{
    struct Behaviour : CCameraBehavior
    {
        void               Update(float dt) override { updates.push_back(dt); }
        std::vector<float> updates;
    };
    struct Plain : CActor
    {
        void               Update(float dt) override { updates.push_back(dt); }
        std::vector<float> updates;
    };
    struct Shown : CCamera
    {
        void               Update(float dt) override { updates.push_back(dt); }
        std::vector<float> updates;
    };
    CLevel level;
    auto*  behaviour = new Behaviour;
    auto*  plain     = new Plain;
    auto*  shown     = new Shown;
    auto*  hidden    = new Shown;
    for (CActor* a : std::vector<CActor*>{behaviour, plain, shown, hidden})
        level.AddActor(a, nullptr);
    behaviour->Setup();
    plain->m_Flags = 0x80000;
    hidden->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    level.AddCamera(shown);
    level.AddCamera(hidden);
    DebugUpdateCameras(level, 0.5f);
    EXPECT_EQ(behaviour->updates, std::vector<float>{0.0f});
    EXPECT_TRUE(plain->updates.empty());
    EXPECT_EQ(shown->updates, std::vector<float>{0.5f});
    EXPECT_TRUE(hidden->updates.empty());
    level.SetCamera(nullptr);
}

TEST_F(LevelCameras, AMenuLevelsCameraIsListedWithoutAView)
{
    CCamera camera;
    CLevel  menu;
    menu.m_Properties.m_LevelKind = LEVEL_KIND_MENU;
    menu.AddCamera(&camera);
    EXPECT_EQ(menu.Camera(0), &camera);
    EXPECT_EQ(camera.m_ViewIndex, -1);
    EXPECT_EQ(COrderedRender::m_nView, 0);
}

TEST_F(LevelCameras, TheRegisteredViewStandsWhereTheCameraWasMoved)
{
    CCamera camera;
    CLevel  level;
    camera.SetPosition(vector3(3.0f, 4.0f, 5.0f));
    level.AddCamera(&camera);
    ASSERT_EQ(camera.m_ViewIndex, 0);
    vector3 at;
    COrderedRender::m_view[0].GetPosition(at);
    EXPECT_EQ(at, vector3(3.0f, 4.0f, 5.0f));
}
} // namespace
