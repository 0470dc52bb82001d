/*
 * Runs memory unit commands and reports their results back to the game. Apply looks the action up
 * in a table, fills a CMemoryUnitData and gives the manager a heap context holding the level and
 * the action. When the command completes, MemoryUnitCallback calls the game's handler, raises the
 * cause on the level's actors and frees the context. RemoveMemoryUnitCallbacks has to run before a
 * level is destroyed, or a pending completion would use a level pointer that is gone.
 */
#include "links/events/MemoryUnitEvent.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/MemoryUnitManager.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(key, member)                                                                                               \
    {                                                                                                                  \
        key, CProperty::TYPE_INT, int(offsetof(CMemoryUnitLinkEvent, member)), nullptr                                 \
    }
const CProperty CMemoryUnitLinkEvent::m_MemberProperties[] = {
    ROW("U", m_ValueSource),
    ROW("A", m_Action),
    ROW("V", m_Value),
    {"FNam", CProperty::TYPE_STRING, int(offsetof(CMemoryUnitLinkEvent, m_FileName)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// What the completion needs: the level that asked and the action.
struct CContext
{
    CLevel* m_pLevel;
    s32     m_Action;
};

typedef int (CMemoryUnitManager::*Request)(CMemoryUnitData&, CMemoryUnitManager::Callback, const void*);
typedef void (CGame::*Handler)(CMemoryUnitData&);

struct CCommand
{
    int     code;
    Request request;
    Handler handler; // null: none
};
// An action is an index into this table, so the rows must keep their order although the codes do
// not follow it: action 3 checks the space with code 5 and action 4 formats with code 4.
const CCommand kCommands[] = {
    {1, &CMemoryUnitManager::SaveData, &CGame::HandleSaveDataComplete},
    {2, &CMemoryUnitManager::LoadData, &CGame::HandleLoadDataComplete},
    {3, &CMemoryUnitManager::DeleteData, &CGame::HandleDeleteDataComplete},
    {5, &CMemoryUnitManager::CheckAvailableSpace, &CGame::HandleCheckAvailableSpaceComplete},
    {4, &CMemoryUnitManager::FormatUnit, &CGame::HandleFormatComplete},
    {6, &CMemoryUnitManager::CheckFileExist, &CGame::HandleCheckFileExistComplete},
    {7, &CMemoryUnitManager::LockMemoryUnit, nullptr},
    {8, &CMemoryUnitManager::UnLockMemoryUnit, nullptr},
};
const int kCommandCount = int(sizeof(kCommands) / sizeof(kCommands[0]));
} // namespace

int CMemoryUnitLinkEvent::CommandCode(int action)
{
    return action >= 0 && action < kCommandCount ? kCommands[action].code : 0;
}

bool CMemoryUnitLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || m_History.ParseProperty(p, "hf", "hi") ||
           CLinkEvent::ParseProperty(p);
}

// Source 0 gives the literal value and source 1 a history's value. Another source, no history
// service or no history found gives 0. An m_Id of 0 falls back to the target's default history.
int CMemoryUnitLinkEvent::CommandValue(const CActor& target) const
{
    if (m_ValueSource == 0)
        return m_Value;
    CHistories* histories = LinkHistories();
    if (m_ValueSource != 1 || !histories)
        return 0;
    const u32 item = m_History.m_Id ? m_History.m_Id : CDefaultHistory::FindDefaultHistory(target);
    return item ? histories->Value(item) : 0;
}

void CMemoryUnitLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CMemoryUnitManager* manager = LinkGame() ? LinkGame()->m_pMemoryUnitManager : nullptr;
    if (!target || !manager || !manager->m_Initialized)
        return;
    if (m_Action < 0 || m_Action >= kCommandCount)
        return;
    CMemoryUnitData data;
    data.m_Slot        = CommandValue(*target);
    data.m_RequestName = m_FileName;
    data.m_Action      = kCommands[m_Action].code;
    data.m_Result      = CMemoryUnitManager::STATUS_NO_RESULT;
    LinkGame()->AssignMemoryUnitData(data);
    // The context keeps the table index, while data.m_Action holds the code. Once a request is
    // accepted the context belongs to the callback and is not touched here again.
    CContext* context = new CContext{target->m_pLevel, m_Action};
    // A busy manager refuses with its own warning and never completes.
    if (!(manager->*kCommands[m_Action].request)(data, MemoryUnitCallback, context))
        delete context;
}

void CMemoryUnitLinkEvent::MemoryUnitCallback(CMemoryUnitData& data, const void* c)
{
    const CContext* context = static_cast<const CContext*>(c);
    if (!context)
        return;
    const int action = context->m_Action;
    NarrateLink(nullptr, "MemoryUnit: Action:%d  ErrorCode:%d", action, data.m_Result);
    if (LinkGame() && action >= 0 && action < kCommandCount && kCommands[action].handler)
    {
        // Load, action 1, has a separate handler for a non-zero result; the other handlers receive
        // their failures through data.m_Result.
        Handler handler = kCommands[action].handler;
        if (action == 1 && data.m_Result != 0)
            handler = &CGame::HandleLoadDataError;
        (LinkGame()->*handler)(data);
    }
    // Lock and unlock, actions 6 and 7, raise no cause. Each mask has one bit, for the action and
    // for the result plus two: a load that ends with result 0 gives 2 and 4.
    if (action >= 0 && action <= 5 && context->m_pLevel)
    {
        // Result codes outside -2 to 29 have no bit.
        const s32            masks[2] = {s32(1u << action),
                              data.m_Result >= -2 && data.m_Result <= 29 ? s32(1u << (data.m_Result + 2)) : 0};
        // The actors are gathered before the first one reacts, so a reaction that adds actors does
        // not disturb the walk over the level.
        std::vector<CActor*> actors;
        context->m_pLevel->ForEachTopActorDeep([&](CActor* a) { actors.push_back(a); });
        for (CActor* a : actors)
            a->HandleCause(CAUSE_MEMORY_UNIT, nullptr, masks);
    }
    delete context;
}

void CMemoryUnitLinkEvent::RemoveMemoryUnitCallbacks(CLevel* level)
{
    CMemoryUnitManager* manager = LinkGame() ? LinkGame()->m_pMemoryUnitManager : nullptr;
    // Only data stored along with this callback is a CContext, so the function is compared before
    // the pointer is cast.
    if (!manager || manager->m_pCallback != MemoryUnitCallback)
        return;
    const CContext* context = static_cast<const CContext*>(manager->m_pCallbackData);
    if (!context || context->m_pLevel != level)
        return;
    // The context goes with the cleared callback.
    delete context;
    manager->m_pCallback     = nullptr;
    manager->m_pCallbackData = nullptr;
}
