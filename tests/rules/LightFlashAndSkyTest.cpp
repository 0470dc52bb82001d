// The light flash (its colours, following and flicker) and the sky object
// that stays round the camera.
#include "EffectEventFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "cameras/Camera.h"
#include "data/PlainTextFileParser.h"
#include "particles/Particle.h"
#include "render/RenderManager.h"
#include "rules/LightFlash.h"
#include "rules/SkyObject.h"

namespace
{
using LightFlashTest = EffectEventTest;
using SkyObjectTest  = EffectEventTest;

// Draws as a child of the sky, noting the render flags it is drawn under.
class FlagNotingActor : public CActor
{
public:
    // The sky leaves other flags behind once its Render returns, so they have to be sampled from
    // inside a child's draw.
    void         Render() override { seen = g_pRenderManager->m_GlobalRenderFlags; }
    unsigned int seen = 0;
};

// The tolerance of 1e-5 lets callers write a colour to five decimals: 127 / 255 is 0.498039, and
// 0.49804 passes for it.
void ExpectColour(const fcolor3& c, float r, float g, float b, const char* what)
{
    EXPECT_NEAR(c.r, r, 1e-5f) << what;
    EXPECT_NEAR(c.g, g, 1e-5f) << what;
    EXPECT_NEAR(c.b, b, 1e-5f) << what;
}
} // namespace

TEST_F(LightFlashTest, KindTypeAndColoursFromBytes)
{
    CLightFlash light;
    EXPECT_EQ(light.m_Kind, 518u);
    EXPECT_TRUE(light.m_TypeFlags & 0x2000);
    // 32767 is 0x7FFF. The lowest byte is red, 0xFF / 255 = 1; the next is green, 0x7F / 255 =
    // 0.49804; the third is blue, here 0.
    light.SetLightColor(32767);
    ExpectColour(light.m_Color, 1.0f, 0.49804f, 0.0f, "7FFF");
    light.SetSpecularColor(33023);
    ExpectColour(light.m_Specular, 1.0f, 0.50196f, 0.0f, "80FF specular");
    // With three different bytes the order shows: 0x40 goes to red, 0x80 to green and 0xFF to
    // blue, while 0x10 changes nothing.
    light.SetLightColor(0x10FF8040);
    ExpectColour(light.m_Color, 64.0f / 255.0f, 128.0f / 255.0f, 1.0f, "top byte ignored");
    // The intensity multiplies both colours already set, so it comes after them here: red goes
    // from 64 / 255 to 32 / 255, and specular green from 0.50196 to 0.25098.
    light.SetIntensity(0.5f);
    EXPECT_FLOAT_EQ(light.m_Strength, 0.5f);
    ExpectColour(light.m_Color, 32.0f / 255.0f, 64.0f / 255.0f, 0.5f, "scaled");
    ExpectColour(light.m_Specular, 0.5f, 0.25098f, 0.0f, "specular scaled");
    light.SetRadius(3.0f);
    EXPECT_FLOAT_EQ(light.m_Scale.y, 3.0f);
    EXPECT_FLOAT_EQ(light.m_Radius, 3.0f);
}

// The thresholds fit n x 0.1 x 0.9^(n-1), n being the number of the toggle: 0.1, 2 x 0.09 = 0.18,
// 3 x 0.081 = 0.243 and 4 x 0.0729 = 0.2916.
TEST_F(LightFlashTest, FlickerTogglesAtShrinkingIntervalsThenStays)
{
    auto* light              = new CLightFlash;
    // One flicker is two toggles, out and back on, so a count of 2 stops at four toggles with the
    // light showing.
    light->m_FlickerCount    = 2;
    light->m_FlickerInterval = 0.1f;
    light->SetRadius(2.0f);
    m_Level.SpawnActor(light, nullptr);
    // Times just short of and just past each threshold: 0.1, 0.18, 0.243, 0.2916.
    const struct
    {
        float t;
        int   toggles;
    } steps[] = {{0.099f, 0}, {0.101f, 1},  {0.179f, 1},  {0.181f, 2}, {0.242f, 2},
                 {0.244f, 3}, {0.2914f, 3}, {0.2918f, 4}, {5.0f, 4}};
    float now = 0.0f;
    for (const auto& s : steps)
    {
        // Update takes the time passed, not the time of day, so each step hands over the
        // difference from the one before. The last step jumps from 0.2918 to 5 s and must add no
        // toggle.
        light->Update(s.t - now);
        now = s.t;
        EXPECT_EQ(light->m_FlickersDone, s.toggles) << s.t;
        // After an odd number of toggles the light is out: the x scale is 0 while y keeps the
        // radius. After an even number x is back at 2.
        EXPECT_FLOAT_EQ(light->m_Scale.x, s.toggles % 2 ? 0.0f : 2.0f) << s.t;
        EXPECT_FLOAT_EQ(light->m_Scale.y, 2.0f) << s.t;
    }
    EXPECT_FALSE(light->HasEnded()) << "duration 0 has no limit";
}

TEST_F(LightFlashTest, FollowsAnActorOrAParticleAndEndsWithIt)
{
    auto* carrier            = Add<CActor>();
    carrier->m_Position      = vector3(1.0f, 2.0f, 3.0f);
    auto* onActor            = new CLightFlash;
    onActor->m_Follow        = 1;
    onActor->m_FollowedActor = carrier;
    onActor->m_Duration      = 0.5f;
    m_Level.SpawnActor(onActor, nullptr);
    onActor->Update(0.1f);
    EXPECT_FLOAT_EQ(onActor->m_Position.z, 3.0f);
    carrier->End();
    // Only 0.2 s of the 0.5 s duration have passed here, so it is the carrier's end that ends the
    // light, not its own time.
    onActor->Update(0.1f);
    EXPECT_TRUE(onActor->HasEnded());

    CParticle spark;
    // The particle is a plain local that no emitter started, so it is marked alive by hand. This
    // flash is given no duration, which leaves Kill as the cause of its end.
    spark.m_Flags                   = CParticle::PF_ALIVE;
    spark.m_Position                = vector3(4.0f, 5.0f, 6.0f);
    auto* onParticle                = new CLightFlash;
    onParticle->m_Follow            = 1;
    onParticle->m_pFollowedParticle = &spark;
    m_Level.SpawnActor(onParticle, nullptr);
    onParticle->Update(0.1f);
    EXPECT_FLOAT_EQ(onParticle->m_Position.x, 4.0f);
    spark.Kill();
    onParticle->Update(0.1f);
    EXPECT_TRUE(onParticle->HasEnded());

    auto* timed       = new CLightFlash;
    timed->m_Duration = 0.5f;
    m_Level.SpawnActor(timed, nullptr);
    timed->Update(0.3f);
    EXPECT_FALSE(timed->HasEnded());
    // The two updates add up to 0.6 s, past the duration of 0.5 s; the first alone, at 0.3 s, was
    // short of it.
    timed->Update(0.3f);
    EXPECT_TRUE(timed->HasEnded());
    // The ended flashes are taken out while spark, the local one of them was pointed at, is still
    // in scope.
    m_Level.RemoveEndingActors();
}

TEST_F(LightFlashTest, FollowsTheHotPointItsSetUpFinds)
{
    CActorTypeInfo gunType; // outlives the level's actors
    gunType.m_pHotPoints = new CHotPoints;
    for (const char* name : {"grip", "Muzzle"})
    {
        CHotPoint* h  = new CHotPoint;
        h->m_Name     = name;
        h->m_Position = vector3(0.0f, 1.0f, 0.0f);
        gunType.m_pHotPoints->Add(h);
    }
    auto* gun = Add<CActor>();
    gun->SetActorTypeInfo(&gunType);
    gun->SetPosition(vector3(2.0f, 0.0f, 0.0f));
    auto* light            = new CLightFlash;
    light->m_Follow        = 1;
    light->m_FollowedActor = gun;
    // The name differs from the hot point's "Muzzle" in case, and still has to match. It is set
    // before spawning, because the set-up is what turns it into an index.
    light->m_HotPointName  = "muzzle";
    m_Level.SpawnActor(light, nullptr);
    // Muzzle was added second, so its index is 1; a search that merely fell back to the first
    // point would give 0.
    EXPECT_EQ(light->m_HotPointIndex, 1);
    light->Update(0.1f);
    // The gun's position (2, 0, 0) plus the hot point's offset (0, 1, 0) gives (2, 1, 0).
    EXPECT_FLOAT_EQ(light->m_Position.x, 2.0f);
    EXPECT_FLOAT_EQ(light->m_Position.y, 1.0f);
    // gunType is a local and goes before the fixture's level does, so the gun that points to it
    // has to be deleted here.
    m_Level.DeleteActors();
}

TEST_F(SkyObjectTest, RenderOrderFromTheSettingsLowByte)
{
    // The order is the low byte of the setting less 128. 384 is 0x180, whose low byte is 128,
    // giving 0; 100 gives -28; with no setting the byte counts as 0, giving -128.
    const struct
    {
        const char* text;
        int         order;
    } cases[] = {{"", -128}, {"*SkyR = 128", 0}, {"*SkyR = 255", 127}, {"*SkyR = 384", 0}, {"*SkyR = 100", -28}};
    for (const auto& c : cases)
    {
        auto*                sky  = new CSkyObject;
        // X stands in front of each case, so the parser has a property to deliver even where SkyR
        // is left out.
        std::string          text = std::string("*X = 1 ") + c.text;
        CPlainTextFileParser parser;
        parser.Load(text.data(), int(text.size()));
        while (parser.GetNext())
            EXPECT_TRUE(sky->ParseProperty(parser)) << c.text;
        m_Level.SpawnActor(sky, nullptr);
        EXPECT_EQ(sky->m_RenderOrder, c.order) << c.text;
        EXPECT_FLOAT_EQ(sky->m_X, 1.0f);
    }
}

TEST_F(SkyObjectTest, StaysAtTheCameraAndDrawsUnderItsRenderFlags)
{
    CRenderManager      renderer;
    ScopedRenderManager installed(&renderer);
    auto*               camera = new CCamera;
    m_Level.AddActor(camera, nullptr);
    m_Level.AddCamera(camera);
    m_Level.m_pCurrentCamera = camera;
    camera->SetPosition(vector3(10.0f, 20.0f, 30.0f));
    // The shake has to move the sky as well, or the sky would shift against the view. In x that
    // makes 10 + 0.5 + 1 = 11.5, the camera, its shake and the sky's own offset.
    camera->m_EyeShake = vector3(0.5f, 0.0f, 0.0f);
    auto* sky          = new CSkyObject;
    sky->m_X           = 1.0f;
    sky->m_Y           = -2.0f;
    m_Level.SpawnActor(sky, nullptr);
    auto* child = new FlagNotingActor;
    m_Level.AddActor(child, nullptr);
    sky->AddChild(child);
    // No Update is called: drawing alone puts the sky at the camera, so it cannot lag a frame
    // behind.
    sky->Render();
    EXPECT_FLOAT_EQ(sky->m_Position.x, 11.5f);
    EXPECT_FLOAT_EQ(sky->m_Position.y, 18.0f);
    EXPECT_FLOAT_EQ(sky->m_Position.z, 30.0f);
    // Of bits 16 to 18 the child sees 16 and 18 set. After the sky is drawn 16 and 17 are set
    // instead, so its flags do not leak into later draws.
    EXPECT_EQ(child->seen & 0x70000u, 0x50000u);
    EXPECT_EQ(renderer.m_GlobalRenderFlags & 0x70000u, 0x30000u);
    m_Level.RemoveCamera(camera);
}
