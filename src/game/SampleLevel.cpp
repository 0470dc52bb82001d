// The sample's Begin level: seen through its player's camera; the sample
// menu's panel made a menu.
#include "game/SampleLevel.h"

#include "actors/engine/Widget.h"
#include "cameras/BlendedCamera.h"
#include "cameras/CameraBehavior.h"
#include "data/CauseTypes.h"
#include "game/SampleArm.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace
{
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

// A row accepted (Cross) raises the name cause "accept" on itself, so that
// the row's own links say what choosing it does.
void SampleRowAccepted(CWidget& row) { row.HandleCause(CAUSE_NAME, &row, "accept"); }

// The sample menu's panel is placed, sized and filled by its level's data;
// no widget key sets the flags word, so the game makes it a menu here: a
// focusable panel whose up and down wrap round its rows, with the debug
// menus' key repeat, and rows stacked one below the other at nine tenths of
// its width, the first focused, each accepted through its links.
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
        row->m_pAcceptCallback = SampleRowAccepted;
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
        !level.FindActor("ArmDriver"))
    {
        // A level whose player took the game camera is seen through it.
        CCamera* camera = CameraCast<CCamera>(level.FindActor("PlayerCamera"));
        auto     it     = std::find(level.m_Cameras.begin(), level.m_Cameras.end(), camera);
        if (camera && it != level.m_Cameras.end())
        {
            std::rotate(level.m_Cameras.begin(), it, it + 1);
            FeedNamedBehaviours(level, camera, "PlayerCamera");
        }
        SampleArm::Attach(level);
    }
    MakeSampleMenu(level);
}
