// A placed gun: an AI actor that turns one or two bones of its skeleton
// toward its aim point through bone callbacks and fires by entering its mode
// "Fire" (the shots come from that mode's animation and the type's links).
// Type 0 finds, sees and chooses its own targets among the level's AI
// actors within its limits; type 1 only aims; type 2 is operated by an
// actor given from outside, which it switches on and off with itself.
#pragma once

#include "actors/ActorMode.h"
#include "ai/BaseAI.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"

#include <new>
#include <vector>

class CActor;
class CGeometry;
class CTextFileParser;
struct CProperty;

class CTurret : public CBaseAI
{
public:
    enum eTurretType : s32
    {
        TYPE_AUTOMATIC = 0,
        TYPE_AIM_ONLY  = 1,
        TYPE_OPERATED  = 2,
    };
    enum eMode : s32
    {
        MODE_IDLE     = 1,
        MODE_INACTIVE = 2,
        MODE_FIRE     = 3,
        MODE_RELOAD   = 4,
    };
    enum eCallBackType : s32
    {
        CALLBACK_X  = 0, // the pitch bone
        CALLBACK_Y  = 1, // the yaw bone
        CALLBACK_XY = 2, // one bone for both
    };
    enum
    {
        MESSAGE_TARGET = 2,
    };
    static constexpr float kDegreesToRadians = 0.0174533f;

    CTurret();
    ~CTurret() override;

    static CActor* Make() { return new (std::nothrow) CTurret; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- The actor's and the AI's operations ---------------------------------
    void                       HandleEndOfAnimation() override;
    void                       HandleHey(CActor& sender, CActor* subject, const char* text, float value) override;
    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Setup() override;
    void                       HandleAllResourcesLoaded(CGeometry* geometry) override;
    int                        HandleMessage(CActor* sender, int message, const void* a, const void* b) override;
    void                       TurnOn() override;
    void                       TurnOff() override;
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }
    int                        VisionCheck() override;

    // ---- The turret's own, in slot order -----------------------------------
    virtual int  ModeCount() const { return 4; }
    virtual void SetupInactiveMode() {}
    virtual void AdvanceInactiveMode(float) {}
    virtual void ExitInactiveMode() {}
    virtual void SetupFireMode() { m_NewAimError = 1; }
    virtual void AdvanceFireMode(float) {}
    virtual void ExitFireMode() {}
    virtual void SetupReloadMode() {}
    virtual void AdvanceReloadMode(float) {}
    virtual void ExitReloadMode() {}
    virtual void SetupIdleMode() {}
    virtual void AdvanceIdleMode(float) {}
    virtual void ExitIdleMode() {}
    virtual void DetectTargets();
    virtual void SelectTarget();
    virtual void FireAtTarget();

    // The current type and "TTyp"; drops the target.
    void SetTurretType(int type);
    // Only an operated turret takes it.
    void SetEnemyTurretType(int type);
    // 1 when it entered "Fire".
    int FireWeapon();

    // The mesh's callbacks; the user data is the turret.
    static const matrix4& XRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset,
                                            int bone, void* turret);
    static const matrix4& YRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset,
                                            int bone, void* turret);
    static const matrix4& XYRotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset,
                                             int bone, void* turret);
    // The bone's local matrix for its kind; a matrix the turret owns.
    const matrix4& RotationCallBack(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                    int kind);

    static int TaskDetectTargets(CActor& actor);
    static int TaskSelectTarget(CActor& actor);
    static int TaskFireAtTarget(CActor& actor);

    // ---- Members, in declaration order --------------------------------------
    std::vector<safe_ptr<CActor>> m_DetectedTargets;
    matrix4                       m_XMatrix;
    matrix4                       m_YMatrix;
    s32                           m_NewAimError = 1;
    vector3                       m_AimError{0.0f, 0.0f, 0.0f};
    s32                           m_OnTarget    = 0;
    s32                           m_CaptureX    = 1;
    s32                           m_CaptureY    = 1;
    s32                           m_IgMX        = 0;
    s32                           m_IgMY        = 0;
    f32                           m_MaxX        = 0.0f; // radians
    f32                           m_MaxY        = 0.0f;
    f32                           m_XSpd        = 0.0f; // kept; the gun turns at once
    f32                           m_YSpd        = 0.0f;
    f32                           m_ATRa        = 0.0f;
    f32                           m_TErr        = 0.0f;
    f32                           m_FAng        = 359.0f; // kept
    f32                           m_SFre        = 1.0f;
    s32                           m_SingleBone  = 0;
    s32                           m_PMod        = 0; // kept
    s32                           m_CurrentType = 0;
    s32                           m_TTyp        = 0;
    safe_ptr<CActor>              m_Target;
    s32                           m_ETTy         = 0;
    s32                           m_VisionCursor = 0;
    s32                           m_ShotsLeft    = 0;
    s32                           m_XBon         = 0;
    s32                           m_YBon         = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const ModeTaskFunction    TurretTasks[];

    void Init();

private:
    // Switches the operated turret's actor off and drops it.
    void    ReleaseOperator();
    matrix4 OwnRotation() const;
};
