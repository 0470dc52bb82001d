// One bone of a character turned on top of its animation: a head that faces
// a point or an actor, an arm that points at one, a bone leaned by given
// angles, or a short flinch. The skeleton's evaluation calls back for the
// bone with its parent's matrix and its animated local matrix; all turning
// happens there, smoothed by the blend rate each call.
//
// Matrices are row vectors with the translation in the fourth row; A * B is
// the transform A followed by B.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"

class CActor;

class CAIBoneOverride
{
public:
    enum eBOMode : int
    {
        BO_OFF                       = 0,
        BO_FACE_POINT                = 1,
        BO_FACE_ACTOR                = 2,
        BO_POINT_AT_POINT            = 3,
        BO_POINT_AT_ACTOR            = 4,
        BO_ADJUST_ANGLES             = 5,
        BO_ADJUST_ANGLES_FROM_PARENT = 6,
        BO_FLINCH                    = 7,
    };
    enum
    {
        FLINCH_FRAMES = 17, // also the frame count of "no flinch"
    };

    CAIBoneOverride() { Init(); }
    virtual ~CAIBoneOverride()                         = default;
    CAIBoneOverride(const CAIBoneOverride&)            = delete;
    CAIBoneOverride& operator=(const CAIBoneOverride&) = delete;

    void Init();
    void SetBoneID(int bone, int referenceBone);
    // Entering the flinch remembers the mode and active state to go back to.
    void SetMode(eBOMode mode);
    void SetPitchConstraints(float minimum, float maximum);
    void ClearPitchConstraints();
    void SetYawConstraints(float minimum, float maximum);
    void ClearYawConstraints();
    // Starts a flinch unless one began less than 10 frames ago.
    void StartFlinch();

    // The local matrix the bone takes instead of the animated one; always
    // m_BoneOverrideMatrix. The owner is the actor whose skeleton this is.
    const matrix4& BoneOverrideCallback(const matrix4* parent, const matrix4* local, const vector3& offset,
                                        const CActor* owner);

    void           CalculateNeededMatrices(const matrix4* parent, const matrix4* local, const vector3& offset,
                                           const CActor* owner);
    const matrix4& FaceTarget(const matrix4* parent, const matrix4* local, const vector3& offset, const CActor* owner);
    const matrix4& PointAtTarget(const matrix4* parent, const matrix4* local, const vector3& offset,
                                 const CActor* owner);
    const matrix4& AdjustAngles(const matrix4* parent, const matrix4* local, const vector3& offset,
                                const CActor* owner);
    const matrix4& AdjustAnglesFromParent(const matrix4* parent, const matrix4* local, const vector3& offset,
                                          const CActor* owner);
    const matrix4& Flinch(const matrix4* parent, const matrix4* local, const vector3& offset, const CActor* owner);

    int              m_Bone;
    int              m_ReferenceBone; // whose bind pose the angles are measured from
    eBOMode          m_Mode;
    eBOMode          m_SavedMode;   // mode after a flinch
    int              m_EyeHotPoint; // -1: the bone itself is the eye
    float            m_PitchMax, m_PitchMin;
    float            m_YawMax, m_YawMin;
    float            m_BlendRate; // share of the remaining angle taken per call
    int              m_FlinchFrame;
    quaternion       m_FlinchRotation;
    vector3          m_CurrentAngles; // x pitch, y yaw, z roll
    vector3          m_TargetAngles;
    vector3          m_TargetPoint;
    float            m_FlinchAmplitude;
    int              m_FlinchSign;
    safe_ptr<CActor> m_TargetActor;
    int              m_Active;
    int              m_SavedActive;
    int              m_Reverse;           // pointing frame turned half a turn about its axis
    int              m_KeepOutsideLimits; // a yaw beyond the limits leaves the animation alone
    int              m_RelativeX, m_RelativeY, m_RelativeZ;

    // Frame data of the last call.
    matrix4 m_ParentWorld;   // the parent bone in the world
    matrix4 m_BindWorld;     // the reference bone's bind pose in the world
    matrix4 m_WorldToParent; // rotation only
    matrix4 m_ModelToParent; // rotation only
    vector3 m_ParentAngles;
    vector3 m_BindAngles;
    vector3 m_ParentOffset; // parent's angles less the bind pose's
    vector3 m_ParentPosition;
    vector3 m_BonePosition;

    static matrix4     m_BoneOverrideMatrix;
    static const float m_FlinchFrames[FLINCH_FRAMES];

private:
    const matrix4& Unchanged(const matrix4* local);
    // Moves the current pitch and yaw toward the wanted ones; false when the
    // yaw is outside the limits and the animation is to be kept.
    bool TurnToward(const vector3& direction, float referenceYaw);
};
