// A prop: a placed static mesh that is not an actor. It has a type (which
// gives the mesh and scale), a matrix and two draw distances, and no update,
// behaviours, links or collision. The level's render optimizer keeps props
// in square grids and draws them, fading out between the normal and the
// maximum draw distance.
#pragma once

#include "base/x_math.h"
#include "game/GameAllocator.h"

class CActorTypeInfo;
class CLevel;
class CProp;
class CTextFileParser;
struct CProperty;

// The links of a render-grid square's list.
struct CPropRenderGridLinks
{
    CProp* m_pNext     = nullptr;
    CProp* m_pPrevious = nullptr;
};

class CProp : public CGameClassAllocator, public CPropRenderGridLinks
{
public:
    struct CCount
    {
        int m_Current;
        int m_Peak;
    };
    struct dynamic_cast_info_type
    {
        const dynamic_cast_info_type* m_pParent;
    };

    explicit CProp(const CActorTypeInfo* type);
    virtual ~CProp();
    CProp(const CProp&)            = delete;
    CProp& operator=(const CProp&) = delete;

    virtual bool                          ParseProperty(CTextFileParser& parser);
    virtual void                          Setup();
    virtual const dynamic_cast_info_type* dynamic_cast_info() const { return &m_dynamic_cast_info; }
    virtual void                          SetActorTypeInfo(const CActorTypeInfo* type);

    void RemoveActorTypeInfo();
    // Makes the type's shared mesh when it has none yet.
    void LoadGeometry();
    // Draws the prop seen from the squared distance: full alpha inside the
    // normal distance, fading linearly in squared distance up to the maximum.
    void RenderProp(float distanceSquared) const;
    void SetRenderPlacement(CLevel& level);
    void RemoveRenderPlacement(CLevel& level);

    const CActorTypeInfo* ActorTypeInfo() const { return m_pTypeInfo; }
    vector3               Position() const { return m_Matrix.GetTranslation(); }

    f32                   m_NormalDrawDistanceSquared;
    f32                   m_MaximumDrawDistanceSquared;
    f32                   m_Radius;
    const CActorTypeInfo* m_pTypeInfo = nullptr;
    u8                    m_Flags     = 0; // "p_fl"; kept for the game, not read here
    matrix4               m_Matrix;
    const void*           m_RenderGridHandle = nullptr; // grid level in bits 24-31, square in 0-23

    static CCount                       m_TotalCount;
    static const dynamic_cast_info_type m_dynamic_cast_info;
    static const CProperty              m_MemberProperties[];

    // The game's default normal and maximum prop draw distances.
    static float DefaultNormalDrawDistance();
    static float DefaultMaximumDrawDistance();

private:
    // A "p_nd" or "p_md" value as stored: 0 the default, negative never.
    static float DistanceSquared(float value, float defaultDistance);
    f32          m_ParsedNormal  = 0.0f;
    f32          m_ParsedMaximum = 0.0f;
};

// Props that collide: none is ever made, so the count stays 0; the level's
// statistics print it beside the props'.
class CCollidingProp
{
public:
    static CProp::CCount m_TotalCount;
};
