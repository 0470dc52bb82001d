// Helpers for the mode, animation and hot-point tests: a mesh and geometry
// that record what the actor asks of them, and actor types read from text in
// both the plain and the compiled form.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "data/GameServices.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class FakeMesh : public CMesh
{
public:
    explicit FakeMesh(int animations = 4, s32 type = TYPE_NONE)
    {
        m_pAnimations          = new CAnimations;
        m_pAnimations->m_Count = animations;
        m_Type                 = type;
    }
    using CMesh::SetAnimation;
    void SetAnimation(const CAnimData& d) override
    {
        m_Requests.push_back(d);
        m_Current  = d.m_Animation;
        m_PlayMode = d.m_PlayMode;
        m_Ended    = false;
    }
    int  GetCurrentAnimation() const override { return m_Current; }
    int  GetCurrentAnimationPlayMode() const override { return m_PlayMode; }
    bool GetAnimReachedEnd() const override { return m_Ended; }
    int  SetMorphLayerAnimation(const CMorphExpressionData& d) override
    {
        m_Morphs.push_back(d.m_MorphIndex);
        return 0;
    }
    void LoadMorphExpressionStreams(const std::vector<const char*>& names) override
    {
        for (const char* n : names)
            m_MorphNames.push_back(n);
    }
    void SetHotPoints(const CHotPointResource* records, int count, int rtd) override
    {
        m_pHotPoints    = records;
        m_HotPointRtd   = rtd;
        m_HotPointCount = count;
    }
    // A bone's hot point sits at the mesh-space translation kept here.
    void GetHotPoint(int index, matrix4& m) const override
    {
        m.Identity();
        m.SetTranslation(m_BonePositions.at((size_t)index));
    }

    struct Draw
    {
        vector3     at;
        float       globalAlpha;
        std::string note; // what happened around the draw, in order
    };
    void Render(const matrix4* m) override
    {
        m_Draws.push_back({m->GetTranslation(), g_pRenderManager->m_GlobalAlpha, ""});
        m_Log += "mesh ";
    }
    void SetMaterialVisibility(int material, float visibility) override
    {
        m_Log += "m" + std::to_string(material) + "=" + std::to_string(visibility).substr(0, 3) + " ";
    }
    int GetNumberofLODs() const override { return m_LODs; }

    std::vector<Draw>        m_Draws;
    std::string              m_Log;
    int                      m_LODs = 0;
    std::vector<CAnimData>   m_Requests;
    std::vector<int>         m_Morphs;
    std::vector<std::string> m_MorphNames;
    std::vector<vector3>     m_BonePositions;
    const CHotPointResource* m_pHotPoints    = nullptr;
    int                      m_HotPointCount = 0;
    int                      m_HotPointRtd   = 0;
    int                      m_Current       = -1;
    int                      m_PlayMode      = 0;
    bool                     m_Ended         = false;
};

// Gives the actor a geometry holding mesh; returns the mesh.
inline FakeMesh* GiveMesh(CActor& actor, FakeMesh* mesh)
{
    CGeometry* g = new CGeometry(&actor, "fake.geo", nullptr, 1);
    g->ReplaceMesh(mesh);
    actor.SetGeometry(g);
    return mesh;
}

inline std::vector<unsigned char> CompileAtr(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string                error;
    EXPECT_TRUE(PROP_Compile(text, "atr", out, error)) << error;
    return out;
}

// One type file read in both forms through one list; the list owns them.
struct TypesFromText
{
    explicit TypesFromText(const std::string& body) : list(nullptr)
    {
        std::string text = "*Actor = \"$/Types/Walker\" {\n" + body + "\n}\n";
        files.Add(GameServices::DataFileName("$/plain.atr"), text);
        files.Add(GameServices::DataFileName("$/compiled.atr"), CompileAtr(text));
        forms[0] = list.AddTypeInfoFromFile("$/plain.atr");
        forms[1] = list.AddTypeInfoFromFile("$/compiled.atr");
        EXPECT_NE(forms[0], nullptr);
        EXPECT_NE(forms[1], nullptr);
    }
    MemoryFiles     files;
    CActorTypeList  list;
    CActorTypeInfo* forms[2];
};
