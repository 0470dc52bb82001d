// A level's cameras and the ordered render's four view slots: a camera
// takes a slot once, whatever levels list it, and never on a menu level.
#include "cameras/Camera.h"
#include "engine/gfx/DMAMAN.h"
#include "game/level/Level.h"
#include "render/OrderedRender.h"

#include <gtest/gtest.h>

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
