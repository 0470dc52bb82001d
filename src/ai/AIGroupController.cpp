/*
 * Rations group actions among the members and hands a target to those that have none. A grant
 * raises a count and starts a pause; on every fifth frame the counts are rebuilt from the action
 * each member really holds, so a member gives its place back just by changing its action. The
 * limits start at zero and come from the parsed properties, so an action without a limit is
 * refused.
 */
#include "ai/AIGroupController.h"

#include "ai/AIMarker.h"
#include "ai/BaseEnemyAI.h"
#include "ai/TargettingEnemyAI.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CAIGroupController, field)), nullptr                                        \
    }
const CProperty CAIGroupController::MemberProperties[] = {
    ROW("NAtt", TYPE_INT, m_MaxPerAction[GROUP_ACTION_COVER_ATTACK]),
    ROW("NFla", TYPE_INT, m_MaxPerAction[GROUP_ACTION_FLANK]),
    ROW("ATim", TYPE_FLOAT, m_ActionPause),
    ROW("AlAl", TYPE_BOOL, m_AlertAll),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

CAIGroupController::CAIGroupController()
{
    // Slots go round from 0 to 4, so controllers made one after another rebuild on different
    // frames; the sixth shares a slot with the first.
    m_InfrequentUpdateSlot  = m_InfrequentUpdateCount;
    m_InfrequentUpdateCount = u8((m_InfrequentUpdateCount + 1) % INFREQUENT_UPDATE_SLOTS);
}

CAIGroupController::~CAIGroupController() {}

bool CAIGroupController::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CAIGroupController::Update(float dt)
{
    if (m_PauseTimer > 0.0f)
        m_PauseTimer -= dt;
    // Without a game the frame reads as 0, so a controller in slot 0 rebuilds at every update and
    // the others not at all.
    const u32 frame = g_Game ? g_Game->m_FrameCount : 0;
    if (frame % INFREQUENT_UPDATE_SLOTS == m_InfrequentUpdateSlot)
        DoInfrequentUpdate(dt);
}

void CAIGroupController::DoInfrequentUpdate(float) { RebuildCountList(); }

void CAIGroupController::Render()
{
    // Drawn only for the AI debug menu, as markers are.
    if (CAIMarker::m_bShouldRender)
        CActor::Render();
}

void CAIGroupController::AddToController(CActor* actor) { m_Members.emplace_back(actor); }

bool CAIGroupController::RequestAnAction(eGroupAction action)
{
    // The action indexes both arrays below, so the range must be tested first.
    if (action < 0 || action >= GROUP_ACTIONS)
        return false;
    // One pause serves all actions: a granted flank also holds back a cover attack.
    if (m_PauseTimer > 0.0f || m_GrantedPerAction[action] >= m_MaxPerAction[action])
        return false;
    // Counted at once, so a request before the next rebuild sees it. The rebuild keeps it only if
    // a member then holds the action in m_GroupAction.
    ++m_GrantedPerAction[action];
    m_PauseTimer = m_ActionPause;
    return true;
}

void CAIGroupController::AlertGroupToNewTarget(CActor* target)
{
    if (!m_AlertAll || !target)
        return;
    // By index: a cause raised on a member may run links that add members.
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        CTargettingEnemyAI* enemy = ActorAs<CTargettingEnemyAI>(m_Members[i].get());
        if (enemy && !enemy->m_CurrentTarget.get())
        {
            // Set before the call, so if that call leads back here, this member is skipped while
            // it holds the target.
            enemy->m_CurrentTarget = target;
            enemy->AcquiredNewTarget();
        }
    }
}

void CAIGroupController::ClearLists()
{
    m_Members.clear();
    for (s32& granted : m_GrantedPerAction)
        granted = 0;
    m_PauseTimer = 0.0f;
}

void CAIGroupController::RebuildCountList()
{
    // The loop below only adds, so old counts would pile up without this.
    for (s32& granted : m_GrantedPerAction)
        granted = 0;
    for (safe_ptr<CActor>& member : m_Members)
    {
        const CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(member.get());
        if (!enemy)
            continue;
        const int action = int(enemy->m_GroupAction);
        if (action >= 0 && action < GROUP_ACTIONS)
            ++m_GrantedPerAction[action];
    }
}
