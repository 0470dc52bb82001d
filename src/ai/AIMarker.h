// A point that level designers place for the AI: goto, front, cover and the
// bosses' own markers. One enemy at a time owns a marker; two markers may be
// paired so that owning one owns both. Every live marker is on one list,
// newest first.
#pragma once

#include "actors/Actor.h"
#include "base/CInlineGlobalLister.h"
#include "base/safe_ptr.h"

#include <new>

class CCoverUsingEnemyAI;
class CTextFileParser;
struct CProperty;

class CAIMarker : public CActor, public CInlineGlobalLister<CAIMarker>
{
public:
    enum
    {
        TYPE_GOTO   = 2,
        TYPE_FRONT  = 3, // kept by an AI as its front marker
        TYPE_STEP_A = 4, // 4 to 6 have a step-out point
        TYPE_COVER  = 6,
    };
    enum
    {
        COVER_WALL_EDGE    = 0, // protects from some directions only
        COVER_FREESTANDING = 1, // protects from everywhere
    };
    // What a threat at a point means for the spot.
    enum
    {
        COVER_GOOD     = 0,
        COVER_USELESS  = 1,
        COVER_STEP_OUT = 2, // or out of range
    };

    CAIMarker() { Init(); }
    ~CAIMarker() override {}

    static CActor* Make() { return new (std::nothrow) CAIMarker; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Render() override;
    void HandleHey(CActor& from, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;

    void Init();
    // Where the enemy should stand; the zero vector without a threat.
    vector3 CoverPosition(const CCoverUsingEnemyAI* ai) const;
    int     CoverStatus(const vector3& threat) const;
    int     CoverStatus(const CActor* threat) const;
    // 1 without an actor or with one at a negative yaw from the facing.
    int         BestLRDirection(const CActor* actor) const;
    void        SetOwner(CActor* owner);
    void        ClearOwner();
    void        SetOwnerFromPair(CActor* owner) { m_Owner = owner; }
    void        ClearOwnerFromPair() { m_Owner = nullptr; }
    void        SetPair(CActor* pair) { m_Pair = pair; }
    bool        IsPaired() const { return m_Pair.get() != nullptr; }
    CAIMarker*  GetPairedMarker() const;
    CActor*     Owner() const { return m_Owner.get(); }
    static bool HasStepOutPoint(int markerType) { return markerType >= TYPE_STEP_A && markerType <= TYPE_COVER; }

    s32              m_MarkerType = 0; // "MTYP"
    safe_ptr<CActor> m_Owner;
    safe_ptr<CActor> m_Pair;
    s32              m_HasStepOutPoint = 0;
    s32              m_StepOutSide     = 0; // "STEP": 0 or 1; other values have no side
    s32              m_CoverType       = 0; // "CTYP"
    vector3          m_StepOutPoint{0.0f, 0.0f, 0.0f};
    f32              m_CoverRadius  = 0.0f;    // "CRAD"
    f32              m_MinimumRange = 8.0f;    // "MINR"
    f32              m_MaximumRange = 9999.0f; // "MAXR"
    s32              m_MarkerIndex  = 0;       // "MInd"

    // The AI debug menu's switch.
    static inline int      m_bShouldRender = 0;
    static const CProperty MemberProperties[];
};
