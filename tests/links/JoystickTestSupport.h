// An actor's controller binding written as text: "-" none, "#n" one
// controller, "all", "in use"; "off " before a released one.
#pragma once

#include "actors/Actor.h"
#include "actors/behaviours/ActorJoystick.h"

#include <string>

inline std::string BindingText(const CActor& a)
{
    const CActorJoystick* b = CActorJoystick::FindJoystick(a);
    if (!b)
        return "-";
    std::string text = b->m_Active ? "" : "off ";
    if (b->m_Usage == CActorJoystick::USAGE_ALL)
        return text + "all";
    if (b->m_Usage == CActorJoystick::USAGE_IN_USE)
        return text + "in use";
    return text + "#" + std::to_string(int(b->m_Joystick) + 1);
}

// Gives an actor the binding that BindingText would print.
inline void BindFromText(CActor& a, const std::string& binding)
{
    if (binding == "-")
        return;
    const bool        off  = binding.rfind("off ", 0) == 0;
    const std::string what = off ? binding.substr(4) : binding;
    if (what == "all")
        CActorJoystick::UseAllJoysticks(a);
    else if (what == "in use")
        CActorJoystick::UseAllInUseJoysticks(a);
    else
        CActorJoystick::SetJoystickNumber(a, std::stoi(what.substr(1)));
    if (off)
        CActorJoystick::ReleaseJoystick(a);
}
