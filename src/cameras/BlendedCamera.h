// The camera that the level's camera behaviours drive: each frame it blends
// the positions and look-at points they suggest by priority and weight,
// follows the blended position with a damped spring and collision, smooths
// the look-at point's horizontal movement and applies its roll.
#pragma once

#include "cameras/Camera.h"
#include "cameras/CosineInterpolation.h"

#include <new>
#include <vector>

class CCollision;
class CCollisionResponse;

class CBlendedCamera : public CCamera
{
public:
    enum ePositionPriority
    {
        PRIORITY_LOW      = 1,
        PRIORITY_MEDIUM   = 2,
        PRIORITY_HIGH     = 3,
        PRIORITY_CRITICAL = 4,
    };
    // Any value can arrive from a link: only 0 and 1 act.
    enum eRollDirectionType : s32
    {
        ROLL_SUBTRACT = 0,
        ROLL_ADD      = 1,
    };
    // Control flags: 0x02 lasts until cleared, the others one frame.
    enum
    {
        CONTROL_NEVER_COLLIDES = 0x02,
        CONTROL_NO_COLLISION   = 0x04,
        CONTROL_POSITION_CUT   = 0x08,
        CONTROL_LOOKAT_CUT     = 0x10,
        CONTROL_SPIN_ALLOWED   = 0x20,
        CONTROL_FOLLOW_MODE_1  = 0x40,
        CONTROL_ONE_FRAME      = 0x04 | 0x08 | 0x10 | 0x40,
    };
    enum
    {
        MAX_POINTS = 10
    };

    struct CCameraBlendedPoint
    {
        vector3           m_Point;
        ePositionPriority m_Priority;
        f32               m_Weight;
        f32               m_FinalWeight;
        char              m_Name[32];
    };
    typedef std::vector<CCameraBlendedPoint> CPoints;

    static CActor* Make() { return new (std::nothrow) CBlendedCamera; }

    CBlendedCamera();
    ~CBlendedCamera() override;
    void Initialize();
    void Setup() override;
    void Update(float dt) override;
    void HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override;

    virtual float CurrentRoll() const { return m_Roll; }
    virtual void  UserTakingControlOfCamera() {}
    virtual void  SetCameraPosition(vector3 p) { SetPosition(p); }
    // The tools' camera override, or their one-shot hold request (cleared
    // here), cuts the camera without collision this frame.
    virtual void ToolsConnectionUpdate();

    void AddPosition(const vector3& p, float weight, ePositionPriority priority, int flag, const char* name);
    // A nonzero flag marks the frame as scripted (cinema and circle behaviours).
    void    AddLookAtPosition(const vector3& p, float weight, ePositionPriority priority, int flag, const char* name);
    void    ClearPositions() { m_PositionPoints.clear(); }
    void    ClearLookAtPositions() { m_LookAtPoints.clear(); }
    vector3 GetNextPosition() { return SumPositions() + m_PositionOffset; }
    vector3 GetNextLookAtPosition() { return SumLookAtPositions(); }
    void    SetLookAtPosition(const vector3& t);
    void    SetXFOVDegrees(float degrees);
    // p's angle from the viewing axis as a fraction of half the field of
    // view, 1 beyond it, signed by side; either output may be null.
    void NormalizedScreenCoordinates(const vector3& p, float* x, float* y, float xScale = 1.0f,
                                     float yScale = 1.0f) const;
    void GetFrustrumBoundingPlanes();
    // Direction ROLL_ADD adds angle, ROLL_SUBTRACT takes it away; others do nothing.
    void SetupRoll(float angle, eRollDirectionType direction, float time);
    void UpdateCurrentRoll(float dt);
    void ApplyCurrentRoll();
    void PutCameraInfluencersOnStandby();
    void HandleUserInducedMovementEnding();
    void DisplayPointInfoToScreen() const;
    bool LookatPointLocked() const { return false; }
    void RecomputeStaleMatrices() const { ObjectToWorld(); }

    static void EnableNoCameraCollisionFaceFlags();
    static void DisableNoCameraCollisionFaceFlags();
    // The settings' camera collision types OR 0x102.
    static u32 CameraCollisionTypes();

    // Final weights by priority (on either vector) and the blend of them.
    static void    CalculateFinalWeights(CPoints& points);
    static vector3 SumPoints(const CPoints& points, const vector3& none);
    vector3        SumPositions() const { return SumPoints(m_PositionPoints, m_Position); }
    vector3        SumLookAtPositions() const { return SumPoints(m_LookAtPoints, m_LookAtPosition); }
    void           DoNextPosition(float dt);
    void           DoNextLookAtPosition(float dt);
    vector3        AverageRecentLookAtMovements(const vector3& target, float dt);

    vector3              m_LookAtHistory[3];
    vector3              m_PreviousLookAtTarget;
    CPoints              m_PositionPoints;
    CPoints              m_LookAtPoints;
    vector3              m_LookAtPosition;
    s32                  m_FlaggedPointNow        = 0;
    s32                  m_FlaggedPointLastFrame  = 0;
    s32                  m_FlaggedLookAtNow       = 0; // a scripted behaviour gave the look-at point
    s32                  m_FlaggedLookAtLastFrame = 0;
    s32                  m_FollowMode             = 0;
    s32                  m_PointDisplay           = 0;
    f32                  m_Roll                   = 0.0f; // current roll, radians
    CCosineInterpolation m_RollInterpolation;
    vector3              m_PositionOffset;
    s32                  m_ControlFlags         = 0;
    s32                  m_UserControlBehaviors = 0;
    s32                  m_HandOver             = 0; // nonzero: a cinema may take the camera from the game behaviour
    vector3              m_Velocity;
    f32                  m_SpringConstant  = 20.0f;
    f32                  m_DampingConstant = 4.919350f; // 1.1 × sqrt(20)
    vector3              m_FrustumNormals[4];
    f32                  m_FrustumDistances[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    vector3              m_LastDisplacement;
    vector3              m_PreviousTarget;
    s32                  m_CollisionsThisFrame = 0;
    f32                  m_SettleTimeLeft      = 0.0f; // seconds the camera is left to settle; counted down

    static u8 m_OldNonCollidingFlags;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

private:
    static void AddPoint(CPoints& points, const vector3& p, float weight, ePositionPriority priority, const char* name,
                         const char* warning);
};

// An actor as one of the camera classes by the run-time type test; null
// for null or another class.
template <class T> T* CameraCast(const CActor* actor)
{
    return actor && CActor::dynamic_cast_type_is_in_hierarchy(&T::m_dynamic_cast_info, actor->dynamic_cast_info())
               ? static_cast<T*>(const_cast<CActor*>(actor))
               : nullptr;
}

// Radius of the camera's virtual collision sphere.
constexpr float fCAMERA_VIRTUAL_COLL_RADIUS = 0.15f;
