// A cinema (a scripted cut-scene of a level). The level owns the cinemas it
// plays, updates them every frame and deletes each once its remaining time
// is used up; when one finishes it raises the cinema cause with its name on
// the actor that started it.
// Stand-in until the script player (actors, shots, cinema camera): keeps its
// name, level and owner, has no duration and finishes on its first update.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"
#include "base/x_string.h"
#include "links/CauseTypes.h"

class CLevel;

class CCinema
{
public:
    CCinema() = default;
    virtual ~CCinema() {}
    CCinema(const CCinema&)            = delete;
    CCinema& operator=(const CCinema&) = delete;

    // Takes the cinema for the level and the actor that started it; false
    // without a level.
    bool Load(const char* fileName, CLevel* level, CActor* owner);
    // Counts the remaining time down and finishes the cinema when it is
    // used up.
    void Update(float dt);
    // Raises the cinema cause with the name on the owner, when it is there.
    void HandleFinishedPlaying();

    x_std::string    m_Name; // its data file name
    CLevel*          m_pLevel = nullptr;
    safe_ptr<CActor> m_Owner;
    f32              m_Duration      = 0.0f;
    f32              m_RemainingTime = 0.0f;
};
