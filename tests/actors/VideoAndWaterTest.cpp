// The video actor's runs, repeats and end, its render-order clamp and
// unplayable files; the water actor's grid, its mesh swap and ripples.
#include "ActorTestSupport.h"
#include "actors/engine/VideoActor.h"
#include "actors/engine/WaterActor.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/Geometry.h"
#include "render/WaterMeshBase.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"
#include "support/TestVideoManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Sets an actor up from property text, one property at a time and in the order written. A property
// the actor does not accept fails the test and is named in the message.
void ReadProperties(CActor& actor, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(actor.ParseProperty(parser)) << parser.Name();
}

// Plays movies on a test manager. A watcher in the level records cause 45, which is how a test
// sees that a video actor has reported its end.
class VideoActor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager.framesPerMovie = 3; // three pictures per run
        m_Watcher                = new CActor;
        m_Level.AddActor(m_Watcher, nullptr);
        RecordCauses(*m_Watcher, m_Causes, {45});
    }
    // Properties are read first, so that the file name and repeat count are known by the time
    // playing starts. When the file can be played, the movie is already running on return.
    CVideoActor* Add(const std::string& properties)
    {
        CVideoActor* v = new CVideoActor;
        ReadProperties(*v, properties);
        m_Level.AddActor(v, nullptr);
        v->Begin();
        return v;
    }
    // Frames until the manager stops, at most LIMIT.
    int FramesPlayed(int limit)
    {
        int frames = 0;
        // The limit keeps a movie that repeats for ever from hanging the test.
        while (m_Manager.IsPlaying() && frames < limit)
        {
            m_Manager.Update();
            ++frames;
        }
        return frames;
    }

    // Declared first and so destroyed last: the manager outlives both the level with its video
    // actors and the scope object that installs it.
    TestVideoManager            m_Manager;
    CLevel                      m_Level;
    CActor*                     m_Watcher = nullptr;
    std::vector<CauseRecord>    m_Causes;
    ScopedStreamingVideoManager m_Installed{&m_Manager};
};
} // namespace

TEST_F(VideoActor, RepeatsItsCountThenStopsTellsTheLevelAndEndsWhenAsked)
{
    // *v_rc counts the repeats after the first run, so 2 makes three runs.
    CVideoActor* v = Add("*v_fn = \"$/Movies/Intro.pss\" *v_rc = 2 *v_da = 1");
    EXPECT_EQ(v->m_FileName, GameServices::DataFileName("$/Movies/Intro.pss"));
    ASSERT_TRUE(m_Manager.IsPlaying());
    EXPECT_TRUE(v->IsMyMoviePlaying());
    // Three runs of three pictures, each ended by the next update.
    EXPECT_EQ(FramesPlayed(100), 3 * 4);
    // One cause for the whole playback, not one for each run.
    EXPECT_EQ(m_Causes.size(), 1u);
    EXPECT_EQ(m_Causes[0].cause, 45);
    // The manager must not keep a callback into an actor that is about to go.
    EXPECT_EQ(m_Manager.m_pEndOfStreamCallback, nullptr);
    EXPECT_TRUE(v->m_PrivateFlags & CActor::PRIVATE_ENDED);
}

TEST_F(VideoActor, RepeatingForEverLoopsUntilTheActorGoes)
{
    CVideoActor* v = Add("*v_fn = \"$/Movies/Intro.pss\" *v_rc = -1");
    // Reaching the limit exactly, with no cause raised, shows that the movie had not ended.
    EXPECT_EQ(FramesPlayed(200), 200);
    EXPECT_TRUE(m_Causes.empty());
    // Taken out of the level before it is deleted, so the level keeps no pointer to it.
    m_Level.RemoveActor(v);
    delete v; // stops the video
    EXPECT_FALSE(m_Manager.IsPlaying());
    EXPECT_EQ(m_Manager.m_pCallbackData, nullptr);
}

TEST_F(VideoActor, OncePlaysOneRunAndStaysWithoutEndAfterPlaying)
{
    CVideoActor* v = Add("*v_fn = \"$/Movies/Intro.pss\"");
    // Without *v_rc there is one run: three pictures and the update that ends it.
    EXPECT_EQ(FramesPlayed(100), 4);
    EXPECT_EQ(m_Causes.size(), 1u);
    // The cause is raised either way, but without *v_da the actor is not ended.
    EXPECT_FALSE(v->m_PrivateFlags & CActor::PRIVATE_ENDED);
}

TEST_F(VideoActor, AFileThatCannotBePlayedIsReportedOnly)
{
    // Set up before Add, because the message is printed while Add runs.
    PrintCapture printed;
    m_Manager.opens = 0;
    Add("*v_fn = \"$/Movies/Missing.pss\"");
    EXPECT_EQ(printed.Count("Could not play video: "), 1);
    EXPECT_FALSE(m_Manager.IsPlaying());
    EXPECT_EQ(m_Manager.m_pEndOfStreamCallback, nullptr);
}

TEST_F(VideoActor, RenderOrdersAreKeptInASignedByte)
{
    // A signed byte holds -128 to 127. Values outside go to the nearer end and do not wrap, which
    // would turn 300 into 44 and -300 into -44.
    const struct
    {
        int  value, kept;
        bool warned;
    } cases[] = {{-300, -128, true}, {300, 127, true}, {-128, -128, false}, {127, 127, false}, {5, 5, false}};
    for (const auto& c : cases)
    {
        PrintCapture printed;
        CVideoActor  v;
        // The name comes first because the warning is printed while *v_ro is read and has to name
        // the actor.
        ReadProperties(v, "*name = \"Screen\" *v_ro = " + std::to_string(c.value));
        EXPECT_EQ(v.m_RenderOrder, c.kept) << c.value;
        EXPECT_EQ(printed.Count("DATA ERROR: actor: ''Screen'' render order changed from " + std::to_string(c.value) +
                                " to " + std::to_string(c.kept)),
                  c.warned ? 1 : 0)
            << c.value;
    }
}

namespace
{
// A mesh with material 7 in slot 0, none (-1) in the others, and nothing to draw. The using line
// keeps the base class's other GetMaterial overloads visible, which the override would otherwise
// hide.
class CMaterialMesh : public CMesh
{
public:
    using CMesh::GetMaterial;
    int  GetMaterial(int n) const override { return n == 0 ? 7 : -1; }
    void Render(const matrix4*) override {}
};
} // namespace

TEST(VideoActorSetup, FlagsTheMeshsFirstMaterialToShowTheVideo)
{
    TestVideoManager            manager;
    TestMaterialManager         materials;
    ScopedStreamingVideoManager videoInstalled(&manager);
    ScopedMaterialManager       materialsInstalled(&materials);
    // Declared after the managers, so the actor is destroyed while both are still installed.
    CVideoActor                 v;
    CGeometry*                  g = new CGeometry(&v, "screen.geo", nullptr, 1);
    g->ReplaceMesh(new CMaterialMesh);
    v.SetGeometry(g);
    v.Setup();
    EXPECT_EQ(manager.PlaybackMode(), 1);
    EXPECT_EQ(materials.GetMaterial(7), nullptr); // no material in the slot: nothing to flag
    // Puts a material into slot 7, so the second Setup has something to flag.
    materials.StageOf(7);
    v.Setup();
    // The whole value is compared, so any further flag would fail the test.
    EXPECT_EQ(materials.GetMaterial(7)->m_Flags, 0x1000u | CBaseMaterial::FLAG_DEFERRED);
}

TEST(WaterActor, TheGridFollowsTheLongerSideAndTheMeshIsSwappedBack)
{
    // The actor's cell counts; the water mesh keeps one grid point per 16 cells, at least 4.
    const struct
    {
        vector3 scale;
        int     columns, rows, nx, nz;
    } cases[] = {{{10, 1, 5}, 200, 100, 12, 6},
                 {{5, 1, 10}, 100, 200, 6, 12},
                 {{4, 1, 4}, 200, 200, 12, 12},
                 {{10, 1, 1}, 200, 20, 12, 4}};
    // *w_t gives the cells along the longer side, and the shorter side gets its share by scale: 10
    // by 5 makes 200 by 100. Whole division by 16 then gives 12 and 6 grid points. In the last
    // case 20 / 16 is 1, which is raised to 4.
    for (const auto& c : cases)
    {
        auto water = std::make_unique<CWaterActor>();
        ReadProperties(*water, "*w_t = 200 *w_p = 0.5 *w_v = 1.0 *w_d = 2.0 *w_ir = 3");
        water->SetScale(c.scale);
        int columns = 0, rows = 0;
        water->GridSize(columns, rows);
        EXPECT_EQ(columns, c.columns) << c.scale.x << " by " << c.scale.z;
        EXPECT_EQ(rows, c.rows) << c.scale.x << " by " << c.scale.z;
        CGeometry* g   = new CGeometry(water.get(), "pool.geo", nullptr, 1);
        CMesh*     own = new CMaterialMesh;
        g->ReplaceMesh(own);
        water->SetGeometry(g);
        water->Setup();
        // Stops the test if Setup did not swap the mesh, since the cast below is valid only for a
        // water mesh.
        ASSERT_EQ(g->m_pMesh->m_Type, (s32)CMesh::TYPE_WATER);
        const CWaterMeshBase* w = static_cast<const CWaterMeshBase*>(g->m_pMesh);
        ASSERT_NE(w->m_pResource, nullptr);
        EXPECT_EQ(w->m_pResource->m_NX, c.nx);
        EXPECT_EQ(w->m_pResource->m_NZ, c.nz);
        // The text gives three different values, so two properties read into each other's place
        // would show up here.
        EXPECT_EQ(w->m_pResource->m_WaveSpeed, 1.0f);
        EXPECT_EQ(w->m_pResource->m_SecondProperty, 2.0f);
        EXPECT_EQ(w->m_pResource->m_WaveHeight, 0.5f);
        // The water mesh takes over the material of the mesh it replaced.
        EXPECT_EQ(w->GetMaterial(0), 7);
        EXPECT_FALSE(water->Collides());
        water.reset();
    }
}

namespace
{
// A surface that records the ripples asked of it.
class RipplingSurface : public CWaterMeshBaseResource
{
public:
    using CWaterMeshBaseResource::CWaterMeshBaseResource;
    void Load(Iff*, signed char) override {}
    int CollideVertex(int&, Intersection::CContact&, const vector3&, const vector3&, float) const override { return 0; }
    int SnapPointToSurface(vector3&) const override { return 0; }
    // The one override that does anything: it keeps the point and strength of each ripple, while
    // the others are empty or return nothing.
    void                       PerturbSurface(const vector3& p, float s) override { m_Ripples.push_back({p, s}); }
    const CDeferredRenderBase* GetDeferredRender() const override { return nullptr; }
    void                       CreatePlatformWaterSurfaces(const short*) override {}
    void                       UpdatePlatformWaterSurfaces(const vector4*) override {}

    std::vector<std::pair<vector3, float>> m_Ripples;
};
} // namespace

TEST(WaterActor, ATouchingActorRipplesTheSurfaceAtTheContactPoint)
{
    CWaterActor water;
    ReadProperties(water, "*w_p = 0.5");
    water.SetPosition(vector3(10.0f, 0.0f, 0.0f));
    CCollision touch;
    touch.m_Contact.m_Point = vector3(12.0f, 0.0f, 1.0f);
    CActor other;
    EXPECT_FALSE(water.HandleCollisionFromActor(other, touch)); // no water mesh yet: nothing
    CGeometry* g = new CGeometry(&water, "pool.geo", nullptr, 1);
    g->ReplaceMesh(new CMaterialMesh);
    water.SetGeometry(g);
    water.Setup();
    CWaterMeshBase*  w       = static_cast<CWaterMeshBase*>(g->m_pMesh);
    RipplingSurface* surface = new RipplingSurface(w);
    // The mesh takes the surface over; the test keeps its pointer just to read the ripples while
    // the mesh is alive.
    w->TakeResource(surface);
    // The result is false with or without a water mesh, so only the recorded ripple shows that the
    // touch had an effect.
    EXPECT_FALSE(water.HandleCollisionFromActor(other, touch));
    ASSERT_EQ(surface->m_Ripples.size(), 1u);
    // The point is passed on relative to the water: (12, 0, 1) less the actor's position (10, 0,
    // 0) is (2, 0, 1). The strength is the 0.5 from *w_p.
    EXPECT_EQ(surface->m_Ripples[0].first, vector3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(surface->m_Ripples[0].second, 0.5f);
}
