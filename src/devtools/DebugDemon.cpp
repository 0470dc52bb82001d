/*
 * Flies a debug camera through a level and lets it take over an actor, its host, to move, turn,
 * scale and animate it by joystick. Setup takes the view and the joysticks from the level's
 * cameras and players, and ReleaseCameraAndPlayer gives them back. Update has two states, seeking
 * without a host and possessing with one; in both, the joystick handlers fill the shared steering
 * values first, then movement runs, then PlaceCamera sets the view. Possess saves the host's
 * settings before changing them, and ReleaseHost restores them before ForgetHost drops the host.
 * CDebugDemons keeps the level's list of demons, which each demon leaves when it ends, is removed
 * or is destroyed.
 */
#include "devtools/DebugDemon.h"

#include "actors/ActorModeDetails.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorJoystick.h"
#include "base/x_stdio.h"
#include "collision/BasicPhysics.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kPitchRate        = 0.87266463f; // 50 degrees a second
const float kYawRate          = 2.443461f;   // 140 degrees a second
const float kDemonPitchLimit  = 1.553343f;   // 89 degrees
const float kCameraPitchLimit = 1.4922565f;  // 85.5 degrees
const float kPi               = 3.14159265f;
// Indexed by m_SpeedIndex. Entry 0 is normal speed, and UpdateShiftSpeed steps through the five
// entries.
const float kSpeedFactors[5]  = {1.0f, 4.0f, 9.0f, 0.1f, 0.4f};

u32 Down(CJoystick j)
{
    // The unsigned cast turns a negative number into a large one, so a single comparison rejects
    // both ends of the range and such a joystick reads as having no buttons down.
    const unsigned n = (unsigned)j.Number();
    return n < (unsigned)CPlatformJoystick::NUM_JOYSTICKS ? CInputManager::m_joystick[n].m_buttonsDown : 0u;
}
u32 JustDown(CJoystick j)
{
    const unsigned n = (unsigned)j.Number();
    return n < (unsigned)CPlatformJoystick::NUM_JOYSTICKS ? CInputManager::m_joystick[n].m_buttonsJustDown : 0u;
}
float DemonAxis(CJoystick j, int axis)
{
    const unsigned n = (unsigned)j.Number();
    return n < (unsigned)CPlatformJoystick::NUM_JOYSTICKS ? CInputManager::m_joystick[n].m_axis[axis] : 0.0f;
}
// The summed values of the buttons of the mask that are not used elsewhere.
float Value(CJoystick j, u32 mask, u32 used)
{
    // Buttons already claimed, for instance by a mode of the host, are taken out so that one press
    // does not also move something. Bits from 24 up are not looked at.
    mask &= ~used;
    float v = 0.0f;
    for (u32 bit = 0; bit < 24; ++bit)
        if (mask & (1u << bit))
            v += CInputManager::JoystickButtonValue(j.Number(), (CPlatformJoystick::Button)(1u << bit));
    return v;
}
float   Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// 57.29578 is 180 / pi, so the wrapped angle comes out in degrees for display.
float   Wrap180(float radians) { return x_ModAngle2(radians) * 57.29578f; }
vector3 LevelUp() { return vector3(0.0f, 1.0f, 0.0f); }

typedef CDebugDemon::CHandler::CAction CAction;
constexpr u32                          NONE = CDebugDemon::CHandler::NO_AXIS;

constexpr CAction SteeringRow(int axis, float CDebugDemon::*member)
{
    return {0, 0, NONE, 0, axis, nullptr, nullptr, nullptr, nullptr, nullptr, member, 0};
}
constexpr CAction ChordRow(u32 required, CDebugDemon::CHandler::PressHandler press)
{
    return {required, 0, NONE, 0, (int)NONE, press, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
}
// Members of an array element cannot be named by a member pointer: the
// steering values are four named members laid out as the array.
} // namespace

const char* const CDebugDemon::m_DefaultTipTextLines[] = {"D-pad: down=possess up=cancel right=text on/off", nullptr};
int               CDebugDemon::m_PossessAsProxy        = 0;
char              CDebugDemon::m_NameOfLastNonProxyPossessedActor[200];

// The bits 0x40 and 0x80 must agree with the tests in Update, which ignores the raise or lower
// value when its button is already used.
const CAction CDebugDemon::m_BasicJoystickActions[2] = {
    {0, 0, NONE, 0x40, (int)NONE, nullptr, nullptr, nullptr, nullptr, nullptr, &CDebugDemon::m_RaiseValue, 0},
    {0, 0, NONE, 0x80, (int)NONE, nullptr, nullptr, nullptr, nullptr, nullptr, &CDebugDemon::m_LowerValue, 0},
};
// Steering0 is used for yaw, Steering1 for pitch, Steering2 for forward and Steering3 for
// sidestep. The two schemes differ by swapping axes 0 and 2, that is, which stick yaws and which
// one sidesteps.
const CAction CDebugDemon::m_DemonSteeringActionsScheme1[4] = {
    SteeringRow(0, &CDebugDemon::m_Steering0), SteeringRow(3, &CDebugDemon::m_Steering1),
    SteeringRow(1, &CDebugDemon::m_Steering2), SteeringRow(2, &CDebugDemon::m_Steering3)};
const CAction CDebugDemon::m_DemonSteeringActionsScheme2[4] = {
    SteeringRow(2, &CDebugDemon::m_Steering0), SteeringRow(3, &CDebugDemon::m_Steering1),
    SteeringRow(1, &CDebugDemon::m_Steering2), SteeringRow(0, &CDebugDemon::m_Steering3)};
// The three chords all include 0x20, the button Update reads as l2. While it is held, Update skips
// the host's mode buttons, so a chord does not also set a mode.
const CAction CDebugDemon::m_HostSteeringActions[7] = {
    SteeringRow(3, &CDebugDemon::m_Steering1),
    SteeringRow(2, &CDebugDemon::m_Steering0),
    SteeringRow(1, &CDebugDemon::m_Steering2),
    SteeringRow(0, &CDebugDemon::m_Steering3),
    ChordRow(0x24, &CDebugDemon::PreviousAnimationButtonWasPressed),
    ChordRow(0x21, &CDebugDemon::NextAnimationButtonWasPressed),
    ChordRow(0x28, &CDebugDemon::NextControlModeButtonWasPressed),
};

float AdjustedJoystickValue(float v)
{
    // Dead zone around the centre. The rest is stretched so that the output starts at 0 instead of
    // jumping: 0.05 gives 0, 0.525 gives 0.5 and 1 gives 1, with negative values mirrored.
    if (std::fabs(v) < 0.05f)
        return 0.0f;
    return (v - (v > 0.0f ? 0.05f : -0.05f)) / 0.95f;
}

// ---- Construction and life cycle ----------------------------------------------------------

CDebugDemon::CDebugDemon(CJoystick demonJoystick, CJoystick hostJoystick, const CConfiguration& configuration)
    : m_DemonJoystick(demonJoystick), m_HostJoystick(hostJoystick), m_ControlMode(configuration.m_ControlMode),
      m_Configuration(configuration)
{
    m_Flags |= 0x800000;
    SetRendered(1);
}

CDebugDemon::~CDebugDemon()
{
    // The list holds plain pointers, so a destroyed demon has to leave it. RemoveDemon ignores a
    // demon that is not listed, so having already left through End does not matter.
    if (m_pLevel && m_pLevel->m_pDebugDemons)
        m_pLevel->m_pDebugDemons->RemoveDemon(this);
}

void CDebugDemon::HandleBeingRemovedFromLevel()
{
    if (m_pLevel && m_pLevel->m_pDebugDemons)
        m_pLevel->m_pDebugDemons->RemoveDemon(this);
    CCamera::HandleBeingRemovedFromLevel();
}

void CDebugDemon::SetSteeringJoystickActions()
{
    // Without a game or its settings, scheme 1 is chosen.
    const bool scheme2 = g_Game && g_Game->m_pSettings && g_Game->m_pSettings->m_DebugDemonSteering != 0;
    m_SteeringJoystickHandler.SetActions(scheme2 ? m_DemonSteeringActionsScheme2 : m_DemonSteeringActionsScheme1, 4);
}

void CDebugDemon::Setup()
{
    m_BasicJoystickHandler.m_Joystick = m_DemonJoystick.Number();
    m_BasicJoystickHandler.SetActions(m_BasicJoystickActions, 2);
    m_SteeringJoystickHandler.m_Joystick = m_DemonJoystick.Number();
    SetSteeringJoystickActions();
    if (CLevel* level = m_pLevel)
    {
        // Each other camera is switched off and its placement copied, so the demon starts at the
        // view of the last one in the list.
        for (int i = 0; i < level->CameraCount(); ++i)
            if (CCamera* camera = level->Camera(i))
            {
                if (camera == this)
                    continue;
                camera->SetActive(0);
                SetPosition(camera->m_Position);
                radian3 r;
                camera->GetRotations(&r);
                SetRotations(r);
            }
        level->AddCamera(this);
        // Tells ReleaseCameraAndPlayer that there is something to undo.
        m_CamerasTaken = 1;
        for (CActor* player : level->m_Players)
        {
            if (!player)
                continue;
            // Players give up their joysticks while the demon flies; RestoreJoystick hands them
            // back later.
            CActorJoystick::ReleaseJoystick(*player);
            if (m_Configuration.m_Flags & FLAG_FREEZE_PLAYERS)
                player->SetNeverUpdates(1);
        }
    }
    CCamera::Setup();
}

void CDebugDemon::ReleaseCameraAndPlayer()
{
    if (!m_CamerasTaken)
        return;
    // Cleared before the work, so a second call, such as End after Possess has already given the
    // cameras back, does nothing.
    m_CamerasTaken = 0;
    CLevel* level  = m_pLevel;
    if (!level)
        return;
    for (CActor* player : level->m_Players)
    {
        if (!player)
            continue;
        CActorJoystick::RestoreJoystick(*player);
        if (m_Configuration.m_Flags & FLAG_FREEZE_PLAYERS)
            player->SetNeverUpdates(0);
    }
    // The demon takes itself out first, so the loop below switches on just the cameras that
    // remain.
    level->RemoveCamera(this);
    for (int i = 0; i < level->CameraCount(); ++i)
        if (CCamera* camera = level->Camera(i))
            camera->SetActive(1);
}

void CDebugDemon::End()
{
    // Comes first because the host's saved settings can be put back only while m_Host still refers
    // to it.
    ReleaseHost();
    ReleaseCameraAndPlayer();
    m_Host = nullptr;
    m_HostName.clear();
    m_ProxyName.clear();
    m_ModeButtons.clear();
    if (m_pLevel && m_pLevel->m_pDebugDemons)
        m_pLevel->m_pDebugDemons->RemoveDemon(this);
    CCamera::End();
}

// ---- Texts -----------------------------------------------------------------------------

void CDebugDemon::Display(const char* text, float seconds) const
{
    if (g_Game)
        g_Game->DisplayNW(text, seconds, text);
}

const char* CDebugDemon::ControlModeText(int mode)
{
    // The order must match the control mode cases in Update and MoveHost; a mode outside 0 to 4
    // gives "?".
    static const char* const texts[5] = {
        "Rel+Cam: relative move -- camera + <camera>",     "Rel+Turn: relative move -- pitch + <yaw>",
        "Rel+Mix: relative move -- camera + <yaw>",        "Fix3D: 3d-forward + <yaw> -- pitch + <sidestep>",
        "Fix2D: 2d-forward + <yaw> -- pitch + <sidestep>",
    };
    return mode >= 0 && mode < 5 ? texts[mode] : "?";
}

void CDebugDemon::ShowHostInfo() const
{
    const CActor* host = m_Host.get();
    if (!host || !g_Game)
        return;
    radian3 r;
    host->GetRotations(&r);
    x_std::string line;
    line.x_format("X=%7.2f Y=%7.2f Z=%7.2f", host->m_Position.x, host->m_Position.y, host->m_Position.z);
    // Each line passes the address of a different member, which stays the same from call to call,
    // while the text buffer is reused.
    g_Game->DisplayNW(line.c_str(), 0.0f, &m_HostName);
    line.x_format("Pitch=%7.2f Yaw=%7.2f Roll=%7.2f", Wrap180(r.pitch), Wrap180(r.yaw), Wrap180(r.roll));
    g_Game->DisplayNW(line.c_str(), 0.0f, &m_ProxyName);
    line.x_format("Scale=%6.2f Eye=%5.2fm %s", host->m_Scale.x, m_EyeHeight, m_FirstPerson ? "1st" : "3rd");
    g_Game->DisplayNW(line.c_str(), 0.0f, &m_EyeHeight);
    line.x_format("Movement: %s", ControlModeText(m_ControlMode));
    g_Game->DisplayNW(line.c_str(), 0.0f, &m_ControlMode);
}

void CDebugDemon::ShowTexts() const
{
    if (!g_Game)
        return;
    // While seeking, m_ShowText decides what is shown. With a host it is not consulted, and the
    // information appears while 0x20 is held on the host joystick.
    if (!m_Host.get())
    {
        if (!m_ShowText)
            return;
        // The list must end with a null pointer, as m_DefaultTipTextLines does, or the loop runs
        // past it.
        if (const char* const* lines = m_Configuration.m_TipTextLines)
            for (int i = 0; lines[i]; ++i)
                g_Game->DisplayNW(lines[i], 0.0f, &lines[i]);
        if (m_Configuration.m_Flags & FLAG_SHOW_POSITION)
        {
            x_std::string line;
            line.x_format("Demon: X=%5.1f Y=%5.1f Z=%5.1f", m_Position.x, m_Position.y, m_Position.z);
            g_Game->DisplayNW(line.c_str(), 0.0f, &m_Position);
            g_Game->DisplayNW("", 0.0f, &m_Rotation);
        }
        // Uses the same search as PossessTarget, so the summary describes the actor that the
        // possess button would take.
        if (m_Configuration.m_Flags & FLAG_SHOW_TARGET_SUMMARY)
            if (const CActor* target = PossessionTarget())
            {
                char buffer[1024];
                target->Summarize(buffer, (int)sizeof buffer, 0);
                g_Game->DisplayNW(buffer, 0.0f, &m_Configuration);
            }
        return;
    }
    if (Down(m_HostJoystick) & 0x20)
        ShowHostInfo();
}

// ---- Per frame -------------------------------------------------------------------------

float CDebugDemon::SpeedFactor() const
{
    // An index outside the table falls back to entry 0, a factor of 1.
    return kSpeedFactors[m_SpeedIndex >= 0 && m_SpeedIndex < 5 ? m_SpeedIndex : 0];
}

bool CDebugDemon::HostIsPlayer() const
{
    const CActor* host = m_Host.get();
    if (!host || !host->m_pLevel)
        return false;
    // The host is looked up among the players of its own level, not the demon's. Without a host or
    // a level the answer is false.
    const std::vector<CActor*>& players = host->m_pLevel->m_Players;
    return std::find(players.begin(), players.end(), host) != players.end();
}

void CDebugDemon::HandleSpecialButtonsWhileSeeking(CJoystick joystick)
{
    // A mask of 0 disables its button. Otherwise all bits of the mask must become pressed in the
    // same frame: for 0x30, a new press of 0x10 alone is not enough.
    const u32 just = JustDown(joystick);
    if (m_Configuration.m_TextButton && (just & m_Configuration.m_TextButton) == m_Configuration.m_TextButton)
        m_ShowText = !m_ShowText;
    if (m_Configuration.m_PossessButton && (just & m_Configuration.m_PossessButton) == m_Configuration.m_PossessButton)
    {
        // Returning right after this keeps a cancel button pressed in the same frame from ending
        // the demon just as it takes a host.
        PossessTarget();
        return;
    }
    if (m_Configuration.m_CancelButton && (just & m_Configuration.m_CancelButton) == m_Configuration.m_CancelButton)
        End();
}

void CDebugDemon::Update(float dt)
{
    if (HasEnded())
        return;
    // A host that was destroyed, or ended, while held.
    if (m_Possessing && !m_Host.get())
        ForgetHost();
    else if (CActor* host = m_Host.get(); host && host->HasEnded())
        ReleaseHost();

    CActor*   host       = m_Host.get();
    const int possessing = host != nullptr;
    // Driving a host follows the debug time scale, while seeking keeps the unscaled time. At a
    // scale of 0.5 the host moves and turns at half speed, but a seeking demon flies as fast as
    // before.
    if (possessing)
        dt *= DebugSettings::Time.m_TimeScale;
    const CJoystick joystick = possessing ? m_HostJoystick : m_DemonJoystick;
    const u32       hostDown = possessing ? Down(m_HostJoystick) : 0u;
    const bool      l2       = (hostDown & 0x20) != 0;
    const bool      l1       = (hostDown & 0x10) != 0;
    const bool      player   = HostIsPlayer();

    if (!possessing)
    {
        HandleSpecialButtonsWhileSeeking(joystick);
        // Either the demon has ended or it has just taken a host. The locals above still describe
        // seeking, so the rest of the frame is skipped.
        if (HasEnded() || m_Host.get())
            return;
    }

    // Starts with the buttons that Possess recorded as triggering the host's causes, so they do
    // not also steer it.
    u32 used = m_HostCauseButtons;
    if (possessing && !player && !l2)
    {
        u32                 best   = 0;
        const CModeButtons* winner = nullptr;
        for (const CModeButtons& entry : m_ModeButtons)
        {
            const CJoystick on((CPlatformJoystick::Number)entry.joystick);
            const u32       down = Down(on), just = JustDown(on);
            const u32       mask   = entry.press | entry.hold;
            const bool      onHost = on.Number() == m_HostJoystick.Number();
            // The press buttons must be new this frame, while the hold buttons may have been down
            // for longer.
            if ((just & entry.press) == entry.press && (down & entry.hold) == entry.hold)
            {
                // Among matching entries the numerically larger mask wins, and the first one on a
                // tie. With 0x20 held and 0x10 just pressed, an entry for 0x10 alone has mask 0x10
                // and one that also holds 0x20 has 0x30, so the more specific entry wins.
                if (!winner || mask > best)
                {
                    winner = &entry;
                    best   = mask;
                    if (onHost)
                        used |= mask;
                }
            }
            else if ((down & mask) == mask)
                used |= mask;
            // A hold button is set aside even when its entry does not match, so pressing it in
            // preparation for a mode does not move the host.
            used |= entry.hold;
        }
        // Applied after the scan, so at most one mode is set in a frame.
        if (winner)
            host->SetMode(winner->mode);
    }

    // The handlers run before any movement, because the code below reads the values they fill in.
    // They may also call the chord methods, which change the animation or the control mode.
    m_BasicJoystickHandler.Update(dt, this);
    m_SteeringJoystickHandler.Update(dt, this);
    host = m_Host.get(); // a chord may not end it, but stay safe
    if (HasEnded())
        return;

    // A player host is left to its own controls, and holding 0x10 with a host suspends the demon's
    // movement and turning. PlaceCamera below still runs in both cases.
    if (!player && !(possessing && l1) && m_UseJoystick)
    {
        const float raise    = (used & 0x40) ? 0.0f : AdjustedJoystickValue(m_RaiseValue);
        const float lower    = (used & 0x80) ? 0.0f : AdjustedJoystickValue(m_LowerValue);
        const float up       = raise - lower;
        const float bForward = Value(joystick, m_Configuration.m_ForwardButton, used) -
                               Value(joystick, m_Configuration.m_BackwardButton, used);
        const float bSide =
            Value(joystick, m_Configuration.m_RightButton, used) - Value(joystick, m_Configuration.m_LeftButton, used);
        if (!possessing)
        {
            // The axis value is subtracted, so a negative axis 1 means forward; a1 below is
            // negated for the same reason.
            const float forward = bForward - AdjustedJoystickValue(m_Steering2);
            const float side    = bSide + AdjustedJoystickValue(m_Steering3);
            TurnDemon(dt, AdjustedJoystickValue(m_Steering1), -AdjustedJoystickValue(m_Steering0));
            if (forward != 0.0f || side != 0.0f || up != 0.0f)
            {
                const float k = SpeedFactor();
                MoveDemon(dt, forward * k, side * k, up * k);
            }
            // Told about movement even when there is none, because UpdateShiftSpeed treats a press
            // while standing still differently from one while moving.
            UpdateShiftSpeed(dt, std::fabs(forward) + std::fabs(side) + std::fabs(up) >= 0.1f);
        }
        else if (host)
        {
            m_ShiftTime            = 0.0f;
            // For a host the axes are read directly from its joystick, so the demon's steering
            // scheme has no effect here.
            const float a0         = AdjustedJoystickValue(DemonAxis(m_HostJoystick, 0));
            const float a1         = -AdjustedJoystickValue(DemonAxis(m_HostJoystick, 1));
            const float a2         = AdjustedJoystickValue(DemonAxis(m_HostJoystick, 2));
            const float a3         = AdjustedJoystickValue(DemonAxis(m_HostJoystick, 3));
            const bool  pulledBack = m_FirstPerson && m_CameraDistance > 2.0f;
            if (l2)
            {
                MoveCamera(dt, a1);
                ScaleHost(dt, a0);
                const u32 just = JustDown(m_HostJoystick);
                // Both buttons must be down and at least one must be new, so they may be pressed
                // one after the other: with 0x40 held, a fresh 0x80 toggles the view once. Holding
                // both on does not toggle it again.
                if ((just & 0xC0) && (hostDown & 0xC0) == 0xC0)
                    ToggleFirstPersonView();
                else
                    MaybeChangeEyeHeight(dt, AdjustedJoystickValue(m_RaiseValue), AdjustedJoystickValue(m_LowerValue));
                // With l2 held, the turn stick gets the job it lacks otherwise. Mode 0 normally
                // turns the camera and here turns the host, modes 1, 3 and 4 do the reverse, and
                // mode 2 swaps which of the two gets pitch and which gets yaw.
                switch (m_ControlMode)
                {
                case 0:
                    TurnHost(dt, a3, -a2);
                    break;
                case 1:
                case 3:
                case 4:
                    TurnCamera(dt, a3, -a2);
                    break;
                case 2:
                    TurnHost(dt, a3, 0.0f);
                    TurnCamera(dt, 0.0f, a2);
                    break;
                default:
                    break;
                }
            }
            else
            {
                const float forward = a1 + bForward;
                const float side    = a0 + bSide;
                // When the current mode row has flag 0x80, the animation speed follows the stick:
                // forward 0.3 and side 0.4 give 0.5, and the result is capped at 1.
                if (const CActorModeInfo* row = host->m_pMode ? host->m_pMode->m_pCurrentRow : nullptr)
                    if (row->m_Flags & 0x80)
                        host->SetAnimationMultiplier(std::min(1.0f, x_sqrt(forward * forward + side * side)), 1);
                switch (m_ControlMode)
                {
                case 0:
                case 1:
                case 2:
                    // Modes 0 to 2 move relative to the camera's yaw, and differ in whether the
                    // stick turns the camera, the host or one angle of each.
                    MoveHost(dt, forward, side, up, 0, 1);
                    if (m_ControlMode == 0)
                        TurnCamera(dt, a3, -a2);
                    else if (m_ControlMode == 1)
                        TurnHost(dt, a3, -a2);
                    else
                    {
                        TurnCamera(dt, a3, 0.0f);
                        TurnHost(dt, 0.0f, a2);
                    }
                    break;
                case 3:
                case 4:
                    // Here the horizontal axes change places: a2 sidesteps and a0 turns the host.
                    // Mode 3 follows the host's pitch, while mode 4 stays level.
                    MoveHost(dt, forward, a2 + bSide, up, m_ControlMode == 3, 0);
                    // Past 2 units the first-person view orbits by the camera's own pitch, so the
                    // stick pitches the camera and leaves the host's pitch alone.
                    if (pulledBack)
                    {
                        TurnCamera(dt, a3, 0.0f);
                        TurnHost(dt, 0.0f, -a0);
                    }
                    else
                        TurnHost(dt, a3, -a0);
                    break;
                default:
                    break;
                }
            }
        }
    }

    // Placed after the movement, so the camera follows the host's position of this frame and not
    // the last one.
    PlaceCamera(dt);
    CCamera::Update(dt);
    ShowTexts();
}

void CDebugDemon::PlaceCamera(float dt)
{
    CActor* host = m_Host.get();
    if (!host)
    {
        SetLookAtPoint(m_Position + ForwardInWorld());
        return;
    }
    vector3 F = host->ForwardInWorld(), U = host->UpwardInWorld();
    if (!HostIsPlayer())
    {
        CActorJoystick* joystick = CActorJoystick::FindJoystick(*host);
        // A host that has the joystick behaviour and uses controller 0 gets the demon's host
        // joystick just for the update below, and gives it up again right after.
        const bool      lent     = joystick && CActorJoystick::ControllerNumber(*host) == 0;
        if (lent)
            CActorJoystick::SetJoystick(*host, m_HostJoystick);
        // Possess stopped the host's normal updates, so the demon runs one here. The qualified
        // call runs CActor's own Update and not an override of the host's class.
        if (m_Configuration.m_Flags & FLAG_HOST_MOVES_BY_VELOCITY)
            host->CActor::Update(dt);
        if (lent)
            CActorJoystick::ReleaseJoystick(*host);
        // The host may have gone away during its own update, which would leave the local pointer
        // invalid.
        if (!m_Host.get())
            return;
        if (m_ControlMode == 4)
        {
            U = LevelUp();
            // Builds a level forward from the host's right: right (1, 0, 0) crossed with up (0, 1,
            // 0) is (0, 0, 1), and negated it gives forward along -Z. The length check avoids
            // dividing by almost zero when the right vector points straight up or down.
            F = -(host->RightwardInWorld().Cross(U));
            if (F.LengthSquared() > 1e-25f)
                F.Normalize();
        }
    }
    const vector3* bounds = host->Bounds();
    const float    height = bounds ? bounds[1].y : 0.0f;
    // The eye sits above the top of the host's bounds: with a top of 1.8, a vertical scale of 2
    // and an eye height of 0.2, h is 3.8. Without bounds the eye height alone counts.
    const float    h      = m_EyeHeight + height * host->m_Scale.y;
    const float    d      = m_CameraDistance;
    radian3        r;
    GetRotations(&r);
    if (m_FirstPerson)
    {
        vector3 eye;
        // Beyond 2 units the camera swings around the host by its pitch: at distance 10 and 30
        // degrees it is 8.66 behind and 5 above the eye point. Closer in, it simply slides
        // straight back.
        if (d > 2.0f)
            eye = host->m_Position + U * h - F * (d * x_cos(r.pitch)) + U * (d * x_sin(r.pitch));
        else
            eye = host->m_Position + U * h - F * d;
        radian3 hostRotation;
        host->GetRotations(&hostRotation);
        // The camera takes the host's yaw but keeps its own pitch and roll.
        SetRotations(r.pitch, hostRotation.yaw, r.roll);
        SetPosition(eye);
        SetLookAtPoint(host->m_Position + F * (d > 2.0f ? 1.0f : 10.0f));
    }
    else
    {
        // Orbit position from pitch, yaw and distance. Right after Possess, with 45 degrees of
        // pitch, yaw 0 and distance 10, the offset is (0, h + 7.07, 7.07).
        const vector3 offset(d * x_cos(r.pitch) * x_sin(r.yaw), h + d * x_sin(r.pitch),
                             d * x_cos(r.pitch) * x_cos(r.yaw));
        SetPosition(host->m_Position + offset);
        SetLookAtPoint(host->m_Position + ForwardInWorld() + vector3(0.0f, h, 0.0f));
    }
    // Hides the host when the camera is within 1 unit, where it would block the view. Since this
    // follows the distance, zooming out in first person shows it again.
    host->SetRendered(d > 1.0f);
}

// ---- Movement and turning --------------------------------------------------------------

void CDebugDemon::MoveDemon(float dt, float forward, float side, float up)
{
    vector3 f = ForwardInWorld(), r = RightwardInWorld();
    // Both directions are flattened and then normalized, so looking down neither sinks the demon
    // nor slows it; height changes through the up value alone.
    f.y = r.y    = 0.0f;
    vector3 step = LevelUp() * (10.0f * dt * up);
    if (f.LengthSquared() >= 1e-25f)
        step += f.GetNormalized() * (20.0f * dt * forward);
    if (r.LengthSquared() >= 1e-25f)
        step += r.GetNormalized() * (10.0f * dt * side);
    SetPosition(m_Position + step);
}

// Moves the host by one frame's input. The step is built either relative to a camera or relative
// to the host, then goes to the host's velocity or position.
void CDebugDemon::MoveHost(float dt, float forward, float side, float up, int forward3D, int cameraRelative)
{
    CActor* host = m_Host.get();
    if (!host || HostIsPlayer())
        return;
    const vector3 vertical = LevelUp() * (5.0f * dt * up);
    vector3       step(0.0f, 0.0f, 0.0f);
    float         heading = 0.0f;
    if (cameraRelative)
    {
        const CCamera* camera = nullptr;
        // Takes the first camera in the host's level that is not hidden, which need not be this
        // demon. If there is none, the host does not move, vertically either.
        if (CLevel* level = host->m_pLevel)
            for (int i = 0; i < level->CameraCount() && !camera; ++i)
                if (level->Camera(i) && !level->Camera(i)->IsHidden())
                    camera = level->Camera(i);
        if (!camera)
            return;
        radian3 cr;
        camera->GetRotations(&cr);
        const float c = x_cos(cr.yaw), s = x_sin(cr.yaw);
        // (side, -forward) turned by the camera's yaw into world X/Z.
        const float x = side * c - forward * s, z = -forward * c - side * s;
        const float length = x_sqrt(x * x + z * z);
        if (length > 0.0f)
        {
            // The cap keeps diagonals from being faster: both sticks full give a length of 1.41
            // but still 10 units a second, while half a push gives 5.
            const float m = std::min(1.0f, length);
            step          = vector3(x / length, 0.0f, z / length) * (10.0f * m * dt);
            // The half turn is added because yaw 0 faces -Z: a step of (0, 0, -1) has an atan2 of
            // pi, and adding pi makes a full turn, which is yaw 0.
            heading       = x_ModAngle2(kPi + x_atan2(step.x, step.z));
        }
    }
    else
    {
        vector3 F = forward3D ? host->ForwardInWorld() : -(host->RightwardInWorld().Cross(LevelUp()));
        if (!forward3D && F.LengthSquared() > 1e-25f)
            F.Normalize();
        const vector3 R = forward3D ? host->RightwardInWorld() : F.Cross(LevelUp());
        step            = R * (5.0f * side) + F * (10.0f * forward);
        // Limits the combined speed to 10 units a second. Full forward and full side give (10, 5),
        // of length 11.18, which is scaled back to 10 in the same direction.
        if (step.Length() > 10.0f)
            step = step * (10.0f / step.Length());
        if (!forward3D)
            step.y = 0.0f;
        step = step * dt;
    }
    // Added after the cap and the levelling, so raising and lowering keep their full 5 units a
    // second in each mode.
    step += vertical;
    if (m_Configuration.m_Flags & FLAG_HOST_MOVES_BY_VELOCITY)
    {
        host->AddPhysics();
        // The step adds to the velocity and so builds up from frame to frame, whereas the branch
        // below moves the host by it once.
        if (host->m_pPhysics)
            host->m_pPhysics->m_Velocity += step;
    }
    else
        host->SetPosition(host->m_Position + step);
    // Limited to camera-relative movement because the heading is worked out only there.
    if ((m_Configuration.m_Flags & FLAG_HOST_FACES_TRAVEL) && cameraRelative && (forward != 0.0f || side != 0.0f))
    {
        radian3 r;
        host->GetRotations(&r);
        const float turn = x_ModAngle2(heading - r.yaw);
        const float most = kYawRate * dt;
        // Turns toward the heading at no more than 140 degrees a second: for a dt of 0.1 the host
        // yaws by at most 14 degrees, and a smaller difference is closed exactly.
        r.yaw += Clamp(turn, -most, most);
        host->SetRotations(r);
    }
}

void CDebugDemon::TurnDemon(float dt, float pitch, float yaw)
{
    radian3 r;
    GetRotations(&r);
    float p = kPitchRate * dt * pitch;
    if (g_Game && g_Game->m_pSettings && g_Game->m_pSettings->m_DebugDemonTurning)
        p = -p;
    // Stopping at 89 degrees keeps the view off the vertical, where MoveDemon would find no
    // horizontal forward direction.
    r.pitch = Clamp(r.pitch + p, -kDemonPitchLimit, kDemonPitchLimit);
    r.yaw += kYawRate * dt * yaw;
    SetRotations(r);
}

void CDebugDemon::TurnCamera(float dt, float pitch, float yaw)
{
    radian3 r;
    GetRotations(&r);
    // The inputs are subtracted here, opposite to TurnDemon, because the camera circles the host.
    // The angle is wrapped first so that the clamp compares like with like.
    r.pitch = Clamp(x_ModAngle2(r.pitch) - kPitchRate * dt * pitch, -kCameraPitchLimit, kCameraPitchLimit);
    r.yaw   = x_ModAngle(r.yaw - kYawRate * dt * yaw);
    SetRotations(r);
}

void CDebugDemon::TurnHost(float dt, float pitch, float yaw)
{
    CActor* host = m_Host.get();
    if (!host || HostIsPlayer())
        return;
    radian3 r;
    host->GetRotations(&r);
    // Unlike the demon and the camera, the host has no pitch limit and can turn right over.
    r.pitch += kPitchRate * dt * pitch;
    r.yaw += kYawRate * dt * yaw;
    host->SetRotations(r);
}

void CDebugDemon::MoveCamera(float dt, float v)
{
    // A positive v moves closer. The floor of 0.1 also lifts the distance of 0 set by
    // ToggleFirstPersonView, even when v is 0.
    m_CameraDistance = std::max(0.1f, m_CameraDistance - 20.0f * dt * v);
}

void CDebugDemon::ScaleHost(float dt, float v)
{
    CActor* host = m_Host.get();
    if (!host || v == 0.0f)
        return;
    // The new size starts from the x scale and is applied to all three axes, so the first stick
    // movement makes an uneven scale uniform. Without stick input the early return leaves the
    // scale as it is.
    const float s = Clamp(host->m_Scale.x + 5.0f * dt * v, 0.01f, 1000.0f);
    host->SetScale(s, s, s);
}

void CDebugDemon::MaybeChangeEyeHeight(float dt, float raise, float lower)
{
    // Both at once is the chord that toggles first person, so it must not shift the eye as well.
    if (!m_Host.get() || (raise > 0.0f && lower > 0.0f))
        return;
    m_EyeHeight += 0.2f * dt * (raise - lower);
}

void CDebugDemon::ToggleFirstPersonView()
{
    CActor* host  = m_Host.get();
    m_FirstPerson = !m_FirstPerson;
    if (m_FirstPerson)
    {
        m_CameraDistance = 0.0f;
        radian3 r;
        GetRotations(&r);
        // Clears the pitch so that the first-person view starts level.
        SetRotations(0.0f, r.yaw, r.roll);
        if (host)
            host->SetRendered(0);
        // Modes 0 to 2 steer by the camera or turn it, which does not fit a view locked to the
        // host's yaw, so mode 4 replaces them. Leaving first person restores the mode saved here
        // and drops any change made in between.
        m_SavedControlMode = m_ControlMode;
        if (m_ControlMode >= 0 && m_ControlMode <= 2)
            m_ControlMode = 4;
    }
    else
    {
        m_CameraDistance = 10.0f;
        if (host)
            host->SetRendered(1);
        m_ControlMode = m_SavedControlMode;
    }
}

// Reads one button, 0x10, as three gestures. Pressed without moving, it switches between normal
// speed and the selected speed on release. Held while moving, it applies the selected speed, which
// stays on afterwards. Tapped for under 0.2 seconds while moving, it selects the next entry: from
// index 1 to 2 the factor goes from 4 to 9, and after index 4 comes 0.
void CDebugDemon::UpdateShiftSpeed(float dt, bool moving)
{
    if (m_Host.get())
    {
        m_ShiftTime  = 0.0f;
        m_ShiftMoved = false;
        return;
    }
    if (Down(m_DemonJoystick) & 0x10)
    {
        m_ShiftMoved = m_ShiftMoved || moving;
        m_ShiftTime += dt;
        if (m_ShiftMoved)
            m_SpeedIndex = m_SelectedSpeedIndex;
        return;
    }
    // A time above zero with the button up means that it has just been released, so the gesture is
    // judged once here and then reset below.
    if (m_ShiftTime > 0.0f)
    {
        if (m_ShiftMoved)
        {
            if (m_ShiftTime < 0.2f)
            {
                m_SelectedSpeedIndex = (m_SelectedSpeedIndex + 1) % 5;
                m_SpeedIndex         = m_SelectedSpeedIndex;
            }
        }
        else
            m_SpeedIndex = m_SpeedIndex == 0 ? m_SelectedSpeedIndex : 0;
    }
    m_ShiftTime  = 0.0f;
    m_ShiftMoved = false;
}

// ---- Host chords -----------------------------------------------------------------------

void CDebugDemon::PreviousAnimationButtonWasPressed(float, float)
{
    CActor* host = m_Host.get();
    // Possess sets the index to -1, which means there is no animation to step back from.
    if (!host || m_AnimationIndex < 0)
        return;
    --m_AnimationIndex;
    host->SetAnimation(m_AnimationIndex, 0.0f, (Anim::ePlayMode)0, (CMesh::eBlendType)0, 1.0f, 0);
    x_std::string text;
    text.x_format("Animation #%i", m_AnimationIndex);
    if (g_Game)
        g_Game->DisplayNE(text.c_str(), 1.0f, &m_AnimationIndex);
}

void CDebugDemon::NextAnimationButtonWasPressed(float, float)
{
    CActor* host = m_Host.get();
    if (!host)
        return;
    ++m_AnimationIndex;
    // A failed SetAnimation is taken as being past the last animation, so the index wraps to 0.
    // After Possess the first press goes from -1 to 0.
    if (!host->SetAnimation(m_AnimationIndex, 0.0f, (Anim::ePlayMode)0, (CMesh::eBlendType)0, 1.0f, 0))
    {
        m_AnimationIndex = 0;
        host->SetAnimation(0, 0.0f, (Anim::ePlayMode)0, (CMesh::eBlendType)0, 1.0f, 0);
    }
    x_std::string text;
    text.x_format("Animation #%i", m_AnimationIndex);
    if (g_Game)
        g_Game->DisplayNE(text.c_str(), 1.0f, &m_AnimationIndex);
}

void CDebugDemon::NextControlModeButtonWasPressed(float, float)
{
    if (m_Host.get())
        m_ControlMode = m_ControlMode >= 4 ? 0 : m_ControlMode + 1;
}

// ---- Possession ------------------------------------------------------------------------

CActor* CDebugDemon::PossessionTarget() const
{
    CLevel* level = m_pLevel;
    if (!level)
        return nullptr;
    const vector3 forward = ForwardInWorld();
    CActor*       best    = nullptr;
    float         bestD2  = 0.0f;
    level->ForEachActor(
        [&](CActor* a)
        {
            // The demon may itself be among the level's actors and must not pick itself.
            if (a == this || a->HasEnded())
                return;
            const vector3 to = a->m_Position - m_Position;
            const float   d2 = to.LengthSquared();
            // An actor exactly at the demon's position has no direction to test.
            if (d2 <= 0.0f)
                return;
            // 0.966 is the cosine of 15 degrees, so the actor must lie within 15 degrees of the
            // view direction. Scaling by the distance saves normalizing: at a distance of 10 the
            // dot product must reach 9.66.
            if (to.Dot(forward) < 0.966f * x_sqrt(d2))
                return;
            // The nearest actor in the cone wins. There is no limit on the distance, and comparing
            // squares gives the same order without a root.
            if (!best || d2 < bestD2)
            {
                best   = a;
                bestD2 = d2;
            }
        });
    return best;
}

void CDebugDemon::PossessTarget()
{
    if (m_Host.get())
        return;
    CActor* target = PossessionTarget();
    if (!target)
    {
        DisplayDebugMessage("Nothing close enough to possess", 3.0f);
        return;
    }
    Possess(target, m_PossessAsProxy ? m_NameOfLastNonProxyPossessedActor : nullptr);
    // The proxy request counts for one possession and is then cleared.
    m_PossessAsProxy = 0;
}

void CDebugDemon::ClearHandlerValues()
{
    // Keeps stick values read under one joystick or action table from steering after the switch to
    // another.
    m_Steering0 = m_Steering1 = m_Steering2 = m_Steering3 = 0.0f;
    m_RaiseValue = m_LowerValue = 0.0f;
}

void CDebugDemon::Possess(CActor* host, const char* proxyName)
{
    if (!host)
        return;
    m_ModeButtons.clear();
    ClearHandlerValues();
    m_Host       = host;
    m_Possessing = 1;
    host->AddPhysics();
    // Stops movement left over from before, so the host does not drift when it is taken.
    if (host->m_pPhysics)
        host->m_pPhysics->m_Velocity.Zero();
    m_HostName       = host->m_RunTimeName.empty() ? host->m_DebugName : host->m_RunTimeName;
    m_CameraDistance = 10.0f;
    SetRotations(0.78539816f, 0.0f, 0.0f);
    // Keeps the last 50 characters: a name of 60 loses its first 10.
    if (m_HostName.size() > 50)
        m_HostName = x_std::string(m_HostName.c_str() + m_HostName.size() - 50);
    m_HostCauseButtons = CActorJoystick::JoystickButtonsUsedToTriggerCauses(*host);
    m_ProxyName.clear();
    x_std::string text;
    text.x_format("Possessed: %s", m_HostName.c_str());
    if (g_Game)
        g_Game->DisplayNW(text.c_str(), 5.0f, &m_HostName);
    if (proxyName && *proxyName)
    {
        m_ProxyName = proxyName;
        text.x_format("as proxy for: %s", proxyName);
        if (g_Game)
            g_Game->DisplayNW(text.c_str(), 5.0f, &m_ProxyName);
    }
    else
    {
        std::strncpy(m_NameOfLastNonProxyPossessedActor, m_HostName.c_str(), 199);
        // strncpy writes no terminator when the name fills all 199 characters, so the last byte is
        // set by hand.
        m_NameOfLastNonProxyPossessedActor[199] = 0;
    }
    // Read before the calls below change the settings, because ReleaseHost restores the host from
    // what is saved here.
    const u32  settings   = host->m_PublicSettings;
    const bool player     = HostIsPlayer();
    // A player counts as updating whatever its flags say, since Setup may have frozen it for the
    // demon; otherwise ReleaseHost would leave it frozen.
    m_HostWasUpdating     = !(settings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NEVER_UPDATES)) || player;
    m_HostPublicSetting64 = (settings & 0x40) != 0;
    const bool visible    = !(settings & CActor::PUBLIC_HIDDEN);
    m_HostModeWasManaged  = host->m_pMode && host->m_pMode->m_Managed && visible;
    m_HostModeWasUpdated  = host->m_pMode && host->m_pMode->m_Updated && visible;
    if (!(m_Configuration.m_Flags & FLAG_HOST_KEEPS_GRAVITY))
        host->RemovePublicSetting(0x40);
    ClearHandlerValues();
    m_BasicJoystickHandler.m_Joystick    = m_HostJoystick.Number();
    m_SteeringJoystickHandler.m_Joystick = m_HostJoystick.Number();
    m_SteeringJoystickHandler.SetActions(m_HostSteeringActions, 7);
    // With separate joysticks the game can go on beside the demon, so the cameras and players are
    // given back. With a shared one they stay taken.
    if (m_DemonJoystick.Number() != m_HostJoystick.Number())
        ReleaseCameraAndPlayer();
    m_AnimationIndex = -1;
    if (player)
    {
        // A player is not driven by the demon. It gets its updates and its own joystick back, and
        // the level's other cameras take over the view.
        host->SetModeUpdated(1);
        host->SetNeverUpdates(0);
        CActorJoystick::RestoreJoystick(*host);
        if (CLevel* level = m_pLevel)
        {
            for (int i = 0; i < level->CameraCount(); ++i)
                if (level->Camera(i) && level->Camera(i) != this)
                    level->Camera(i)->SetActive(1);
            level->RemoveCamera(this);
        }
    }
    else
    {
        // The demon moves this host itself, so the host's own mode and updates are stopped to keep
        // them from working against it.
        host->SetModeUpdated(0);
        host->SetNeverUpdates(1);
        // The host's type binds buttons to its modes. A mode no class row
        // named keeps id 0, which would leave the mode instead of setting one.
        if (const CActorTypeInfo* type = host->ActorTypeInfo())
            for (const CActorTypeInfo::CModeInformation* mode : type->m_Modes)
            {
                const CActorModeDetails* details = mode ? mode->m_pDetails : nullptr;
                if (!details || !details->m_Button || !mode->m_ModeId)
                    continue;
                // A controller value of 8 is replaced by the number of the host joystick; other
                // values are used as they are.
                const s32 joystick = details->m_Controller == 8 ? (s32)m_HostJoystick.Number() : details->m_Controller;
                m_ModeButtons.push_back({joystick, mode->m_ModeId, details->m_Button, details->m_SecondButton});
            }
    }
}

// Resets the demon to seeking without touching the host, so it also works when the host no longer
// exists.
void CDebugDemon::ForgetHost()
{
    EndPerformance(); // a recording whose performer vanished ends with it
    ClearHandlerValues();
    m_HostCauseButtons = 0;
    m_Host             = nullptr;
    m_Possessing       = 0;
    m_FirstPerson      = 0;
    m_ModeButtons.clear();
    m_SteeringJoystickHandler.m_Joystick = m_DemonJoystick.Number();
    SetSteeringJoystickActions();
    radian3 r;
    GetRotations(&r);
    // TurnCamera subtracts its pitch input where TurnDemon adds it, so the sign is turned over on
    // the way back to free flight.
    SetRotations(-r.pitch, r.yaw, r.roll);
}

void CDebugDemon::ReleaseHost()
{
    CActor* host = m_Host.get();
    if (!host)
    {
        // A null host while m_Possessing is still set means the host was destroyed, so there are
        // no settings to restore, just the demon's own state to reset.
        if (m_Possessing)
            ForgetHost();
        return;
    }
    EndPerformance();
    host->SetModeUpdated(m_HostModeWasUpdated);
    host->SetModeIsManaged(m_HostModeWasManaged);
    // Undoes Possess: the host updates again only if it did so before.
    host->SetNeverUpdates(!m_HostWasUpdating);
    if (m_HostPublicSetting64)
        host->AddPublicSetting(0x40);
    else
        host->RemovePublicSetting(0x40);
    // PlaceCamera may have hidden the host while the camera was close.
    host->SetRendered(1);
    ForgetHost();
}

// ---- The level's list ------------------------------------------------------------------

void CDebugDemons::AddDemon(CDebugDemon* demon)
{
    // A null demon or one already listed is ignored, so each demon appears once and a single
    // removal is enough.
    if (demon && std::find(m_Demons.begin(), m_Demons.end(), demon) == m_Demons.end())
        m_Demons.push_back(demon);
}

void CDebugDemons::RemoveDemon(CDebugDemon* demon)
{
    auto it = std::find(m_Demons.begin(), m_Demons.end(), demon);
    if (it != m_Demons.end())
        m_Demons.erase(it);
}

CDebugDemon* CDebugDemons::DemonWithHostJoystick(CPlatformJoystick::Number number) const
{
    // If several demons share the joystick, the one added first is returned.
    for (CDebugDemon* demon : m_Demons)
        if (demon->m_HostJoystick.Number() == number)
            return demon;
    return nullptr;
}

void CDebugDemons::CheckDemons(int& seeking, int& possessing, CJoystick joystick) const
{
    // The flags are set but not cleared here, so the caller must zero them first. Both end up as 1
    // when one demon on this joystick has a host and another is still seeking.
    for (const CDebugDemon* demon : m_Demons)
        if (demon->m_HostJoystick.Number() == joystick.Number())
        {
            if (demon->Host())
                possessing = 1;
            else
                seeking = 1;
        }
}
