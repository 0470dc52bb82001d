// The camera behaviour that puts the player's camera at the player's eyes.
// "Normal" follows the player's facing and head pitch, looking from the eye
// point itself when turned on and a quarter unit ahead once the camera has
// arrived; "Debug", for the debug fly mode, sits above the player and looks
// along its forward direction.
#pragma once

#include "base/safe_ptr.h"
#include "cameras/CameraBehavior.h"

#include <new>

class CPlayer;
struct CActorModeInfo;

class CFPSCameraBehavior : public CCameraBehavior
{
public:
    enum Mode
    {
        MODE_NORMAL = 1,
        MODE_DEBUG  = 2,
    };
    // The debug view's camera flags: the position and look-at point cut.
    static constexpr s32 DebugControlFlags = CBlendedCamera::CONTROL_LOOKAT_CUT | CBlendedCamera::CONTROL_POSITION_CUT;
    static constexpr float kLookAhead      = 0.25f;
    static constexpr float kDebugRadius    = 0.2f;
    static constexpr u32   kEyeColour      = 0xFFFFFF00u; // ARGB (255, 255, 0)
    static constexpr u32   kTargetColour   = 0xFF808000u; // ARGB (128, 128, 0)

    static CActor* Make() { return new (std::nothrow) CFPSCameraBehavior; }

    CFPSCameraBehavior();
    ~CFPSCameraBehavior() override;
    void Initialize();

    CPlayer* Player() const;
    void     SetPlayer(CPlayer* player);

    // Takes the level's first player when none is set, fades in over three
    // seconds and starts in "Normal".
    void Setup() override;
    // Records how far the camera starts from the player.
    void                  TurnOn() override;
    void                  Update(float dt) override;
    const CActorModeInfo* ModeTable() const override;

    static void AdvanceNormalMode(CActor& actor, float dt);
    static void AdvanceDebugMode(CActor& actor, float dt);

    safe_ptr<CActor> m_Player;
    f32              m_StartDistanceSquared = 0.0f;

    static const CActorModeInfo m_ModeTable[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
