/*
 * Tests controller input and changes among the controllers. Button keys are translated to joystick
 * masks while parsing, so the test only has to combine masks with the device state held by
 * CInputManager. The button cause goes from the owner's joystick binding to the controllers it
 * covers and notes the matching one in a static shared by all instances. The other cause compares
 * the connected mask from before a change, handed in as details, with the current one, so it must
 * be raised after the current mask is updated.
 */
#include "links/causes/ControllerLinkCauses.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorJoystick.h"
#include "data/TextFileParser.h"
#include "engine/input/InputManager.h"
#include "engine/input/Joystick.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "links/LinkServices.h"

// JoystickButtons reads entry i + 1 for key bit i, so the order of the entries must follow the
// bits of the keys in the data.
const u32 ControllerButtonCauseButtonToJoystickButtonMappings[25] = {
    0,      0x8,     0x2,     0x1,     0x4,     0x400,  0x800,    0x1000,   0x2000,   0x10,     0x20,  0x40,  0x80,
    0x4000, 0x10000, 0x20000, 0x40000, 0x80000, 0x8000, 0x100000, 0x200000, 0x400000, 0x800000, 0x100, 0x200,
};

// Counted from 1, so 0 means no controller has matched yet. A failing test leaves the earlier
// number in place.
int CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;

u32 CControllerButtonLinkCause::JoystickButtons(u32 keyBits)
{
    u32 mask = 0;
    // Bits 24 and up are ignored. Key bits 0x3 pick entries 1 and 2, giving 0x8 | 0x2 = 0xa.
    for (int i = 0; i < 24; i++)
        if (keyBits & (1u << i))
            mask |= ControllerButtonCauseButtonToJoystickButtonMappings[i + 1];
    return mask;
}

bool CControllerButtonLinkCause::ParseProperty(CTextFileParser& p)
{
    int v = 0;
    if (p.Get("Any", &v))
        m_Buttons = JoystickButtons(u32(v));
    else if (p.Get("APs", &v))
    {
        // A zero here keeps buttons already read, whereas a zero "Any" clears them.
        if (v)
            m_Buttons = JoystickButtons(u32(v));
    }
    else if (p.Get("Down", &v))
        m_Down = JoystickButtons(u32(v));
    else if (p.Get("Up", &v))
        m_Up = JoystickButtons(u32(v));
    else
        return p.Get("C", &m_Comparison) || p == "AGc" || CLinkCause::ParseProperty(p);
    return true;
}

bool CControllerButtonLinkCause::ConditionIsTrue(const CJoystick& joystick) const
{
    // The mask keeps the index within 0 to 7 whatever number the joystick reports.
    const CInputManager::CDeviceState& d = CInputManager::m_joystick[joystick.Number() & 7];
    // Every button in these two masks must be in its state, while one of m_Buttons is enough
    // below. An empty mask asks for nothing.
    if ((d.m_buttonsDown & m_Down) != m_Down || (d.m_buttonsUp & m_Up) != m_Up)
        return false;
    // With m_Buttons at 0 none of the comparisons can succeed, even if the buttons held down or up
    // match.
    switch (m_Comparison)
    {
    case JUST_PRESSED:
        return (d.m_buttonsJustDown & m_Buttons) != 0;
    case JUST_RELEASED:
        return (d.m_buttonsJustUp & m_Buttons) != 0;
    case IS_DOWN:
        return (d.m_buttonsDown & m_Buttons) != 0;
    case IS_UP:
        return (d.m_buttonsUp & m_Buttons) != 0;
    default:
        return false;
    }
}

bool CControllerButtonLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void*) const
{
    const CActorJoystick* binding = owner ? CActorJoystick::FindJoystick(*owner) : nullptr;
    if (!binding || !binding->m_Active)
        return false;
    const CGameControllers* controllers = LinkControllers();
    for (int n = 0; n < 8; n++)
    {
        // USAGE_ONE tests just the bound joystick. USAGE_ALL tests those not disabled, which is
        // all eight when there is no controllers object. Other usages test the controllers in use,
        // and none without that object.
        bool tested = binding->m_Usage == CActorJoystick::USAGE_ONE ? n == int(binding->m_Joystick)
                      : binding->m_Usage == CActorJoystick::USAGE_ALL
                          ? !(controllers && (controllers->m_disabledMask & (1u << n)))
                          : controllers && (controllers->m_usedMask & (1u << n));
        if (tested && ConditionIsTrue(CJoystick(CPlatformJoystick::Number(n))))
        {
            // The loop stops at the first match, so the lowest number wins when several
            // controllers qualify.
            m_LastControllerNumberThatTriggeredCause = n + 1;
            return true;
        }
    }
    return false;
}

bool CControllerLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Changes) || p.Get("Co", &m_Which) || CLinkCause::ParseProperty(p);
}

namespace
{
// "Co" bit 0x100 << n for each controller n of the mask.
bool NamesController(u32 which, u32 mask)
{
    // Controller 2 is 0x4 in the mask and 0x400 in the key.
    for (int n = 0; n < 8; n++)
        if ((mask & (1u << n)) && (which & (0x100u << n)))
            return true;
    return false;
}
} // namespace

bool CControllerLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const CDetails* d = static_cast<const CDetails*>(details);
    if (!d)
        return false;
    const u32 c = u32(m_Changes), co = u32(m_Which);
    // Releases and assignments carry no mask, so "Co" has no say in them.
    if (d->m_Kind == RELEASE)
        return c & 0x8;
    if (d->m_Kind == ASSIGNMENT)
        return c & 0x4;
    if (d->m_Kind != CONNECTION)
        return false;
    const CGameControllers* controllers = LinkControllers();
    const u32 K = controllers ? controllers->m_connectedMask : 0, U = controllers ? controllers->m_usedMask : 0;
    // With 0x3 connected before and 0x6 now, connected is 0x4 and disconnected is 0x1. One event
    // can report both.
    const u32 P = d->m_Mask, connected = K & ~P, disconnected = P & ~K;
    if (connected && (c & 0x1))
    {
        // 0x1 takes any new controller, 0x4 one in use, and 0x10 one not in use. 0x8 also needs
        // every controller in use to be connected now.
        if ((co & 0x1) || ((co & 0x4) && (connected & U)) || ((co & 0x8) && (connected & U) && (U & K) == U) ||
            ((co & 0x10) && (connected & ~U)) || NamesController(co, connected))
            return true;
    }
    if (disconnected && (c & 0x2))
    {
        // 0x2 needs a loss with no new connection beside it, and 0x8 the loss of the last
        // connected controller in use. With 0x3 in use and before, and 0x2 now, 0x4 passes but 0x8
        // fails.
        if ((co & 0x1) || ((co & 0x2) && P && !connected) || ((co & 0x4) && (disconnected & U)) ||
            ((co & 0x8) && (disconnected & U) && !(K & U)) || ((co & 0x10) && (disconnected & ~U)) ||
            NamesController(co, disconnected))
            return true;
    }
    return false;
}
