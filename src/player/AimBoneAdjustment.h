// How far each of the player's aiming bones turns toward the aim, by pose:
// small tables of the adjustment at full negative and full positive
// deflection, read by the player's arm positions.
#pragma once

class CBoneOverrideCalculator
{
public:
    struct CBoneInfo
    {
        int   m_Bone;
        float m_AtMinusOne;
        float m_AtPlusOne;
    };
    enum PoseType
    {
        POSE_NORMAL_ONE_PISTOL      = 0,
        POSE_NORMAL_TWO_PISTOLS     = 1,
        POSE_NORMAL_RIFLE           = 2,
        POSE_NORMAL_ROCKET_LAUNCHER = 3,
        POSE_BLIND_FIRE_LEFT        = 4,
        POSE_BLIND_FIRE_RIGHT       = 5,
        POSE_BLIND_FIRE_LEFT_RIFLE  = 6,
        POSE_BLIND_FIRE_RIGHT_RIFLE = 7,
        POSE_SHELF_FIRE_ONE_PISTOL  = 8,
        POSE_SHELF_FIRE_TWO_PISTOLS = 9,
        POSE_SHELF_FIRE_RIFLE       = 10,
    };
    enum AdjustType
    {
        ADJUST_PITCH = 0,
        ADJUST_YAW   = 1,
    };

    // Copies the table's first row for the bone; false when the end row comes first.
    static bool LookUpBoneInfo(const CBoneInfo* table, int bone, PoseType pose, CBoneInfo& out);
    // The adjustment at the aim fraction t (-1 to +1); 0 for an unknown pose or bone.
    static float CalculateAdjustForBone(int bone, PoseType pose, AdjustType type, float t);

    static const CBoneInfo m_NormalOnePistolYawAdjusts[];
    static const CBoneInfo m_NormalTwoPistolsYawAdjusts[];
    static const CBoneInfo m_NormalRLYawAdjusts[];
    static const CBoneInfo m_ShelfFireTwoPistolsYawAdjusts[];
    static const CBoneInfo m_NormalOnePistolPitchAdjusts[];
    static const CBoneInfo m_NormalTwoPistolsPitchAdjusts[];
    static const CBoneInfo m_NormalRLPitchAdjusts[];
    static const CBoneInfo m_NormalRifleYawAdjusts[];
    static const CBoneInfo m_ShelfFireRifleYawAdjusts[];
    static const CBoneInfo m_NormalRiflePitchAdjusts[];
    static const CBoneInfo m_ShelfFireRiflePitchAdjusts[];
    static const CBoneInfo m_ShelfFireOnePistolYawAdjusts[];
    static const CBoneInfo m_ShelfFireOnePistolPitchAdjusts[];
    static const CBoneInfo m_ShelfFireTwoPistolsPitchAdjusts[];
    static const CBoneInfo m_BlindFireLeftPitchAdjusts[];
    static const CBoneInfo m_BlindFireLeftYawAdjusts[];
    static const CBoneInfo m_BlindFireRightPitchAdjusts[];
    static const CBoneInfo m_BlindFireRightYawAdjusts[];
};
