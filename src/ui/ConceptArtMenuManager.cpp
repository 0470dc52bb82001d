/*
 * Picks the large picture from item 20 of the extras history, so selection 7 loads "7Concept.tga",
 * and gives it to the widget named "art".
 */
#include "ui/ConceptArtMenuManager.h"

#include "actors/engine/Widget.h"
#include "ui/ExtrasMenuManager.h"
#include "ui/MenuWidgets.h"

#include <cstdio>

void CConceptArtMenuManager::Begin()
{
    CActor::Begin();
    char name[96];
    std::snprintf(name, sizeof name, "$/Data/Textures/OnScreenGraphics/FrontEnd/ConceptLg/%dConcept.tga",
                  MenuHistoryValue(CExtrasMenuManager::kExtras, 20));
    if (CWidget* art = FindMenuWidget(*this, "art"))
        art->SetSprite(name);
}
