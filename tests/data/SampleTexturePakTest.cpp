// The sample disc's texture PAK, built from its PNG sources as `datatool disc`
// builds it, loaded through the texture manager and drawn.
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "lib/ImageWriter.h"
#include "lib/PakWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstdlib>
#include <filesystem>

namespace
{
const u32 MODE_2D_TEXTURE = 0x5555333;

class SampleTextures : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        CGameEngineResources::Install();
        InstallResourceManagers();
    }
    void TearDown() override
    {
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        ActiveEngine::TearDown();
    }
    static std::string Source(const std::string& rel)
    {
        const char* root = std::getenv("CORVANE_SOURCE_DIR");
        return std::string(root ? root : ".") + "/sample/" + rel;
    }
    TempDir m_Dir;
};

unsigned Modulated(const color& s)
{
    // White halves to 127 in the GS's modulate, which keeps 127/128; the
    // texture holds the picture's alpha on the GS's scale.
    return (u32)(s.r * 127 >> 7) | (u32)(s.g * 127 >> 7) << 8 | (u32)(s.b * 127 >> 7) << 16 |
           (u32)(IMG_AlphaToGs(s.a) * 127 >> 7) << 24;
}
} // namespace

TEST_F(SampleTextures, TexturesOfTheSamplePakAreRegisteredAndDrawn)
{
    std::vector<u8> pak;
    std::string     error;
    ASSERT_TRUE(
        TOOLS_TexturePakFromFolder(Source("Data/Textures/Sample.tpk"), "Data/Textures", ImageOptions(), pak, error))
        << error;
    // PAKs are opened by their cleaned (lower-case) name; the host folder
    // tells case apart.
    std::filesystem::create_directories(m_Dir / "data/textures");
    ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/textures/sample.tpk", pak.data(), pak.size()));

    CTextureResourceManager& m = *gTextureResourceManager;
    CPAKFileData*            p = m.LoadResourcePakFile((char*)"Data/Textures/Sample.tpk", 0, nullptr, 0);
    ASSERT_NE(p, nullptr);
    t_TextureResHandle checker = g_pEngineResourceManager->LoadTexture("Data/Textures/Checker.png");
    t_TextureResHandle ring    = g_pEngineResourceManager->LoadTexture("data\\textures\\ring.png");
    const x_bitmap*    tex[2]  = {(const x_bitmap*)g_pEngineResourceManager->GetPtr(checker),
                                  (const x_bitmap*)g_pEngineResourceManager->GetPtr(ring)};
    ImagePixels        src[2];
    ASSERT_TRUE(IMG_ReadPicture(Source("Data/Textures/Sample.tpk/Checker.png"), src[0], error)) << error;
    ASSERT_TRUE(IMG_ReadPicture(Source("Data/Textures/Sample.tpk/Ring.png"), src[1], error)) << error;

    const int drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(MODE_2D_TEXTURE);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(tex[i], nullptr);
        ASSERT_TRUE(VRAM_IsActivatable(*tex[i])) << i;
        DRAW_SetTexture(tex[i]);
        // Shifted by half a texel, every pixel takes exactly one texel.
        const f32 h = 0.5f / 32;
        DRAW_SpriteUV(100.0f + 50 * i, 80, 0, 32, 32, h, h, 1 + h, 1 + h, color(255, 255, 255, 255));
    }
    ENG_EndRenderMode();
    ENG_PageFlip();
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                ASSERT_EQ(Pixel(drawn, 100 + 50 * i + x, 80 + y), Modulated(src[i].pixels[(size_t)y * 32 + x]))
                    << "texture " << i << " at " << x << "," << y;
}
