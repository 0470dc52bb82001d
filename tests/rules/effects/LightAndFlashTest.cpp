// The camera accent light's placement and colours, the actor flasher's
// phases, materials and refusals, and the billboard's turn to the camera.
#include "LevelEffectsFixture.h"
#include "ai/BillboardAI.h"
#include "cameras/Camera.h"
#include "render/Geometry.h"
#include "rules/AccentLight.h"
#include "rules/ActorFlasher.h"
#include "rules/FlashModelFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
class AccentLightTest : public LevelEffectsTest
{
protected:
    // The level's list holds the address of m_Camera, which is destroyed before the base fixture's
    // level, so the list is emptied here first.
    ~AccentLightTest() override { m_Level.m_Cameras.clear(); }
    // The properties are read before Setup, so that what is worked out from them, such as the
    // placement offset, sees the values in the text. A property the reader refuses fails the test
    // here.
    CAccentLight* Light(const std::string& text)
    {
        auto* light = static_cast<CAccentLight*>(CAccentLight::Make());
        m_Level.AddActor(light, nullptr);
        EXPECT_TRUE(Read(*light, text));
        light->Setup();
        return light;
    }
    CCamera m_Camera;
};

// Compares each axis to within 0.001, as a turn by a float pi leaves small remainders on offsets
// of several hundred units.
void ExpectNear(const vector3& got, const vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST_F(AccentLightTest, StandsFarOutAlongTheCameraTurnedOffset)
{
    CAccentLight* light =
        Light("*CameraOffsetX = 3 *CameraOffsetZ = 4 *LightColor = 4227327 *SpecularColor = 16711680 *l_i = 0.5");
    EXPECT_EQ(light->m_Kind, CLight::KIND_STATIC | CLight::KIND_ACCENT);
    EXPECT_NE(light->m_TypeFlags & 0x2000, 0);
    // The offset (3, 0, 4) has length 5, so it is kept as the unit vector (0.6, 0, 0.8); the
    // placement is 1000 times that, (600, 0, 800).
    ExpectNear(light->m_CameraOffset, vector3(0.6f, 0.0f, 0.8f));
    ExpectNear(light->m_PlacementOffset, vector3(600.0f, 0.0f, 800.0f));
    EXPECT_FLOAT_EQ(light->m_Scale.x, 1000000.0f);
    // 0x4080FF and 0xFF0000 as 0xBBGGRR: red in the low byte.
    EXPECT_FLOAT_EQ(light->m_Color.r, 1.0f);
    EXPECT_NEAR(light->m_Color.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(light->m_Color.b, 64.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(light->m_Specular.b, 1.0f);
    // The effective colour is the light's colour times l_i: 1.0 * 0.5.
    EXPECT_FLOAT_EQ(light->m_EffectiveColor.r, 0.5f);
    EXPECT_TRUE(Warnings().empty());

    // Without camera 0 nothing moves.
    light->SetPosition(1.0f, 2.0f, 3.0f);
    light->Update(0.1f);
    ExpectNear(light->m_Position, vector3(1.0f, 2.0f, 3.0f));

    // A camera at (10, 0, 0) turned half round about y: the offset turns
    // with it.
    m_Camera.SetPosition(10.0f, 0.0f, 0.0f);
    // Half a turn about y negates x and z, so (600, 0, 800) becomes (-600, 0, -800) before the
    // camera's position is added, which gives x = -590.
    m_Camera.SetRotations(0.0f, X_PI, 0.0f);
    m_Level.m_Cameras.push_back(&m_Camera);
    light->Update(0.1f);
    ExpectNear(light->m_Position, vector3(10.0f - 600.0f, 0.0f, -800.0f));
}

TEST_F(AccentLightTest, AShortOffsetWarnsAndIsKept)
{
    // An offset of length 0.01 is not scaled to unit length as a longer one is. It stays as read,
    // and the placement is still 1000 times it: 10 along z.
    CAccentLight* light = Light("*CameraOffsetZ = 0.01");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Accent light offset too small."});
    ExpectNear(light->m_CameraOffset, vector3(0.0f, 0.0f, 0.01f));
    ExpectNear(light->m_PlacementOffset, vector3(0.0f, 0.0f, 10.0f));
}

class FlasherTest : public LevelEffectsTest
{
protected:
    // Gives the actor a geometry whose mesh is static, the type Flash asks for by default. m_Mesh
    // stays as a plain pointer so that the tests can read which material the flash has put on it.
    FlasherTest()
    {
        m_Geometry     = new CGeometry(m_Actor, "actor.geo", nullptr, 1);
        m_Mesh         = new FlashModelMesh(3);
        m_Mesh->m_Type = CMesh::TYPE_STATIC;
        m_Geometry->ReplaceMesh(m_Mesh);
        m_Actor->SetGeometry(m_Geometry);
    }
    // A count of -1 flashes without end. A material of -1 forces the flash material on the whole
    // mesh, while any other number replaces just that material.
    CActorFlasher* Flash(CActorFlasher::ColorType color, float on, float off, int count, int material = -1,
                         CMesh::MeshType type = CMesh::TYPE_STATIC)
    {
        return CActorFlasher::AddFlash(*m_Actor, new CActorFlasher(color, on, off, count, type, material));
    }
    // The flash shown after each of N updates of DT (-1 while the own
    // material shows), and whether it has ended.
    std::vector<int> Run(CActorFlasher& flash, float dt, int n)
    {
        m_Level.m_ScaledFrameTime = dt;
        std::vector<int> shown;
        // Stops as soon as the flash has ended, so the result can be shorter than n; its last
        // entry then comes from the update that ended the flash.
        for (int i = 0; i < n && !flash.HasEnded(); ++i)
        {
            flash.Update(*m_Actor, 99.0f); // the level's frame time counts, not this
            shown.push_back(m_Mesh->m_ForcedMaterial);
        }
        return shown;
    }

    // Serves material 40 as the static white flash for the fixture's lifetime. No other colour or
    // mesh type gets a model here, which the refusal test relies on.
    FlashModelFixture m_White{CActorFlasher::m_FlashStaticMaterial[CActorFlasher::COLOR_WHITE], 40};
    CActor*           m_Actor = Add<CActor>("crate");
    CGeometry*        m_Geometry;
    FlashModelMesh*   m_Mesh;
};

TEST_F(FlasherTest, FlashesOnAtOnceForItsCountAndEndsWithTheOwnMaterial)
{
    CActorFlasher* once = Flash(CActorFlasher::COLOR_WHITE, 0.5f, 0.5f, 1);
    // 0.5 s on at 0.125 s a step shows the flash for four updates. The fifth ends it and restores
    // the own material, without waiting out the off time after the last flash.
    EXPECT_EQ(Run(*once, 0.125f, 10), (std::vector<int>{40, 40, 40, 40, -1}));
    EXPECT_TRUE(once->HasEnded());

    CActorFlasher* twice = Flash(CActorFlasher::COLOR_WHITE, 0.25f, 0.5f, 2);
    // Two updates on (0.25 s), four off (0.5 s), two on again, and the ninth ends it.
    EXPECT_EQ(Run(*twice, 0.125f, 20), (std::vector<int>{40, 40, -1, -1, -1, -1, 40, 40, -1}));
    EXPECT_TRUE(twice->HasEnded());

    CActorFlasher*         ever  = Flash(CActorFlasher::COLOR_WHITE, 0.25f, 0.25f, -1);
    const std::vector<int> shown = Run(*ever, 0.125f, 40);
    EXPECT_EQ(shown.size(), 40u);
    // Each cycle is two updates on and two off, so 40 updates hold ten cycles and show the flash
    // 20 times.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 40), 20);
    EXPECT_FALSE(ever->HasEnded());

    char summary[16];
    ever->Summarize(summary, sizeof summary);
    EXPECT_STREQ(summary, "Flash");
}

TEST_F(FlasherTest, OneMaterialIsSubstitutedAndPutBack)
{
    // With material 3 named, the flash goes through the mesh's substitution table and the forced
    // material stays at -1.
    CActorFlasher* flash = Flash(CActorFlasher::COLOR_WHITE, 0.25f, 0.25f, 1, 3);
    Run(*flash, 0.125f, 1);
    ASSERT_NE(m_Mesh->m_pSubstitutions, nullptr);
    EXPECT_EQ(m_Mesh->m_pSubstitutions[0].m_Source, 3);
    EXPECT_EQ(m_Mesh->m_pSubstitutions[0].m_Replacement, 40);
    EXPECT_EQ(m_Mesh->m_ForcedMaterial, -1);
    // One of the two updates of on time has already run, so five more are enough to end the flash;
    // its table slot is then emptied, with source -1, and substitution is switched off.
    Run(*flash, 0.125f, 5);
    EXPECT_TRUE(flash->HasEnded());
    EXPECT_EQ(m_Mesh->m_pSubstitutions[0].m_Source, -1);
    EXPECT_EQ(m_Mesh->m_SubstitutionsActive, 0);
}

TEST_F(FlasherTest, RefusedFlashesWarnEndAndLeaveTheActorAlone)
{
    // Three ways to be refused: a colour past the last one, a colour whose model cannot be loaded,
    // and a mesh type that has no flash model.
    struct
    {
        CActorFlasher::ColorType color;
        CMesh::MeshType          type;
        const char*              warning;
    } cases[] = {
        {CActorFlasher::ColorType(2), CMesh::TYPE_STATIC, "Color for flash out of range : 2 (mesh type 1)"},
        {CActorFlasher::COLOR_RED, CMesh::TYPE_STATIC, "Unable to load flashing model file for CActorFlasher behavior"},
        {CActorFlasher::COLOR_WHITE, CMesh::TYPE_WATER,
         "Unable to load flashing model file for CActorFlasher behavior"},
    };
    for (const auto& c : cases)
    {
        // A refused flash is still created and added to the actor, only already ended, so the
        // pointer can be read until the actor's next update.
        CActorFlasher* flash = Flash(c.color, 0.25f, 0.25f, 1, -1, c.type);
        EXPECT_TRUE(flash->HasEnded()) << c.warning;
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
    }
    m_Actor->Update(0.1f); // ended flashers go at the next walk
    EXPECT_EQ(m_Actor->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorFlasher::m_Id), nullptr);
    EXPECT_EQ(m_Mesh->m_ForcedMaterial, -1);
}

TEST_F(FlasherTest, AModelWhoseMeshHasNoMaterialIsNotLoaded)
{
    // The model loads but its mesh names no material (-1), so the entry refuses it and its index
    // stays at -2, the mark of an entry with no material.
    FlashModelFixture                  empty(CActorFlasher::m_FlashDynamicMaterial[CActorFlasher::COLOR_RED], -1);
    CActorFlasher::FlashMaterialIndex& entry = CActorFlasher::m_FlashDynamicMaterial[CActorFlasher::COLOR_RED];
    EXPECT_FALSE(entry.TakeMaterialIndexFromModelFile("$\\Data\\Actors\\Flash\\Red_Flash.atf"));
    EXPECT_EQ(entry.m_MaterialIndex, -2);
    EXPECT_TRUE(Flash(CActorFlasher::COLOR_RED, 0.25f, 0.25f, 1, -1, CMesh::TYPE_DYNAMIC)->HasEnded());
    // Reading the warnings also forgets them, which drops the one from the refused flash above.
    Warnings();

    // Remove deletes the models and empties every entry.
    CActorFlasher::Remove();
    EXPECT_EQ(entry.m_pModel, nullptr);
    EXPECT_EQ(CActorFlasher::m_FlashStaticMaterial[0].m_MaterialIndex, -2);
    // Static meshes take their flash from an .mtf model and dynamic ones from an .atf; a type with
    // neither gets a null name.
    EXPECT_STREQ(CActorFlasher::GetFlashMaterialFilename(CMesh::TYPE_STATIC, CActorFlasher::COLOR_RED),
                 "$\\Data\\Actors\\Flash\\Red_Flash.mtf");
    EXPECT_STREQ(CActorFlasher::GetFlashMaterialFilename(CMesh::TYPE_DYNAMIC, CActorFlasher::COLOR_WHITE),
                 "$\\Data\\Actors\\Flash\\White_Flash.atf");
    EXPECT_EQ(CActorFlasher::GetFlashMaterialFilename(CMesh::TYPE_NONE, CActorFlasher::COLOR_WHITE), nullptr);
}

TEST_F(LevelEffectsTest, ABillboardFacesTheCameraOnlyWhenDrawn)
{
    CCamera camera;
    // The camera is pitched and rolled as well, to show that the board follows its yaw alone and
    // sets its own pitch and roll to 0.
    camera.SetRotations(0.3f, 0.0f, 0.2f);
    auto* board = Add<CBillboardAI>();
    EXPECT_TRUE(
        CActor::dynamic_cast_type_is_in_hierarchy(&CCorvaneActor::m_dynamic_cast_info, board->dynamic_cast_info()));
    board->SetRotations(0.5f, 1.0f, 0.25f);
    m_Level.m_pCurrentCamera = &camera;
    // Update leaves the rotation as it was; the turn is made in Render, from the level's current
    // camera.
    board->Update(0.1f);
    radian3 r;
    board->GetRotations(&r);
    EXPECT_FLOAT_EQ(r.yaw, 1.0f); // not drawn yet
    board->Render();
    board->GetRotations(&r);
    EXPECT_FLOAT_EQ(r.pitch, 0.0f);
    // Facing the camera means its yaw less pi. The remainder folds whole turns away, so a yaw of
    // pi and one of -pi both pass.
    EXPECT_NEAR(std::remainder(r.yaw + X_PI, 2.0f * X_PI), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.roll, 0.0f);
    // A yaw of 2 must leave the board at 2 - pi, about -1.14, so every Render turns it afresh.
    camera.SetRotations(0.0f, 2.0f, 0.0f);
    board->Render();
    board->GetRotations(&r);
    EXPECT_NEAR(std::remainder(r.yaw - (2.0f - X_PI), 2.0f * X_PI), 0.0f, 1e-5f);
    // The camera is local to this test and the level outlives it, so the pointer is cleared before
    // the camera goes.
    m_Level.m_pCurrentCamera = nullptr;
}
} // namespace
