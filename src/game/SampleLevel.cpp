// The sample's Begin level: a walker looping round the yard and a follow
// camera on it, until the game's own player and camera classes fill levels.
#include "game/SampleLevel.h"

#include "base/x_strfuncs.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/BasicPhysics.h"
#include "game/SampleArm.h"
#include "game/level/Level.h"
#include "ui/Widget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace
{
// The sample follow camera's subject: walks a loop round the yard at 2
// units a second, past the ramp and along the walls, facing where it goes.
class CSampleWalker : public CActor
{
public:
    void Update(float dt) override
    {
        static const vector3 kLoop[] = {{-7, 0, -2}, {7, 0, -2}, {7, 0, 7.5f}, {-7, 0, 7.5f}};
        const vector3        goal    = kLoop[m_Next];
        vector3              d       = goal - m_Position;
        const float          left    = d.Length();
        const float          step    = 2.0f * dt;
        if (left <= step)
        {
            m_Next = (m_Next + 1) % 4;
            d      = left > 0.0f ? d * (1.0f / left) : vector3(0, 0, 0);
        }
        else
            d *= 1.0f / left;
        if (m_pPhysics)
            m_pPhysics->m_Velocity = d * 2.0f;
        SetPosition(m_Position + d * (left <= step ? left : step));
        if (d.x != 0.0f || d.z != 0.0f)
            SetRotations(0.0f, std::atan2(-d.x, -d.z), 0.0f);
        CActor::Update(dt);
    }
    vector3 CameraTrackingPosition() override { return m_Position + vector3(0, 1.5f, 0); }

    int m_Next = 0;
};

// The Begin level gets a third-person camera, first among its cameras,
// driven by a free-follow behaviour focused on the walker.
void AddSampleFollowCamera(CLevel& level)
{
    CSampleWalker* walker = new CSampleWalker;
    level.AddActor(walker, nullptr);
    walker->SetRunTimeName("Walker");
    walker->AddPhysics();
    walker->m_pPhysics->m_Velocity.Zero();
    walker->SetPosition(vector3(-7, 0, -2));
    walker->Setup();
    walker->Begin();

    CThirdPersonCamera* camera = new CThirdPersonCamera;
    level.AddActor(camera, nullptr);
    camera->SetRunTimeName("FollowCamera");
    camera->Setup();
    camera->SetFocusActor(walker, 1);
    camera->Begin();
    // First among the cameras, with its view slot.
    level.AddCamera(camera);
    std::rotate(level.m_Cameras.begin(), level.m_Cameras.end() - 1, level.m_Cameras.end());
    CFreeFollowCameraBehavior* follow = new CFreeFollowCameraBehavior;
    level.AddActor(follow, nullptr);
    follow->SetCamera(camera);
    follow->Setup();
    follow->Begin();
    follow->TurnOn();
}

// Behaviours that name the main camera looked for it at their set-up, before
// it existed.
void FeedNamedBehaviours(CLevel& level, CCamera* main, const char* name)
{
    CBlendedCamera* camera = CameraCast<CBlendedCamera>(main);
    if (!camera)
        return;
    level.ForEachActor(
        [camera, name](CActor* a)
        {
            CCameraBehavior* b = CameraCast<CCameraBehavior>(a);
            if (b && !b->m_Camera && b->m_CameraName == name)
                b->SetCamera(camera);
        });
}

// The sample menu's panel is placed, sized and filled by its level's data;
// no widget key sets the flags word, so the game makes it a menu here: a
// focusable panel whose up and down wrap round its rows, with the debug
// menus' key repeat, and rows stacked one below the other at nine tenths of
// its width, the first focused.
void MakeSampleMenu(CLevel& level)
{
    CActor*  actor = level.FindActor("SampleMenu");
    CWidget* panel =
        actor && CActor::dynamic_cast_type_is_in_hierarchy(&CWidget::m_dynamic_cast_info, actor->dynamic_cast_info())
            ? static_cast<CWidget*>(actor)
            : nullptr;
    if (!panel || panel->m_pFocus)
        return;
    panel->m_WidgetFlags |= CWidget::FLAG_FOCUSABLE | CWidget::FLAG_UP_DOWN_WRAP;
    panel->AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
    for (CWidget* row = panel->FirstChild(); row; row = CWidget::NextSibling(row))
    {
        row->m_WidgetFlags |=
            CWidget::FLAG_FOCUSABLE | CWidget::FLAG_BELOW_PREVIOUS | CWidget::FLAG_IGNORE_SCREEN_PROXY;
        row->m_SizeFraction[0] = 0.9f;
        row->m_SizeFraction[1] = 0.0f;
        row->m_PositionX[0]    = 0.05f;
        row->m_PositionX[1]    = 0.0f;
        row->m_PositionY[0]    = 0.0f;
        row->m_PositionY[1]    = 0.0f;
    }
    panel->HandleGotFocus();
}
} // namespace

void SampleLevel::HandleNewLevel(CLevel& level)
{
    // The level's name as stored: either slash, any case.
    std::string name = level.FileName();
    for (char& c : name)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    const std::string tail = "begin/begin.atr";
    // Once: a level back from standby keeps the cameras' order it had then.
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
        !level.FindActor("Walker") && !level.FindActor("ArmDriver"))
    {
        // A level whose player took the game camera is seen through it;
        // otherwise the walker and its follow camera stand in.
        CCamera* camera = CameraCast<CCamera>(level.FindActor("PlayerCamera"));
        auto     it     = std::find(level.m_Cameras.begin(), level.m_Cameras.end(), camera);
        if (camera && it != level.m_Cameras.end())
        {
            std::rotate(level.m_Cameras.begin(), it, it + 1);
            FeedNamedBehaviours(level, camera, "PlayerCamera");
        }
        else
        {
            AddSampleFollowCamera(level);
            FeedNamedBehaviours(level, level.Camera(0), "FollowCamera");
        }
        SampleArm::Attach(level);
    }
    MakeSampleMenu(level);
}
