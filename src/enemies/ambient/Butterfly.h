// An ambient flying creature: a plain actor with no AI that meanders between
// random points of the region it starts in, pausing at each, and gets small
// random pushes so that its flight looks fluttery.
#pragma once

#include "actors/Actor.h"
#include "world/Region.h"

#include <new>

class CButterfly : public CActor
{
public:
    enum eButterflyMode : s32
    {
        MODE_FLY = 1,
    };

    CButterfly();
    ~CButterfly() override;

    static CActor* Make() { return new (std::nothrow) CButterfly; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void                       Update(float dt) override;
    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Setup() override;
    void                       Begin() override;
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }

    virtual void SetupFlyMode();
    virtual void AdvanceFlyMode(float dt);
    virtual void ExitFlyMode();
    virtual void TurnAI(float angle, float dt);

    void     SelectMeanderPosition();
    void     MoveToDestination(float dt);
    void     BlendToVelocityInLocalDirection(const vector3& direction, float rate, float target);
    float    YAngleToPosition(float x, float z) const;
    float    YawToPosition(float x, float z) const;
    float    TurnToFacePosition(const vector3& p, float dt);
    CRegion* LeashRegion() const { return m_RegionLink.m_pRegion; }

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    // Counts butterfly updates between pushes, over every butterfly.
    static int DoPerturb;

    CRegionCreatureLink m_RegionLink;
    vector3             m_ScratchDirection{0.0f, 0.0f, 0.0f};
    vector3             m_MeanderPoint{0.0f, 0.0f, 0.0f};
    f32                 m_Speed      = 1.0f;
    f32                 m_TurnRate   = 6.2831855f; // radians per second
    f32                 m_PauseTimer = 0.0f;       // above 0: pausing at the meander point
};
