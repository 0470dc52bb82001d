/*
 * Fills the objectives page once, in Begin. The first game-kind level on the stack supplies a
 * deity, m_pSceneOfDeity turns it into an act, a scene and a map picture, and act and scene name
 * the history and text group that ShowObjectives reads. A missing link ends the work early and
 * leaves the remaining widgets as they were. m_pSceneOfDeity must be installed before Begin runs,
 * as nothing here tries again.
 */
#include "ui/MapMenuManager.h"

#include "actors/engine/Deity.h"
#include "actors/engine/Widget.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ui/MenuWidgets.h"

#include <cstdio>

CMapMenuManager::SceneOfDeity CMapMenuManager::m_pSceneOfDeity = nullptr;

const char* const CMapMenuManager::kObjectiveBox = "$/data/textures/onscreengraphics/frontend/pause/objectivebox.tga";
const char* const CMapMenuManager::kObjectiveSuccess =
    "$/data/textures/onscreengraphics/frontend/pause/objectivesuccess.tga";
const char* const CMapMenuManager::kObjectiveFail = "$/data/textures/onscreengraphics/frontend/pause/objectivefail.tga";

void CMapMenuManager::Begin()
{
    CActor::Begin();
    if (!g_Game)
        return;
    const CLevel* game = nullptr;
    for (const CLevel* level : g_Game->m_LevelStack)
        if (level && (level->m_Properties.m_LevelKind & LEVEL_KIND_GAME))
        {
            game = level;
            break;
        }
    if (!game || !game->m_pDeity || !m_pSceneOfDeity)
        return;
    int           act = 0, scene = 0;
    x_std::string map;
    if (!m_pSceneOfDeity(*game->m_pDeity, act, scene, map))
        return;
    if (CWidget* w = FindMenuWidget(*this, "map"))
        w->SetSprite(map.c_str());
    char history[64], group[64];
    // Act 2, scene 3 gives "A2S3.hst" and "Act2_Scene3.txm".
    std::snprintf(history, sizeof history, "$\\Data\\History\\A%dS%d.hst", act, scene);
    std::snprintf(group, sizeof group, "$\\Data\\Text\\Act%d_Scene%d.txm", act, scene);
    // Without this check a missing history would read as 0 for each item, and ShowObjectives would
    // hide all the rows. Message 1 serves as the probe for the text group.
    if (!MenuHistoryExists(history) || !MenuTextId(group, 1))
        return;
    // With eight rows each, the "p" rows use numbers 30 to 37 and the "s" rows 38 to 45.
    ShowObjectives("p%d", "pb%d", 30, history, group);
    ShowObjectives("s%d", "sb%d", 38, history, group);
}

// The name formats take i from 0, while first + i numbers both the history item and the message,
// which keeps text and state paired.
void CMapMenuManager::ShowObjectives(const char* textName, const char* boxName, int first, const char* history,
                                     const char* group)
{
    for (int i = 0; i < OBJECTIVES; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, textName, i);
        CWidget* text = FindMenuWidget(*this, name);
        std::snprintf(name, sizeof name, boxName, i);
        CWidget*  box   = FindMenuWidget(*this, name);
        const int state = MenuHistoryValue(history, first + i);
        const u32 id    = MenuTextId(group, first + i);
        if (text)
            text->m_Text = MenuText(id);
        // A state outside 0 to 3 leaves the box's picture and visibility as they are.
        const char* picture = state == 1   ? kObjectiveBox
                              : state == 2 ? kObjectiveSuccess
                              : state == 3 ? kObjectiveFail
                                           : nullptr;
        if (box && picture)
            box->SetSprite(picture);
        if (state == 0)
        {
            if (text)
                text->m_PublicSettings |= PUBLIC_HIDDEN;
            if (box)
                box->m_PublicSettings |= PUBLIC_HIDDEN;
        }
    }
}
