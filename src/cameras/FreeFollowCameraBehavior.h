// The main follow camera: a behaviour that moves its own position to where
// the camera should be behind the third-person camera's focus actor, keeps
// within a band of horizontal distances (four control radii) and a range of
// heights, steers away from nearby terrain, steps out of the focus actor's
// way, slides along what it meets and finds a clear place when the focus
// actor is hidden. Its position and look-at point go to the camera.
#pragma once

#include "cameras/CameraBehavior.h"
#include "cameras/TerrainAvoidanceCone.h"

#include <new>
#include <vector>

class CPortal;

// The tuning defaults; -1.0 given to the setters stands for these.
struct CFreeFollowCameraBehaviorParameters
{
    enum
    {
        RADIUS_1,
        RADIUS_2,
        RADIUS_3,
        RADIUS_4,
        MAX_HORIZONTAL_BLEND,
        VERTICAL_LOWER,
        VERTICAL_UPPER,
        BASE_VERTICAL_BLEND,
        RISING_THRESHOLD,
        RISING_DIFFERENCE,
        RISING_BLEND,
        FALLING_THRESHOLD,
        FALLING_DIFFERENCE,
        FALLING_BLEND,
        COUNT
    };
    CFreeFollowCameraBehaviorParameters();
    f32 m_Values[COUNT];
};
extern CFreeFollowCameraBehaviorParameters FreeFollowCamBehParameters;

constexpr float fCAMERA_INPUT_DRIVEN_SPIN_YAW_DELTA_PER_SECOND = 160.0f;
constexpr float fMAX_OCCLUSION_TIME_ALLOWED                    = 0.05f;
// The collision types that block camera sweeps: the settings' camera
// types OR 0x102, set by every free-follow behaviour's Initialize.
extern u32 kCollisionAvoidanceTypes;

class CFreeFollowCameraBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CFreeFollowCameraBehavior; }

    CFreeFollowCameraBehavior();
    ~CFreeFollowCameraBehavior() override;
    void          Initialize();
    void          Setup() override;
    void          TurnOn() override;
    void          Update(float dt) override;
    void          HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override;
    void          HandlePortalCrossed(CPortal* portal, CActor* target) override;
    virtual float DesiredYCoordinate(float y) const;

    void    SetControlRadii(float r1, float r2, float r3, float r4);
    void    SetVerticalDifferenceRange(float lower, float upper);
    float   Radius1() const;
    float   Radius2() const;
    float   Radius3() const;
    float   InnerRadius(int index) const;
    float   Radius4() const;
    float   GetVerticalDifferenceLower() const { return m_VerticalLower; }
    float   GetVerticalDifferenceUpper() const { return m_VerticalUpper; }
    CActor* CameraFocusActor() const;
    vector3 PointToFollow() const;

    vector3 CalculateDesiredPosition(float dt);
    float   DesiredPositionVerticalBlendSpeed(float dy) const;
    void    AdvanceRadii();
    void    AdvanceVerticalDifferenceRangeExtents();
    void    DoNextPosition(float dt);
    vector3 GetOutOfFocusActorsWay() const;
    void    UpdateLookatYBlend(float dt);
    void    CalculateCurrentDefaultLookatPosition();
    void    AdjustLookatToAvoidCameraFlip();
    // One sweep of the camera collision types; true when blocked, with the
    // contact's source position in stop.
    // The focus actor as seen on the camera's side of a portal.
    vector3 CameraTarget(const CActor* focus) const;
    bool    Sweep(const vector3& start, const vector3& move, float radius, vector3* stop, const CActor* ignored,
                  const CCollisionSubspace* subspace = nullptr) const;

    // ---- Occlusion (CameraOcclusion.cpp) ------------------------------------
    bool    TestForOcclusion() const;
    void    UpdateOcclusion(float dt);
    vector3 NewBruteForceOcclusionResolution();

    // ---- Terrain avoidance (TerrainAvoidanceCone.cpp) -----------------------
    vector3 GetTAConeApex() const;
    float   TAConeBaseRadius() const;
    bool    CalculateTerrainAvoidanceHintVector(vector3& hint, const vector3& candidate, float dt);

    f32     m_CurrentRadius[4];
    f32     m_DesiredRadius[4];
    f32     m_VerticalLower, m_VerticalUpper;
    f32     m_DesiredVerticalLower, m_DesiredVerticalUpper;
    f32     m_OverrideVerticalLower = -1.0f, m_OverrideVerticalUpper = -1.0f;
    s32     m_HaltVertical = 0;
    f32     m_FallingThreshold, m_RisingThreshold;
    f32     m_VerticalBlendSpeed, m_DesiredVerticalBlendSpeed;
    f32     m_AdditionalRadius = 0.0f, m_UserAdditionalRadius = 0.0f;
    vector3 m_DefaultLookAt{0.0f, 0.0f, 0.0f};
    vector3 m_FinalLookAt{0.0f, 0.0f, 0.0f};
    f32     m_LookAtYBlendRate = 0.05f, m_DesiredLookAtYBlendRate = 0.05f;
    f32     m_LookAtHoldTimer      = 0.0f;
    f32     m_LookAtYBlendOverride = 0.0f;
    vector3 m_LookDelta{0.0f, 0.0f, 0.0f};
    vector3 m_HorizontalLookDelta{0.0f, 0.0f, 0.0f};
    f32     m_HorizontalLookDistance = 0.0f;
    f32     m_AppliedUserYOffset     = 0.0f;
    // Occlusion.
    s32     m_OcclusionTestDirection = 0;
    f32     m_OccludedTime           = 0.0f;
    vector3 m_TravelTarget{0.0f, 0.0f, 0.0f};
    f32     m_TravelTimeLeft = 0.0f, m_TravelTimeTotal = 0.0f;
    s32     m_OcclusionTestDisabled = 0;
    s32     m_RayCasts              = 0; // sweeps of the last search
    // Movement.
    vector3 m_PositionOffset{0.0f, 0.0f, 0.0f};
    vector3 m_PositionImpulse{0.0f, 0.0f, 0.0f};
    vector3 m_LastMovement{0.0f, 0.0f, 0.0f};
    s32     m_CollisionCount = 0;

    CTerrainAvoidanceCone m_Cone;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};

// The dome of candidate places (unit vectors on the upper hemisphere),
// built on first use and shared; each search reorders it.
std::vector<vector3>& GenerateGeodesicDomePoints();
void GenerateGeodesicFacePoints(const vector3& a, const vector3& b, const vector3& c, std::vector<vector3>& out,
                                int depth);
