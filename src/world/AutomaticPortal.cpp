// Automatic portals: open onto their target as a living player comes near
// (loading the target's level when it is another), watch the player across,
// hand the game over to the target level once player and camera are through,
// and close.
#include "actors/behaviours/ActorHealth.h"
#include "cameras/Camera.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "world/Portal.h"
#include "world/PortalManager.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
__attribute__((format(printf, 1, 2))) void Narrate(const char* format, ...)
{
    if (!g_Game)
        return;
    char    text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_Game->Narrate(text, nullptr);
}

CLevel* FindLevel(const x_std::string& name) { return g_Game ? g_Game->FindLevelByFileName(name.c_str()) : nullptr; }

// Drawn by the ordinary pass again and no longer watched.
void LetGo(CPortal& portal, CPortalManager* manager, CActor* player)
{
    if (!player)
        return;
    if (manager)
        manager->RemoveCrossPortalActor(player);
    player->SetRendered(1);
    portal.RemoveActorToMonitor(player);
}
} // namespace

CActor* CPortal::QualifyingPlayer() const
{
    const float k = m_AutomaticPortalState.m_State == AUTOMATIC_CLOSED ? 1.0f : 1.1f;
    if (!m_pLevel || !m_pLevel->Camera(0))
        return nullptr;
    for (int i = 0; i < m_pLevel->PlayerCount(); ++i)
    {
        CActor* player = m_pLevel->Player(i);
        if (!player || player->IsDead() || (player->m_Flags & STATUS_NO_AUTOMATIC_PORTALS))
            continue;
        if (m_TriggerDistance < 0.0f)
        {
            if (!(m_PublicSettings & PUBLIC_OFF))
                return player;
            continue;
        }
        const float   r = m_TriggerDistance * k;
        const vector3 d = player->m_Position - m_Position;
        if (d.x * d.x <= r * r && d.x * d.x + d.z * d.z <= r * r && m_TriggerMinHeight <= d.y / k &&
            d.y / k <= m_TriggerMaxHeight)
            return player;
    }
    return nullptr;
}

void CPortal::UpdateAutomaticPortal(float)
{
    CAutomaticPortalState& s       = m_AutomaticPortalState;
    CActor*                player  = QualifyingPlayer();
    const bool             allowed = !(m_PublicSettings & PUBLIC_OFF) && player && m_AutomaticPortalsAreEnabled;
    auto                   go      = [&s](int state)
    {
        s.m_State       = state;
        s.m_UpdateCount = 0;
    };
    ++s.m_UpdateCount;
    CCamera* camera = m_pLevel ? m_pLevel->Camera(0) : nullptr;
    switch (s.m_State)
    {
    case AUTOMATIC_CLOSED:
        if (!allowed)
            break;
        if (!m_TargetLevelName.empty())
        {
            Narrate("Portal '%s' opens into '%s'", IdText(), m_TargetLevelName.c_str());
            if (m_pLevel)
                m_pLevel->HandlePortalAboutToBeOpened(*this, m_TargetLevelName.c_str());
            RequestLevelLoadForTargetLevelOfPortal();
            go(AUTOMATIC_OPENING);
        }
        else
        {
            Narrate("Portal '%s' opens into same level", IdText());
            if (CActor* target = FindTargetActor())
            {
                go(AUTOMATIC_OPEN);
                OpenAutomaticPortal(target);
            }
        }
        break;
    case AUTOMATIC_OPENING:
        if (!allowed)
        {
            CloseAutomaticPortal();
            go(AUTOMATIC_CLOSED);
            Narrate("Portal closes while opening");
        }
        else if (CLevel* target = FindLevel(m_TargetLevelName))
        {
            if (CActor* actor = FindTargetActor())
            {
                go(AUTOMATIC_OPEN);
                target->SetUpdated(false);
                if (m_pLevel)
                    m_pLevel->SetAllowsOthersToUpdate(false);
                target->PrepareForPlayerEntry(1);
                OpenAutomaticPortal(actor);
            }
        }
        else if (s.m_UpdateCount % 5 == 0 && g_Game && !g_Game->HasPendingLevelChange())
        {
            g_Game->LogWarning("Retrying level load for target portal in level: %s", m_TargetLevelName.c_str());
            RequestLevelLoadForTargetLevelOfPortal();
        }
        break;
    case AUTOMATIC_OPEN:
        if (!allowed)
        {
            CloseAutomaticPortal();
            go(AUTOMATIC_CLOSED);
            Narrate("Portal closes while waiting");
        }
        else if (!(m_PortalFlags & FLAG_DO_NOT_MONITOR) && ActorIsCloseToCrossing(*player, camera))
        {
            if (m_pPortalManager)
                m_pPortalManager->AddCrossPortalActor(player);
            AddActorToMonitor(player, 0.0f);
            go(AUTOMATIC_CROSSING);
        }
        break;
    case AUTOMATIC_CROSSING:
        if (allowed)
        {
            if (m_PortalFlags & FLAG_DO_NOT_MONITOR)
                break;
            if (ActorIsCloseToCrossing(*player, camera))
            {
                if (m_pPortalManager)
                    m_pPortalManager->AddCrossPortalActor(player);
            }
            else
            {
                LetGo(*this, m_pPortalManager, player);
                go(AUTOMATIC_OPEN);
            }
            break;
        }
        // The monitored player may no longer qualify: whoever is watched is
        // let go, so nobody is left undrawn.
        LetGo(*this, m_pPortalManager, player);
        for (auto it = m_NearbyActors.begin(); it != m_NearbyActors.end(); ++it)
            if (CActor* a = m_NearbyActors.Actor(it); a && (a->m_TypeFlags & TYPE_PLAYER))
            {
                if (m_pPortalManager)
                    m_pPortalManager->RemoveCrossPortalActor(a);
                a->SetRendered(1);
            }
        CloseAutomaticPortal();
        go(AUTOMATIC_CLOSED);
        Narrate("Portal closes while waiting");
        break;
    case AUTOMATIC_CAMERA_THROUGH:
        CloseAutomaticPortal();
        go(AUTOMATIC_CLOSED);
        if (!m_TargetLevelName.empty() && m_pLevel)
        {
            m_pLevel->SetAllowsOthersToUpdate(false);
            m_pLevel->SetUpdated(false);
        }
        break;
    default:
        break;
    }
}

void CPortal::DoAutomaticManagementAfterActorMovedThroughPortal(CActor* actor)
{
    if (!actor)
        return;
    CAutomaticPortalState& s       = m_AutomaticPortalState;
    CPortalManager*        manager = m_pLevel ? m_pLevel->PortalManager() : nullptr;
    if (s.m_State == AUTOMATIC_CROSSING && (actor->m_TypeFlags & TYPE_PLAYER))
    {
        s.m_State       = AUTOMATIC_PLAYER_THROUGH;
        s.m_UpdateCount = 0;
        if (manager)
            manager->RemoveCrossPortalActor(actor);
        actor->SetRendered(1);
        if (!m_TargetLevelName.empty())
        {
            if (m_pLevel)
                m_pLevel->SetAllowsOthersToUpdate(true);
            if (CLevel* target = FindLevel(m_TargetLevelName))
            {
                target->SetRendered(false);
                target->SetUpdated(true);
                target->SetAllowsOthersToUpdate(false);
            }
        }
    }
    else if (s.m_State == AUTOMATIC_PLAYER_THROUGH && (actor->m_TypeFlags & TYPE_CAMERA))
    {
        s.m_State       = AUTOMATIC_CAMERA_THROUGH;
        s.m_UpdateCount = 0;
        CLevel* target  = m_TargetLevelName.empty() ? nullptr : FindLevel(m_TargetLevelName);
        if (!m_TargetLevelName.empty())
        {
            if (m_pLevel)
                m_pLevel->SetRendered(false);
            if (target)
                target->SetRendered(true);
        }
        if (m_pLevel)
        {
            if (m_pLevel->PlayerCount() >= 2 && g_Game)
                g_Game->LogWarning("Players crossing portals not working for multi-player games");
            if (CActor* p0 = m_pLevel->Player(0))
            {
                if (manager)
                    manager->RemoveCrossPortalActor(p0);
                p0->SetRendered(1);
            }
        }
        if (target && m_pLevel && g_Game)
        {
            target->SetUpdated(true);
            target->SetRendered(true);
            CGame::CLevelCreationInfo request;
            request.m_FileName           = m_pLevel->FileName();
            request.m_Rendered           = false;
            request.m_Updated            = false;
            request.m_SwapWithLevelBelow = true;
            g_Game->PushLevelSoon(request);
        }
    }
}

void CPortal::RequestLevelLoadForTargetLevelOfPortal()
{
    if (!g_Game)
        return;
    CGame::CLevelCreationInfo request;
    request.m_FileName           = m_TargetLevelName;
    request.m_Rendered           = false;
    request.m_Updated            = false;
    request.m_PortalTarget       = true;
    request.m_SwapWithLevelBelow = true;
    g_Game->PushLevelSoon(request);
}

CActor* CPortal::FindTargetActor() const
{
    const CLevel* level = m_pLevel;
    if (!m_TargetLevelName.empty())
    {
        level = FindLevel(m_TargetLevelName);
        if (!level)
        {
            if (g_Game)
                g_Game->LogWarning("Could not find automatic portal target level '%s'", m_TargetLevelName.c_str());
            return nullptr;
        }
    }
    const x_std::string& name   = m_TargetName.empty() ? m_RunTimeName : m_TargetName;
    CActor*              result = nullptr;
    if (name.empty())
    {
        if (g_Game)
            g_Game->LogWarning("No portal target specified, and source actor has no run-time name to use.");
    }
    else if (level)
        for (auto it = level->IteratorByRunTimeName(name.c_str()); !it.AtEnd() && !result; it = it.Next(name.c_str()))
            if (it.Actor() != this)
                result = it.Actor();
    if (!result && g_Game)
        g_Game->LogWarning("Could not find automatic portal target actor '%s'", name.c_str());
    return result;
}

void CPortal::OpenAutomaticPortal(CActor* target)
{
    if (!target)
    {
        CloseAutomaticPortal();
        return;
    }
    HandleFingeredActor(target);
    HandleCause(CAUSE_NAME, nullptr, "Opened");
}

void CPortal::CloseAutomaticPortal()
{
    HandleFingeredActor(this);
    HandleCause(CAUSE_NAME, nullptr, "Closed");
}

int CPortal::ActorIsCloseToCrossing(const CActor& actor, const CCamera* camera) const
{
    const vector3 u = UnscaledLocalPosition(actor.m_Position);
    const vector3 l = LocalPosition(actor.m_Position);
    if (std::fabs(u.z) > 0.5f)
        return 0;
    const vector3* bounds = Bounds();
    if (!bounds)
    {
        if (g_Game)
            g_Game->LogWarning("Portal did not have necessary bounds information.");
        return 0;
    }
    const vector3 c = bounds[0], sz = bounds[1];
    const bool    close =
        c.x - 0.5f * sz.x <= l.x && l.x <= c.x + 0.5f * sz.x && c.y - 0.5f * sz.y <= l.y && l.y <= c.y + 0.5f * sz.y;
    if (!close)
        return 0;
    return !camera || LocalPosition(camera->m_Position).z >= 0.0f ? 1 : 0;
}
