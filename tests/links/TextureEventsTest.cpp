/*
 * Checks the link events that scroll, animate and swap an actor's textures. Each test builds
 * events from key text with Make, applies them to actors, and compares the outcome with worked
 * values. UV events write to stages of the test material manager, reached through the mesh's local
 * and then global material index, while rate, frame and texture set changes land on the fake mesh
 * itself. Reading Narrations also empties it, so a check covers what was said since the last read.
 * UV events share a static store of earlier values, which loses a material's record when an event
 * naming it is destroyed.
 */
#include "links/events/TextureEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <map>

namespace
{
// A mesh whose materials are named, map to global materials and have
// playback rates; it records the texture sets it is asked to show.
class TexturedMesh : public CMesh
{
public:
    // Case is ignored, so "lava" finds "Lava" at index 1. Of equal names the lowest index is
    // returned, and -1 means no match.
    int GetLocalMaterialIndexByName(const char* name) const override
    {
        for (size_t i = 0; i < names.size(); i++)
            if (x_stricmp(names[i].c_str(), name) == 0)
                return int(i);
        return -1;
    }
    using CMesh::GetMaterial;
    int GetMaterial(int local) const override
    {
        // An index outside the list, such as the -1 of a failed name search, gives -1 instead of
        // reading beyond the vector.
        return local >= 0 && local < int(globals.size()) ? globals[local] : -1;
    }
    void SetMaterialPlaybackRate(int material, float rate) override
    {
        // Writes for a material without an entry are dropped, since operator[] would insert one
        // and turn a still material into an animated one.
        if (material >= 0 && rates.count(material))
            rates[material] = rate;
    }
    float GetMaterialPlaybackRate(int material) const override
    {
        return rates.count(material) ? rates.at(material) : 0.0f;
    }
    void SelectTextureSet(int n) override { selected.push_back(n); }
    void Render(const matrix4*) override {}

    std::vector<std::string> names;
    // Parallel to names: entry i is the global index of the material called names[i].
    std::vector<int>         globals;
    // Keyed by local index, so Lava is 1 here and not its global 6.
    std::map<int, float>     rates; // animated materials only
    std::vector<int>         selected;
};

class TextureTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        mesh                     = Give(actor, {"Water", "Lava"}, {5, 6});
        water                    = materials.StageOf(5);
        // The two periods differ, so a write to the wrong axis shows.
        water->m_UVMod.m_PeriodU = 2.0f;
        water->m_UVMod.m_PeriodV = 3.0f;
    }
    // Builds a mesh and hangs it on the actor through a new geometry. The type is 1 unless a test
    // wants one that the UV event turns down, as it does 2. Callers keep the raw pointer to
    // inspect the mesh and never delete it.
    TexturedMesh* Give(CActor& a, std::vector<std::string> names, std::vector<int> globals, u32 kind = 1)
    {
        TexturedMesh* m = new TexturedMesh;
        m->m_Type       = kind;
        m->names        = std::move(names);
        m->globals      = std::move(globals);
        CGeometry* g    = new CGeometry(&a, "textured.geo", nullptr, 1);
        g->ReplaceMesh(m);
        a.SetGeometry(g);
        return m;
    }

    TestMaterialManager   materials;
    RecordingActor        actor;
    TexturedMesh*         mesh  = nullptr;
    CBaseTextureStage*    water = nullptr;
    // Must come after materials, whose address it takes; members are destroyed in reverse, so it
    // is gone before the manager is.
    ScopedMaterialManager installed{&materials};
};
} // namespace

TEST_F(TextureTest, UVChangesAreUndoneToTheValuesBeforeTheFirst)
{
    struct Case
    {
        std::vector<const char*> keys; // applied in order, the events kept alive
        float                    u, v;
    };
    // Actions 0 and 1 set U and V, 2 and 3 add to them, 4 and 5 reset them. In the first row U
    // goes 2, 2.5, 3 and the reset returns it to 2, not to 2.5. In the third, U is set to 9 and V
    // to -7, and resetting V leaves U at 9. In the last, actions 6 and -1 change nothing, so V
    // keeps the 1 it was set to.
    const Case cases[] = {
        {{"*a = 2 *v = 0.5", "*a = 2 *v = 0.5", "*a = 4"}, 2.0f, 3.0f},
        {{"*a = 2 *v = 0.5", "*a = 2 *v = 0.5"}, 3.0f, 3.0f},
        {{"*a = 0 *v = 9", "*a = 1 *v = -7", "*a = 5"}, 9.0f, 3.0f},
        {{"*a = 3 *v = 1", "*a = 0 *v = 4", "*a = 4", "*a = 5"}, 2.0f, 3.0f},
        {{"*a = 4", "*a = 5"}, 2.0f, 3.0f}, // nothing changed: nothing stored
        {{"*a = 1 *v = 1", "*a = 6 *v = 8", "*a = -1 *v = 8"}, 2.0f, 1.0f},
    };
    for (const Case& k : cases)
    {
        water->m_UVMod.m_PeriodU = 2.0f;
        water->m_UVMod.m_PeriodV = 3.0f;
        // The events must outlive the whole row: were one destroyed after its Apply, the stored
        // value would go with it and a later reset would find nothing.
        std::vector<std::unique_ptr<CLinkEvent>> events;
        for (const char* keys : k.keys)
        {
            events.push_back(Make("_uva", std::string("*mat = \"water\" ") + keys));
            events.back()->Apply(nullptr, &actor, &actor);
        }
        EXPECT_FLOAT_EQ(water->m_UVMod.m_PeriodU, k.u) << k.keys.back();
        EXPECT_FLOAT_EQ(water->m_UVMod.m_PeriodV, k.v) << k.keys.back();
        // Destroying the events must empty the static store, or a record would leak into the next
        // row.
        events.clear();
        EXPECT_TRUE(CUVAnimationLinkEvent::m_ResetStore.empty());
    }
    Narrations();

    auto set   = Make("_uva", "*mat = \"Water\" *a = 0 *v = 1");
    auto reset = Make("_uva", "*mat = \"Water\" *a = 4");
    set->Apply(nullptr, &actor, &actor);
    reset->Apply(nullptr, &actor, &actor);
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"CUVAnimationLinkEvent::Apply SetNewX_Action",
                                                      "CUVAnimationLinkEvent::Apply ResetX_Action"}));
    // Destroying any event naming the material forgets what was kept.
    set->Apply(nullptr, &actor, &actor);
    // This temporary event dies at the end of the statement and takes the record of U = 2 with it,
    // though its name is written in another case. The reset below then finds nothing, and U stays
    // at the 1 that was set.
    Make("_uva", "*mat = \"WATER\" *a = 3")->Apply(nullptr, &actor, &actor);
    reset->Apply(nullptr, &actor, &actor);
    EXPECT_FLOAT_EQ(water->m_UVMod.m_PeriodU, 1.0f);
}

// Records go by material name, not by actor. Water goes from 2 to 3 and its 2 is stored; the pond
// goes from 10 to 11 but a record named Water already exists, so its 10 is not kept and the reset
// gives it 2.
TEST_F(TextureTest, UVRecordsAreSharedByEveryActorWhoseMaterialHasTheName)
{
    RecordingActor other;
    Give(other, {"Water"}, {7});
    CBaseTextureStage* pond = materials.StageOf(7);
    water                   = materials.GetBaseTextureStageFromMaterial(5, 0);
    pond->m_UVMod.m_PeriodU = 10.0f;
    auto add                = Make("_uva", "*mat = \"Water\" *a = 2 *v = 1");
    auto reset              = Make("_uva", "*mat = \"Water\" *a = 4");
    add->Apply(nullptr, &actor, &actor);
    add->Apply(nullptr, &other, &other);
    reset->Apply(nullptr, &other, &other);
    EXPECT_FLOAT_EQ(water->m_UVMod.m_PeriodU, 3.0f);
    EXPECT_FLOAT_EQ(pond->m_UVMod.m_PeriodU, 2.0f); // the first actor's value before the change
}

TEST_F(TextureTest, UVEventWarnsWithoutTheMaterialItsStageOrAScrollingMesh)
{
    RecordingActor bare, wrongKind, noStage;
    // Global material 5 is the one water belongs to, so a write that slipped past the type check
    // would show in the period tested below.
    Give(wrongKind, {"Water"}, {5}, 2);
    Give(noStage, {"Water"}, {9});
    struct Case
    {
        CActor*     target;
        const char* material;
    };
    const Case cases[] = {{&actor, "Mud"}, {&bare, "Water"}, {&wrongKind, "Water"}, {&noStage, "Water"}};
    for (const Case& k : cases)
    {
        PrintCapture printed;
        Make("_uva", std::string("*a = 0 *v = 8 *mat = \"") + k.material + "\"")->Apply(nullptr, k.target, k.target);
        EXPECT_EQ(printed.Count("Material not found on actor"), 1) << k.material;
        EXPECT_FLOAT_EQ(water->m_UVMod.m_PeriodU, 2.0f);
        EXPECT_TRUE(Narrations().empty());
    }
}

TEST_F(TextureTest, TextureAnimationRateAndFrame)
{
    struct Case
    {
        const char* keys;
        float       rate;
        int         frame;
        const char* said;
    };
    // The rows build on one another. Lava starts at 12, so adding -2 gives 10, and then 25 is set
    // outright. Mud is not found and Water has no rate, so neither changes anything, yet the
    // narration is still made. Action 2 needs no material and takes the frame from 7 to 0.
    const Case cases[] = {
        {"*a = 1 *v = -2 *mat = \"lava\"", 10.0f, 7, "CTextureAnimationLinkEvent::Apply Modify FPS"},
        {"*a = 0 *v = 25 *mat = \"Lava\"", 25.0f, 7, "CTextureAnimationLinkEvent::Apply New FPS"},
        {"*a = 0 *v = 4 *mat = \"Mud\"", 25.0f, 7, "CTextureAnimationLinkEvent::Apply New FPS"},
        {"*a = 1 *v = 3 *mat = \"Water\"", 25.0f, 7, "CTextureAnimationLinkEvent::Apply Modify FPS"},
        {"*a = 2", 25.0f, 0, "CTextureAnimationLinkEvent::Apply Reset Frame 0"},
        {"*a = 3 *v = 1 *mat = \"Lava\"", 25.0f, 0, nullptr},
    };
    for (bool compiled : {false, true})
    {
        mesh->rates[1]                = 12.0f;
        mesh->m_TextureAnimationFrame = 7;
        for (const Case& k : cases)
        {
            Make("_txa", k.keys, compiled)->Apply(nullptr, &actor, &actor);
            EXPECT_FLOAT_EQ(mesh->rates[1], k.rate) << k.keys;
            EXPECT_EQ(mesh->rates.count(0), 0u) << k.keys; // a material without animation stays so
            EXPECT_EQ(mesh->m_TextureAnimationFrame, k.frame) << k.keys;
            EXPECT_EQ(Narrations(), k.said ? std::vector<std::string>{k.said} : std::vector<std::string>{}) << k.keys;
        }
    }
    RecordingActor bare;
    // An actor without a geometry has no frame to reset, and here the event stays silent.
    Make("_txa", "*a = 2")->Apply(nullptr, &bare, &bare);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(TextureTest, TextureSetIsFoundInAnyCaseAndTheFirstOfEqualNamesWins)
{
    CActorTypeInfo type;
    for (const char* name : {"Day", "NIGHT", "night", "Dusk"})
        type.m_TextureSets.m_Sets.push_back({name, {}});
    // With a count of 3 the search ends before Dusk at index 3, so that name warns although its
    // record exists.
    type.m_TextureSets.m_SetCount = 3; // the last record is not counted
    actor.SetActorTypeInfo(&type);
    struct Case
    {
        const char*      name;
        std::vector<int> selected;
        bool             warned;
    };
    const Case cases[] = {{"night", {1}, false}, {"day", {0}, false}, {"Dusk", {}, true}, {"", {}, true}};
    for (const Case& k : cases)
    {
        mesh->selected.clear();
        PrintCapture printed;
        Make("_sms", std::string("*matn = \"") + k.name + "\"")->Apply(nullptr, &actor, &actor);
        EXPECT_EQ(mesh->selected, k.selected) << k.name;
        EXPECT_EQ(printed.Count(std::string("CTextureSetLinkEvent::Apply - Can't find material set '") + k.name + "'"),
                  k.warned ? 1 : 0)
            << k.name;
    }
    EXPECT_TRUE(Narrations().empty());
    // The type information is a local and the actor a fixture member that outlives it, so the
    // pointer must be taken back.
    actor.SetActorTypeInfo(nullptr);

    // Without type information nothing is searched.
    PrintCapture printed;
    Make("_sms", "*matn = \"Day\"")->Apply(nullptr, &actor, &actor);
    EXPECT_TRUE(mesh->selected.empty());
    EXPECT_EQ(printed.Count("Can't find"), 0);
}
