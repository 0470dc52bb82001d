/*
 * Fills the concept-art page from two histories: one holds the page's first index (item 15), its
 * slot count (16) and the selected picture (20), the other a non-zero value for an unlocked
 * picture. Begin finds the widgets and draws the page; afterwards Update polls the selection, and
 * name causes redraw or open the viewer. The widgets must be found before HandleArtPage runs,
 * since it works from the stored pointers.
 */
#include "ui/ExtrasMenuManager.h"

#include "actors/engine/Widget.h"
#include "base/x_strfuncs.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "ui/MenuWidgets.h"

#include <cstdio>

const char* const CExtrasMenuManager::kExtras      = "$\\Data\\History\\Extras.hst";
const char* const CExtrasMenuManager::kConceptArt  = "$\\Data\\History\\ConceptArt.hst";
const char* const CExtrasMenuManager::kViewerLevel = "$/Data/Levels/Menus/ConceptArt/ConceptArt.atr";
const char* const CExtrasMenuManager::kLockedPicture =
    "$/Data/Textures/OnScreenGraphics/FrontEnd/Pause/ConcArtLocked.tga";

int CExtrasMenuManager::SlotCount() const
{
    const int n = MenuHistoryValue(kExtras, 16);
    return n < 0 ? 0 : n > MAX_SLOTS ? MAX_SLOTS : n;
}

// Pictures are numbered from 1. The lower bound rejects the 0 that MenuHistoryValue gives for a
// missing selection, and negative numbers, which would wrap in its cast to u16.
bool CExtrasMenuManager::Unlocked(int picture) const
{
    return picture >= 1 && MenuHistoryValue(kConceptArt, picture) != 0;
}

void CExtrasMenuManager::Begin()
{
    CActor::Begin();
    const int wanted = MenuHistoryValue(kExtras, 16);
    if (wanted > MAX_SLOTS)
        GameServices::LogWarning("Extras page has %d slots; only %d are shown", wanted, (int)MAX_SLOTS);
    // Kept within MAX_SLOTS because it bounds the later loops over m_pPictures.
    m_Slots = SlotCount();
    for (int i = 0; i < m_Slots; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "art%d", i + 1);
        m_pPictures[i] = FindMenuWidget(*this, name);
    }
    m_pDescription = FindMenuWidget(*this, "artdesc");
    HandleArtPage();
}

// Item 15 is a zero-based index while pictures count from 1, hence n + 1: with first = 25, slot i
// = 3 shows picture 29. A slot whose widget was not found is skipped without shifting the others.
void CExtrasMenuManager::HandleArtPage()
{
    const int first = MenuHistoryValue(kExtras, 15);
    for (int i = 0; i < m_Slots; ++i)
    {
        if (!m_pPictures[i])
            continue;
        const int n = first + i;
        if (Unlocked(n + 1))
        {
            char name[96];
            std::snprintf(name, sizeof name, "$/Data/Textures/OnScreenGraphics/FrontEnd/ConceptSm/%dConcept.tga",
                          n + 1);
            m_pPictures[i]->SetSprite(name);
        }
        else
            m_pPictures[i]->SetSprite(kLockedPicture);
    }
    HandleArtUpdate();
}

void CExtrasMenuManager::HandleArtUpdate()
{
    const int s = MenuHistoryValue(kExtras, 20);
    if (!m_pDescription)
        return;
    // A locked selection gets message 48 of the menu's own texts in place of a description.
    const u32 id =
        Unlocked(s) ? MenuTextId("$\\Data\\Text\\conceptart.txm", s) : MenuTextId("$\\Data\\Text\\extrasmenu.txm", 48);
    m_pDescription->m_TextId.SetTextId(id);
}

void CExtrasMenuManager::HandleConceptArtSelected()
{
    if (!g_Game || !Unlocked(MenuHistoryValue(kExtras, 20)))
        return;
    // The request carries no picture number; CConceptArtMenuManager reads item 20 itself.
    CGame::CLevelCreationInfo request;
    request.m_FileName             = kViewerLevel;
    request.m_Reload               = true;
    request.m_LoadingScreen        = false;
    request.m_AllowsOthersToUpdate = false;
    request.m_AllowsOthersToRender = false;
    g_Game->PushLevelSoon(request);
}

void CExtrasMenuManager::Update(float dt)
{
    const int s = MenuHistoryValue(kExtras, 20);
    // m_LastSelection starts at -1, so the first update normally refreshes the description as
    // well.
    if (s != m_LastSelection)
    {
        m_LastSelection = s;
        HandleArtUpdate();
    }
    CActor::Update(dt);
}

void CExtrasMenuManager::HandleCause(short cause, CActor* other, const void* data)
{
    if (cause == CAUSE_NAME && data)
    {
        const char* name = (const char*)data;
        if (x_stricmp(name, "artupdate") == 0)
            HandleArtUpdate();
        else if (x_stricmp(name, "artpage") == 0)
            HandleArtPage();
        else if (x_stricmp(name, "artselected") == 0)
            HandleConceptArtSelected();
    }
    CActor::HandleCause(cause, other, data);
}
