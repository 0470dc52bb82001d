/*
 * Stores each option as an item of the options history and pushes the aspect ratio out to the
 * cameras and HUDs of every level on the game's stack. The ratio setters write the item first and
 * then run the updates, which read it back. With no history the ratio falls to 4:3, while rumble
 * and both inversions read as on.
 */
#include "rules/CorvaneOptions.h"

#include "cameras/Camera.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/GameHistories.h"
#include "rules/HUDServices.h"

const char* const CCorvaneOptions::kHistory = "$\\Data\\History\\Options.hst";

namespace
{
const float kWideFieldOfView   = 70.0f;
const float kNarrowFieldOfView = 60.0f;
const float kWideXFOV          = 1.2217305f; // 70 degrees
const float kNarrowXFOV        = 1.0471976f; // 60 degrees

// Looks the history up itself, because the static camera function has no options object to ask.
bool Wide()
{
    const CHistory* h = GameHistories::Find(CCorvaneOptions::kHistory);
    return GameHistories::Value(h, CCorvaneOptions::ITEM_ASPECT_RATIO) == 1;
}
} // namespace

CCorvaneOptions::CCorvaneOptions() : m_pHistory(GameHistories::Find(kHistory))
{
    if (AspectRatio())
        SetAspectRatio_16_9();
    else
        SetAspectRatio_4_3();
}

int CCorvaneOptions::Value(int item) const { return GameHistories::Value(m_pHistory, item); }

void CCorvaneOptions::Set(int item, int value) { GameHistories::Set(m_pHistory, item, value); }

bool CCorvaneOptions::IsRumble() const { return !m_pHistory || Value(ITEM_RUMBLE) == 1; }

// Stores exactly 0 or 1, since the reader compares with 1: a raw 5 would read as off.
void CCorvaneOptions::InvertYNormal(int on) { Set(ITEM_INVERT_NORMAL, on ? 1 : 0); }

bool CCorvaneOptions::IsInvertYNormal() const { return !m_pHistory || Value(ITEM_INVERT_NORMAL) == 1; }

bool CCorvaneOptions::IsInvertYCover() const { return !m_pHistory || Value(ITEM_INVERT_COVER) == 1; }

void CCorvaneOptions::SetAspectRatio_4_3()
{
    Set(ITEM_ASPECT_RATIO, 0);
    UpdateAllCamerasAspectRatio();
    UpdateAllHUDAspectRatio();
}

void CCorvaneOptions::SetAspectRatio_16_9()
{
    Set(ITEM_ASPECT_RATIO, 1);
    UpdateAllCamerasAspectRatio();
    UpdateAllHUDAspectRatio();
}

// Only LANGUAGE_WITH_TYPE changes the game's language. Any other value, such as 3, is stored as 0
// and leaves that language as it is.
void CCorvaneOptions::SetDefaultLanguage(int language)
{
    if (language == LANGUAGE_WITH_TYPE && g_Game)
        g_Game->SetLanguage((Languages::LanguageType)LANGUAGE_TYPE_OF_IT);
    Set(ITEM_LANGUAGE, language == LANGUAGE_WITH_TYPE ? LANGUAGE_WITH_TYPE : 0);
}

void CCorvaneOptions::UpdateAllCamerasAspectRatio()
{
    if (!g_Game)
        return;
    g_Game->m_DefaultFieldOfView      = AspectRatio() ? kWideFieldOfView : kNarrowFieldOfView;
    const std::vector<CLevel*>& stack = g_Game->m_LevelStack;
    // Goes through the whole stack, so levels below the top one are up to date when they show
    // again.
    for (size_t l = stack.size(); l-- > 0;)
        for (int c = stack[l]->CameraCount(); c-- > 0;)
            SetCameraToCurrentAspectRatio(stack[l]->Camera(c));
}

void CCorvaneOptions::SetCameraToCurrentAspectRatio(CCamera* camera)
{
    if (!camera)
        return;
    // Brings stale matrices up to date (against the parent when there is one).
    camera->ObjectToWorld();
    if (Wide())
    {
        camera->m_View.SetAspectWidthAndHeight(16.0f, 9.0f);
        camera->m_View.SetXFOV(kWideXFOV);
    }
    else
    {
        camera->m_View.SetAspectWidthAndHeight(4.0f, 3.0f);
        camera->m_View.SetXFOV(kNarrowXFOV);
    }
}

void CCorvaneOptions::UpdateAllHUDAspectRatio()
{
    if (!g_Game)
        return;
    const std::vector<CLevel*>& stack = g_Game->m_LevelStack;
    for (size_t l = stack.size(); l-- > 0;)
        HUDServices::ChangeScaleForAspectRatio(*stack[l]);
}
