/*
 * Drives a cinema behaviour by hand against a camera and checks what it hands over. The behaviour
 * is attached, set up and turned on, and is first updated while not playing, when it must stay
 * silent. It then gets its rotation and field of view, is marked as playing, and each update must
 * add one position and one look-at point, raise both cut bits and set the camera's field.
 */
#include "cameras/CameraCinemaBehavior.h"

#include "CameraTestSupport.h"

TEST(CameraCinemaBehavior, SuggestsOnlyWhilePlayingAndCutsEveryFrame)
{
    CameraWorld w;
    w.AddCamera(vector3(0, 2, 10));
    auto* cinema = new CCameraCinemaBehavior;
    w.level.AddActor(cinema, nullptr);
    cinema->SetPosition(vector3(1, 2, 3));
    cinema->SetCamera(w.camera);
    cinema->Setup();
    cinema->TurnOn();
    EXPECT_TRUE(cinema->IsScriptedBehavior());
    EXPECT_EQ(cinema->m_UserControl, 1);

    // On but not playing: nothing.
    cinema->Update(w.dt);
    EXPECT_TRUE(w.camera->m_PositionPoints.empty());
    EXPECT_TRUE(w.camera->m_LookAtPoints.empty());

    // The stream's axes: (−0.70710677, 0, 0, 0.70710677), then the half turn about Y.
    cinema->SetCameraAnimation(nullptr, 1.0f, Anim::ePlayMode(1));
    const quaternion r = cinema->RotationQuaternion();
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 0.70710677f, 1e-3f); // as the actor keeps it
    EXPECT_NEAR(r.z, -0.70710677f, 1e-3f);
    EXPECT_NEAR(r.w, 0.0f, 1e-6f);

    // Read before SetFOV, which stores the camera's current field as the previous one.
    const float before = w.camera->XFOVRadians();
    cinema->SetFOV(0.5f);
    EXPECT_EQ(cinema->m_PreviousFOV, before);
    // Playing is switched on directly, since the animation given above is null.
    cinema->m_Playing     = 1;
    cinema->m_MaxStrength = 0.25f;
    for (int frame = 0; frame < 3; ++frame)
    {
        // The camera itself is not updated here, so the points and bits of the last frame have to
        // be cleared by hand; otherwise the second pass would find two points.
        w.camera->ClearPositions();
        w.camera->ClearLookAtPositions();
        w.camera->m_ControlFlags = 0;
        cinema->Update(w.dt);
        ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
        ASSERT_EQ(w.camera->m_LookAtPoints.size(), 1u);
        const auto& p = w.camera->m_PositionPoints[0];
        const auto& l = w.camera->m_LookAtPoints[0];
        // Full weight whatever the strength, at the top priority.
        EXPECT_EQ(p.m_Priority, CBlendedCamera::PRIORITY_CRITICAL);
        EXPECT_EQ(p.m_Weight, 1.0f);
        EXPECT_EQ(l.m_Priority, CBlendedCamera::PRIORITY_CRITICAL);
        EXPECT_EQ(l.m_Weight, 1.0f);
        EXPECT_STREQ(p.m_Name, "Cinema");
        ExpectNear(p.m_Point, cinema->m_Position);
        // The look-at point lies against the behaviour's forward axis, so the camera looks
        // backwards along it.
        ExpectNear(l.m_Point, cinema->m_Position - cinema->ForwardInWorld());
        const int cuts = CBlendedCamera::CONTROL_LOOKAT_CUT | CBlendedCamera::CONTROL_POSITION_CUT;
        EXPECT_EQ(w.camera->m_ControlFlags & cuts, cuts);
        EXPECT_NEAR(w.camera->XFOVRadians(), 0.5f, 1e-5f);
    }
}
