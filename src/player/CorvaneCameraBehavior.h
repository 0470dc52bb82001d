// The camera behaviour that frames the player during play. Each frame it
// runs the player's controller, then one of its modes: the follow camera
// behind the aim (pulled in by walls, with a remembered occlusion and side
// probes), the wall-hug, corner-look and T-junction framings, and the
// special-attack cameras.
#pragma once

#include "cameras/CameraBehavior.h"

class CCollision;
class CCorvaneCamera;
class CPlayer;
struct CActorModeInfo;

// The mode functions are static and take a CActor, which AdvanceGunFuMode casts back to this class
// without a check, so the table may be run only on an instance of it. The gun-fu functions pass
// state from frame to frame through m_GunFuCameraMode, m_GunFuPickCounter and the two gun-fu
// offsets.
class CCorvaneCameraBehavior : public CCameraBehavior
{
public:
    enum Mode
    {
        MODE_NORMAL           = 1,
        // Gun fu leaves through this mode, not straight to MODE_NORMAL, when the player's mode id
        // falls outside 20000 to 20077.
        MODE_TRANS_TO_NORMAL  = 2,
        MODE_WALL_HUG         = 3,
        MODE_CORNER_LOOK      = 4,
        MODE_TJUNCTION        = 5,
        MODE_SHOOTING_GALLERY = 6,
        MODE_GUN_FU           = 7,
    };
    // Type bits of the sweeps: the world and solid actors.
    static constexpr int SweepTypes = 0x40000002;

    struct CCornerLookParameters
    {
        f32 m_Blend;
        f32 m_Horizontal;
        f32 m_Vertical;
        f32 m_Forward;
    };
    typedef int CornerLookDirection; // 1 mirrors the corner look

    // -1 none chosen, 0 player to target, 1 target to player, 2 circular,
    // 3 to 20 point cameras.
    typedef int EGunFuCameraMode;
    // Set m_Mode first, then call GetCameraParams. It adds to the two offsets and overwrites the
    // blend, rate and field of view, so filling the same struct twice would double the offsets.
    // For a mode outside 3 to 20 these defaults stay.
    struct SGFCameraParams
    {
        s32     m_Mode = -1;
        // Measured along the player's right, up and back axes but stored in world axes, relative
        // to the player's position.
        vector3 m_CameraOffset{0.0f, 0.0f, 0.0f};
        vector3 m_LookAtOffset{0.0f, 0.0f, 0.0f};
        f32     m_Blend        = 0.0f;
        // A rate of 0.25 with a dt of 0.5 turns the shot by an eighth of a turn.
        f32     m_RotationRate = 0.0f; // turns per unit of update time
        // In degrees; UpdateGunFuPointCam converts it to radians for the camera.
        f32     m_FieldOfView  = 60.0f;
        // World position that EvaluateGFCamera sweeps to; GetCameraParams leaves it alone.
        vector3 m_TestPosition{0.0f, 0.0f, 0.0f};
    };
    // Read between picks. The call that makes a new pick ignores it, so an override shows from the
    // call after that.
    static int s_eGFCameraMode; // the tuning override; -1 none

    CCorvaneCameraBehavior();
    ~CCorvaneCameraBehavior() override {}
    void Initialize();
    void Setup() override;
    void Update(float dt) override;

    const CActorModeInfo* ModeTable() const override;

    void  SetPitch(float p) { m_Pitch = p; }
    float Pitch() const { return m_Pitch; }
    void  SetDesiredDisplacement(float h, float v)
    {
        m_DesiredHorizontal = h;
        m_DesiredVertical   = v;
    }
    void GetDesiredDisplacement(float& h, float& v) const
    {
        h = m_DesiredHorizontal;
        v = m_DesiredVertical;
    }
    void SetMinimumDisplacement(float h, float v)
    {
        m_MinimumVertical   = v;
        m_MinimumHorizontal = h;
    }
    void SetMaximumDisplacement(float h, float v)
    {
        m_MaximumVertical   = v;
        m_MaximumHorizontal = h;
    }
    void  SetYOffset(float y) { m_YOffset = y; }
    float YOffset() const { return m_YOffset; }
    void  SetAdditionalYOffset(float y) { m_AdditionalYOffset = y; }
    void  SetCornerLookParameters(const CCornerLookParameters& p) { m_CornerLook = p; }
    // The wall-hug speed is the second argument, although its field comes first.
    void  SetSpeedOfRotation(float other, float wallHug)
    {
        m_WallHugRotationSpeed = wallHug;
        m_OtherRotationSpeed   = other;
    }
    // Setting the same direction twice makes the previous and current values equal, so a change
    // can be seen only until the next call.
    void SetCornerLookDirection(CornerLookDirection d)
    {
        m_PreviousCornerLookDirection = m_CornerLookDirection;
        m_CornerLookDirection         = d;
    }
    CornerLookDirection CurrentCornerLookDirection() const { return m_CornerLookDirection; }
    // Steps the pick counter through 0, 1, 2, 3 and back to 0; a new camera is picked when it
    // stands at 0.
    void                RegisterEndofGFAnim() { m_GunFuPickCounter = (m_GunFuPickCounter + 1) % 4; }

    // The occlusion tests.
    bool IsFocusActorOccludedFromPosition(vector3 position, vector3& hit) const;
    int  IsFocusActorOccludedFromPosition(vector3 position, vector3& point, float& fraction);
    bool IsFocusActorOccludedInDirection(vector3& point, float& fraction, vector3 side);

    // Gun-fu camera choice.
    EGunFuCameraMode GetGunFuCameraMode(const CPlayer& player);
    // Not a plain query: a true answer also moves the counter to 1, so asking again straight away
    // gives false.
    bool             IsTimeToPickNewCamera();
    // Returns the kind itself when it can be used and -1 when its camera point is blocked.
    EGunFuCameraMode EvaluateGFCamera(EGunFuCameraMode kind, const CPlayer& player);
    // Takes the kind from params.m_Mode and reads the numbers from the player's current
    // properties.
    void             GetCameraParams(SGFCameraParams& params, const CPlayer& player) const;
    // The candidates of a special-attack mode, ended by 0; null outside 20000 to 20077.
    static const s8* GunFuCandidates(int modeId);

    CCorvaneCamera* GetCorvaneCamera() const;
    CPlayer*        FocusPlayer() const;

    void UpdateLookAtPosition(CActor& player, CCorvaneCamera& camera, float dt, int transition);
    void UpdateCameraPosition(CActor& player, CCorvaneCamera& camera, float dt, int transition);
    void UpdateWallHugPosition(CActor& player, CCorvaneCamera& camera, float dt);
    void UpdateCornerLookPosition(CActor& player, CCorvaneCamera& camera, float dt);
    // Must run while m_GunFuCameraMode still holds the last frame's kind, because a difference
    // from params.m_Mode is what loads the new offsets.
    void UpdateGunFuPointCam(CPlayer& player, CCorvaneCamera& camera, float dt, const SGFCameraParams& params);
    void UpdateGunFuCircular(CPlayer& player, CCorvaneCamera& camera, float dt);
    void UpdateGunFuMarrickToTarget(CPlayer& player, CCorvaneCamera& camera, float dt);
    void UpdateGunFuTargetToMarrick(CPlayer& player, CCorvaneCamera& camera, float dt);

    // Frame code passes a rate times dt as t, so a rate of 5 at a dt of 0.02 asks for t = 0.1.
    static vector3 BlendVector3Linear(const vector3& from, const vector3& to, float t);
    // Unit length; a vector too short to normalise comes back as it is.
    static vector3 Direction(vector3 v);
    // The closest blocking hit of a sphere swept from start by move, this behaviour ignored.
    bool Sweep(CCollision& c, int types, const vector3& start, const vector3& move, float radius, int excluded) const;

    static void AdvanceNormalMode(CActor& actor, float dt);
    static void EnterTransToNormalMode(CActor& actor);
    static void AdvanceTransToNormalMode(CActor& actor, float dt);
    static void ExitTransToNormalMode(CActor& actor);
    static void AdvanceWallHugMode(CActor& actor, float dt);
    static void EnterCornerLookMode(CActor& actor);
    static void AdvanceCornerLookMode(CActor& actor, float dt);
    static void AdvanceTJunctionMode(CActor& actor, float dt);
    // Changes no field, so entering the mode resets neither the gun-fu kind nor the pick counter.
    static void EnterGunFuMode(CActor&) {}
    static void AdvanceGunFuMode(CActor& actor, float dt);
    static void ExitGunFuMode(CActor&) {}

    f32                   m_YOffset              = 1.0f;
    f32                   m_AdditionalYOffset    = 0.0f;
    f32                   m_DesiredVertical      = 3.0f;
    f32                   m_DesiredHorizontal    = 5.0f;
    f32                   m_WallHugRotationSpeed = 0.0f;
    f32                   m_OtherRotationSpeed   = 0.0f;
    f32                   m_Tuning[2]            = {10.0f, 2.5f};
    f32                   m_MinimumVertical      = 2.0f;
    f32                   m_MinimumHorizontal    = 3.0f;
    f32                   m_MaximumVertical      = 100.0f;
    f32                   m_MaximumHorizontal    = 100.0f;
    CCornerLookParameters m_CornerLook{1.0f, 5.0f, 2.0f, 2.0f};
    s32                   m_CornerLookDirection         = 0;
    s32                   m_PreviousCornerLookDirection = 0;
    s32                   m_CornerLookRefresh           = 1;
    // UpdateGunFuCircular stores its camera position here as well.
    vector3               m_CornerLookPosition{0.0f, 0.0f, 0.0f};
    vector3               m_CornerLookAt{0.0f, 0.0f, 0.0f};
    vector3               m_OcclusionPoint{0.0f, 0.0f, 0.0f};
    f32                   m_OcclusionDistance   = 0.0f;
    s32                   m_OcclusionRemembered = 0;
    // During the circular gun-fu camera this is the direction from the look-at point out to the
    // wanted camera position, before any wall pulls it in.
    vector3               m_CameraAxis{0.0f, 0.0f, 1.0f};
    s32                   m_ForwardHit = 0;
    vector3               m_ForwardHitPoint{0.0f, 0.0f, 0.0f};
    f32                   m_DistanceFraction   = 1.0f;
    f32                   m_TransitionDuration = 1.0f;
    f32                   m_TransitionLeft     = 0.0f;
    f64                   m_LastClockTime      = 0.0;
    f32                   m_ClockStep          = 0.0f;
    // The kind shown last frame. AdvanceGunFuMode writes it after the camera has been updated.
    s32                   m_GunFuCameraMode    = -1;
    // Where the shoulder cameras want to be and to look. The camera itself blends towards these
    // points and may lag behind them.
    vector3               m_GunFuCameraPoint{0.0f, 0.0f, 0.0f};
    vector3               m_GunFuLookAtPoint{0.0f, 0.0f, 0.0f};
    // Working copy for the point cameras, turned a little further each frame and replaced by a
    // shorter offset when a sweep hits. It therefore drifts away from the value in the properties
    // until the kind changes.
    vector3               m_GunFuCameraOffset{0.0f, 0.0f, 0.0f};
    vector3               m_GunFuLookAtOffset{0.0f, 0.0f, 0.0f};
    // Turns per unit of update time. It is set from the properties while there is a primary target
    // and runs down to 0 without one.
    f32                   m_CircularSpeed    = 0.0f;
    s32                   m_GunFuPickCounter = 0;
    f32                   m_Pitch            = -0.26f;
    s32                   m_WallMove         = 0; // the player slides along a wall

    static const CActorModeInfo m_modeTable[];

    // Linked to the base class's info so that a type test can climb from this class to
    // CCameraBehavior. A subclass that needs its own identity must override dynamic_cast_info too.
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
