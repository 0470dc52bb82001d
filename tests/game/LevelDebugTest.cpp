// The level's debug drawing and reports: markers, ray casts, which actors
// summarise and whose collision shapes are drawn, the shadow casters it
// collects and the resource reports.
#include "GameFixture.h"
#include "cameras/Camera.h"
#include "debug/DebugMarkers.h"
#include "render/DebugPrimitives.h"
#include "render/Geometry.h"
#include "render/ShadowManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <optional>

namespace
{
// The sink is a plain function with no context argument, so the points it gets are gathered in
// this file-level vector. SetUp empties it, so a test sees only its own lines.
std::vector<vector3> s_Lines;
void                 Sink(int count, const vector3* points, const color*, u32)
{
    // The count is in points, not segments: one segment arrives as two entries.
    s_Lines.insert(s_Lines.end(), points, points + count);
}

// Notes each summary asked of it.
class CSummarised : public CActor
{
public:
    // The call is counted and then passed on, so the level gets the usual text back.
    char* Summarize(char* buffer, int size, int compact) const override
    {
        ++m_Asked;
        return CActor::Summarize(buffer, size, compact);
    }
    // Mutable because Summarize is const and still has to count.
    mutable int m_Asked = 0;
};

// A mesh that draws nothing, so an actor can have geometry without any rendering behind it.
class PlainMesh : public CMesh
{
public:
    void Render(const matrix4*) override {}
};

// A geometry whose sizes the test sets.
class SizedGeometry : public CGeometry
{
public:
    // The geometry starts without a file name or mesh; WithMesh puts the mesh in, and a test that
    // needs a name sets it afterwards.
    explicit SizedGeometry(CActor* a) : CGeometry(a, "", nullptr, 0) {}
    u32 GetMeshSize() const override { return m_MeshBytes; }
    u32 GetTextureSize() const override { return m_TextureBytes; }
    u32 GetAnimationSize() const override { return m_AnimationBytes; }
    u32 m_MeshBytes = 0, m_TextureBytes = 0, m_AnimationBytes = 0;
};

// Gives the actor a geometry with a mesh in it and returns the same actor, so the call can be
// nested inside Add. The actor should have no geometry yet, since the pointer is simply
// overwritten.
CActor* WithMesh(CActor* a)
{
    a->m_pGeometry = new SizedGeometry(a);
    a->m_pGeometry->ReplaceMesh(new PlainMesh);
    return a;
}

// Sets up one pushed level with a material manager, a shadow manager and a line sink that the
// tests can look into. The debug settings, the sink and the installed manager are global, so
// whatever SetUp replaces is put back by TearDown.
class LevelDebugTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The tests write to these global settings directly, so they are copied before any test
        // body runs.
        m_Summary   = DebugSettings::ActorSummary;
        m_Collision = DebugSettings::CollisionRendering;
        m_Rendering = DebugSettings::Rendering;
        m_Materials.emplace();
        // The manager has to exist before the scoped object takes its address.
        m_InstalledMaterials.emplace(&*m_Materials);
        m_Materials->m_pShadowManager = &m_Shadows;
        Rendering::SetLineSink(Sink);
        s_Lines.clear();
        m_Level = Push("$/Levels/A.atr");
    }
    void TearDown() override
    {
        Rendering::SetLineSink(nullptr);
        // Taken down in the reverse order of SetUp: the installation ends while the manager it
        // points to is still alive.
        m_InstalledMaterials.reset();
        m_Materials.reset();
        DebugSettings::ActorSummary       = m_Summary;
        DebugSettings::CollisionRendering = m_Collision;
        DebugSettings::Rendering          = m_Rendering;
        GameTest::TearDown();
    }
    // Adds the actor to the level with no further argument and returns it as a plain CActor, which
    // is why tests with their own actor class cast the result.
    CActor* Add(CActor* a)
    {
        m_Level->AddActor(a, nullptr);
        return a;
    }

    DebugSettings::CActorSummarySettings    m_Summary;
    DebugSettings::CCollisionRenderSettings m_Collision;
    DebugSettings::CRenderSettings          m_Rendering;
    CShadowManager                          m_Shadows;
    // Optional, so that both begin after GameTest::SetUp and end before GameTest::TearDown instead
    // of living as long as the fixture object.
    std::optional<TestMaterialManager>      m_Materials;
    std::optional<ScopedMaterialManager>    m_InstalledMaterials;
    CLevel*                                 m_Level = nullptr;
};
} // namespace

TEST_F(LevelDebugTest, MarkersTakeTheirShapesOnlyWhenTheLevelKeepsMarkers)
{
    const color red(255, 0, 0, 255);
    m_Level->AddSphereDebugMarker(vector3(1.0f, 2.0f, 3.0f), 2.0f, 0.0f, 1.0f, red); // no set: nothing
    m_Level->m_pDebugMarkers = new CDebugMarkers;
    m_Level->AddSphereDebugMarker(vector3(1.0f, 2.0f, 3.0f), 2.0f, 0.5f, 1.0f, red);
    m_Level->AddCylinderDebugMarker(vector3(0.0f, 0.0f, 0.0f), 1.0f, 3.0f, 0.0f, 2.0f, red);
    m_Level->AddLineDebugMarker(vector3(1.0f, 1.0f, 1.0f), vector3(4.0f, 5.0f, 1.0f), 0.0f, 2.0f, red);
    // Four markers were asked for but three are kept: the first call came before the level had a
    // set.
    const std::vector<CDebugMarker>& m = m_Level->m_pDebugMarkers->m_Markers;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].m_Kind, CDebugMarker::KIND_SPHERE);
    // The sphere's size of 2 is kept as given on all three axes.
    EXPECT_EQ(m[0].m_Extent, vector3(2.0f, 2.0f, 2.0f));
    // The two times add up: 0.5 + 1.0 = 1.5.
    EXPECT_EQ(m[0].m_End, 1.5f);
    EXPECT_EQ(m[0].m_Color, red);
    EXPECT_EQ(m[1].m_Kind, CDebugMarker::KIND_CYLINDER);
    // The cylinder's first size is doubled across x and z, so 1 becomes 2, while its second size,
    // 3, goes into y unchanged.
    EXPECT_EQ(m[1].m_Extent, vector3(2.0f, 3.0f, 2.0f));
    EXPECT_EQ(m[2].m_Kind, CDebugMarker::KIND_LINE);
    // A line keeps its start as the position and the end minus the start as the extent: (4-1, 5-1,
    // 1-1) = (3, 4, 0).
    EXPECT_EQ(m[2].m_Extent, vector3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(m[2].m_Position, vector3(1.0f, 1.0f, 1.0f));
}

TEST_F(LevelDebugTest, ARayCastThatHitsNothingDrawsOneSegment)
{
    m_Level->ShowDebugRayCasts(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -10.0f), nullptr, 0.5f, 5,
                               color(255, 255, 255, 255), 0);
    // Two points make one segment, and the second lies at the full length of the ray because
    // nothing cut it short.
    ASSERT_EQ(s_Lines.size(), 2u);
    EXPECT_EQ(s_Lines[1], vector3(0.0f, 0.0f, -10.0f));
}

TEST_F(LevelDebugTest, CollisionShapesFollowTheKindSwitchesInTheirColours)
{
    DebugSettings::CollisionRendering          = DebugSettings::CCollisionRenderSettings();
    DebugSettings::CCollisionRenderSettings& s = DebugSettings::CollisionRendering;
    // With every switch off, a row can be drawn only through the one switch it turns on.
    s.m_Players = s.m_Regions = s.m_EnemiesAndFriends = s.m_Others = s.m_Faces = s.m_Octrees = s.m_All = false;
    // A row holds type flags, the switch that governs them and the colour expected. The first row
    // carries both 0x8 and 0x80 and still answers to the player switch in the player colour, so
    // 0x8 is decided before 0x80.
    struct
    {
        s32   typeFlags;
        bool* sw;
        color colour;
    } cases[] = {
        {0x8 | 0x80, &s.m_Players, color(0, 255, 0, 255)}, {0x80, &s.m_Regions, color(0, 200, 255, 255)},
        {0x2, &s.m_Octrees, color(200, 200, 200, 255)},    {0x20, &s.m_EnemiesAndFriends, color(200, 200, 0, 255)},
        {0x1, &s.m_Others, color(100, 200, 0, 255)},
    };
    for (const auto& c : cases)
    {
        CActor a;
        a.m_TypeFlags = c.typeFlags;
        color got;
        EXPECT_FALSE(CollisionShouldBeRendered(a, got)) << c.typeFlags;
        // The colour is filled in even when the answer is no.
        EXPECT_EQ(got, c.colour);
        *c.sw = true;
        EXPECT_TRUE(CollisionShouldBeRendered(a, got)) << c.typeFlags;
        *c.sw   = false;
        // The "all" switch is enough by itself, with the kind's own switch off again.
        s.m_All = true;
        EXPECT_TRUE(CollisionShouldBeRendered(a, got));
        s.m_All = false;
    }
}

TEST_F(LevelDebugTest, SummariesGoToTheKindsSwitchedOnAndOnlyOnTheTopLevel)
{
    DebugSettings::CActorSummarySettings& s = DebugSettings::ActorSummary;
    s.m_Show                                = true;
    s.m_Distance                            = 0.0f; // unlimited, no camera needed
    s.m_Players = s.m_Enemies = s.m_Regions = s.m_Solids = s.m_NonSolids = s.m_Others = false;
    // A pointer to member names the switch a row needs. The flags 0x0 and 0x2 come twice because
    // such actors answer to two switches, either of which is enough.
    struct
    {
        s32  typeFlags;
        bool DebugSettings::CActorSummarySettings::*sw;
    } cases[] = {
        {0x8, &DebugSettings::CActorSummarySettings::m_Players},
        {0x20, &DebugSettings::CActorSummarySettings::m_Enemies},
        {0x80, &DebugSettings::CActorSummarySettings::m_Regions},
        {0x1, &DebugSettings::CActorSummarySettings::m_Solids},
        {0x0, &DebugSettings::CActorSummarySettings::m_NonSolids},
        {0x0, &DebugSettings::CActorSummarySettings::m_Others},
        {0x2, &DebugSettings::CActorSummarySettings::m_NonSolids},
        {0x2, &DebugSettings::CActorSummarySettings::m_Others},
    };
    for (const auto& c : cases)
    {
        // A new actor for each row, so its count starts from zero.
        CSummarised* a = static_cast<CSummarised*>(Add(new CSummarised));
        a->m_TypeFlags = c.typeFlags;
        m_Level->RenderActorSummariesAndMarkers();
        EXPECT_EQ(a->m_Asked, 0) << c.typeFlags;
        s.*c.sw = true;
        m_Level->RenderActorSummariesAndMarkers();
        // Exactly one: the pass with the switch off asked nothing, and the pass with it on asked
        // once.
        EXPECT_EQ(a->m_Asked, 1) << c.typeFlags;
        s.*c.sw = false;
        // Taken out of the level before it is deleted, so the next row's passes don't meet a dead
        // actor.
        m_Level->RemoveActor(a);
        delete a;
    }
    // "Others" leaves out actors of the kinds it names; hidden actors and
    // levels below the top never summarise.
    s.m_Others     = true;
    CSummarised* a = static_cast<CSummarised*>(Add(new CSummarised));
    a->m_TypeFlags = 0x1;
    m_Level->RenderActorSummariesAndMarkers();
    EXPECT_EQ(a->m_Asked, 0);
    // The table showed that 0x2 summarises under "Others", so only the hidden flag can keep it
    // silent here.
    a->m_TypeFlags = 0x2;
    a->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    m_Level->RenderActorSummariesAndMarkers();
    EXPECT_EQ(a->m_Asked, 0);
    // Shown again, so the level pushed on top is the one thing left to stop the summary.
    a->m_PublicSettings &= ~CActor::PUBLIC_HIDDEN;
    Push("$/Levels/B.atr");
    m_Level->RenderActorSummariesAndMarkers();
    EXPECT_EQ(a->m_Asked, 0);
}

TEST_F(LevelDebugTest, ShadowCastersStopAtFortyNineAndRespectTheLevelsSwitch)
{
    CCamera* camera = new CCamera;
    Add(camera);
    m_Level->AddCamera(camera);
    // Sixty casters, more than the limit, so the collection has to stop early.
    for (int i = 0; i < 60; ++i)
        Add(WithMesh(new CActor))->m_PublicSettings |= 0x10000;
    Add(WithMesh(new CActor))->m_PublicSettings |= 0x10000 | 0x400; // opted out
    Add(WithMesh(new CActor))->m_PublicSettings |= 0x10000 | 0x8;   // not rendered
    m_Shadows.m_CasterCount = 7;
    m_Level->CollectShadows(1, 0);
    // The count stays at 49 although the printed message speaks of 50.
    EXPECT_EQ(m_Shadows.m_CasterCount, 49);
    EXPECT_EQ(m_Shadows.m_pCamera, camera);
    // No player has been spawned yet, and -1 stands for no player shadow.
    EXPECT_EQ(m_Shadows.m_PlayerShadow, -1);
    EXPECT_TRUE(PrintedSomething("Exceeded Max # of shadow casters: 50"));

    // Player only: player 0 with its argument.
    CActor* player      = WithMesh(new CActor);
    player->m_TypeFlags = 8;
    player->SetPosition(4.0f, 5.0f, 6.0f);
    m_Level->SpawnActor(player, nullptr);
    m_Level->CollectShadows(0, 3);
    // The count falls from 49 to 1: a collection starts afresh, and a first argument of 0 leaves
    // the other casters out.
    EXPECT_EQ(m_Shadows.m_CasterCount, 1);
    EXPECT_EQ(m_Shadows.m_Casters[0].m_Position, vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(m_Shadows.m_PlayerShadow, 3);

    // The level's own switch and the debug switch stop everything.
    for (u32 off : {1u, 0u})
    {
        // The 7 is a marker value: finding it unchanged shows that the collection returned before
        // it reset the count.
        m_Shadows.m_CasterCount            = 7;
        m_Level->m_PublicSettings          = off;
        // One switch is tested at a time. With 1 the level's setting stops the shadows while the
        // debug switch is on; with 0 the level allows them and the debug switch is off.
        DebugSettings::Rendering.m_Shadows = off == 0 ? false : true;
        m_Level->CollectShadows(1, 0);
        EXPECT_EQ(m_Shadows.m_CasterCount, 7);
    }
}

TEST_F(LevelDebugTest, ResourceReportsCountSharedGeometryOnce)
{
    for (int i = 0; i < 3; ++i)
    {
        CActor*        a    = Add(WithMesh(new CActor));
        SizedGeometry* g    = static_cast<SizedGeometry*>(a->m_pGeometry);
        // The three geometries are separate objects, so it is the file name that makes the two
        // crates count as one.
        g->m_FileName       = i < 2 ? "crate" : "barrel";
        g->m_MeshBytes      = i < 2 ? 100 : 50;
        g->m_TextureBytes   = 10;
        g->m_AnimationBytes = 1;
    }
    const CLevel::CResourceUsage actors = m_Level->ActorResourceUsage();
    // One crate and one barrel: 100 + 50 = 150, where counting all three would give 250. Likewise
    // textures give 10 + 10 and animations 1 + 1.
    EXPECT_EQ(actors.m_Mesh, 150u);
    EXPECT_EQ(actors.m_Texture, 20u);
    EXPECT_EQ(actors.m_Animation, 2u);
    const CLevel::CResourceUsage none = m_Level->PreCacheResourceUsage();
    EXPECT_EQ(none.m_Mesh + none.m_Texture + none.m_Animation, 0u);
    EXPECT_EQ(m_Level->LevelResourceUsage().m_Mesh, 0u); // no world actor
}
