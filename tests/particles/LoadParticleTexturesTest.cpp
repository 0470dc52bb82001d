/*
 * Checks how the particle loader finds, loads, shares and releases the artwork that definitions
 * name: numbered texture sets, swoosh textures, meshes and displacement grids. A definition goes
 * to LoadParticleTextures or LoadPartDefTextures; the loader turns each numbered image into a
 * material, appends its index to m_Textures and writes the first index, frame count and flags back
 * into the definition. Sets and meshes are remembered by file name in the loader, so the order of
 * loads within a test matters. The last test follows sample files from the pack through the loaded
 * effect to the packet in the display list.
 */
#include "base/x_bitmap.h"
#include "data/TreeFile.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "lib/DisplacementWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/ParticleCompiler.h"
#include "lib/ToolsCommon.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/Swoosh.h"
#include "ps2render/particles/ParticleRenderHelper.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "render/Geometry.h"
#include "render/MaterialFixture.h"
#include "support/ScopedGlobals.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <string>

namespace
{
// Owns the definitions a test makes. The loaders are locals of the test bodies and go before the
// fixture does, so no definition is freed while a loader that worked on it still lives.
class ParticleTextures : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        Defaults();
    }
    // The numbered textures of a set (stem and extension), each with its
    // "x" file.
    void Numbered(const std::string& stem, const std::string& extension, std::initializer_list<int> numbers)
    {
        for (int n : numbers)
        {
            // Three digits with leading zeros: fx\smoke, 2 and .tga give fx\smoke002.tga. Eight
            // bytes hold seven characters and the end mark, and snprintf cuts what is longer.
            char digits[8];
            std::snprintf(digits, sizeof digits, "%03d", n);
            Image(stem + digits + extension);
        }
    }
    // The returned pointer stays good when later calls make the vector grow, as the vector moves
    // its unique_ptrs and not the definitions.
    CPartDef* Def(const char* name, int firstFrame, int frames)
    {
        CPartDef* d         = new CPartDef(name);
        d->m_FirstFrame     = firstFrame;
        d->m_AnimFrameCount = frames;
        m_Defs.emplace_back(d);
        return d;
    }
    std::vector<std::unique_ptr<CPartDef>> m_Defs;
};
} // namespace

TEST_F(ParticleTextures, ASetLoadsOnceAndIsSharedByLaterDefinitions)
{
    Numbered("fx\\smoke", ".tga", {1, 2, 3});
    CLoadParticle loader;
    CPartDef*     first = Def("puff", 0, 3);
    int           count = 0;
    ASSERT_EQ(loader.LoadPartDefTextures("fx\\smoke.tga", count, first), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(loader.m_Textures.size(), 3u);
    // The set's name without a number gives the count of its textures; a numbered name gives one
    // texture's place in m_Textures, or -1 when there is none.
    EXPECT_EQ(loader.FindTexSet("fx\\smoke.tga"), 3);
    EXPECT_EQ(loader.FindTexSetNumList("fx\\smoke002.tga"), first->m_FirstTextureIndex + 1);
    EXPECT_EQ(loader.FindTexSetNumList("fx\\smoke004.tga"), -1);
    for (int material : loader.m_Textures)
        EXPECT_GE(material, 0);

    CPartDef* second = Def("cloud", 0, 1);
    int       again  = 0;
    ASSERT_EQ(loader.LoadPartDefTextures("fx\\smoke.tga", again, second), 1);
    EXPECT_EQ(again, 3);
    EXPECT_EQ(loader.m_Textures.size(), 3u); // nothing loaded again
    // The second definition starts at the entry the first load made for number 1, so both draw
    // from the same run of m_Textures.
    EXPECT_EQ(second->m_FirstTextureIndex, loader.FindTexSetNumList("fx\\smoke001.tga"));

    unsigned int mesh = 1, texture = 0, animation = 1;
    loader.GetResourceUse(&mesh, &texture, &animation);
    EXPECT_EQ(mesh, 0u);
    EXPECT_EQ(animation, 0u);
    unsigned int expected = 0;
    // The shared set has one run of entries in m_Textures, so its three textures count once
    // although two definitions use them.
    for (int material : loader.m_Textures)
        expected += m_Manager->GetTextureSize(material);
    EXPECT_EQ(texture, expected);
    EXPECT_GT(texture, 0u);
}

TEST_F(ParticleTextures, FramesFixTheCountAndMissingTexturesHideTheDefinition)
{
    Numbered("fx\\spark", ".tga", {1, 2, 3});
    Numbered("fx\\two", ".tga", {1, 2});
    Numbered("fx\\four", ".tga", {1, 2, 3, 4});
    CLoadParticle loader;

    // Four frames a texture and no count: three textures give 12 frames.
    CPartDef* spark = Def("spark", 0, 0);
    spark->SetFramesPerTexture(4);
    spark->m_TextureSet = "fx\\spark.tga";
    // A frame count of 0 is filled in from the set: 3 textures * 4 frames = 12.
    ASSERT_EQ(loader.LoadParticleTextures(spark), 1);
    EXPECT_EQ(spark->m_AnimFrameCount, 12);
    EXPECT_FALSE(spark->Flag(CPartDef::PDF_INVISIBLE));

    struct Case
    {
        const char* set;
        int         frames;
        bool        hidden;
        int         result;
    };
    // Five frames at one a texture ask for five textures. Two present hide the definition while
    // the load still returns 1; four present are accepted; none hides it and returns 0. The last
    // row has no frame count of its own, so nothing is reported missing.
    for (const Case& c : {Case{"fx\\two.tga", 5, true, 1}, Case{"fx\\four.tga", 5, false, 1},
                          Case{"fx\\none.tga", 5, true, 0}, Case{"fx\\four.tga", 0, false, 1}})
    {
        MaterialPrinted().clear();
        CPartDef* d = Def(c.set, 0, c.frames);
        d->SetFramesPerTexture(1);
        int count = 0;
        EXPECT_EQ(loader.LoadPartDefTextures(c.set, count, d), c.result) << c.set;
        EXPECT_EQ(d->Flag(CPartDef::PDF_INVISIBLE), c.hidden) << c.set;
        EXPECT_EQ(d->Flag(CPartDef::PDF_TEXTURES_MISSING), c.hidden) << c.set;
        EXPECT_EQ(Count("Missing texture["), c.hidden ? 1 : 0) << c.set;
    }
    MaterialPrinted().clear();
    CPartDef* d     = Def("late", 0, 5);
    int       count = 0;
    loader.LoadPartDefTextures("fx\\two.tga", count, d);
    EXPECT_EQ(Count("Missing texture[fx\\two003.tgax] for particle"), 0); // loaded before: no scan, no warning

    // A grid of zero frames counts one frame a texture.
    CPartDef* flat       = Def("flat", 0, 2);
    flat->m_FramesPerRow = 0;
    flat->m_TextureSet   = "fx\\four.tga";
    EXPECT_EQ(loader.LoadParticleTextures(flat), 1);
    EXPECT_FALSE(flat->Flag(CPartDef::PDF_INVISIBLE));
}

TEST_F(ParticleTextures, SwooshTexturesByMaskAndTheDestructorReleasesEverything)
{
    Numbered("fx\\trail", ".tga", {1, 2, 3, 5});
    CSwooshManager   swooshes;
    // Kept outside the block so that the indices outlive the loader, whose destructor runs at the
    // closing brace.
    std::vector<int> materials;
    {
        CLoadParticle      loader("$\\", &swooshes, nullptr);
        CSwooshDefinition* masked = swooshes.AddSwooshDefinition();
        std::strcpy(masked->m_Name, "masked");
        std::strcpy(masked->m_TextureName, "fx\\trail.tga");
        // Bit n - 1 stands for number n: 0x5 has bits 0 and 2 set. Number 2 exists and is left
        // out, and number 5 is not asked for.
        masked->m_TextureBitset[0] = 0x5; // numbers 1 and 3
        CPartDef* d                = Def("trail", 0, 1);
        d->m_Flags |= CPartDef::PDF_INVISIBLE;
        d->m_SwooshName = "masked";
        // The definition is invisible and has no texture set, yet the swoosh it names still gets
        // its textures.
        ASSERT_EQ(loader.LoadParticleTextures(d), 1);
        EXPECT_EQ(masked->m_TextureCount, 2);
        EXPECT_EQ(loader.FindTexSetNumList("fx\\trail001.tga"), 0);
        EXPECT_EQ(loader.FindTexSetNumList("fx\\trail002.tga"), 1); // number 3, keyed by the count
        int base = -1;
        EXPECT_EQ(masked->GetTextureFirstHandleIndexMap(nullptr, base), 1);
        EXPECT_EQ(base, 0);

        // A zero mask loads every number present, past the gap.
        CSwooshDefinition all;
        std::strcpy(all.m_TextureName, "fx\\trail2.tga");
        Numbered("fx\\trail2", ".tga", {1, 2, 4});
        int count = 0;
        EXPECT_EQ(loader.LoadSwooshTextures("fx\\trail2.tga", count, &all), 1);
        EXPECT_EQ(count, 3);

        // Untextured and unknown swooshes.
        CSwooshDefinition* bare = swooshes.AddSwooshDefinition();
        std::strcpy(bare->m_Name, "bare");
        bare->m_TexType      = 2;
        bare->m_TextureCount = 9;
        d->m_SwooshName      = "bare";
        EXPECT_EQ(loader.LoadParticleTextures(d), 1);
        EXPECT_EQ(bare->m_TextureCount, 0);
        // A swoosh name the manager does not know fails the load, unlike an untextured one.
        d->m_SwooshName = "nowhere";
        EXPECT_EQ(loader.LoadParticleTextures(d), 0);
        materials = loader.m_Textures;
        for (int material : materials)
            EXPECT_EQ(m_Manager->GetMaterial(material)->m_KillPageFlip, -1);
    }
    // Every material the loader made is on its way out.
    ASSERT_EQ(materials.size(), 5u);
    // Two masked textures and three of trail2 make five. Their materials can still be fetched once
    // the loader has gone: a release shows as m_KillPageFlip leaving -1, not as a material that
    // has vanished.
    for (int material : materials)
        EXPECT_NE(m_Manager->GetMaterial(material)->m_KillPageFlip, -1);
}

TEST(ParticleDisplacement, AV8U8TextureBecomesAGridOfScreenOffsets)
{
    // U = x - 32 and V = y - 32 at every pixel of a 64 x 64 image.
    std::vector<unsigned char> pixels(64 * 64 * 2);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            pixels[(y * 64 + x) * 2]     = (unsigned char)(signed char)(x - 32);
            pixels[(y * 64 + x) * 2 + 1] = (unsigned char)(signed char)(y - 32);
        }
    // The conversion writes its floats over the pixels, so the originals are kept to compare the
    // untouched rest with.
    const std::vector<unsigned char> source = pixels;
    V8U8TextureOffsetToVertexOffset(pixels.data(), 64, 64, 10, 9);
    float grid[10 * 9 * 2];
    std::memcpy(grid, pixels.data(), sizeof grid);
    // One step of a byte is a sixteenth of a pixel, here as a share of 639 across or 447 down: -32
    // becomes -32 / 639 / 16, about -0.00313.
    const float sx = 1.0f / 639.0f / 16.0f, sy = 1.0f / 447.0f / 16.0f;
    // A corner: the one pixel (0, 0).
    EXPECT_FLOAT_EQ(grid[0], -32.0f * sx);
    EXPECT_FLOAT_EQ(grid[1], -32.0f * sy);
    // Point (1, 1): x = 7, y = 7, a 3 x 4 block ending at (8, 9): U over
    // 6..8, V over 6..9.
    EXPECT_FLOAT_EQ(grid[(1 * 10 + 1) * 2], -25.0f * sx);
    // Column 1 of 10 lies at 63 * 1 / 9 = 7 and row 1 of 9 at 63 * 1 / 8 = 7.875, cut to 7. U
    // averages -26, -25 and -24 to -25; V averages -26, -25, -24 and -23 to -24.5.
    EXPECT_FLOAT_EQ(grid[(1 * 10 + 1) * 2 + 1], -24.5f * sy);
    // The far corner: the pixel (63, 63).
    EXPECT_FLOAT_EQ(grid[(8 * 10 + 9) * 2], 31.0f * sx);
    EXPECT_FLOAT_EQ(grid[(8 * 10 + 9) * 2 + 1], 31.0f * sy);
    // Only the grid's 720 bytes change.
    EXPECT_EQ(std::memcmp(pixels.data() + 720, source.data() + 720, pixels.size() - 720), 0);
}

TEST_F(ParticleTextures, DistortTexturesBecomeOffsetGridsUnlessTooSmall)
{
    // Stored as two bytes a pixel, green first: U -16 and V 16 everywhere, so
    // every grid point is (-16, 16) in screen sixteenths.
    const color uv(16, 240, 0, 0);
    // 240 read as a signed byte is 240 - 256 = -16, and green is stored first, so it lands in U.
    Put("fx\\warp001.tgax", StoredImage(64, 64, uv, x_bitmap::FMT_16_RG_88));
    Put("fx\\tiny001.tgax", StoredImage(16, 16, uv, x_bitmap::FMT_16_RG_88));
    CLoadParticle loader;
    // Goes from a numbered name to its entry in m_Textures, on to the material, its first texture
    // and that texture's bitmap. The name must be loaded: -1 from the search would index outside
    // the vector.
    auto          pixelsOf = [&](const char* key)
    {
        const int      material = loader.m_Textures[loader.FindTexSetNumList(key)];
        CBaseMaterial* m        = m_Manager->GetMaterial(material);
        x_bitmap*      image    = m_Manager->GetTexture(m->GetTextureIndex(0))->Bitmap(0);
        return (const unsigned char*)(void*)image->m_pData;
    };
    for (const char* set : {"fx\\warp.tga", "fx\\tiny.tga"})
    {
        CPartDef* d    = Def(set, 0, 1);
        d->m_BlendMode = CPartDef::DISTORT;
        int count      = 0;
        ASSERT_EQ(loader.LoadPartDefTextures(set, count, d), 1) << set;
    }
    float grid[4];
    std::memcpy(grid, pixelsOf("fx\\warp001.tga"), sizeof grid);
    EXPECT_FLOAT_EQ(grid[0], -16.0f / 639.0f / 16.0f);
    EXPECT_FLOAT_EQ(grid[1], 16.0f / 447.0f / 16.0f);
    EXPECT_FLOAT_EQ(grid[2], -16.0f / 639.0f / 16.0f);
    // The small one keeps its pixels and says why.
    EXPECT_EQ(pixelsOf("fx\\tiny001.tga")[0], 240);
    EXPECT_EQ(pixelsOf("fx\\tiny001.tga")[1], 16);
    // The grid needs 720 bytes, while 16 x 16 pixels of two bytes have 512.
    EXPECT_EQ(Count("displacement texture 16x16 too small"), 1);
}

TEST_F(ParticleTextures, MeshesAreSharedByFileName)
{
    CLoadParticle loader;
    CPartDef*     rock = Def("rock", 0, 1);
    rock->m_Flags |= CPartDef::PDF_IS_3D;
    // With PDF_IS_3D set, m_TextureSet names a geometry file and not a numbered set.
    rock->m_TextureSet = "fx\\rock.geo";
    CPartDef* pebble   = Def("pebble", 0, 1);
    pebble->m_Flags |= CPartDef::PDF_IS_3D;
    pebble->m_TextureSet = "fx\\rock.geo";
    ASSERT_EQ(loader.LoadParticleTextures(rock), 1);
    ASSERT_EQ(loader.LoadParticleTextures(pebble), 1);
    ASSERT_NE(rock->m_Mesh, nullptr);
    EXPECT_EQ(pebble->m_Mesh, rock->m_Mesh);
    EXPECT_TRUE(loader.m_Textures.empty()); // a 3D particle loads no texture set
    CGeometry* other = nullptr;
    ASSERT_EQ(loader.LoadMesh("fx\\stone.geo", other), 1);
    EXPECT_NE(other, rock->m_Mesh);
    EXPECT_EQ(loader.m_Meshes.size(), 2u);
    unsigned int mesh = 1, texture = 1, animation = 1;
    loader.GetResourceUse(&mesh, &texture, &animation);
    // Two meshes are counted, not three: rock and pebble hold the same one.
    EXPECT_EQ(mesh, rock->m_Mesh->GetMeshSize() + other->GetMeshSize());
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(animation, rock->m_Mesh->GetAnimationSize() + other->GetAnimationSize());
}

TEST_F(ParticleTextures, TheSampleFlareSetHasThreeTexturesOfFourFrames)
{
    // The sample's set as datatool disc builds it: each picture description
    // stored under its name followed by "x".
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // Stops here when the variable is not set, since building a std::string from null is
    // undefined.
    ASSERT_NE(source, nullptr);
    for (int n = 1; n <= 3; n++)
    {
        const std::string name = "Flare00" + std::to_string(n) + ".tga";
        std::ifstream     in(std::string(source) + "/sample/Data/Textures/Particle/" + name + ".img.txt");
        ASSERT_TRUE(in.good()) << name;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImagePixels       picture;
        std::vector<u8>   stored;
        std::string       error;
        // Two steps, text to pixels and pixels to stored bytes; the && skips the second when the
        // first fails, so error holds the reason of the step that stopped.
        ASSERT_TRUE(TOOLS_PictureFromText(text, picture, error) &&
                    IMG_BuildStored(picture, ImageOptions(), stored, error))
            << error;
        // The host folder's names are lower case.
        std::string file = "Data\\Textures\\Particle\\" + name + "x";
        for (char& c : file)
            c = (char)std::tolower((unsigned char)c);
        Put(file, stored);
    }
    CLoadParticle loader;
    CPartDef*     flare = Def("flare", 0, 0);
    flare->SetFramesPerTexture(4);
    flare->m_TextureSet = "Data\\Textures\\Particle\\Flare.tga";
    ASSERT_EQ(loader.LoadParticleTextures(flare), 1);
    EXPECT_EQ(loader.FindTexSet("Data\\Textures\\Particle\\Flare.tga"), 3);
    EXPECT_EQ(flare->m_AnimFrameCount, 12);
    EXPECT_FALSE(flare->Flag(CPartDef::PDF_INVISIBLE));
}

TEST_F(ParticleTextures, ADefinitionLoadBringsItsTexturesBeforeItIsStreamlined)
{
    Numbered("fx\\flare", ".tga", {1, 2, 3});
    auto put = [&](const std::string& name, const std::string& text)
    { Put(name, std::vector<u8>(text.begin(), text.end())); };
    // No frame count: the set's three textures of four frames give twelve,
    // so the animation keeps its rate.
    put("fx\\flare.parx", "*PARTDEF = \"flare\"\n*TEXTURE_SET = \"fx\\flare.tga\"\n*ANIM_FRAMES_PER_TEXTURE = 4\n"
                          "*TEXTURE_FRAMERATE = 24.0\n");
    put("fx\\bare.parx", "*PARTDEF = \"bare\"\n*TEXTURE_SET = \"fx\\none.tga\"\n");
    put("fx\\hidden.parx", "*PARTDEF = \"hidden\"\n*TEXTURE_SET = \"fx\\none.tga\"\n*INVISIBLE = 1\n");
    CEffectSys    effects;
    CLoadParticle loader;
    x_std::string path("fx\\flare.parx"), name("flare");
    // The text gives no frame count and no index. LoadPartDef loads the set itself, so the count,
    // the first index and the bitmap are ready when it returns.
    ASSERT_EQ(loader.LoadPartDef(effects, path, name), 1);
    CPartDef* flare = effects.FindPartDef(name);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->m_AnimFrameCount, 12);
    EXPECT_EQ(flare->m_TextureFrameRate, 24.0f);
    EXPECT_EQ(flare->m_FirstTextureIndex, loader.FindTexSetNumList("fx\\flare001.tga"));
    ASSERT_NE(flare->Texture(), nullptr);
    EXPECT_EQ(flare->Texture()->m_Width, 8);

    // A set with no texture fails the load but leaves the definition
    // registered and untextured; an invisible one needs none.
    x_std::string barePath("fx\\bare.parx"), bare("bare");
    EXPECT_EQ(loader.LoadPartDef(effects, barePath, bare), 0);
    ASSERT_NE(effects.FindPartDef(bare), nullptr);
    EXPECT_EQ(effects.FindPartDef(bare)->Texture(), nullptr);
    x_std::string hiddenPath("fx\\hidden.parx"), hidden("hidden");
    EXPECT_EQ(loader.LoadPartDef(effects, hiddenPath, hidden), 1);
    // A name without loaded textures gives 0 here, not the -1 of the numbered search.
    EXPECT_EQ(loader.FindTexSet("fx\\none.tga"), 0);
}

// datatool's displacement line: a checker of two signed (U, V) pairs, read
// back through the engine's image reader as V8U8 bytes, U first; what is not
// such a line is refused.
TEST(DisplacementWriter, ALineBecomesAV8U8CheckerOfSignedPairs)
{
    std::vector<u8> file;
    std::string     error;
    // The line reads width, height, side of a square, then the two (U, V) pairs. -128 and 127 are
    // the ends of the signed byte's range.
    ASSERT_TRUE(TOOLS_DisplacementMapFromText("displace 4 2 2 5 -7 -128 127", file, error)) << error;
    x_bitmap b;
    ASSERT_TRUE(b.Load(file.data(), (s32)file.size()));
    EXPECT_EQ(b.m_Format, x_bitmap::FMT_16_RG_88);
    EXPECT_EQ(b.m_NMips, 0);
    EXPECT_EQ(b.m_Width, 4);
    EXPECT_EQ(b.m_Height, 2);
    const s8* px         = reinterpret_cast<const s8*>(b.GetLevelData(0));
    // Squares of side 2 in an image 4 wide and 2 high give one row of two squares, so both pixel
    // rows are alike.
    const s8  want[8][2] = {{5, -7}, {5, -7}, {-128, 127}, {-128, 127}, {5, -7}, {5, -7}, {-128, 127}, {-128, 127}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(px[2 * i], want[i][0]) << i;
        EXPECT_EQ(px[2 * i + 1], want[i][1]) << i;
    }
    b.Reset();

    // Refused in turn: a value below -128, a width of 0, a number short, a number too many, and
    // another keyword.
    for (const char* bad : {"displace 4 2 2 5 -7 -129 0", "displace 0 2 2 0 0 0 0", "displace 4 2 2 5 -7 1",
                            "displace 4 2 2 5 -7 1 1 9", "checker 4 2 2 5 7 1 1 9 9 9 9"})
    {
        EXPECT_FALSE(TOOLS_DisplacementMapFromText(bad, file, error)) << bad;
        EXPECT_NE(error.find("displace W H"), std::string::npos) << bad;
    }
    EXPECT_TRUE(TOOLS_IsDisplacementText("displace 1 1 1 0 0 0 0"));
    EXPECT_FALSE(TOOLS_IsDisplacementText("checker 64 64 16 24 24 0 255 232 232 0 255"));
}

TEST_F(ParticleTextures, TheSamplesHazeLoadsFromItsPackWithAMeshAndADisplacementMap)
{
    // The sample's files as datatool disc builds them: the three definitions
    // compiled into a PAK, the ripple's V8U8 texture from its one line.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string            sample = std::string(source) + "/sample/";
    std::vector<TOOLS_TreeEntry> entries;
    for (const char* file : {"Data/Particles/Haze.eff", "Data/Particles/Chip.parx", "Data/Particles/Ripple.parx"})
    {
        entries.push_back({TOOLS_TreeGameName(file), {}});
        ASSERT_TRUE(TOOLS_ReadFile(sample + file, entries.back().data)) << file;
    }
    std::vector<u8> image, ripple, line;
    std::string     error;
    ASSERT_TRUE(PARTICLE_BuildPack(entries, image, error)) << error;
    ASSERT_TRUE(TOOLS_ReadFile(sample + "Data/Textures/Particle/Ripple001.tga.img.txt", line));
    ASSERT_TRUE(TOOLS_DisplacementMapFromText(std::string(line.begin(), line.end()), ripple, error)) << error;
    // The texture is put among the files and not in the pack, so the load draws on both:
    // definitions through m_pTreeFile, the image by its path.
    Put("data\\textures\\particle\\ripple001.tgax", ripple);
    CTreeFile     pack(image.data(), (u32)image.size());
    CEffectSys    effects;
    CLoadParticle loader;
    loader.m_pTreeFile = &pack;
    x_std::string path("data\\particles\\haze.eff"), name("data\\particles\\haze");
    // Loading the effect brings in the particles its items name, so both pointers in m_Items are
    // set without loads of their own.
    ASSERT_EQ(loader.LoadEffect(effects, path, name), 1);
    const CEffect* haze = effects.FindEffect(CStringHash(name.c_str()));
    ASSERT_NE(haze, nullptr);
    ASSERT_EQ(haze->m_Items.size(), 2u);

    // A mesh particle with the crate's geometry, no offsets.
    const CEffectItem& chip = haze->m_Items[0];
    ASSERT_NE(chip.m_pPartDef, nullptr);
    EXPECT_EQ(chip.m_UseMatrix, 0);
    EXPECT_TRUE(chip.m_pPartDef->Flag(CPartDef::PDF_IS_3D));
    EXPECT_NE(chip.m_pPartDef->m_Mesh, nullptr);
    EXPECT_EQ(loader.m_Meshes.size(), 1u);

    // The ripple half a unit up: its V8U8 texture (16-pixel squares of +96
    // and -96 both ways) now starts with the grid of screen offsets.
    const CEffectItem& item = haze->m_Items[1];
    ASSERT_NE(item.m_pPartDef, nullptr);
    EXPECT_NE(item.m_UseMatrix, 0);
    EXPECT_EQ(item.OFFSET_TRANSLATE.y, 0.5f);
    const CPartDef& def = *item.m_pPartDef;
    EXPECT_EQ(def.m_BlendMode, CPartDef::DISTORT);
    EXPECT_EQ(def.m_DrawOrder, CPartDef::DRAWORDER_POSTEFFECT);
    const x_bitmap* texture = def.Texture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->m_Format, x_bitmap::FMT_16_RG_88);
    ASSERT_EQ(texture->m_Width, 64);
    float grid[10 * 9 * 2];
    std::memcpy(grid, (const void*)texture->m_pData, sizeof grid);
    const float u = 96.0f / 639.0f / 16.0f, v = 96.0f / 447.0f / 16.0f;
    // Corners sample one pixel: (0, 0) in a +96 square, (63, 0) in a -96 one.
    EXPECT_FLOAT_EQ(grid[0], u);
    EXPECT_FLOAT_EQ(grid[1], v);
    EXPECT_FLOAT_EQ(grid[9 * 2], -u);
    // Row 4, column 4: the 3 x 4 block at (27..29, 30..33) straddles a +96
    // and a -96 square two rows each.
    EXPECT_FLOAT_EQ(grid[(4 * 10 + 4) * 2], 0.0f);
    // Columns 27..29 lie in the second square across. Rows 30 and 31 lie in the second square
    // down, rows 32 and 33 in the third, so six pixels of +96 and six of -96 average to 0.
    EXPECT_FLOAT_EQ(grid[(4 * 10 + 4) * 2 + 1], 0.0f);

    // A ripple drawn in the distortion pass sends that grid as a 10 x 9
    // displacement packet: 720 bytes of pairs after the set-up quadwords.
    CParticleSystem system;
    system.m_CameraMatrix.Identity();
    system.m_CameraMatrix.SetTranslation(vector3(0.0f, 0.0f, -10.0f));
    CParticle drawn;
    drawn.m_pPartDef = item.m_pPartDef;
    drawn.m_pSystem  = &system;
    drawn.m_Life     = 5.0f;
    drawn.m_Flags    = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED | CParticle::PF_ALPHA_DONE |
                    CParticle::PF_COLOR_DONE | CParticle::PF_ANIM_DONE;
    drawn.m_Color = color(255, 255, 255, 255);
    drawn.m_Scale = vector3(1.0f, 1.0f, 1.0f);
    drawn.m_Matrix.Identity();
    DList.Init(0x10000);
    {
        ScopedGlobal<s32> noMicroCode(s_MCodeActive, -1);
        PartRend_Initialize(&system);
        u8* const start = DList.m_Cursor;
        PartRend_RenderList(&drawn, 1, nullptr);
        PartRend_Deinitialize();
        const std::string list(reinterpret_cast<const char*>(start), (size_t)(DList.m_Cursor - start));
        // The grid's exact bytes are searched for, so a match means that the texture's floats went
        // into the list unchanged.
        const size_t      pairs = list.find(std::string(reinterpret_cast<const char*>(grid), sizeof grid));
        ASSERT_NE(pairs, std::string::npos);
        // 80 bytes of set-up stand before the pairs; with less, the subtraction below would point
        // before the start.
        ASSERT_GE(pairs, 80u);
        const u32* packet = reinterpret_cast<const u32*>(start + pairs - 80);
        // 80 bytes of set-up, 720 of pairs and 16 after them make 816. The tag does not count its
        // own 16, which leaves 800 / 16 = 50 quadwords.
        EXPECT_EQ(packet[0] & 0xFFFF, (816u - 16u) / 16u); // the tag's quadwords
        EXPECT_EQ(packet[8], 14u);                         // the set-up command
        // Words 16 and 17 open the fifth quadword, the last before the pairs, and hold the grid's
        // width and height as floats.
        EXPECT_EQ(VU_Float(packet[16]), 10.0f);
        EXPECT_EQ(VU_Float(packet[17]), 9.0f);
        EXPECT_EQ(g_ParticleRenderHelper.m_DisplacementVertexCount, 10 * 16 - 7);
    }
    DList.Kill();
}
