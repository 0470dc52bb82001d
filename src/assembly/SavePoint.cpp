/*
 * Turns the named cause "save" into a saved position. HandleCause recognises the name and calls
 * HandleSave, which writes act, scene and save point into the game history, hands the resume level
 * and title to g_CorvaneGame, and last asks g_Game for the menu level. The history and the two
 * globals are tested separately, so a missing one skips only its own step.
 */
#include "assembly/SavePoint.h"

#include "actors/channels/ActorChannels.h"
#include "assembly/CorvaneGame.h"
#include "base/x_strfuncs.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "data/text/TextGroups.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneDeity.h"
#include "rules/GameHistories.h"
#include "rules/SavedGame.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The row with the null tag ends the table. Offsets are taken from CSavePoint itself, so the
// object passed to GetProperty must be one.
const CProperty        CSavePoint::MemberProperties[] = {
           {"L", CProperty::TYPE_STRING, int(offsetof(CSavePoint, m_L)), nullptr},
           {"SP", CProperty::TYPE_INT, int(offsetof(CSavePoint, m_SP)), nullptr},
           {"EOL", CProperty::TYPE_BOOL, int(offsetof(CSavePoint, m_EOL)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

const char* const CSavePoint::kSaveMenuLevel = "$/Data/Levels/menus/InGameSave/InGameSave.atr";

bool CSavePoint::ParseProperty(CTextFileParser& parser)
{
    // The first reader that accepts the property ends the chain; the region's own properties come
    // last.
    return parser.GetProperty(this, MemberProperties) || m_Title.ParseProperty(parser, "w_tf", "w_tn") ||
           CRegion::ParseProperty(parser);
}

void CSavePoint::Setup()
{
    CBoxRegion::Setup();
    // Publishes the "EOL" flag as a counter of 1 or 0 for others to read. It is set here once, so
    // a later change to m_EOL does not reach the counter.
    ActorChannels::SetChannel(*this, COUNTER_END_OF_LEVEL, m_EOL ? 1.0f : 0.0f);
}

void CSavePoint::HandleCause(short cause, CActor* other, const void* data)
{
    // The data is read as text only after the cause has proved to be a name; the comparison
    // ignores case, so "Save" works too.
    if (cause == CAUSE_NAME && data && x_stricmp(static_cast<const char*>(data), "save") == 0)
        HandleSave();
    // Runs for "save" as well, so the actor's ordinary handling of the cause still takes place.
    CActor::HandleCause(cause, other, data);
}

void CSavePoint::HandleSave()
{
    const CCorvaneDeity* deity = m_pLevel ? ActorAs<CCorvaneDeity>(static_cast<CActor*>(m_pLevel->m_pDeity)) : nullptr;
    if (!m_pLevel || !m_pLevel->m_pWorldActor || !deity)
        return;
    CHistory* game = GameHistories::Find(SavedGame::kGameHistory);
    // A missing history or item costs only the record and a warning; the menu below still opens.
    if (!game)
        GameServices::LogWarning("Save point %s: no game history \"%s\" to record in", IdText(),
                                 SavedGame::kGameHistory);
    else if (!game->IsItem(ITEM_SAVE_POINT))
        GameServices::LogWarning("Save point %s: the game history has no item %d", IdText(), ITEM_SAVE_POINT);
    else
    {
        GameHistories::Set(game, ITEM_ACT, deity->m_Act);
        GameHistories::Set(game, ITEM_SCENE, deity->m_Scene);
        GameHistories::Set(game, ITEM_SAVE_POINT, m_SP);
    }
    if (g_CorvaneGame)
    {
        g_CorvaneGame->m_SaveName         = m_L.c_str();
        const CTextGroups* texts          = GameServices::TextGroups();
        const char*        title          = texts ? texts->Text(m_Title.Id()) : nullptr;
        // Without a text for the title the location becomes empty rather than keeping that of an
        // earlier save point.
        g_CorvaneGame->m_SaveLocationText = title ? title : "";
    }
    if (g_Game)
    {
        CGame::CLevelCreationInfo request;
        request.m_FileName             = kSaveMenuLevel;
        // The level underneath stays drawn behind the menu but stands still while it is open.
        request.m_AllowsOthersToRender = true;
        request.m_AllowsOthersToUpdate = false;
        request.m_LoadingScreen        = false;
        request.m_Reload               = true;
        g_Game->PushLevelSoon(request);
    }
}
