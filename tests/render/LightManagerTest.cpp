// The light manager's answers for small scenes of lights: the grid, the mesh
// query, the static reduction and its merge, the three final lights and
// their record, the primary lights and the shadow light.
#include "render/LightManager.h"

#include "data/PlainTextFileParser.h"
#include "engine/gfx/SMEM.h"
#include "render/AmbientVolumeManager.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"
#include "world/Light.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Compares component by component within an absolute tolerance. EXPECT carries on after a miss, so
// one call can report several wrong components.
void ExpectNear(const vector4& v, const vector4& e, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
    EXPECT_NEAR(v.w, e.w, tol);
}

void ExpectNear(const vector3& v, const vector3& e, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

// Gives each test a manager without lights and a 64 KiB scratch module, which the static reduction
// draws on. The destructor body kills the module before the members go, so the manager and the
// lights are destroyed without it.
class LightManagerTest : public ::testing::Test
{
protected:
    LightManagerTest() { SMEM_InitModule(64 * 1024); }
    ~LightManagerTest() override { SMEM_KillModule(); }

    // A light of the creator's kind at p, reaching R, of colour c at
    // intensity 1, added to the manager.
    CLight* Add(CActor* (*make)(), const vector3& p, float R, const fcolor3& c = fcolor3(1.0f, 1.0f, 1.0f))
    {
        // The cast is unchecked and the result is used at once, so make has to be a creator that
        // really returns a CLight; MakeDynamicDirectionalLight, which returns null, cannot be
        // passed here.
        CLight* light = static_cast<CLight*>(make());
        light->SetPosition(p);
        // The reach is half the scale: R = 5 is stored as 10 along each axis.
        light->m_Scale = vector3(2.0f * R, 2.0f * R, 2.0f * R);
        light->SetColor(c);
        light->SetStrength(1.0f);
        // Ownership stays here and the manager gets the bare pointer. A light therefore outlives
        // RemoveLight, and the returned pointer can still be used after it.
        m_Lights.emplace_back(light);
        m_Manager.AddLight(light);
        return light;
    }
    CLight* Static(const vector3& p, float R, const fcolor3& c = fcolor3(1.0f, 1.0f, 1.0f))
    {
        return Add(CLight::MakeStaticPointLight, p, R, c);
    }

    // The static reduction and the mesh query read the point and the radius from the record
    // instead of taking them as arguments, so both have to be filled in first.
    LightParameters At(const vector3& p, float r)
    {
        LightParameters params;
        params.m_Position = p;
        params.m_Radius   = r;
        return params;
    }

    int Affecting(const vector3& p, float r, std::vector<vector4>& directions, std::vector<vector4>& colours)
    {
        LightParameters params = At(p, r);
        // One element more than there are static lights, so the arrays have real storage even when
        // the manager holds none. The query writes its answers through the two wrappers into these
        // vectors.
        directions.assign(m_Manager.m_StaticLights.size() + 1, vector4(0, 0, 0, 0));
        colours.assign(directions.size(), vector4(0, 0, 0, 0));
        CQuickVectorOver<vector4> d(directions.data(), int(directions.size()));
        CQuickVectorOver<vector4> c(colours.data(), int(colours.size()));
        const int                 n = m_Manager.GetLightsThatAffectThisMesh(d, c, &params);
        // Cutting both arrays to the returned count leaves directions[i] and colours[i] for the
        // same light, and leaves both empty when nothing is in reach.
        directions.resize(size_t(n));
        colours.resize(size_t(n));
        return n;
    }

    // Declared before the manager so that the manager is destroyed first, while the lights its
    // lists point to still exist.
    std::vector<std::unique_ptr<CLight>> m_Lights;
    CLightManager                        m_Manager{nullptr};
};
} // namespace

// Follows one light from its constructed values through parsed keys to a new strength. The base
// colours and the effective ones, which are the base times the strength, have to stay apart
// throughout.
TEST(Light, StartsDimAndBlackAndReadsItsKeys)
{
    CLight light;
    EXPECT_EQ(light.Strength(), 0.5f);
    EXPECT_EQ(light.Color(), fcolor3(0, 0, 0));
    EXPECT_EQ(light.m_Kind, 0u);

    const std::string    text = "*l_c = 16744703 *l_i = 2.0 *l_sc = 255 *l_on = 1 *l_d = 3.5 *l_r = 7.0 *l_do = 1"
                                " *other = 1";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::string refused;
    // ParseProperty returns false for a key it does not take, and the names of such keys are
    // joined together. A known key that was refused would therefore show up in the comparison
    // below as well.
    while (parser.GetNext())
        if (!light.ParseProperty(parser))
            refused += parser.Name();
    // The text says "other"; the parser hands names out in upper case.
    EXPECT_EQ(refused, "OTHER");
    // 16744703 = 0xFF80FF: bytes 0, 1, 2 are red, green, blue.
    EXPECT_EQ(light.Color(), fcolor3(1.0f, 128.0f / 255.0f, 1.0f));
    // 255 is 0x0000FF, so just the lowest byte, red, is set.
    EXPECT_EQ(light.SpecularColor(), fcolor3(1.0f, 0.0f, 0.0f));
    // "l_i" after "l_c" still scales the effective colours.
    EXPECT_EQ(light.m_EffectiveColor, fcolor3(2.0f, 256.0f / 255.0f, 2.0f));
    // The strength of 2 is applied without clamping, so effective components may exceed 1.
    EXPECT_EQ(light.m_EffectiveSpecular, fcolor3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(light.m_On, 1);
    EXPECT_EQ(light.m_Distance, 3.5f);
    EXPECT_EQ(light.m_Range, 7.0f);
    EXPECT_EQ(light.m_DistanceOption, 1);

    light.SetStrength(0.25f);
    // Worked out from the base colour: green is 128/255 * 0.25 = 32/255. Scaling the previous
    // effective colour instead would have given 64/255.
    EXPECT_EQ(light.m_EffectiveColor, fcolor3(0.25f, 32.0f / 255.0f, 0.25f));
    EXPECT_EQ(light.Color(), fcolor3(1.0f, 128.0f / 255.0f, 1.0f)); // not the effective one
}

TEST(Light, TheDirectionalLightIsNotMade)
{
    // The capture has to exist before the call, since the message is printed inside it.
    PrintCapture printed;
    EXPECT_EQ(CLight::MakeDynamicDirectionalLight(), nullptr);
    EXPECT_EQ(printed.Text(), " Dynamic directional light not implemented.\n");
}

TEST_F(LightManagerTest, ListsByKindOnceEachAndTheAmbientApart)
{
    CLight* ambient = Add(CLight::MakeAmbientLight, vector3(0, 0, 0), 1.0f);
    CLight* accent  = Add(CLight::MakeAccentLight, vector3(0, 0, 0), 1.0f);
    CLight* point   = Static(vector3(0, 0, 0), 1.0f);
    CLight* moving  = Add(CLight::MakeSlowDynamicPointLight, vector3(0, 0, 0), 1.0f);
    // The ambient light is held by a pointer and a flag rather than in a list, so the list counts
    // say nothing about it and its flag is checked separately after the removals.
    EXPECT_EQ(m_Manager.m_pAmbientLight, ambient);
    EXPECT_EQ(m_Manager.m_HasAmbient, 1);
    EXPECT_EQ(m_Manager.m_AccentLights, std::vector<CLight*>{accent}); // 0x41: accent before static
    EXPECT_EQ(m_Manager.m_StaticLights, std::vector<CLight*>{point});
    EXPECT_EQ(m_Manager.m_DynamicLights, std::vector<CLight*>{moving});
    // A light that is already listed is refused with 0, and the count stays at 1.
    EXPECT_EQ(m_Manager.AddLight(point), 0);
    EXPECT_EQ(m_Manager.m_NumStaticLights, 1);

    // A freshly constructed light has kind 0, which belongs to no list, so adding and removing
    // both answer 0.
    CLight kindless;
    EXPECT_EQ(m_Manager.AddLight(&kindless), 0);
    EXPECT_EQ(m_Manager.RemoveLight(&kindless), 0);

    for (CLight* light : {point, moving, accent, ambient})
        EXPECT_EQ(m_Manager.RemoveLight(light), 1);
    EXPECT_EQ(m_Manager.m_NumStaticLights + m_Manager.m_NumDynamicLights + m_Manager.m_NumAccentLights, 0);
    EXPECT_EQ(m_Manager.m_HasAmbient, 0);
    // A second removal finds nothing and answers 0 instead of lowering a count below zero.
    EXPECT_EQ(m_Manager.RemoveLight(point), 0);
}

TEST_F(LightManagerTest, TheAmbientColourGoesToTheAmbientVolumes)
{
    TestMaterialManager   materials;
    CAmbientVolumeManager volumes;
    materials.m_pAmbientVolumeManager = &volumes;
    // The light manager reaches the ambient volumes through the installed material manager, so the
    // volumes are hooked up before the first query.
    ScopedMaterialManager installed(&materials);

    CLight* ambient = Add(CLight::MakeAmbientLight, vector3(0, 0, 0), 1.0f, fcolor3(0.2f, 0.4f, 0.6f));
    ambient->SetStrength(0.5f);
    LightParameters params;
    vector3         p(0, 0, 0);
    m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0);
    // This is the effective colour: (0.2, 0.4, 0.6) at strength 0.5.
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0.1f, 0.2f, 0.3f));

    m_Manager.RemoveLight(ambient);
    // The point is the same and nothing is forced, yet the ambient colour is passed on again; it
    // does not wait for the record to be recomputed.
    m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0);
    // Without an ambient light the volumes fall back to a dark grey of 0.1.
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0.1f, 0.1f, 0.1f));
    // The volumes are destroyed before materials, being declared after it, so the pointer is
    // cleared while it still leads somewhere.
    materials.m_pAmbientVolumeManager = nullptr;
}

TEST_F(LightManagerTest, GridNeedsThirtyLightsAndTenCells)
{
    struct Case
    {
        const char* what;
        int         lights;
        float       spacing; // along x and z on a 6-wide lattice
        u8          state;
    } cases[] = {
        {"29 lights", 29, 20.0f, CLightManager::GRID_NONE},
        {"30 lights", 30, 20.0f, CLightManager::GRID_BUILT},
        {"30 lights on one spot: 2 x 2 cells", 30, 0.0f, CLightManager::GRID_NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLightManager manager(nullptr);
        // The manager of the previous case is already gone at this point, and the new one holds no
        // lights yet, so no list is left pointing to the lights freed here.
        m_Lights.clear();
        for (int i = 0; i < c.lights; ++i)
        {
            m_Lights.emplace_back(static_cast<CLight*>(CLight::MakeStaticPointLight()));
            // Thirty lights fill 6 columns by 5 rows; with a spacing of 20 they span 0 to 100 in x
            // and 0 to 80 in z. With a spacing of 0 they share the origin.
            m_Lights.back()->SetPosition(vector3(c.spacing * float(i % 6), 0.0f, c.spacing * float(i / 6)));
            m_Lights.back()->SetScale(10.0f, 10.0f, 10.0f);
            manager.AddLight(m_Lights.back().get());
        }
        // Adding a light merely marks the grid as pending. The first StaticLightsFor call decides
        // whether to build it, so the state is read on both sides of that call.
        EXPECT_EQ(manager.m_GridState, CLightManager::GRID_PENDING);
        manager.StaticLightsFor(vector3(0, 0, 0), 1.0f);
        EXPECT_EQ(manager.m_GridState, c.state);
        if (c.state == CLightManager::GRID_BUILT)
        {
            // The grid has three layers, for meshes of radius up to 4, 10 and 30.
            EXPECT_EQ(manager.m_LayerRadius[0], 4.0f);
            EXPECT_EQ(manager.m_LayerRadius[1], 10.0f);
            EXPECT_EQ(manager.m_LayerRadius[2], 30.0f);
            EXPECT_GE(manager.m_Columns * manager.m_Rows, 10u);
        }
    }
}

TEST_F(LightManagerTest, GridCellsBigMeshesAndMeshesOutside)
{
    for (int i = 0; i < 30; ++i)
        Static(vector3(20.0f * float(i % 6), 0.0f, 20.0f * float(i / 6)), 5.0f);
    // A sun 1000 units up with a reach of 1 is far from every mesh asked about here, but it has to
    // be in each answer all the same. It brings the static lights to 31.
    CLight* sun = Add(CLight::MakeStaticSun, vector3(0, 1000, 0), 1.0f);

    struct Case
    {
        const char* what;
        vector3     p;
        float       r;
        size_t      listed;
    } cases[] = {
        {"radius 30: all static lights", vector3(0, 0, 0), 30.0f, 31},
        {"outside the grid: the suns", vector3(-500, 0, -500), 1.0f, 1},
        {"beyond the far side: the suns", vector3(500, 0, 500), 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<CLight*>& list = m_Manager.StaticLightsFor(c.p, c.r);
        EXPECT_EQ(list.size(), c.listed);
        // The count alone would not show which light is listed for a mesh outside the grid, so the
        // sun is looked for by its pointer.
        EXPECT_NE(std::find(list.begin(), list.end(), sun), list.end());
    }
    ASSERT_EQ(m_Manager.m_GridState, CLightManager::GRID_BUILT);
    // Inside: the near lights and the sun, not the whole level.
    const std::vector<CLight*>& cell = m_Manager.StaticLightsFor(vector3(0, 0, 0), 1.0f);
    // Fewer than 31 shows that the answer came from a cell and not from the whole list of static
    // lights.
    EXPECT_LT(cell.size(), 31u);
    EXPECT_NE(std::find(cell.begin(), cell.end(), m_Lights[0].get()), cell.end());
    EXPECT_NE(std::find(cell.begin(), cell.end(), sun), cell.end());

    // A light removed after the grid was built is out of its cells too.
    m_Manager.RemoveLight(m_Lights[0].get());
    // The list is asked for again after the removal, so the check does not rest on the reference
    // taken before it.
    const std::vector<CLight*>& after = m_Manager.StaticLightsFor(vector3(0, 0, 0), 1.0f);
    EXPECT_EQ(std::find(after.begin(), after.end(), m_Lights[0].get()), after.end());
}

TEST_F(LightManagerTest, MeshQueryDirectionsAndWeights)
{
    // The weight comes back in the direction's w: 1 while the distance d is within the mesh radius
    // r, then 1 - (d - r) / R. At d = 5, r = 4, R = 2 that is 0.5; at d = 7 the light is past r +
    // R = 6 and is left out. A light at the point itself has no direction and counts as straight
    // up.
    struct Case
    {
        const char* what;
        vector3     light;
        float       R, r;
        bool        sun;
        int         found;
        vector4     direction;
    } cases[] = {
        {"at the mesh's point", vector3(0, 0, 0), 2.0f, 0.5f, false, 1, vector4(0, 1, 0, 1)},
        {"inside the mesh's radius", vector3(3, 0, 0), 2.0f, 4.0f, false, 1, vector4(1, 0, 0, 1)},
        {"half way out of reach", vector3(0, 0, 5), 2.0f, 4.0f, false, 1, vector4(0, 0, 1, 0.5f)},
        {"out of reach", vector3(0, 0, 7), 2.0f, 4.0f, false, 0, vector4()},
        {"no reach", vector3(1, 0, 0), 0.0f, 4.0f, false, 0, vector4()},
        {"a sun far off", vector3(0, 1000, 0), 1.0f, 1.0f, true, 1, vector4(0, 1, 0, 1)},
        {"a sun at the point", vector3(0, 0, 0), 1.0f, 1.0f, true, 1, vector4(0, 1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes the previous case's light out so that each case is judged with one light; on the
        // first pass there is none and null is passed. The sun of the last case stays in for the
        // check after the loop.
        m_Manager.RemoveLight(m_Lights.empty() ? nullptr : m_Lights.back().get());
        Add(c.sun ? CLight::MakeStaticSun : CLight::MakeStaticPointLight, c.light, c.R, fcolor3(0.5f, 0.25f, 1.0f));
        std::vector<vector4> directions, colours;
        ASSERT_EQ(Affecting(vector3(0, 0, 0), c.r, directions, colours), c.found);
        // When nothing is found the vectors are empty, so there is no element to look at.
        if (c.found)
        {
            ExpectNear(directions[0], c.direction);
            // The colour comes back unweighted, with 1 in w. Applying the weight is left to the
            // reduction.
            ExpectNear(colours[0], vector4(0.5f, 0.25f, 1.0f, 1.0f));
        }
    }
    // Hidden lights light nothing.
    Static(vector3(0, 0, 0), 2.0f)->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    std::vector<vector4> directions, colours;
    EXPECT_EQ(Affecting(vector3(0, 0, 0), 1.0f, directions, colours), 1); // the sun only
}

// The six slots hold three ready-made sets: slot 0 for one light, slots 1 and 2 for two, slots 3
// to 5 for three. A set larger than the number of lights found stays unfilled.
TEST_F(LightManagerTest, StaticReductionFillsItsSets)
{
    // No light: every slot up with no colour.
    LightParameters none = At(vector3(0, 0, 0), 1.0f);
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&none), 0);
    for (int s = 0; s < 6; ++s)
    {
        ExpectNear(none.m_StaticDirections[s], vector4(0, 1, 0, 1));
        ExpectNear(none.m_StaticColors[s], vector4(0, 0, 0, 1));
    }

    // One light half in reach: set 0 only, its colour times its weight.
    Static(vector3(0, 0, 5), 2.0f, fcolor3(1.0f, 0.5f, 0.0f));
    LightParameters one = At(vector3(0, 0, 0), 4.0f);
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&one), 1);
    ExpectNear(one.m_StaticDirections[0], vector4(0, 0, 1, 1));
    // The weight 0.5 has moved from the direction into the colour: (1, 0.5, 0) becomes (0.5, 0.25,
    // 0), and w keeps the weight itself for later merges.
    ExpectNear(one.m_StaticColors[0], vector4(0.5f, 0.25f, 0.0f, 0.5f));
    for (int s = 1; s < 6; ++s)
    {
        ExpectNear(one.m_StaticDirections[s], vector4(0, 1, 0, 0));
        ExpectNear(one.m_StaticColors[s], vector4(0, 0, 0, 0));
    }

    // Two: themselves in slots 1 and 2, merged into slot 0 (equal weights:
    // the colours add, the directions average).
    Static(vector3(5, 0, 0), 2.0f, fcolor3(0.0f, 0.0f, 1.0f));
    LightParameters two = At(vector3(0, 0, 0), 4.0f);
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&two), 2);
    ExpectNear(two.m_StaticDirections[1], vector4(0, 0, 1, 1));
    ExpectNear(two.m_StaticDirections[2], vector4(1, 0, 0, 1));
    // The average of (0, 0, 1) and (1, 0, 0) is not normalised again, so its length is about 0.71.
    ExpectNear(two.m_StaticDirections[0], vector4(0.5f, 0, 0.5f, 1));
    ExpectNear(two.m_StaticColors[0], vector4(0.5f, 0.25f, 0.5f, 1.0f));
    for (int s = 3; s < 6; ++s)
        ExpectNear(two.m_StaticDirections[s], vector4(0, 1, 0, 0));
}

TEST_F(LightManagerTest, MergeJoinsTheNearestDirectionsFirst)
{
    // Two lights nearly along +x and one along -x, all in full reach.
    Static(vector3(3, 0, 0), 10.0f, fcolor3(1, 0, 0));
    Static(vector3(-3, 0, 0), 10.0f, fcolor3(0, 0, 1));
    Static(vector3(3, 0, 0.3f), 10.0f, fcolor3(0, 1, 0));
    LightParameters params = At(vector3(0, 0, 0), 4.0f);
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&params), 3);
    // With exactly three lights the largest set needs no merging and keeps them in the order they
    // were added.
    ExpectNear(params.m_StaticColors[3], vector4(1, 0, 0, 1));
    ExpectNear(params.m_StaticColors[4], vector4(0, 0, 1, 1));
    ExpectNear(params.m_StaticColors[5], vector4(0, 1, 0, 1));
    // The two-light set: red and green merged (kept in red's place), blue.
    ExpectNear(params.m_StaticColors[1], vector4(1, 1, 0, 2));
    ExpectNear(params.m_StaticColors[2], vector4(0, 0, 1, 1));
    // The merged direction averages (1, 0, 0) with about (0.995, 0, 0.1), so x is close to 0.9975.
    EXPECT_GT(params.m_StaticDirections[1].x, 0.99f);
    ExpectNear(params.m_StaticDirections[2], vector4(-1, 0, 0, 1));
    // The single-light set is the merge carried to its end: the colours and the weights of the
    // three lights are summed.
    ExpectNear(params.m_StaticColors[0], vector4(1, 1, 1, 3));
}

TEST_F(LightManagerTest, EqualPairsFormALongChainAndStillMergeWhole)
{
    // 120 identical lights: 7140 pairs of one weight, in the order noted.
    for (int i = 0; i < 120; ++i)
        Static(vector3(0, 5, 0), 10.0f, fcolor3(0.01f, 0.02f, 0.03f));
    PrintCapture    printed;
    LightParameters params = At(vector3(0, 0, 0), 6.0f);
    // However many lights are found, the answer is capped at the size of the largest set.
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&params), 3);
    // 120 * 119 / 2 = 7140 pairs, one for each two different lights.
    EXPECT_EQ(m_Manager.m_PairCount, 7140);
    EXPECT_EQ(printed.Count("bad juju"), 0);
    // 120 * 0.01 = 1.2, and w adds up 120 full weights. The tolerance is wider because so many
    // float additions gather rounding error.
    ExpectNear(params.m_StaticColors[0], vector4(1.2f, 2.4f, 3.6f, 120.0f), 1e-3f);
    ExpectNear(params.m_StaticDirections[0], vector4(0, 1, 0, 1));
    // The order is by weight, equal weights as noted: the first pairs merge first.
    for (int i = 1; i < m_Manager.m_PairCount; ++i)
        ASSERT_LT(m_Manager.m_PairOrder[size_t(i - 1)], m_Manager.m_PairOrder[size_t(i)]);
}

TEST_F(LightManagerTest, WithoutScratchRoomAMeshGetsNoStaticLights)
{
    Static(vector3(0, 0, 0), 10.0f);
    SMEM_StackPushMarker();
    // 1 MiB cannot fit in the fixture's 64 KiB. The marker pushed before it lets the pop below
    // give the room back.
    EXPECT_EQ(SMEM_StackAlloc(1 << 20), nullptr); // the stack is spent
    PrintCapture    printed;
    LightParameters params = At(vector3(0, 0, 0), 1.0f);
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&params), 0);
    EXPECT_EQ(printed.Count("WARNING"), 1);
    // The record is left as it would be with no light at all, so a caller can use it even though
    // the reduction failed.
    ExpectNear(params.m_StaticColors[0], vector4(0, 0, 0, 1));
    SMEM_StackPopToMarker();
    EXPECT_EQ(m_Manager.GetStaticLightsNearPoint(&params), 1);
}

TEST_F(LightManagerTest, ThreeLightsPadWithUpAndBlack)
{
    vector3         p(0, 0, 0);
    LightParameters params;
    params.m_Radius = 1.0f;
    EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0), 0);
    // With no light there is nothing to average, so a fixed diagonal is given, marked by 0 in w.
    ExpectNear(params.m_AverageDirection, vector4(0.577f, 0.577f, 0.577f, 0.0f));

    // Forcing does not redo the static reduction of a mesh that did not move.
    Static(vector3(0, 3, 0), 10.0f, fcolor3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 1), 0);
    // A new record has never been computed, which makes the next call run the static reduction and
    // find the light.
    params          = LightParameters();
    params.m_Radius = 4.0f;
    EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0), 1);
    EXPECT_EQ(params.m_StaticSetCount, 1);
    ExpectNear(params.m_LightDirections[0], vector4(0, 1, 0, 1));
    ExpectNear(params.m_LightColors[0], vector4(0.5f, 0.5f, 0.5f, 1.0f)); // static share 1
    for (int s = 1; s < 3; ++s)
    {
        // Padding slots point up with 0 in the direction's w, while the black colour keeps 1 in
        // its own w.
        ExpectNear(params.m_LightDirections[s], vector4(0, 1, 0, 0));
        ExpectNear(params.m_LightColors[s], vector4(0, 0, 0, 1));
    }
    ExpectNear(params.m_AverageDirection, vector4(0, 1, 0, 1));
}

TEST_F(LightManagerTest, DynamicLightsGoFirstAndShareTheBrightness)
{
    // Places the statics at (3, 0, 0), (-3, 0, 0) and (0, 0, 3). With a mesh radius of 4 they have
    // full weight, so the sums below need no falloff.
    for (float x : {3.0f, -3.0f, 0.0f})
        Static(vector3(x, 0, x == 0.0f ? 3.0f : 0.0f), 10.0f, fcolor3(0.2f, 0.2f, 0.2f));
    CLight*         moving = Add(CLight::MakeDynamicPointLight, vector3(0, 2, 0), 10.0f, fcolor3(0.6f, 0.6f, 0.6f));
    vector3         p(0, 0, 0);
    LightParameters params;
    params.m_Radius = 4.0f;
    // One slot goes to the dynamic light, which leaves two for the statics.
    EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0), 3);
    EXPECT_EQ(params.m_DynamicCount, 1);
    ExpectNear(params.m_LightDirections[0], vector4(0, 1, 0, 1));
    // Behind it the two-light static set.
    EXPECT_EQ(params.m_LightColors[1].x + params.m_LightColors[2].x, 0.6f);
    // Brightness is the sum of the three channels: three statics of 0.6 make 1.8, the moving light
    // has 3 * 0.6 = 1.8, so the static share is 0.5.
    const float statics = 3.0f * 0.6f, dynamic = 1.8f;
    EXPECT_NEAR(params.m_LightColors[0].w, statics / (statics + dynamic), 1e-5f);

    // Without it the three-light set.
    m_Manager.RemoveLight(moving);
    EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0), 3);
    EXPECT_EQ(params.m_Changed, 1); // dynamic lights last time
    EXPECT_EQ(params.m_DynamicCount, 0);
    EXPECT_EQ(params.m_LightColors[0].w, 1.0f);
}

TEST_F(LightManagerTest, TheRecordRecomputesWhenMovedForcedOrLitByDynamicLights)
{
    Static(vector3(0, 3, 0), 10.0f, fcolor3(0.5f, 0.5f, 0.5f));
    LightParameters params;
    params.m_Radius = 1.0f;
    // Movement is measured from the point last computed, not from the last point asked about. The
    // step to 0.09 leaves the stored point at the origin, so 0.11 counts as moved although it is
    // 0.02 from the step before.
    struct Step
    {
        const char* what;
        vector3     p;
        int         force;
        int         changed;
    } steps[] = {
        {"never computed", vector3(0, 0, 0), 0, 1}, {"the same point", vector3(0, 0, 0), 0, 0},
        {"moved 0.09", vector3(0.09f, 0, 0), 0, 0}, {"moved 0.11", vector3(0.11f, 0, 0), 0, 1},
        {"forced", vector3(0.11f, 0, 0), 1, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        vector3 p = s.p;
        EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, s.force), 1);
        EXPECT_EQ(params.m_Changed, s.changed);
    }
    EXPECT_EQ(params.m_Position, vector3(0.11f, 0, 0));

    // A dynamic light in reach recomputes every time.
    Add(CLight::MakeDynamicPointLight, vector3(0, 2, 0), 10.0f);
    for (int i = 0; i < 2; ++i)
    {
        vector3 p(0.11f, 0, 0);
        // One static and one dynamic light, with an unchanged point and nothing forced.
        EXPECT_EQ(m_Manager.GetThreeDirLightsNearPoint(&params, &p, 0), 2);
        EXPECT_EQ(params.m_Changed, 1);
    }

    // Point-light mode computes a record never computed, whatever the point.
    LightParameters point;
    point.m_UsePointLight = 1;
    // The point asked about equals the mark of a record never computed, so comparing positions
    // would find no movement.
    vector3 q(LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED);
    m_Manager.GetThreeDirLightsNearPoint(&point, &q, 0);
    EXPECT_EQ(point.m_Changed, 1);
}

TEST_F(LightManagerTest, PrimaryLightsBlendAndWarnOfCrowds)
{
    CLight* a = Add(CLight::MakeDynamicPointLight, vector3(2, 0, 0), 4.0f, fcolor3(1, 0, 0));
    CLight* b = Add(CLight::MakeSlowDynamicPointLight, vector3(0, 2, 0), 4.0f, fcolor3(0, 0, 1));
    vector3 p(0, 0, 0);
    vector4 direction, colour;
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(&p, 0.5f, &direction, &colour, &m_Manager.m_DynamicLights, 1), 1);
    // Equal brightness and falloff (1 - 1.5 / 4): the two directions average.
    const float f = 1.0f - 1.5f / 4.0f;
    ExpectNear(direction, vector4(0.5f, 0.5f, 0, 1));
    // With f = 0.625 red and blue are each scaled by it and added, and w is the sum of the
    // weights, 1.25.
    ExpectNear(colour, vector4(f, 0, f, 2 * f));
    // Slow lights only when asked.
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(&p, 0.5f, &direction, &colour, &m_Manager.m_DynamicLights, 0), 1);
    ExpectNear(direction, vector4(1, 0, 0, 1));

    // The point form blends only the slow ones.
    vector4     position;
    const float total =
        m_Manager.GetPrimaryPointLightNearPoint(&p, 0.5f, &position, &colour, &m_Manager.m_DynamicLights);
    EXPECT_NEAR(total, f, 1e-5f);
    // Unlike the directional form, the blend is divided by its total weight here, so one slow
    // light gives back its own position and full colour.
    ExpectNear(position, vector4(0, 2, 0, 4)); // w: the reach
    ExpectNear(colour, vector4(0, 0, 1, 1));
    (void)a;
    (void)b;

    struct Case
    {
        int lights;
        int warnings;
    } cases[] = {{30, 0}, {31, 1}};
    for (const Case& c : cases)
    {
        // The queries take whatever list they are given, so repeating one pointer is enough to
        // make a crowd. The limit is 30: 31 lights are the first to bring a warning, once from
        // each of the two calls.
        std::vector<CLight*> crowd(size_t(c.lights), a);
        PrintCapture         printed;
        m_Manager.GetPrimaryLightNearPoint(&p, 0.5f, &direction, &colour, &crowd, 1);
        m_Manager.GetPrimaryPointLightNearPoint(&p, 0.5f, &position, &colour, &crowd);
        EXPECT_EQ(printed.Count(" That's a lot of dynamic lights: " + std::to_string(c.lights) + "\n"), 2 * c.warnings);
    }
}

TEST_F(LightManagerTest, ShadowLight)
{
    vector3 p(0, 0, 0), position, colour, specular;
    // With no light to choose, the answer is 0 but the outputs are still filled: a white light 100
    // above with no specular.
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(0, p, 0.0f, position, colour, specular), 0);
    ExpectNear(position, vector3(0, 100, 0));
    ExpectNear(colour, vector3(1, 1, 1));
    ExpectNear(specular, vector3(0, 0, 0));

    // One point light: the falloff x + 8.8888x^2 - 23.1111x^3 + 14.222x^4 of
    // x = 1 - d^2 / R^2 weighs its position.
    CLight* light = Static(vector3(0, 3, 0), 5.0f, fcolor3(0.5f, 0.25f, 0.25f));
    light->SetSpecularColor(fcolor3(1, 1, 1));
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(0, p, 0.0f, position, colour, specular), 1);
    const float x = 1.0f - 9.0f / 25.0f;
    const float f = x + 8.8888f * x * x - 23.1111f * x * x * x + 14.222f * x * x * x * x;
    // x is 0.64 and f about 0.608, so the expected colour is about (0.82, 0.41, 0.41) and the
    // specular about 3.29 in each channel.
    const float w = 1.0f * f;
    // The weighted position is divided by the same weight, so a single light gives back its own
    // place.
    ExpectNear(position, vector3(0, 3, 0));
    ExpectNear(colour, vector3(0.5f, 0.25f, 0.25f) / w);
    ExpectNear(specular, vector3(2, 2, 2) / w);

    // Dynamic-only asks for lights with the dynamic bit: the static one counts no more.
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(1, p, 0.0f, position, colour, specular), 0);
    // Out of reach.
    vector3 far(0, 20, 0);
    // The point is 17 from the light, whose reach is 5.
    EXPECT_EQ(m_Manager.GetPrimaryLightNearPoint(0, far, 0.0f, position, colour, specular), 0);
}
