// Events on how a target's mesh textures animate: the playback rate of an
// animated material, the scroll of a material's texture coordinates (with
// the values from before the first change kept so that they can be put
// back), and the texture set the mesh shows.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "data/text/StringHash.h"
#include "links/LinkEvent.h"

#include <vector>

class CBaseTextureStage;
struct CProperty;

class CTextureAnimationLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_SET_RATE    = 0,
        ACTION_CHANGE_RATE = 1,
        ACTION_RESET_FRAME = 2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Action = ACTION_SET_RATE; // "a"
    x_std::string m_Material;                 // "mat"
    f32           m_Value = 0.0f;             // "v": frames per second, or their change

    static const CProperty m_MemberProperties[];
};

class CUVAnimationLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        ACTION_SET_U     = 0,
        ACTION_SET_V     = 1,
        ACTION_ADD_U     = 2,
        ACTION_ADD_V     = 3,
        ACTION_RESTORE_U = 4,
        ACTION_RESTORE_V = 5,
    };
    // The U and V a material name had before its first change.
    struct CResetData
    {
        CStringHash m_Name;
        vector2     m_Values;
    };

    ~CUVAnimationLinkEvent() override;
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    // Stage n of the actor's material of that name; null when the actor's
    // mesh is not of the kind whose stages scroll or any step fails.
    CBaseTextureStage* FindMaterial(const char* name, CActor* actor, int stage) const;
    CResetData*        ResetFind(CStringHash name) const;
    // The name's record, made from the values when there is none yet.
    CResetData* ResetStore(CStringHash name, vector2* values) const;
    void        ResetDelete(CStringHash name);

    s32           m_Action = ACTION_SET_U; // "a"
    x_std::string m_Material;              // "mat"
    f32           m_Value = 0.0f;          // "v"

    // Shared by every UV event; keyed by the material name alone.
    static std::vector<CResetData> m_ResetStore;

    static const CProperty m_MemberProperties[];
};

class CTextureSetLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_SetName; // "matn"

    static const CProperty m_MemberProperties[];
};
