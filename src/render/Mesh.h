// The mesh as the actor framework sees it: the texture-set description that
// actor types fill, and the operations an actor calls on the mesh it draws and
// animates.
// Stand-in until the renderer's mesh kinds: the base mesh draws nothing, plays
// nothing and ignores hot points.
#pragma once

#include "animation/Anim.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

struct CAnimData;
struct CHotPointResource;

// A request to play one morph of the mesh's morph expressions: it ramps in,
// holds and ramps out over the three times (seconds).
struct CMorphExpressionData
{
    int   m_MorphIndex  = -1;
    int   m_PlayMode    = 1;
    float m_Strength    = 1.0f;
    float m_RampInTime  = 0.0f;
    float m_HoldTime    = 0.0f;
    float m_RampOutTime = 0.0f;
};

class CMesh
{
public:
    enum eBlendType
    {
        BLEND_NONE   = 0,
        BLEND_LINEAR = 1,
        BLEND_SMOOTH = 2,
    };
    // m_Type: the kind of mesh resource it was made from.
    enum
    {
        TYPE_STATIC  = 0,
        TYPE_ROOTED  = 1, // animated with root motion taken whole
        TYPE_SKINNED = 2, // dynamic: hot points follow its bones
        TYPE_WATER   = 3,
    };

    struct CTextureSetSubInfo
    {
        x_std::string  m_Name;
        x_std::strings m_TextureFiles;
    };

    struct CTextureSetStageInfo
    {
        std::vector<u8> m_Stages;
    };

    struct CTextureSetInfo
    {
        std::vector<CTextureSetSubInfo>   m_Sets;
        std::vector<CTextureSetStageInfo> m_Stages;
        u8                                m_SetCount       = 0;
        u8                                m_TexturesPerSet = 0;
        u8                                m_MaterialCount  = 0;
    };

    CMesh() {}
    virtual ~CMesh() {}
    CMesh(const CMesh&)            = delete;
    CMesh& operator=(const CMesh&) = delete;

    virtual void Render(const matrix4*) {}
    virtual void SetAnimation(const CAnimData&) {}
    virtual int  GetCurrentAnimation() const { return -1; }
    virtual int  GetCurrentAnimationPlayMode() const { return Anim::PLAY_ONCE; }
    virtual bool GetAnimReachedEnd() const { return false; }
    virtual int  GetAnimLoopCount() const { return 0; }
    virtual int  GetNumberofLODs() const { return 0; }
    virtual void SetBounds(const vector3*) {}
    virtual void SetMaterialVisibility(int, float) {}
    virtual int  GetLocalMaterialIndexByName(const char*) const { return -1; }
    // The global index of the mesh's material n; negative when none.
    virtual int  GetMaterial(int) const { return -1; }
    virtual void SetMaterialPlayAndHoldAtFrame(int, int) {}
    // -1 when the morph cannot be played.
    virtual int  SetMorphLayerAnimation(const CMorphExpressionData&) { return -1; }
    virtual void LoadMorphExpressionStreams(const std::vector<const char*>&) {}
    // Frames per second of a morph expression's stream.
    virtual int GetMorphSampleRate(int) const { return 30; }
    // Animated materials by local index: a negative index or a material
    // without an animation is ignored (and has rate 0).
    virtual void  SetMaterialPlaybackRate(int, float) {}
    virtual float GetMaterialPlaybackRate(int) const { return 0.0f; }
    virtual void  SelectTextureSet(int) {}
    virtual void  SetHotPoints(const CHotPointResource*, int, int) {}
    // The hot point's matrix in mesh space at the current pose; the base
    // mesh leaves m as it is.
    virtual void GetHotPoint(int, matrix4&) const {}
    virtual void GetCollisionHotPoint(int, matrix4&) const {}
    // The root motion of the last animation step; the base mesh has none and
    // leaves the arguments as they are.
    virtual void GetRelativeRootTranslate(vector3&) const {}
    virtual void GetRelativeRootRotate(quaternion&) const {}

    // The animations of its two animation sets.
    int AnimationCount() const { return m_AnimationCounts[0] + m_AnimationCounts[1]; }

    u32   m_Type               = TYPE_STATIC;
    int   m_AnimationCounts[2] = {0, 0};
    u32   m_DrawFlag           = 0;
    float m_CameraDistance     = 0.0f;
    // The frame the mesh's animated textures show.
    s32 m_TextureAnimationFrame = 0;
};
