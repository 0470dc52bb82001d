// The mesh loader: resources by the form's type, and instances destroyed at
// the next service, newest first, once each.
#include "ps2render/meshes/MeshLoader.h"

#include "base/Iff.h"
#include "data/ResourceFixture.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/Mesh.h"
#include "render/MeshResource.h"
#include "support/PrintCapture.h"

#include <string>
#include <vector>

namespace
{
class MeshLoading : public Resources
{
protected:
    void TearDown() override
    {
        CMeshLoader::Service();
        Resources::TearDown();
    }
};

TEST_F(MeshLoading, TheTypeChunkPicksTheResource)
{
    struct Case
    {
        const char*  type; // the TYPE chunk's line, empty for none
        int          made;
        unsigned int size;
    } cases[] = {
        {"chunk TYPE s32 1\n", 1, sizeof(CStaticMeshResource)},
        {"chunk TYPE s32 2\n", 2, sizeof(CDynamicMeshResource)},
        {"chunk TYPE s32 3\n", 0, 0},
        {"chunk TYPE s32 0\n", 0, 0},
        {"chunk TYPE s32 7\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> bytes = IffFile(std::string("form MESH\n") + c.type + "chunk NONE u32 0\nend\n");
        Iff                   iff;
        ASSERT_TRUE(iff.open("mesh", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        PrintCapture   printed; // the resources complain about what is missing
        unsigned int   size = 12345;
        CMeshResource* r    = CMeshLoader::LoadResource(&iff, 0, 0, &size);
        EXPECT_EQ(size, c.size) << c.type;
        ASSERT_EQ(r != nullptr, c.made != 0) << c.type;
        if (r)
        {
            EXPECT_EQ(r->m_MeshType, c.made);
        }
        EXPECT_EQ(CMeshLoader::LoadResource(&iff, 0, 0, nullptr) != nullptr, c.made != 0); // no size asked
    }
}

// Records the order its instances are destroyed in.
class Doomed : public CMesh
{
public:
    Doomed(std::string* log, char name) : m_pLog(log), m_Name(name) {}
    ~Doomed() override { *m_pLog += m_Name; }
    void Render(const matrix4*) override {}

    std::string* m_pLog;
    char         m_Name;
};

TEST(MeshLoader, ServiceDestroysNewestFirstOnceEach)
{
    std::string log;
    CMeshLoader::Unload(new Doomed(&log, 'a'));
    CMeshLoader::Unload(nullptr); // skipped
    CMesh* b = new Doomed(&log, 'b');
    CMeshLoader::Unload(b);
    CMeshLoader::Unload(b); // queued twice, destroyed once
    EXPECT_EQ(log, "");     // nothing goes before the service
    CMeshLoader::Service();
    EXPECT_EQ(log, "ba");
    EXPECT_TRUE(CMeshLoader::m_meshesToDelete.empty());

    // More than the room made at install.
    log.clear();
    for (int i = 0; i < 40; ++i)
        CMeshLoader::Unload(new Doomed(&log, char('0' + i)));
    CMeshLoader::Service();
    ASSERT_EQ(log.size(), 40u);
    EXPECT_EQ(log.front(), char('0' + 39));
    EXPECT_EQ(log.back(), '0');

    CMesh* water = CMeshLoader::CreateWater();
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->m_Type, 3);
    CMeshLoader::Unload(water);
    CMeshLoader::Service();
}
} // namespace
