/*
 * Runs three scripted camera behaviours (circle, point attract and vector) one update at a time
 * and checks what each suggests to a third-person camera. A behaviour is built from level-file
 * text, attached to the camera and turned on. Each step then empties the camera's suggestion lists
 * and flags before updating the behaviour alone. The camera's own update is not run here, so the
 * checks read the raw suggestion: its point, its priority and the control flags set with it.
 */
#include "CameraTestSupport.h"
#include "cameras/CameraCircleBehavior.h"
#include "cameras/CameraPointAttractBehavior.h"
#include "cameras/CameraVectorBehavior.h"
#include "cameras/CosineInterpolation.h"
#include "data/PlainTextFileParser.h"

namespace
{
// A third-person camera on a focus actor and one scripted behaviour.
struct ScriptedWorld : CameraWorld
{
    // The order matters: the camera needs its focus before the behaviour is attached, and the
    // properties, position and camera are all in place before Setup and TurnOn run.
    template <class T> T* Add(const std::string& properties, const vector3& at = vector3(0, 0, 0))
    {
        AddFocus(vector3(0, 0, 20));
        AddCamera(vector3(0, 2, 10));
        camera->SetFocusActor(focus, 1);
        T* b = new T;
        level.AddActor(b, nullptr);
        CPlainTextFileParser parser;
        parser.Load(properties.data(), int(properties.size()));
        while (parser.GetNext())
            EXPECT_TRUE(b->ParseProperty(parser)) << properties;
        b->SetPosition(at);
        b->SetCamera(camera);
        b->Setup();
        b->TurnOn();
        return b;
    }
    // The behaviour's update alone; what it suggested stays readable.
    void Suggest(CCameraBehavior& b)
    {
        // Suggestions and flags from an earlier step would otherwise still be there, and
        // Position() would read the old first entry.
        camera->ClearPositions();
        camera->ClearLookAtPositions();
        camera->m_ControlFlags = 0;
        b.Update(dt);
    }
    // The checked access makes a behaviour that suggested nothing fail the test instead of reading
    // past the end.
    const CBlendedCamera::CCameraBlendedPoint& Position() const { return camera->m_PositionPoints.at(0); }
};

// The yaw is taken about the origin, so it fits only behaviours placed there, as Add does by
// default. (0, 0, -20) gives 0 and (20, 0, 0) gives -90 degrees.
float YawAbout(const vector3& p) { return -x_atan2(p.x, -p.z); }
} // namespace

TEST(SimpleCameraBehaviors, CircleRadiusTrailAndCut)
{
    {
        ScriptedWorld w;
        auto*         c = w.Add<CCameraCircleBehavior>("*c_ar = 0");
        // The scale is a full width: 10 gives the radius of 5 expected below. It is set after Add
        // has turned the behaviour on, so TurnOn is called again.
        c->SetScale(vector3(10, 10, 10));
        c->TurnOn();
        for (int i = 0; i < 30; i++)
        {
            w.Suggest(*c);
            EXPECT_NEAR(HorizontalDistance(w.Position().m_Point, vector3(0, 0, 0)), 5.0f, 1e-3f);
        }
        EXPECT_EQ(w.Position().m_Priority, CBlendedCamera::PRIORITY_HIGH);
        EXPECT_EQ(w.camera->m_ControlFlags & CBlendedCamera::CONTROL_NO_COLLISION,
                  CBlendedCamera::CONTROL_NO_COLLISION);
        c->TurnOff();
        c->m_TurnOffTime = 1.0f;
    }
    {
        // The focus walks round the centre at 1 radian a second: the goal
        // yaw never trails it by more than 30 degrees, and once it stops
        // the circle settles 30 degrees behind.
        ScriptedWorld w;
        auto*         c = w.Add<CCameraCircleBehavior>("*c_my = 30");
        c->SetScale(vector3(10, 10, 10));
        const float limit = 30.0f * 0.017453292f;
        for (int i = 0; i < 600; i++)
        {
            const float a = 1.0f * (float)i * w.dt;
            // At a = 0 this is where Add put the focus, (0, 0, 20), so the walk starts without a
            // jump.
            w.focus->SetPosition(vector3(20.0f * x_sin(a), 0, 20.0f * x_cos(a)));
            w.Suggest(*c);
            // The difference is wrapped, so a yaw passing from 180 to -180 degrees doesn't count
            // as almost a full turn.
            EXPECT_LE(std::abs(x_ModAngle2(YawAbout(w.focus->m_Position) - c->CurrentlyDesiredYaw())), limit + 1e-3f);
        }
        for (int i = 0; i < 600; i++)
            w.Suggest(*c);
        // This measures the circle position itself, not the goal yaw checked above. Bounds on both
        // sides show that it stops at the limit and does not close in on the focus.
        const float trail = std::abs(x_ModAngle2(YawAbout(w.focus->m_Position) - YawAbout(c->m_CirclePosition)));
        EXPECT_LE(trail, limit + 0.01f);
        EXPECT_GE(trail, limit - 0.01f);

        // Inside 15 degrees it slows along the cosine curve.
        w.focus->SetPosition(vector3(0, 0, -20));
        // With no trail allowed the goal is the focus's own yaw, 0 here, and the circle starts 10
        // degrees short of it.
        c->m_YawLimit       = 0.0f;
        c->m_CirclePosition = c->PositionBasedOnYaw(YawAbout(w.focus->m_Position) - 10.0f * 0.017453292f);
        const float before  = YawAbout(c->m_CirclePosition);
        w.Suggest(*c);
        const float step = x_ModAngle2(YawAbout(c->m_CirclePosition) - before);
        // The full speed is 90 degrees a second, scaled by the curve at 10 of its 15 degrees
        // (0.2617994 radians).
        EXPECT_NEAR(step, 1.5707964f * FloatCosBlend(0, 1, 10.0f * 0.017453292f, 0.2617994f) * w.dt, 1e-5f);
    }
    {
        ScriptedWorld w;
        auto*         c = w.Add<CCameraCircleBehavior>("*c_cp = 1");
        c->SetScale(vector3(10, 10, 10));
        w.focus->SetPosition(vector3(20, 0, 0));
        w.Suggest(*c);
        // One update puts the circle on the focus's yaw of -90 degrees, with no turning speed
        // applied.
        EXPECT_NEAR(x_ModAngle2(YawAbout(c->m_CirclePosition) - YawAbout(w.focus->m_Position)), 0.0f, 1e-4f);
        EXPECT_NE(w.camera->m_ControlFlags & CBlendedCamera::CONTROL_POSITION_CUT, 0);
        EXPECT_EQ(w.Position().m_Priority, CBlendedCamera::PRIORITY_CRITICAL);
    }
}

TEST(SimpleCameraBehaviors, PointAttractAndVector)
{
    {
        ScriptedWorld w;
        auto*         p = w.Add<CCameraPointAttractBehavior>("*c_cp = 1 *c_ca = 1", vector3(3, 4, 5));
        // The suggested point is the behaviour's own position, wherever the focus is.
        w.Suggest(*p);
        EXPECT_EQ(w.Position().m_Point, vector3(3, 4, 5));
        EXPECT_EQ(w.Position().m_Priority, CBlendedCamera::PRIORITY_CRITICAL);
        EXPECT_EQ(w.camera->m_ControlFlags & CBlendedCamera::CONTROL_NO_COLLISION, 0); // "c_ca" 1 keeps collision
    }
    {
        ScriptedWorld w;
        auto*         v = w.Add<CCameraVectorBehavior>("");
        EXPECT_NEAR((v->m_Offset - vector3(0, 0, -1)).Length(), 0.0f, 1e-5f);
        w.Suggest(*v);
        // The offset is added to the focus position: (0, 0, 20) gives (0, 0, 19).
        ExpectNear(w.Position().m_Point, w.focus->m_Position + vector3(0, 0, -1));
        EXPECT_EQ(w.Position().m_Priority, CBlendedCamera::PRIORITY_MEDIUM);
        // Without strength it suggests nothing.
        v->m_Attenuation = 0.0f;
        // Suggest empties the list first, so an empty list afterwards means that this update added
        // nothing.
        w.Suggest(*v);
        EXPECT_TRUE(w.camera->m_PositionPoints.empty());
    }
}
