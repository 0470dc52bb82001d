// A cinema (a scripted sequence of a level); when it finishes it raises the
// cinema cause with its name on the actor that plays it.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

class CCinema
{
public:
    enum
    {
        CINEMA_CAUSE = 16,
    };
    void HandleFinishedPlaying()
    {
        if (m_pActor)
            m_pActor->HandleCause(CINEMA_CAUSE, nullptr, m_Name.c_str());
    }

    x_std::string m_Name; // its data file name
    CActor*       m_pActor = nullptr;
};
