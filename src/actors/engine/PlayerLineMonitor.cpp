/*
 * Projects the players' average position onto a line and sends the result, 0 to 1, to the attached
 * actor on each update while switched on. TurnOn computes the line, so moving the monitor
 * afterwards leaves the line where it was until the next TurnOn.
 */
#include "actors/engine/PlayerLineMonitor.h"

#include "actors/engine/MonitoredPlayers.h"
#include "game/Game.h"

CPlayerLineMonitor::CPlayerLineMonitor()
{
    Initialize();
    AddPublicSetting(PUBLIC_OFF);
}

void CPlayerLineMonitor::Initialize()
{
    m_pFingered = nullptr;
    m_Strength  = 0.0f;
    m_LineStart = vector3(0.0f, 0.0f, 0.0f);
    m_LineEnd   = vector3(0.0f, 0.0f, 1.0f);
    SetCollides(false);
}

void CPlayerLineMonitor::ComputeLineEndPoints()
{
    m_LineStart = m_Position;
    m_LineEnd   = m_Position + WorldDirection(vector3(0.0f, 0.0f, 1.0f));
}

void CPlayerLineMonitor::ComputeScale()
{
    const vector3 p  = MonitoredPlayers::AveragePosition(*this);
    const vector3 ab = m_LineEnd - m_LineStart;
    const vector3 ap = p - m_LineStart;
    // Beyond the ends the strength is held at 0 or 1. Between them it is the projection over the
    // line's length: on a line of 10, a position 4 along and 3 aside gives 0.8 * 5 / 10 = 0.4.
    if (ab.Dot(ap) < 0.0f)
        m_Strength = 0.0f;
    else if (ab.Dot(m_LineEnd - p) < 0.0f)
        m_Strength = 1.0f;
    else
        m_Strength = ap.GetNormalized().Dot(ab.GetNormalized()) * ap.Length() / ab.Length();
}

void CPlayerLineMonitor::Update(float dt)
{
    if (!(m_PublicSettings & PUBLIC_OFF))
    {
        ComputeScale();
        MonitoredPlayers::Report(*this, m_pFingered, m_Strength);
    }
    CActor::Update(dt);
}

void CPlayerLineMonitor::TurnOn()
{
    CActor::TurnOn();
    ComputeLineEndPoints();
    if (m_pFingered)
        m_pFingered->TurnOn();
    else if (g_Game)
        g_Game->LogWarning("Player Line Monitor at %3.2f,%3.2f,%3.2f has no attached object!", (double)m_Position.x,
                           (double)m_Position.y, (double)m_Position.z);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}

void CPlayerLineMonitor::TurnOff()
{
    // No last strength is reported; the attached actor gets TurnOff instead.
    m_Strength = 0.0f;
    CActor::TurnOff();
    if (m_pFingered)
        m_pFingered->TurnOff();
    RemovePublicSetting(PUBLIC_ALWAYS_UPDATES);
}
