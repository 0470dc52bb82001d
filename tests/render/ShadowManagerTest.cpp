// The shadow manager's settings and caster count, the light's camera for
// both kinds of pass, and the passes themselves on an active engine.
#include "render/ShadowManager.h"

#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "engine/EngineFixture.h"
#include "render/LightManager.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// An angle in degrees times this gives radians, so 15 degrees is about 0.2618. It also stands
// alone below as a field of view of one degree, since the views keep their angles in radians.
constexpr float kDegree = 0.017453292f;

// Answers the light query with a set light, and notes the pass's steps.
class CTestShadowManager : public CShadowManager
{
public:
    // The light manager argument is ignored, which is why the camera tests can pass nullptr for
    // it. The question is noted before the answer is chosen, so it can be checked even when there
    // is no light.
    int PrimaryLightNearPoint(CLightManager*, vector3& point, float radius, vector3& position) override
    {
        m_AskedPoint  = point;
        m_AskedRadius = radius;
        // The position is left unwritten here, so a light placed after this answer comes from the
        // caller's own fallback.
        if (!m_HasLight)
            return 0;
        position = m_Light;
        return 1;
    }
    // This and the next override do not call the base, so a pass run through this class never
    // swaps the engine's render target.
    void SetShadowRenderTarget() override { m_Steps += "target "; }
    void ResetShadowRenderTarget() override { m_Steps += "untarget "; }
    void InitRenderToTexture() override
    {
        // The base call has to stay: it turns collecting on, and CStepMesh reads that state when
        // it is drawn.
        CShadowManager::InitRenderToTexture();
        m_Steps += "init ";
    }
    // Notes the call and works out no bounds, so casters leave the depth limits as they were.
    void GarnerZBounds(vector3, const vector3*) override { m_Steps += "garner "; }
    // No space follows this step because it closes a pass, and the expected strings end with it.
    void BeginRenderMode() override { m_Steps += "begin"; }

    bool        m_HasLight = false;
    vector3     m_Light{0.0f, 0.0f, 0.0f};
    vector3     m_AskedPoint{0.0f, 0.0f, 0.0f};
    float       m_AskedRadius = 0.0f;
    // One string shared by three kinds of object: the step renderer and the step meshes hold
    // references to it, so their calls and the manager's fall into a single order that a test can
    // compare.
    std::string m_Steps;
};

class CStepRenderManager : public CRenderManager
{
public:
    explicit CStepRenderManager(std::string& steps) : m_Steps(steps) {}
    void DeferredPreRender() override { m_Steps += "pre "; }
    // The two arguments are written without a gap, so a call with 1 and 1 reads "deferred11".
    void DeferredRender(int a, int b) override { m_Steps += "deferred" + std::to_string(a) + std::to_string(b) + " "; }
    std::string& m_Steps;
};

class CStepMesh : public CMesh
{
public:
    CStepMesh(std::string& steps, const CShadowManager& shadows) : m_Steps(steps), m_Shadows(shadows) {}
    void Render(const matrix4* m) override
    {
        // The collecting state is read at the moment of drawing. A mesh drawn before the pass
        // starts or after it ends leaves a different word, and the comparison of the steps fails.
        m_Steps += m_Shadows.IsCollectingShadows() ? "render " : "render-not-collecting ";
        m_Matrix = *m;
    }
    void SetMaterialVisibility(int material, float visibility) override
    {
        // Visibility is written in whole tenths: 0.5 becomes 5 and 1.0 becomes 10, which keeps
        // float formatting out of the expected strings.
        m_Steps += "vis" + std::to_string(material) + "=" + std::to_string((int)(visibility * 10.0f)) + " ";
    }
    std::string&          m_Steps;
    const CShadowManager& m_Shadows;
    matrix4               m_Matrix;
};

// Compares axis by axis, not by distance, and includes the tolerance itself, so a tolerance of 0
// asks for equal values. A component that is not a number makes the result false.
bool Near(const vector3& a, const vector3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class ShadowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The memory system comes up before the camera is allocated, and TearDown deletes the
        // camera before shutting it down; keep the two in mirrored order.
        x_MemoryInit();
        m_Camera = new CCamera;
        // The scene camera stands 2 above the ground and looks along +z.
        m_Camera->SetPosition(vector3(0.0f, 2.0f, 0.0f));
        m_Camera->m_View.LookAt(vector3(0.0f, 2.0f, 0.0f), vector3(0.0f, 2.0f, 1.0f), vector3(0.0f, 1.0f, 0.0f), 0);
    }
    void TearDown() override
    {
        delete m_Camera;
        x_MemoryKill();
    }
    float Fov()
    {
        float f;
        m_Shadows.m_ShadowView.GetXFOV(f);
        return f;
    }

    CTestShadowManager m_Shadows;
    CCamera*           m_Camera = nullptr;
};

TEST_F(ShadowManagerTest, BrightnessStaysWithinZeroAndOne)
{
    // Each row is a value set and the value kept: 1.7 comes down to 1, -0.2 comes up to 0, 0.3
    // passes unchanged, and a value that is not a number ends at full brightness.
    const float cases[][2] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 1.0f}};
    // The starting value has to be checked before the loop overwrites it.
    EXPECT_EQ(m_Shadows.m_ShadowBrightness, 0.5f);
    for (const auto& c : cases)
    {
        m_Shadows.SetShadowBrightness(c[0]);
        EXPECT_EQ(m_Shadows.m_ShadowBrightness, c[1]) << c[0];
    }
}

TEST_F(ShadowManagerTest, ResettingTheTargetPullsTheFarLimitIn)
{
    // Each row is the far limit before and after. 500 drops by 390 to 110. The other two would
    // land at -90 and 0.05, short of the near limit of 0.1, so they come out one unit beyond it at
    // 1.1.
    const float cases[][2] = {{500.0f, 110.0f}, {300.0f, 1.1f}, {390.05f, 0.1f + 1.0f}};
    for (const auto& c : cases)
    {
        // Set again for each row, because the reset changes the far limit it finds.
        m_Shadows.m_ShadowView.SetZLimits(0.1f, c[0]);
        m_Shadows.InitRenderToTexture();
        EXPECT_EQ(m_Shadows.IsCollectingShadows(), 1);
        m_Shadows.ResetRenderToTexture();
        EXPECT_EQ(m_Shadows.IsCollectingShadows(), 0);
        float nearZ, farZ;
        m_Shadows.m_ShadowView.GetZLimits(nearZ, farZ);
        EXPECT_EQ(nearZ, 0.1f);
        EXPECT_NEAR(farZ, c[1], 1e-4f) << c[0];
    }
}

TEST_F(ShadowManagerTest, CastersAreCountedUpTo49)
{
    EXPECT_EQ(m_Shadows.m_LightElevationLimit, 75.0f);
    EXPECT_EQ(m_Shadows.m_ShadowAreaSize, 8.0f);
    EXPECT_EQ(m_Shadows.m_TargetWidth, 512);
    // Created before the loop so that it catches the messages the surplus calls print.
    PrintCapture printed;
    for (int i = 0; i < 60; ++i)
        m_Shadows.IncrementCasters();
    // Of the 60 calls, 49 raise the count and the remaining 11 each print the message while the
    // count stays put.
    EXPECT_EQ(m_Shadows.m_CasterCount, 49);
    EXPECT_EQ(printed.Count("Exceeded Max # of shadow casters: 50\n"), 11);
}

TEST_F(ShadowManagerTest, TheBaseTargetIsABitmapSwappedInForThePass)
{
    // A plain manager is needed here, because CTestShadowManager replaces the two calls that swap
    // the target.
    CShadowManager shadows;
    EXPECT_EQ(shadows.m_pRenderTarget, nullptr);
    shadows.InitShadowRenderTarget();
    ASSERT_NE(shadows.m_pRenderTarget, nullptr);
    EXPECT_EQ(shadows.m_pRenderTarget->GetLevelWidth(0), 512);
    EXPECT_EQ(shadows.m_pRenderTarget->GetLevelHeight(0), 512);
    // Kept so that the reset can be shown to restore the earlier target, whatever it was.
    const x_bitmap* before = ENG_GetRenderTarget();
    shadows.SetShadowRenderTarget();
    EXPECT_EQ(ENG_GetRenderTarget(), shadows.m_pRenderTarget);
    shadows.ResetShadowRenderTarget();
    EXPECT_EQ(ENG_GetRenderTarget(), before);
    shadows.ReleaseShadowRenderTarget();
    EXPECT_EQ(shadows.m_pRenderTarget, nullptr);
    shadows.InitShadowRenderTarget(); // the destructor lets it go
}

// The ground set-up with the camera 2 above the origin looking along +z: the
// ground point G is the origin and the focus F is (0, 0, 4).
TEST_F(ShadowManagerTest, TheGroundLightIsRaisedPushedOutAndBroughtIn)
{
    const vector3 F(0.0f, 0.0f, 4.0f);
    struct Case
    {
        const char* what;
        bool        hasLight;
        vector3     light;
        vector3     placed;
        float       fov; // 0: not checked
    };
    // The elevation limit of 75 degrees leaves 15 degrees from the vertical, so a light 20 across
    // must stand 20 / tan(15), about 74.64, above the focus.
    const float   rise = 20.0f / std::tan(15.0f * kDegree);
    // At about 84 degrees up this direction is above the elevation limit, so it is not raised. Its
    // length of about 10.05 is stretched to 32, giving roughly (3.18, 31.84, 0) with the direction
    // unchanged.
    const vector3 slanted(1.0f, 10.0f, 0.0f);
    // The second case also fixes the order of the steps: the light starts about 23 from the focus,
    // closer than the minimum of 32, yet stays 20 across. Raising it first takes it about 77 away,
    // so no push follows; pushing first would have moved it sideways. In the last case the light
    // comes in from 10000 to about 458, where an area 8 wide spans about one degree.
    const Case    cases[] = {
           {"straight above", true, F + vector3(0.0f, 50.0f, 0.0f), F + vector3(0.0f, 50.0f, 0.0f), 0.0f},
           {"30 degrees up, 20 across", true, F + vector3(20.0f, 20.0f * std::tan(30.0f * kDegree), 0.0f),
            vector3(20.0f, rise, 4.0f), 0.0f},
           {"no light", false, vector3(0.0f, 0.0f, 0.0f), F + vector3(0.0f, 100.0f, 0.0f), 0.0f},
           {"too close", true, F + vector3(0.0f, 10.0f, 0.0f), F + vector3(0.0f, 32.0f, 0.0f), 0.0f},
           {"too close, slanted", true, F + slanted, F + slanted * (32.0f / slanted.Length()), 0.0f},
           {"far away", true, F + vector3(0.0f, 10000.0f, 0.0f), F + vector3(0.0f, 8.0f / 0.01746f, 0.0f), kDegree},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Shadows.m_HasLight = c.hasLight;
        m_Shadows.m_Light    = c.light;
        m_Shadows.SetupFPSShadowCamera(nullptr, m_Camera);
        // The light is sought around the focus, not around the camera or the ground point under
        // it.
        EXPECT_TRUE(Near(m_Shadows.m_AskedPoint, F, 1e-4f));
        EXPECT_EQ(m_Shadows.m_AskedRadius, 0.4f);
        EXPECT_TRUE(Near(m_Shadows.m_LightPosition, c.placed, 0.01f))
            << m_Shadows.m_LightPosition.x << " " << m_Shadows.m_LightPosition.y << " " << m_Shadows.m_LightPosition.z;
        EXPECT_TRUE(Near(m_Shadows.m_LookAt, F, 1e-4f));
        EXPECT_TRUE(Near(m_Shadows.m_ReferencePoint, vector3(0.0f, 2.0f, 9.0f), 1e-4f));
        if (c.fov != 0.0f)
        {
            EXPECT_FLOAT_EQ(Fov(), c.fov);
        }
        float nearZ, farZ;
        m_Shadows.m_ShadowView.GetZLimits(nearZ, farZ);
        EXPECT_EQ(nearZ, 0.1f);
        // The far limit reaches 400 past the focus: 450 for the light 50 above it, and about 858
        // for the one brought in from far away.
        EXPECT_NEAR(farZ, 400.0f + (c.placed - F).Length(), 0.01f);
        // The light's view looks at the focus: it lies on the view axis.
        vector3 inView;
        m_Shadows.m_ShadowView.ConvertPoint(view::VIEW, inView, view::WORLD, F);
        EXPECT_NEAR(inView.x, 0.0f, 1e-3f);
        EXPECT_NEAR(inView.y, 0.0f, 1e-3f);
        // The two checks above would also hold for a focus behind the light; a positive depth
        // rules that out.
        EXPECT_GT(inView.z, 0.0f);
    }
    EXPECT_NEAR(rise, 74.64f, 0.01f);
}

TEST_F(ShadowManagerTest, TheOverrideLightIsUsedOnceAsItIs)
{
    // An ordinary light is supplied as well, so the second set-up has something different to fall
    // back on once the override is used up.
    m_Shadows.m_HasLight         = true;
    m_Shadows.m_Light            = vector3(0.0f, 60.0f, 4.0f);
    m_Shadows.m_LightOverride    = vector3(50.0f, 1.0f, 4.0f); // low, but not raised
    m_Shadows.m_LightOverrideSet = 1;
    m_Shadows.SetupFPSShadowCamera(nullptr, m_Camera);
    EXPECT_TRUE(Near(m_Shadows.m_LightPosition, vector3(50.0f, 1.0f, 4.0f), 1e-3f));
    // Using the override clears its flag, so a caller that wants it for another set-up has to set
    // it again.
    EXPECT_EQ(m_Shadows.m_LightOverrideSet, 0);
    m_Shadows.SetupFPSShadowCamera(nullptr, m_Camera);
    EXPECT_TRUE(Near(m_Shadows.m_LightPosition, vector3(0.0f, 60.0f, 4.0f), 1e-3f));
}

TEST_F(ShadowManagerTest, TheFrustumSetUpLooksAtTheGroundBelowTheViewsLowerEdge)
{
    // Half of this angle is the 45 degrees of tilt traced below.
    m_Camera->m_View.SetXFOV(90.0f * kDegree);
    m_Shadows.SetupFrustumShadowCamera(nullptr, m_Camera);
    // Tilted down by 45 degrees from 2 above: the ground is met 2 ahead.
    EXPECT_TRUE(Near(m_Shadows.m_LookAt, vector3(0.0f, 0.0f, 2.0f + 4.0f), 1e-3f));
    // No light is set, so the light stands 100 above the point looked at, as in the ground set-up
    // without a light.
    EXPECT_TRUE(Near(m_Shadows.m_LightPosition, vector3(0.0f, 100.0f, 6.0f), 1e-3f));
}

TEST_F(ShadowManagerTest, TheCasterCameraFitsTheCaster)
{
    // The largest side, 2, is what the expected values use: with the light 40 away the near limit
    // is 40 - 2 = 38, the far limit 40 + 400 + 2 = 442 and the angle 2 * atan(2 / 40).
    const vector3 size2x1x1[2] = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 2.0f, 1.0f)};
    const vector3 noSize[2]    = {vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 0.0f)};
    const vector3 T(5.0f, 1.0f, -3.0f);
    struct Case
    {
        const char*    what;
        const vector3* bounds;
        // Non-zero takes the light from the saved camera position, raised by 20, in place of the
        // override. That puts it about 21.8 from the caster, and it is not pushed out to 32 as a
        // close override is.
        int            fromCamera;
        vector3        light; // the override
        vector3        placed;
        float          nearZ, farZ, fov;
    };
    // A light exactly on the caster gives no direction to push along, so it goes straight up to
    // 32. Null bounds are accepted and count as a size of 1, like bounds of size 0: at a distance
    // of 40 the limits are 39 and 441.
    const Case cases[] = {
        {"2 x 1 x 1, 40 away", size2x1x1, 0, T + vector3(0.0f, 40.0f, 0.0f), T + vector3(0.0f, 40.0f, 0.0f), 38.0f,
         442.0f, 2.0f * std::atan(2.0f / 40.0f)},
        {"too close", size2x1x1, 0, T + vector3(0.0f, 10.0f, 0.0f), T + vector3(0.0f, 32.0f, 0.0f), 30.0f, 434.0f,
         2.0f * std::atan(2.0f / 32.0f)},
        {"on the caster", size2x1x1, 0, T, T + vector3(0.0f, 32.0f, 0.0f), 30.0f, 434.0f,
         2.0f * std::atan(2.0f / 32.0f)},
        // From the saved camera position (0, 2, 0), 20 up: sizes of 0 count
        // as a caster a unit across, so the light stays off the caster.
        {"camera, no size", noSize, 1, vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 22.0f, 0.0f),
         (T - vector3(0.0f, 22.0f, 0.0f)).Length() - 1.0f, (T - vector3(0.0f, 22.0f, 0.0f)).Length() + 401.0f,
         2.0f * std::atan(1.0f / (T - vector3(0.0f, 22.0f, 0.0f)).Length())},
        {"no bounds", nullptr, 0, T + vector3(0.0f, 40.0f, 0.0f), T + vector3(0.0f, 40.0f, 0.0f), 39.0f, 441.0f,
         2.0f * std::atan(1.0f / 40.0f)},
    };
    m_Shadows.m_SavedCameraPosition = vector3(0.0f, 2.0f, 0.0f);
    // The set-up does nothing while no caster is counted, so one is needed before any case can
    // run.
    m_Shadows.m_CasterCount         = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Shadows.m_LightOverride    = c.light;
        // Set afresh for each case, and left off for the camera case so that the light comes from
        // the saved position.
        m_Shadows.m_LightOverrideSet = c.fromCamera ? 0 : 1;
        m_Shadows.SetupShadowCamera(nullptr, T, c.bounds, m_Camera, c.fromCamera);
        EXPECT_TRUE(Near(m_Shadows.m_LightPosition, c.placed, 1e-3f));
        // The caster's position is handed on unchanged, so a tolerance of 0 is right here.
        EXPECT_TRUE(Near(m_Shadows.m_LookAt, T, 0.0f));
        EXPECT_TRUE(Near(m_Shadows.m_ReferencePoint, T, 0.0f));
        EXPECT_NEAR(Fov(), c.fov, 1e-5f);
        float nearZ, farZ;
        m_Shadows.m_ShadowView.GetZLimits(nearZ, farZ);
        EXPECT_NEAR(nearZ, c.nearZ, 1e-3f);
        EXPECT_NEAR(farZ, c.farZ, 1e-3f);
        // The camera actor is moved to the light, looking at the caster.
        EXPECT_TRUE(Near(m_Camera->m_Position, c.placed, 1e-3f));
        EXPECT_TRUE(Near(m_Camera->m_LookAtPoint, T, 0.0f));
        vector3 inView;
        m_Shadows.m_ShadowView.ConvertPoint(view::VIEW, inView, view::WORLD, T);
        EXPECT_NEAR(inView.x, 0.0f, 1e-3f);
        EXPECT_NEAR(inView.y, 0.0f, 1e-3f);
    }
    // Ties the formula used in the table to a plain figure: a size of 2 seen from 40 away takes
    // about 5.72 degrees.
    EXPECT_NEAR(2.0f * std::atan(2.0f / 40.0f) / kDegree, 5.72f, 0.01f);
}

TEST_F(ShadowManagerTest, TheCasterCameraRaisesALowLightAndBringsAFarOneIn)
{
    const vector3 size[2] = {vector3(0.0f, 0.0f, 0.0f), vector3(2.0f, 2.0f, 2.0f)};
    const vector3 T(0.0f, 0.0f, 0.0f);
    m_Shadows.m_CasterCount = 1;
    m_Shadows.m_HasLight    = true;
    // 30 degrees above the horizon, 40 across: raised to the 15-degree cone.
    m_Shadows.m_Light = vector3(40.0f, 40.0f * std::tan(30.0f * kDegree), 0.0f);
    m_Shadows.SetupShadowCamera(nullptr, T, size, m_Camera, 0);
    // The caster set-up searches with a radius of 1, where the ground set-up uses 0.4.
    EXPECT_EQ(m_Shadows.m_AskedRadius, 1.0f);
    EXPECT_TRUE(Near(m_Shadows.m_LightPosition, vector3(40.0f, 40.0f / std::tan(15.0f * kDegree), 0.0f), 1e-2f));
    // Far enough that the caster takes less than a degree.
    m_Shadows.m_Light = vector3(0.0f, 1000.0f, 0.0f);
    m_Shadows.SetupShadowCamera(nullptr, T, size, m_Camera, 0);
    EXPECT_FLOAT_EQ(Fov(), kDegree);
    // From 1000 away a caster of size 2 would take about 0.23 degrees. The angle is held at one
    // degree and the light comes in to about 229, where the caster fills it.
    EXPECT_TRUE(Near(m_Shadows.m_LightPosition, vector3(0.0f, 2.0f / 0.00873f, 0.0f), 1e-2f));
}

TEST_F(ShadowManagerTest, WithoutACountedCasterTheCasterCameraChangesNothing)
{
    const vector3 size[2]     = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 1.0f, 1.0f)};
    // A position that no set-up here would produce, so any write to it shows. The caster count is
    // left at its starting value.
    m_Shadows.m_LightPosition = vector3(7.0f, 7.0f, 7.0f);
    float before;
    m_Shadows.m_ShadowView.GetXFOV(before);
    m_Shadows.SetupShadowCamera(nullptr, vector3(1.0f, 2.0f, 3.0f), size, m_Camera, 0);
    EXPECT_EQ(m_Shadows.m_LightPosition, vector3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(Fov(), before);
    // The camera actor must stay put too, since a set-up that runs moves it to the light.
    EXPECT_EQ(m_Camera->m_Position, vector3(0.0f, 2.0f, 0.0f));
}

// The passes draw, so they run on an active engine.
class ShadowPassTest : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // These settings are global and the tests switch shadows on and off, so the whole set is
        // saved here and put back in TearDown.
        m_Rendering                        = DebugSettings::Rendering;
        DebugSettings::Rendering.m_Shadows = true;
        m_Camera                           = new CCamera;
        m_Camera->SetPosition(vector3(3.0f, 4.0f, 5.0f));
        m_Camera->ObjectToWorld();
        // Render mode stays open for the length of a test; TearDown closes it before the engine is
        // taken down.
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        delete m_Camera;
        DebugSettings::Rendering = m_Rendering;
        ActiveEngine::TearDown();
    }
    void AddCaster(CMesh* mesh, const vector3& position, const CMaterialChanges* visibility = nullptr)
    {
        // The current count is the index of the free slot, so the slot is filled first and the
        // count raised last.
        castinginfo& c          = m_Shadows.m_Casters[m_Shadows.m_CasterCount];
        // Bounds, mesh and visibility list are kept as pointers, so what they point at has to
        // outlive the pass. The bounds belong to the fixture, the others to the test.
        c.m_pBounds             = m_Bounds;
        c.m_Position            = position;
        c.m_pMesh               = mesh;
        c.m_pMaterialVisibility = visibility;
        c.m_RenderMatrix.Identity();
        c.m_RenderMatrix.SetTranslation(position);
        m_Shadows.IncrementCasters();
    }

    DebugSettings::CRenderSettings m_Rendering;
    CTestShadowManager             m_Shadows;
    // Members are built in the order declared: the renderer refers to the manager's steps, and the
    // next member installs the renderer by address. Reordering them would use an object before it
    // is built.
    CStepRenderManager             m_Renderer{m_Shadows.m_Steps};
    ScopedRenderManager            m_InstalledRenderer{&m_Renderer};
    CLightManager                  m_Lights{nullptr};
    CCamera*                       m_Camera    = nullptr;
    const vector3                  m_Bounds[2] = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 2.0f, 1.0f)};
};

TEST_F(ShadowPassTest, APlayerPassWithoutACasterStillRunsAndRestoresTheCamera)
{
    const view saved = m_Camera->m_View;
    m_Shadows.CollectPlayerShadow(m_Camera, m_Lights, 0);
    // The target, the deferred pass and the return to normal drawing all happen without a caster;
    // just the garner and render steps are absent.
    EXPECT_EQ(m_Shadows.m_Steps, "target init pre deferred11 untarget begin");
    EXPECT_EQ(m_Shadows.m_Frustum, 0);
    EXPECT_EQ(m_Shadows.m_DepthMin, 1.0e9f);
    EXPECT_EQ(m_Camera->m_Position, vector3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(m_Camera->m_View.m_Orientation, saved.m_Orientation);
    EXPECT_EQ(m_Camera->m_View.m_XFOV, saved.m_XFOV);
    // The engine's active view has to be restored as well as the camera's own, or later drawing
    // would keep the light's view.
    EXPECT_EQ(ENG_GetActiveView()->m_XFOV, saved.m_XFOV);
}
TEST_F(ShadowPassTest, TheFrustumPassDrawsEveryCountedCasterWhileCollecting)
{
    CStepMesh        a(m_Shadows.m_Steps, m_Shadows), b(m_Shadows.m_Steps, m_Shadows);
    // Two materials of the first caster, one hidden and one at half visibility, to show that the
    // pass applies the changes and then undoes them.
    CMaterialChanges hidden;
    hidden.push_back({4, 0.0f});
    hidden.push_back({6, 0.5f});
    AddCaster(&a, vector3(1.0f, 0.0f, 0.0f), &hidden);
    AddCaster(&b, vector3(2.0f, 0.0f, 0.0f));
    AddCaster(nullptr, vector3(3.0f, 0.0f, 0.0f)); // no mesh: nothing drawn
    m_Shadows.CollectFrustumShadows(m_Camera, m_Lights);
    // Bounds are gathered for all three casters before the target is initialised, including the
    // one without a mesh. The first mesh's materials go to 0 and 5 tenths before it is drawn and
    // back to 10 afterwards, so the changes do not leak into later drawing.
    EXPECT_EQ(m_Shadows.m_Steps, "target garner garner garner init pre vis4=0 vis6=5 render vis4=10 vis6=10 render "
                                 "deferred11 untarget begin");
    EXPECT_EQ(m_Shadows.m_Frustum, 1);
    EXPECT_EQ(b.m_Matrix.GetTranslation(), vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Shadows.IsCollectingShadows(), 0);
    EXPECT_EQ(m_Camera->m_Position, vector3(3.0f, 4.0f, 5.0f));
}

TEST_F(ShadowPassTest, ThePlayerPassDrawsOnlyTheFirstCaster)
{
    CStepMesh a(m_Shadows.m_Steps, m_Shadows), b(m_Shadows.m_Steps, m_Shadows);
    AddCaster(&a, vector3(1.0f, 0.0f, 0.0f));
    AddCaster(&b, vector3(2.0f, 0.0f, 0.0f));
    m_Shadows.CollectPlayerShadow(m_Camera, m_Lights, 0);
    // Here the bounds are gathered after the renderer's preparation, unlike in the frustum pass,
    // and for the first caster alone. The second mesh leaves no step although it is counted.
    EXPECT_EQ(m_Shadows.m_Steps, "target init pre garner render deferred11 untarget begin");
    EXPECT_TRUE(Near(m_Shadows.m_LookAt, vector3(1.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(m_Camera->m_Position, vector3(3.0f, 4.0f, 5.0f));
}

TEST_F(ShadowPassTest, ThePassesStopWhenSwitchedOffHeldOrWithoutACamera)
{
    DebugSettings::Rendering.m_Shadows = false;
    // The hold is set while shadows are off to show which check comes first: a pass that is
    // switched off returns without counting itself as skipped.
    m_Shadows.m_Hold                   = 1;
    m_Shadows.CollectPlayerShadow(m_Camera, m_Lights, 0);
    EXPECT_EQ(m_Shadows.m_Skipped, 0);
    DebugSettings::Rendering.m_Shadows = true;
    m_Shadows.CollectFrustumShadows(m_Camera, m_Lights);
    EXPECT_EQ(m_Shadows.m_Skipped, 1);
    // A held pass returns before it marks itself as a frustum pass.
    EXPECT_EQ(m_Shadows.m_Frustum, 0);
    m_Shadows.m_Hold = 0;
    m_Shadows.CollectFrustumShadows(nullptr, m_Lights);
    // The mark is made before the camera is checked, so it changes even though a null camera stops
    // the pass before its first step.
    EXPECT_EQ(m_Shadows.m_Frustum, 1);
    EXPECT_EQ(m_Shadows.m_Steps, "");
}
} // namespace
