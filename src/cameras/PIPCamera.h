// A camera that shows its view in a rectangle of the screen over the main
// picture. Turned on it becomes the level's first camera and opens with an
// optional zoom out of the rectangle's centre and a screen-flash fade;
// turned off it closes with the reverse and leaves the level's cameras. It
// frames its rectangle with a border of its own colour and, unless
// behaviours feed it, looks 100 units straight ahead.
#pragma once

#include "cameras/BlendedCamera.h"

#include <new>
#include <vector>

struct CActorModeInfo;
struct CProperty;
class CPIPCamera;

class CPIPCameraEffect
{
public:
    virtual ~CPIPCameraEffect() {}
    virtual void HandleOpenSetup(CPIPCamera& camera)             = 0;
    virtual void HandleOpenUpdate(CPIPCamera& camera, float dt)  = 0;
    virtual void HandleCloseSetup(CPIPCamera& camera)            = 0;
    virtual void HandleCloseUpdate(CPIPCamera& camera, float dt) = 0;
    virtual bool IsActive() const { return m_Complete == 0; }

    s32 m_Complete = 1;
};

class CPIPCamera : public CBlendedCamera
{
public:
    enum
    {
        MODE_IDLE  = 1,
        MODE_OPEN  = 2,
        MODE_CLOSE = 3,
    };

    // Grows the viewport out of the rectangle's centre, or shrinks it back.
    class CPIPZoomEffect : public CPIPCameraEffect
    {
    public:
        void HandleOpenSetup(CPIPCamera& camera) override;
        void HandleOpenUpdate(CPIPCamera& camera, float dt) override { Blend(camera, dt); }
        void HandleCloseSetup(CPIPCamera& camera) override;
        void HandleCloseUpdate(CPIPCamera& camera, float dt) override { Blend(camera, dt); }
        void Blend(CPIPCamera& camera, float dt);

        f32 m_Viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom in pixels
    };

    // Fades the camera's alpha in or out behind a screen flash.
    class CPIPFadeEffect : public CPIPCameraEffect
    {
    public:
        void HandleOpenSetup(CPIPCamera& camera) override;
        void HandleOpenUpdate(CPIPCamera& camera, float dt) override;
        void HandleCloseSetup(CPIPCamera& camera) override;
        void HandleCloseUpdate(CPIPCamera& camera, float dt) override;

        f32 m_Alpha = 0.0f;
    };

    static CActor* Make() { return new (std::nothrow) CPIPCamera; }

    CPIPCamera() { Initialize(); }
    ~CPIPCamera() override;
    void Initialize();

    bool                  ParseProperty(CTextFileParser& parser) override;
    void                  Setup() override;
    void                  TurnOn() override;
    void                  TurnOff() override;
    void                  Update(float dt) override { CBlendedCamera::Update(dt); }
    const CActorModeInfo* ModeTable() const override;
    void                  HandleLevelPreRender() override;
    // The tools link never takes this camera over.
    void ToolsConnectionUpdate() override {}

    void AddEffect(CPIPCameraEffect* effect);
    void RemoveEffect(CPIPCameraEffect* effect);
    bool AllEffectsAreComplete() const;
    void SetupLookAt();
    // The rectangle in whole pixels of the current screen size.
    void  ComputePixelViewport();
    void  SetViewViewport(int left, int top, int right, int bottom);
    int   CurrentMode() const;
    float TimeInMode() const;
    // The fade colour's red, green and blue as 0 to 1.
    void FadeColour(float& r, float& g, float& b) const;

    static void SetupOpenMode(CActor& actor);
    static void AdvanceOpenMode(CActor& actor, float dt);
    static void SetupCloseMode(CActor& actor);
    static void AdvanceCloseMode(CActor& actor, float dt);
    static void ExitCloseMode(CActor& actor);

    std::vector<CPIPCameraEffect*> m_Effects;
    CPIPZoomEffect*                m_pZoomEffect      = nullptr;
    CPIPFadeEffect*                m_pFadeEffect      = nullptr;
    f32                            m_Left             = 0.0f; // "L", fractions of the screen
    f32                            m_Top              = 0.0f; // "T"
    f32                            m_Right            = 0.0f; // "R"
    f32                            m_Bottom           = 0.0f; // "B"
    s32                            m_PixelViewport[4] = {0, 0, 0, 0};
    f32                            m_OpenAlpha        = 1.0f;
    f32                            m_ZoomSpeedX       = 0.0f; // "xos"
    f32                            m_ZoomSpeedY       = 0.0f; // "yos"
    f32                            m_FadeTime         = 0.1f; // "ft", seconds; below 0 no fade
    s32                            m_BorderSize       = 0;    // "bs", pixels
    s32                            m_BorderColor      = 0;    // "bc", red in the low byte
    s32                            m_FadeColor        = 0;    // "fc", red in the low byte
    f32                            m_XFOV             = 0.0f; // "xfov", degrees; 0 keeps, -1 from the width

    static const CProperty      m_properties[];
    static const CActorModeInfo m_modeTable[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBlendedCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
