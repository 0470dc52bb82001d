// A cinema: an in-level cut-scene read from a text script. It binds the
// level's actors (or creates them), places them and starts their
// animations, flies the cinema camera through the script's shots and, when
// its duration runs out, turns the camera off and raises the cinema cause
// with its name on the actor that started it. The level owns the cinemas it
// plays, updates them every frame and deletes each once its remaining time
// is used up; deletion hands the actors back.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "data/CauseTypes.h"
#include "data/resources/ResourceManager.h"

#include <vector>

class CLevel;
class CTextFileParser;
class CCameraCinemaBehavior;
namespace Anim
{
class CSkeletonStream;
}

class CCinema
{
public:
    struct CActorInformation
    {
        safe_ptr<CActor> m_Actor;
        int              m_AnimationIndex = -1;
        x_std::string    m_TypeFile; // a data file name
        vector3          m_AnchorPosition{0.0f, 0.0f, 0.0f};
        quaternion       m_AnchorRotation{0.0f, 0.0f, 0.0f, 1.0f};
        x_std::string    m_InstanceName;
        x_std::string    m_AnimationName;
        u16              m_SavedFlags = 0;
        int              m_Created    = 0;
        int              m_SavedMode  = 0;
    };

    struct CCameraInformation
    {
        // Holds one reference on the camera animation; null when it could not be asked for.
        void LoadAnimation();

        vector3                                 m_AnchorPosition{0.0f, 0.0f, 0.0f};
        quaternion                              m_AnchorRotation{0.0f, 0.0f, 0.0f, 1.0f};
        x_std::string                           m_AnimationName;
        f32                                     m_FOV        = 1.0471976f; // horizontal, radians
        f32                                     m_Start      = 0.0f;
        f32                                     m_End        = 0.0f;
        TResourceHandle<Anim::CSkeletonStream>* m_pAnimation = nullptr; // owned
    };

    CCinema() { DefaultData(); }
    virtual ~CCinema();
    CCinema(const CCinema&)            = delete;
    CCinema& operator=(const CCinema&) = delete;

    // Loads the script, binds the actors and starts the first shot; false
    // without a level or when the script could not be loaded.
    bool Load(const char* fileName, CLevel* level, CActor* owner);
    // Counts both times down, finishes at the end and moves to the next shot.
    void Update(float timeStep);
    // Turns the camera off and raises the cinema cause on the owner.
    void HandleFinishedPlaying();
    // Places the camera at shot i and starts its animation.
    void SetCamera(unsigned int index);

    // The cinema camera, null until made or once the level deleted it.
    CCameraCinemaBehavior* Camera() const;

    // Reads a loaded script (also what the data tool prints).
    void ParseFile(CTextFileParser& parser);

    x_std::string                    m_Name;
    f32                              m_Version = 0.0f;
    f32                              m_Duration;
    vector3                          m_AnchorPosition;
    quaternion                       m_AnchorRotation;
    std::vector<CActorInformation*>  m_Actors;  // owned
    std::vector<CCameraInformation*> m_Cameras; // owned
    f32                              m_RemainingTime;
    CLevel*                          m_pLevel = nullptr;
    safe_ptr<CActor>                 m_Owner;
    safe_ptr<CActor>                 m_Camera; // the cinema camera made by the cinema

    unsigned int m_CurrentCamera;
    f32          m_CameraRemainingTime;

private:
    void LoadActor(CTextFileParser& parser);
    void LoadCamera(CTextFileParser& parser);
    void BindActor(CActorInformation& info, CActor& actor);
    void InitializeCinemaCamera();
    void DefaultData();
};
