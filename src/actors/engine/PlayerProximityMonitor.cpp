/*
 * Turns the distance between the monitor and the players' average position into a strength from 0
 * to 1, and reports it for the fingered actor on each update while the monitor is on.
 * HandleFingeredActor supplies the target that TurnOn switches on and Update reports to; TurnOff
 * forgets it again. TurnOn also corrects an oversized minimum radius, which ComputeScale relies on
 * for its falloff.
 */
#include "actors/engine/PlayerProximityMonitor.h"

#include "actors/engine/MonitoredPlayers.h"
#include "data/TextFileParser.h"
#include "game/Game.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The TYPE_BOOL rows point at int members, so those fields must keep that type.
const CProperty        CPlayerProximityMonitor::m_MemberProperties[] = {
           {"minr", CProperty::TYPE_FLOAT, int(offsetof(CPlayerProximityMonitor, m_MinimumRadius)), nullptr},
           {"ighd", CProperty::TYPE_BOOL, int(offsetof(CPlayerProximityMonitor, m_IgnoreHeight)), nullptr},
           {"invr", CProperty::TYPE_BOOL, int(offsetof(CPlayerProximityMonitor, m_Invert)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The monitors' debug print, which prints nothing in this build.
void MonitorDebugPrint(const char*, ...) {}
} // namespace

void CPlayerProximityMonitor::Init()
{
    m_MinimumRadius = 0.0f;
    m_Strength      = 0.0f;
    m_IgnoreHeight  = 0;
    m_Invert        = 0;
    SetRendered(0);
    SetCollides(false);
    m_pFingered = nullptr;
    // Called from the constructor, so this class's own TurnOff runs even when a derived object is
    // being built.
    TurnOff();
}

bool CPlayerProximityMonitor::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, m_MemberProperties) || CActor::ParseProperty(parser);
}

void CPlayerProximityMonitor::ComputeScale()
{
    const vector3 p = MonitoredPlayers::AveragePosition(*this);
    m_Strength      = 0.0f;
    const float dx  = m_Position.x - p.x;
    const float dy  = m_IgnoreHeight ? 0.0f : m_Position.y - p.y;
    const float dz  = m_Position.z - p.z;
    const float d2  = dx * dx + dy * dy + dz * dz;
    const float r   = Radius();
    // Comparing squares leaves the square root to players inside the sphere; outside it the
    // strength stays 0.
    if (d2 <= r * r)
    {
        // A sphere no larger than its minimum radius is all inside: full
        // strength, never a division by zero.
        const float span = r - m_MinimumRadius;
        // With radius 10 and minimum 2, distance 6 gives 1 - 4 / 8 = 0.5. Distance 1 would give
        // 1.125, which is cut to 1.
        m_Strength       = span > 0.0f ? std::min(1.0f - (x_sqrt(d2) - m_MinimumRadius) / span, 1.0f) : 1.0f;
    }
    // Inverting comes last, so players beyond the radius then give 1 and those within the minimum
    // radius give 0.
    if (m_Invert)
        m_Strength = 1.0f - m_Strength;
}

void CPlayerProximityMonitor::Update(float dt)
{
    if (m_PublicSettings & PUBLIC_OFF)
        return;
    ComputeScale();
    MonitoredPlayers::Report(*this, m_pFingered, m_Strength);
    CActor::Update(dt);
}

void CPlayerProximityMonitor::TurnOn()
{
    CActor::TurnOn();
    const vector3& s = m_Scale;
    if (s.x != s.y || s.y != s.z)
    {
        MonitorDebugPrint("Possible Error:Player Proximity Montior at %3.2f, %3.2f, %3.2f has non-uniform scaling.\n",
                          (double)m_Position.x, (double)m_Position.y, (double)m_Position.z);
        MonitorDebugPrint("X Scale of %3.2f will be used as the radius, but this may not be what was intended.\n",
                          (double)s.x);
    }
    // With an x scale of 10 the radius is 5, so a minimum of 8 is reset to 0. Left alone it would
    // make the span negative, and the whole sphere would give full strength. The reset is lasting:
    // enlarging the scale later does not bring the old minimum back.
    if (m_MinimumRadius > Radius())
    {
        MonitorDebugPrint("Error:Player Proximity Montior at %3.2f, %3.2f, %3.2f has Minimum Radius set too large!\n",
                          (double)m_Position.x, (double)m_Position.y, (double)m_Position.z);
        MonitorDebugPrint("The maximum allowed radius for this monitor is %3.2f\n", (double)Radius());
        MonitorDebugPrint("This monitor's Minimum Radius has been set to zero.\n");
        m_MinimumRadius = 0.0f;
    }
    if (m_pFingered)
        m_pFingered->TurnOn();
    else if (g_Game)
        g_Game->LogWarning("Attenuation Pt. at %3.2f,%3.2f,%3.2f has no attached object!", (double)m_Position.x,
                           (double)m_Position.y, (double)m_Position.z);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}

void CPlayerProximityMonitor::TurnOff()
{
    // The target is only forgotten here, not turned off.
    m_pFingered = nullptr;
    CActor::TurnOff();
    RemovePublicSetting(PUBLIC_ALWAYS_UPDATES);
}
