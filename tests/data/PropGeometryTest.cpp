// A prop type's geometry: every prop of the type draws one mesh made from
// the first mesh of the type's geometry file.
#include "ResourceFixture.h"
#include "actors/ActorTypeInfo.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "ps2render/meshes/MeshLoader.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Prop.h"

#include <string>

namespace
{
bool Warned(const char* text)
{
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(Resources, APropTypeMakesOneMeshForAllItsPropsFromItsGeometryFile)
{
    CTestGame  game;
    ScopedGame scoped(game);
    CRunTimeWarningsDebugMenu::Clear();
    Write("crate.geo", IffFile("form FILE\nform MMSH\nchunk INFO u32 2\nend\n"
                               "form MESH\nchunk TYPE u32 1\nend\nform MESH\nchunk TYPE u32 2\nend\nend\n"));
    {
        CActorTypeInfo type;
        type.m_MeshFileName = "crate.geo";
        type.m_AnimationFiles.resize(1); // a prop loads only its mesh
        CProp first(&type), second(&type);
        first.Setup();
        ASSERT_NE(type.m_pPropMesh, nullptr);
        EXPECT_EQ(type.m_pPropMesh->m_Type, CMesh::TYPE_STATIC); // the file's first mesh
        CMesh* shared = type.m_pPropMesh;
        second.Setup();
        EXPECT_EQ(type.m_pPropMesh, shared);
        EXPECT_TRUE(Warned("Ignoring animations for prop actor"));
    }
    {
        // A file that cannot be read, and a type without one: no mesh.
        CActorTypeInfo missing, none;
        missing.m_MeshFileName = "missing.geo";
        CProp a(&missing), b(&none);
        a.Setup();
        b.Setup();
        EXPECT_EQ(missing.m_pPropMesh, nullptr);
        EXPECT_EQ(none.m_pPropMesh, nullptr);
    }
    CMeshLoader::Service(); // the unloaded mesh goes
}
