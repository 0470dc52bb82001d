/*
 * Drives the console material manager with images and mesh material files written to a scratch
 * folder, and checks which slots, textures, render groups and messages result. The MaterialTest
 * cases start from a new manager, and most call Defaults() first so that failed loads have a
 * material to fall back on. Files go in through LoadImageFile or, opened by OpenFile, through
 * Load; the entries they give lead to materials, whose stages lead to texture slots. Releases are
 * delayed, so those tests set the page flip and then call Update. Printed text collects from SetUp
 * on, and Count searches everything collected so far.
 */
#include "MaterialFixture.h"
#include "animation/AnimTimer.h"
#include "base/Iff.h"
#include "lib/DisplacementWriter.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2RenderManager.h"
#include "render/BaseTexture.h"
#include "render/Material.h"
#include "render/MaterialProfiler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
// Opens a material file held in memory at its MESH form.
struct OpenFile
{
    // Keeps its own copy of the bytes, because callers pass temporaries and the reader works on
    // this memory for as long as the struct lives. The name "mesh.geo" is what the manager's
    // messages quote.
    explicit OpenFile(const std::vector<u8>& bytes) : data(bytes)
    {
        EXPECT_TRUE(iff.open("mesh.geo", data.data(), int(data.size())));
        EXPECT_TRUE(iff.seekForm("MESH"));
    }
    std::vector<u8> data;
    Iff             iff;
};
} // namespace

TEST_F(MaterialTest, ReleasedMaterialsGoTwoFlipsLaterUnlessShared)
{
    // Takes one slot for good, which is why the counts below are given relative to the default
    // material.
    Defaults();
    Image("rock.bmp");
    SetFlip(100);
    const int rock = m_Manager->LoadImageFile("rock.bmp", nullptr, nullptr, 0, -1);
    ASSERT_GE(rock, 0);
    m_Manager->DeleteMaterial(rock);
    // The release is stamped with the current flip plus one, 100 + 1. The slot is freed once the
    // flip has gone past that stamp, so the updates at 100 and 101 leave it alone.
    EXPECT_EQ(m_Manager->GetMaterial(rock)->m_KillPageFlip, 101);
    EXPECT_EQ(m_Manager->GetLowestWaitingSlot(), rock);
    m_Manager->Update();
    SetFlip(101);
    m_Manager->Update();
    ASSERT_NE(m_Manager->GetMaterial(rock), nullptr);
    // An equal new material saves it.
    const int again = m_Manager->LoadImageFile("rock.bmp", nullptr, nullptr, 1, -1);
    // The load first takes a new slot, finds the equal material waiting, and hands back the old
    // slot with its stamp cleared to -1 and its count at 1.
    EXPECT_EQ(again, rock);
    EXPECT_EQ(m_Manager->GetMaterial(rock)->m_KillPageFlip, -1);
    EXPECT_EQ(m_Manager->GetMaterial(rock)->m_RefCount, 1);
    EXPECT_EQ(m_Manager->GetMaterial(rock + 1), nullptr); // the copy went
    // At 102 the old stamp of 101 would have freed the slot, so surviving this update proves that
    // the rescue took hold.
    SetFlip(102);
    m_Manager->Update();
    ASSERT_NE(m_Manager->GetMaterial(rock), nullptr);

    m_Manager->DeleteMaterial(rock);
    // Deleted at flip 102, the material is stamped 103, and 104 is past it.
    SetFlip(104);
    // The texture index has to be read before Update, since the material cannot be asked once it
    // is gone.
    const int texture = m_Manager->GetMaterial(rock)->GetTextureIndex(0);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetMaterial(rock), nullptr);
    EXPECT_EQ(m_Manager->GetTexture(texture), nullptr); // its texture went with it
    // The in-use number is one past the highest slot taken, so freeing rock brings it back to just
    // after the default.
    EXPECT_EQ(m_Manager->GetMaterialsInUse(), m_Manager->GetDefaultMaterial() + 1);

    // The default material and -1 are never released.
    const int def = m_Manager->GetDefaultMaterial();
    // The default slot, the "none" value and a slot past the table are ignored without a change to
    // the default's count.
    for (int slot : {def, -1, 5000})
        m_Manager->DeleteMaterial(slot);
    EXPECT_EQ(m_Manager->GetMaterial(def)->m_RefCount, 1);
    EXPECT_EQ(m_Manager->GetLowestWaitingSlot(), -1);
}

TEST_F(MaterialTest, MeshFilesGiveTheirMaterialsAndShareEqualOnes)
{
    Defaults();
    Image("data\\rock.bmp");
    Image("data\\moss.bmp");
    // Moss uses Rock's image as its second stage, so the two materials differ while one texture
    // serves both.
    const std::string        text = "newmtl Rock\nmap_Kd $/Data/Rock.bmp\nuv 1 1 2 0 1 0\n"
                                    "newmtl Moss\nflags 0x900\nmap_Kd $/Data/Moss.bmp\nstage\nmap_Kd $/Data/Rock.bmp\n";
    CMaterialList            first, second;
    std::vector<CAnimTimer*> timers;
    {
        // This file has an info line and the second load of the same materials has none; they are
        // shared all the same.
        OpenFile f(MaterialFile("info 1 2 3\n" + text));
        m_Manager->Load(f.iff, first, nullptr, nullptr, MESH_TYPE_STATIC, &timers);
    }
    ASSERT_EQ(first.Size(), 2);
    EXPECT_STREQ(first.m_Names[0].c_str(), "Rock");
    const CBaseMaterial* moss = m_Manager->GetMaterial(first.m_Entries[1].m_Material);
    ASSERT_NE(moss, nullptr);
    EXPECT_STREQ(moss->m_Name.c_str(), "Moss");
    EXPECT_EQ(moss->m_Flags, 0x900u);
    EXPECT_EQ(moss->GetNTextureStages(), 2);
    // Both stages name the same file and so hold the same texture slot.
    EXPECT_EQ(moss->GetTextureIndex(1), m_Manager->GetMaterial(first.m_Entries[0].m_Material)->GetTextureIndex(0));
    EXPECT_EQ(first.m_Entries[1].m_Flags, int(CMaterialList::ENTRY_ANIMATED));
    EXPECT_EQ(first.m_Entries[0].m_Flags, 0);
    // The list gets an entry for each material even when there is nothing to animate, so positions
    // in it match positions in the material list.
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], nullptr);
    EXPECT_EQ(timers[1], nullptr); // flagged, but no texture has two frames

    // The same materials again: the list names the old slots, the new ones are free.
    const int used = m_Manager->GetNumberOfLoadedMaterials();
    {
        OpenFile f(MaterialFile(text));
        m_Manager->Load(f.iff, second, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    }
    ASSERT_EQ(second.Size(), 2);
    EXPECT_EQ(second.m_Entries[0].m_Material, first.m_Entries[0].m_Material);
    EXPECT_EQ(second.m_Entries[1].m_Material, first.m_Entries[1].m_Material);
    // The second load filled new slots at first. Finding the equal materials released those again,
    // and the count ends where it was.
    EXPECT_EQ(m_Manager->GetNumberOfLoadedMaterials(), used);
    // One reference for each of the two lists, so both have to release the material before it can
    // go.
    EXPECT_EQ(m_Manager->GetMaterial(first.m_Entries[0].m_Material)->m_RefCount, 2);

    // The list forms: Rock's texture is in both materials, listed once.
    EXPECT_TRUE(m_Manager->AllTexturesLoaded(&first));
    EXPECT_TRUE(m_Manager->AllTexturesLoaded(nullptr));
    const u32 each = m_Manager->GetTextureSize(first.m_Entries[0].m_Material) +
                     m_Manager->GetTextureSize(first.m_Entries[1].m_Material);
    // The list's size is the plain sum over its materials, with nothing taken off for a texture
    // that two of them share.
    EXPECT_EQ(m_Manager->GetTextureSize(&first), each);
    EXPECT_EQ(m_Manager->GetTextureSize(nullptr), 0u);
    std::vector<t_TextureResHandle> handles;
    m_Manager->AddUniqueResourcesToList(&first, handles);
    const size_t unique = handles.size();
    EXPECT_EQ(unique, 2u); // Rock and Moss
    // The call adds to the handles already gathered. The second list names the same materials, so
    // the list does not grow.
    m_Manager->AddUniqueResourcesToList(&second, handles);
    EXPECT_EQ(handles.size(), unique);

    // Without MNMS: unnamed entries and materials.
    CMaterialList unnamed;
    {
        OpenFile f(MaterialFile("nonames\nnewmtl A\nflags 0x80000\nnewmtl B\nflags 0x80000\n"));
        m_Manager->Load(f.iff, unnamed, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    }
    ASSERT_EQ(unnamed.Size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_STREQ(unnamed.m_Names[i].c_str(), "noname");
        EXPECT_TRUE(m_Manager->GetMaterial(unnamed.m_Entries[size_t(i)].m_Material)->m_Name.empty());
    }
    EXPECT_NE(unnamed.m_Entries[0].m_Material, unnamed.m_Entries[1].m_Material); // flag 0x80000: never shared
}

// This form of Load returns a plain array of slots through its arguments, made with new[] and
// owned by the caller.
TEST_F(MaterialTest, TheIndexFormGivesEverySlotAndRenderTargets)
{
    Defaults();
    OpenFile f(MaterialFile("newmtl A\nflags 0x820\nnewmtl B\n"));
    int*     slots = nullptr;
    int      count = 0;
    m_Manager->Load(f.iff, &slots, &count, nullptr, nullptr, MESH_TYPE_DYNAMIC);
    ASSERT_EQ(count, 2);
    const CBaseMaterial* a = m_Manager->GetMaterial(slots[0]);
    ASSERT_NE(a, nullptr);
    // Material A names no image. Its flags make Load give it a texture that is a render target,
    // 512 wide.
    const CBaseTexture* target = m_Manager->GetTexture(a->GetTextureIndex(0));
    ASSERT_NE(target, nullptr);
    EXPECT_NE(m_Manager->GetTexturePtr(a->GetTextureIndex(0), 0.0f), nullptr);
    EXPECT_EQ(m_Manager->GetTexturePtr(a->GetTextureIndex(0), 0.0f)->m_Width, 512);
    delete[] slots;

    OpenFile empty(MaterialFile(""));
    // Both outputs still hold the values of the first call, and slots points to freed memory. An
    // empty file has to overwrite them with null and 0.
    m_Manager->Load(empty.iff, &slots, &count, nullptr, nullptr, MESH_TYPE_DYNAMIC);
    EXPECT_EQ(slots, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(MaterialTest, MaterialsKeepTheirRenderGroupsWithTheRenderManager)
{
    Defaults();
    Image("data\\rock.bmp");
    Image("data\\moss.bmp");
    CPS2RenderManager   render;
    // Loading registers groups with the installed render manager, so this one has to be in place
    // before the first Load.
    ScopedRenderManager installed(&render);
    // WhichGroup gives a negative number for a slot that has no group.
    const auto          has = [&](int slot) { return render.WhichGroup(slot) >= 0; };

    // The list form: a group per kept material, none for one shared away.
    CMaterialList first, second;
    {
        OpenFile f(MaterialFile("newmtl A\nmap_Kd $/Data/Moss.bmp\nnewmtl B\nmap_Kd $/Data/Rock.bmp\n"));
        m_Manager->Load(f.iff, first, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    }
    const int a = first.m_Entries[0].m_Material, b = first.m_Entries[1].m_Material;
    EXPECT_TRUE(has(a));
    EXPECT_TRUE(has(b));
    EXPECT_NE(a, b);
    EXPECT_FALSE(has(m_Manager->GetDefaultMaterial()));
    // One past the highest slot taken, and so the slot in which the next new material is first
    // built.
    const int used = m_Manager->GetMaterialsInUse();
    {
        OpenFile f(MaterialFile("newmtl C\nmap_Kd $/Data/Moss.bmp\n"));
        m_Manager->Load(f.iff, second, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    }
    // C differs from A in name alone and is given A's slot, so names take no part in deciding
    // whether materials are equal.
    EXPECT_EQ(second.m_Entries[0].m_Material, a);
    EXPECT_FALSE(has(used)); // the freed new slot has no group left behind

    // Killing a material drops its group.
    m_Manager->KillMaterial(b);
    EXPECT_FALSE(has(b));
    EXPECT_TRUE(has(a));

    // The index form gives every slot a group, the default one too.
    int* slots = nullptr;
    int  count = 0;
    {
        OpenFile f(MaterialFile("newmtl D\n"));
        m_Manager->Load(f.iff, &slots, &count, nullptr, nullptr, MESH_TYPE_DYNAMIC);
    }
    // D has neither an image nor flags and still gets a slot and a group of its own.
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(has(slots[0]));
    delete[] slots;

    // Shader info: copied with a group for the target, reset with it gone.
    CBaseMaterial* source = m_Manager->GetMaterial(a);
    ASSERT_NE(source, nullptr);
    source->m_ShaderId         = 4;
    source->m_ShadowedShaderId = 5;
    source->m_CasterShaderId   = 6;
    // Passing 0 in the fourth place gives a slot separate from a here, although the image is the
    // same. If a had been shared, the copy would already have a group.
    const int      copy        = m_Manager->LoadImageFile("data\\moss.bmp", nullptr, nullptr, 0, -1);
    CBaseMaterial* target      = m_Manager->GetMaterial(copy);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(copy, m_Manager->GetDefaultMaterial());
    EXPECT_FALSE(has(copy));
    // The three ids are copied, and the target is entered in a group as well; without that step it
    // would have shaders but no place with the render manager.
    m_Manager->CopyShaderInfo(source, target);
    EXPECT_EQ(target->m_ShaderId, 4);
    EXPECT_EQ(target->m_ShadowedShaderId, 5);
    EXPECT_EQ(target->m_CasterShaderId, 6);
    EXPECT_TRUE(has(copy));
    m_Manager->ResetShaderInfo(target);
    EXPECT_FALSE(has(copy));
    // -1 marks a material without a shader, for the plain, shadowed and caster ids alike.
    EXPECT_EQ(target->m_ShaderId, -1);
    EXPECT_EQ(target->m_ShadowedShaderId, -1);
    EXPECT_EQ(target->m_CasterShaderId, -1);
}

TEST_F(MaterialTest, BadCountsInMaterialChunksAreRefused)
{
    Defaults();
    // Each text breaks one rule of the chunk layout, such as a count larger than the chunk that
    // holds it or more stages than a material can have. Load has to refuse the bad part and still
    // leave a usable list.
    const char* files[] = {
        "form MESH\nchunk INFO u32 1 2\nchunk MTRL u32 2048 0 0 0\nend\n",       // short INFO
        "form MESH\nchunk MNMS u32 4000 1 \"a\"\nchunk MTRL u32 0 0 0 0\nend\n", // count past the chunk
        "form MESH\nchunk MNMS u32 1 50 \"a\"\nchunk MTRL u32 0 0 0 0\nend\n",   // name past the chunk
        "form MESH\nchunk MTRL u32 0 0 0 1 0\nchunk RNST u32 9\nend\n",          // too many stages
        "form MESH\nchunk MTRL u32 0 0 0 1 0\nchunk RNST u32 2 0 1 0 0 0 0 0 0 0 0 0 0\nchunk TXST u32 0 -1\nend\n",
        "form MESH\nchunk MTRL u32 0 0\nchunk LIVO u32 900\nend\n", // short MTRL, LIVO past its chunk
    };
    for (const char* text : files)
    {
        std::vector<u8> bytes = IffFile(text);
        Iff             iff;
        CMaterialList   list;
        // The reader works on bytes without a copy of its own, so both live for the same pass of
        // the loop.
        ASSERT_TRUE(iff.open("bad", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Manager->Load(iff, list, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
        for (const auto& e : list.m_Entries)
        {
            const CBaseMaterial* m = m_Manager->GetMaterial(e.m_Material);
            // Whatever entries come out of a damaged file still have to lead to a material, and
            // its stage count has to stay within the fixed maximum.
            ASSERT_NE(m, nullptr) << text;
            EXPECT_LE(m->GetNTextureStages(), int(CPS2Material::MAX_STAGES)) << text;
            // Releases what this file loaded, balancing the reference its list held.
            m_Manager->DeleteMaterial(e.m_Material);
        }
    }
    EXPECT_GE(Count("WARNING"), 4);
}

TEST_F(MaterialTest, TexturesOfImagesAnimatedFilesAndUVPairs)
{
    Defaults();
    // Only names of five characters or more ending in "atl" are animated files.
    TOOLS_AnimatedTexture atl;
    Atl("Water.atl", atl);
    // The name decides, not the kind passed in: KIND_IMAGE is asked for, but "Water.atl" ends in
    // "atl" and is long enough, so the texture comes back with a timer.
    const int water = m_Manager->LoadTexture("Water.atl", nullptr, CBaseTexture::KIND_IMAGE);
    ASSERT_GE(water, 0);
    EXPECT_NE(m_Manager->GetTexture(water)->GetTimer(), nullptr);
    // ".atl" has four characters, one short of the limit, so the same bytes under this name are
    // read as an image.
    Atl(".atl", atl);
    CBaseTexture asFile;
    ASSERT_TRUE(asFile.Load(".atl", CBaseTexture::KIND_ANIMATED));                     // it is an animated file...
    const int dot = m_Manager->LoadTexture(".atl", nullptr, CBaseTexture::KIND_IMAGE); // ...but read as an image
    ASSERT_GE(dot, 0);
    EXPECT_EQ(m_Manager->GetTexture(dot)->GetTimer(), nullptr);
    EXPECT_EQ(Count("missing texture: .atl"), 1); // not an image: the default is shown
    // A missing file gives -1 here and no slot, whereas the ".atl" file, which exists but is no
    // image, kept its slot and shows the default.
    EXPECT_EQ(m_Manager->LoadTexture("gone.bmp", nullptr, CBaseTexture::KIND_IMAGE), -1);
    EXPECT_EQ(Count("\n\n**********************************************************\n   MISSING TEXTURE WARNING\n"
                    "      failed to load texture gone.bmp\n      inserting a default texture in it's place\n"
                    "**********************************************************\n\n"),
              1);

    // A name containing "_uv_" has a partner with "_uva_" in its place. When that file exists it
    // becomes the second stage of the same material.
    Image("t\\rock_uv_01.bmp", 16, 8);
    Image("t\\rock_uva_01.bmp");
    int       w = 0, h = 0;
    const int rock = m_Manager->LoadImageFile("t\\rock_uv_01.bmp", &w, &h, 0, -1);
    ASSERT_GE(rock, 0);
    EXPECT_EQ(m_Manager->GetMaterial(rock)->GetNTextureStages(), 2);
    // The material is named after the file without its folder.
    EXPECT_STREQ(m_Manager->GetMaterial(rock)->m_Name.c_str(), "rock_uv_01.bmp");
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_NE(m_Manager->GetBaseTextureFromMaterial(rock, 1), nullptr);

    Image("t\\sand_uv_01.bmp");
    const int sand = m_Manager->LoadImageFile("t\\sand_uv_01.bmp", nullptr, nullptr, 0, -1);
    // Without the partner the material is still made, with one stage, and a warning is printed.
    EXPECT_EQ(m_Manager->GetMaterial(sand)->GetNTextureStages(), 1);
    EXPECT_EQ(Count("WARNING: UV Displacement texture loaded without corresponding alpha map. Unpredictable "
                    "rendering will, erm, happen.\n"),
              1);
    // 28 folders of 9 characters and a file name of 9 make 261 characters, too long for the buffer
    // in which the partner's name is put together.
    std::string longName;
    for (int i = 0; i < 28; ++i)
        longName += "folder" + std::to_string(10 + i) + "\\";
    longName += "r_uv_.bmp";
    Image(longName);
    m_Manager->LoadImageFile(longName.c_str(), nullptr, nullptr, 0, -1);
    EXPECT_EQ(Count("because the filename was too long. Unpredictable rendering will, erm, happen. Someone come in "
                    "here in material manager and up the filename length on this thing.\n"),
              1);

    // LoadImageFile answers a missing image with the default material, where LoadTexture answers
    // -1, so its callers get a slot they can draw with.
    EXPECT_EQ(m_Manager->LoadImageFile("nothere.bmp", nullptr, nullptr, 0, -1), m_Manager->GetDefaultMaterial());
    EXPECT_EQ(Count("CMaterialManager::LoadImageFile - unable to find texture nothere.bmp: Returning Default "
                    "Material.\n"),
              1);
}

TEST_F(MaterialTest, FullTablesPrintTheirMessages)
{
    Defaults();
    Image("x.bmp");
    // Takes every remaining material slot; -1 ends the loop.
    while (m_Manager->CreateNewMaterial() >= 0)
        ;
    EXPECT_EQ(m_Manager->GetMaterialsInUse(), int(CMaterialManager::MAX_MATERIALS));
    // The image itself loads, but there is no slot for its material, so the default is handed out.
    EXPECT_EQ(m_Manager->LoadImageFile("x.bmp", nullptr, nullptr, 0, -1), m_Manager->GetDefaultMaterial());
    EXPECT_EQ(Count("CMaterialManager::LoadImageFile - out of material slots while loading x.bmp  Using default "
                    "material.\n"),
              1);
    // Its texture was released again.
    EXPECT_EQ(m_Manager->GetNumberOfLoadedTextures(), 1);

    CMaterialList list;
    {
        OpenFile f(MaterialFile("newmtl A\n"));
        m_Manager->Load(f.iff, list, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    }
    ASSERT_EQ(list.Size(), 1);
    // The list keeps an entry for A even though no slot was free, so a mesh that refers to
    // materials by position still finds one.
    EXPECT_EQ(list.m_Entries[0].m_Material, m_Manager->GetDefaultMaterial());
    EXPECT_EQ(Count("CMaterialManager::Load - out of material slots while loading mesh.geo.  Using default "
                    "material.\n"),
              1);

    // The lowest free slot is taken first.
    m_Manager->KillMaterial(700);
    // The slots are freed highest first and come back lowest first, so the order of release does
    // not matter.
    m_Manager->KillMaterial(300);
    EXPECT_EQ(m_Manager->CreateNewMaterial(), 300);
    EXPECT_EQ(m_Manager->CreateNewMaterial(), 700);

    // Render targets take slots from the same table as loaded textures, which fills it without any
    // image files.
    while (m_Manager->AllocRenderTargetTexture() >= 0)
        ;
    // "y.bmp" was never written, yet the message is about the full list: the lack of room is found
    // before the missing file matters.
    EXPECT_EQ(m_Manager->LoadTexture("y.bmp", nullptr, 1), -1);
    EXPECT_EQ(Count("\n\n**********************************************************\n   TEXTURE LOAD ERROR\n"
                    "      failed to load texture y.bmp\n      **texture list is full**\n"
                    "      inserting a default texture in it's place\n"
                    "**********************************************************\n\n"),
              1);
}

TEST_F(MaterialTest, SlotIndicesAreCheckedBeforeUse)
{
    Defaults();
    // After Defaults the texture and material tables hold one slot each, so 3 is a valid but empty
    // index, while the others test negative and very large values.
    for (int bad : {-5, 3, 1279, 1280, 99999})
    {
        m_Manager->ReferenceTexture(bad);
        m_Manager->DeleteTexture(bad);
        m_Manager->KillTexture(bad);
        m_Manager->ActivateTexture(bad, 0, 0.0f, nullptr, 0); // a negative one shows the default
        EXPECT_EQ(m_Manager->GetTexturePtr(bad, 0.0f), nullptr);
        EXPECT_EQ(m_Manager->GetTextureFromMaterial(bad, 0), nullptr);
        EXPECT_EQ(m_Manager->GetBaseTextureStageFromMaterial(bad, 0), nullptr);
        m_Manager->KillMaterial(bad);
    }
    // The default material has a single stage, so asking for stage 1 gives null.
    EXPECT_EQ(m_Manager->GetBaseTextureStageFromMaterial(m_Manager->GetDefaultMaterial(), 1), nullptr);
    // The call with -5 put the default texture on stage 0, and the later bad indices left it
    // there.
    EXPECT_EQ(VRAM_GetStageBitmap(0), m_Manager->GetTextureFromMaterial(m_Manager->GetDefaultMaterial(), 0));
}

TEST_F(MaterialTest, TheConsoleMaterialPutsItsFirstStageOnTheDrawing)
{
    Defaults();
    Image("a.bmp");
    const int m = m_Manager->LoadImageFile("a.bmp", nullptr, nullptr, 0, -1);
    // Activation calls the first stage's texture chain for GS context 0.
    const auto called = [&](int material)
    {
        // The last call in the display list is compared with the texture's slot record for context
        // 0. With no call made yet the pointer is null, and the answer is false.
        const x_bitmap* b = m_Manager->GetTextureFromMaterial(material, 0);
        return DList.m_LastCall && static_cast<void*>(DList.m_LastCall->addr) == VRAM_GetSlotRecord(b->m_VRAMID, 0);
    };
    m_Manager->GetMaterial(m)->Activate(0.0f, nullptr, 0);
    EXPECT_TRUE(called(m));
    // The switch works at activation time: the same material now puts the default's texture on the
    // drawing, and its own slot and stages are unchanged.
    m_Manager->m_ForceDefaultTexture = 1;
    m_Manager->GetMaterial(m)->Activate(0.0f, nullptr, 0);
    EXPECT_TRUE(called(m_Manager->GetDefaultMaterial()));
}

TEST(MaterialDataFileNames, AsATable)
{
    struct Case
    {
        const char *path, *name, *expected;
    };
    // The "$" and the separators that lead a name are dropped, "/" becomes "\", letters go to
    // lower case, and the result is joined to the path. So "y:\Other\A.bmp" under "x:\files" loses
    // "y:" and becomes "x:\files\other\a.bmp".
    const Case cases[] = {
        {"", "$/Data/Textures/DefaultMaterialManagerTexture.bmp", "data\\textures\\defaultmaterialmanagertexture.bmp"},
        {"x:\\files", "$/Data/Textures/DefaultMaterialManagerTexture.bmp",
         "x:\\files\\data\\textures\\defaultmaterialmanagertexture.bmp"},
        {"x:\\files\\.", "x:\\files\\A.bmp", "x:\\files\\a.bmp"},     // the path's own drive and folder: unchanged
        {"x:\\files", "y:\\Other\\A.bmp", "x:\\files\\other\\a.bmp"}, // another drive is dropped
        {"data.", "/A/B.bmp", "data\\a\\b.bmp"},                      // a final "." goes
        {"..", "A.bmp", "..\\a.bmp"},                                 // but not of ".."
        {"", "$\\\\/a/b", "a\\b"},
    };
    for (const Case& c : cases)
    {
        // CMaterialManager leaves making materials to its console class. These two overrides are
        // there to allow an object of it; building names does not call them.
        class : public CMaterialManager
        {
        public:
            int CreateNewMaterial() override { return -1; }
            int NewMaterialFromBitmap(x_bitmap*) override { return -1; }
        } manager;
        manager.SetDataPath(c.path);
        char out[CMaterialManager::DATA_PATH_SIZE];
        manager.GetDataFileName(c.name, out);
        EXPECT_STREQ(out, c.expected) << c.path << " " << c.name;
    }
}

TEST_F(MaterialTest, FinishInitializationLoadsTheDefaultAndColourMaterialsOfTheSampleDisc)
{
    // The sample's texture sources, built as the disc builder builds them,
    // under the lower-case names the game asks for.
    const char*       root     = std::getenv("CORVANE_SOURCE_DIR");
    const std::string textures = std::string(root ? root : ".") + "/sample/Data/Textures";
    // With an error code, a missing folder gives an empty walk instead of an exception, and the
    // count after the loop then reports the problem.
    std::error_code   ec;
    int               built = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(textures, ec))
    {
        const std::string name = e.path().filename().string();
        if (!name.ends_with(".img.txt"))
            continue;
        std::vector<u8> text, bytes;
        ImagePixels     picture;
        std::string     error;
        ASSERT_TRUE(TOOLS_ReadFile(e.path().string(), text));
        // Displacement maps are the particles' own, not materials.
        if (TOOLS_IsDisplacementText(std::string(text.begin(), text.end())))
            continue;
        ASSERT_TRUE(TOOLS_PictureFromText(std::string(text.begin(), text.end()), picture, error)) << error;
        ASSERT_TRUE(IMG_BuildStored(picture, ImageOptions(), bytes, error)) << error;
        std::string rel = "data/textures/" + std::filesystem::relative(e.path(), textures).generic_string();
        // Cuts off ".img.txt", which is 8 characters: "A.bmp.img.txt" becomes "A.bmp".
        rel             = rel.substr(0, rel.size() - 8);
        for (char& c : rel)
            c = char(std::tolower((unsigned char)c));
        // Stored images lie under the game's name followed by "x", so that letter is added after
        // the suffix is gone.
        Put(rel + "x", bytes);
        ++built;
    }
    ASSERT_GE(built, 14);
    m_Manager->FinishInitialization();
    ASSERT_GE(m_Manager->GetDefaultMaterial(), 0);
    EXPECT_GE(m_Manager->GetDefaultTexture(), 0);
    for (int i = 0; i < CMaterialManager::COLOR_MATERIALS; ++i)
    {
        const int slot = m_Manager->GetColorMaterial(i);
        // LoadImageFile falls back to the default when an image is missing, so a slot different
        // from the default shows that this colour's own image was found.
        EXPECT_NE(slot, m_Manager->GetDefaultMaterial()) << CMaterialManager::m_colorMaterialName[i];
        ASSERT_NE(m_Manager->GetTextureFromMaterial(slot, 0), nullptr);
    }
    EXPECT_STREQ(m_Manager->GetMaterial(m_Manager->GetColorMaterial(12))->m_Name.c_str(), "pink.bmp");
    EXPECT_EQ(m_Manager->GetNumberOfLoadedMaterials(), 14);
    EXPECT_EQ(Count("unable to find texture"), 0);
}

TEST_F(MaterialTest, TexelSizesComeFromTheMeshFileByListPosition)
{
    Defaults();
    Image("data\\rock.bmp");
    const auto load = [&](const std::string& text, CMaterialList& list)
    {
        OpenFile f(MaterialFile(text));
        m_Manager->Load(f.iff, list, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    };
    const auto size = [&](const CMaterialList& list, int i) {
        return static_cast<const CPS2Material*>(m_Manager->GetMaterial(list.m_Entries[size_t(i)].m_Material))
            ->m_pixelSize;
    };

    CMaterialList plain, sized;
    // The textureless materials in this test have flags that differ from one another. Equal ones
    // could share a slot, and a size from an earlier load would then be read.
    load("newmtl A\nmap_Kd $/Data/Rock.bmp\nnewmtl B\nflags 0x900\n", plain);
    ASSERT_EQ(plain.Size(), 2);
    EXPECT_EQ(size(plain, 0), 0.0f); // no PXSZ: the bias stays as it is
    EXPECT_EQ(size(plain, 1), 0.0f);
    load("newmtl C\nflags 0xA00\npixelsize 2.5\nnewmtl D\nflags 0xB00\npixelsize 0.25\n", sized);
    ASSERT_EQ(sized.Size(), 2);
    EXPECT_EQ(size(sized, 0), 2.5f);
    EXPECT_EQ(size(sized, 1), 0.25f);

    // A count beyond the chunk is refused whole: each material keeps its size.
    MaterialPrinted().clear();
    TOOLS_MaterialLibrary lib;
    std::string           error;
    // E asks for a size of 4 and F for none, yet the chunk holds a value for both, one for each
    // position in the list.
    ASSERT_TRUE(TOOLS_ParseMaterialLibrary("newmtl E\nflags 0xC00\npixelsize 4\nnewmtl F\nflags 0xD00\n", lib, error))
        << error;
    TOOLS_IffNode form;
    form.tag  = "MESH";
    form.form = true;
    // The chunks are built in memory rather than through MaterialFile, so that one of them can be
    // cut before the file is written.
    TOOLS_MaterialChunks(lib, form.children);
    for (TOOLS_IffNode& n : form.children)
        if (n.tag == "PXSZ")
            n.data.resize(8); // the count (2) and one value
    TOOLS_IffFile file;
    file.roots.push_back(form);
    std::vector<u8> image;
    TOOLS_WriteIff(file, image);
    Iff           iff;
    CMaterialList clipped;
    ASSERT_TRUE(iff.open("clipped", image.data(), int(image.size())));
    ASSERT_TRUE(iff.seekForm("MESH", 0));
    m_Manager->Load(iff, clipped, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
    ASSERT_EQ(clipped.Size(), 2);
    // E's value of 4 survived the cut but is not used either. Taking the values that fit would
    // leave the list half sized.
    EXPECT_EQ(size(clipped, 0), 0.0f);
    EXPECT_EQ(size(clipped, 1), 0.0f);
    EXPECT_NE(MaterialPrinted().find("announces 2 texel sizes and holds 1; none are used"), std::string::npos)
        << MaterialPrinted();
}

TEST_F(MaterialTest, TheProfilerLabelsTheColourMaterialsAndNothingAfter)
{
    // The profiler's group state is static and outlives a test, so it is cleared before anything
    // is loaded.
    CMaterialProfiler::ResetMaterialGroupType();
    // The colour images are left out on purpose of the folder: FinishInitialization still
    // completes, with the default material standing in for them.
    Image("data\\textures\\defaultmaterialmanagertexture.bmp", 4, 4, color(255, 0, 255, 255));
    m_Manager->FinishInitialization();
    ASSERT_GE(m_Manager->GetDefaultMaterial(), 0);
    // Made after initialization has ended the colour group, so it has to come out without a label.
    const int loose = m_Manager->CreateNewMaterial();
    EXPECT_EQ(CMaterialProfiler::GetMaterialGroupType(m_Manager->GetDefaultMaterial()), CMaterialProfiler::GROUP_COLOR);
    EXPECT_EQ(CMaterialProfiler::GetMaterialGroupType(loose), CMaterialProfiler::GROUP_NONE);
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::MaterialGroupType(12)); // ignored
    EXPECT_EQ(CMaterialProfiler::CurrentGroupType(), CMaterialProfiler::GROUP_NONE);
}

// Shaders are shared by count: the last release deletes one, and the list
// keeps no empty tail; ids out of range or already gone do nothing.
TEST_F(MaterialTest, ShadersGoWithTheirLastUser)
{
    // Counts destructions through a reference to the test's local, which shows when a shader is
    // really deleted and not just released.
    struct CountedShader : CBaseShader
    {
        explicit CountedShader(int& gone) : m_Gone(gone) {}
        ~CountedShader() override { ++m_Gone; }
        int& m_Gone;
    };
    int gone = 0;
    m_Manager->m_Shaders.push_back(new CountedShader(gone));
    m_Manager->m_Shaders.push_back(new CountedShader(gone));
    // Stands for two materials using this shader, so it takes two releases to delete it.
    m_Manager->m_Shaders[1]->m_ReferenceCount = 2;
    m_Manager->m_CasterShaders.push_back(new CountedShader(gone));
    m_Manager->DeleteShader(1);
    EXPECT_EQ(gone, 0);
    m_Manager->DeleteShader(0);
    EXPECT_EQ(gone, 1);
    // Slot 0 is empty but stays in the list, because removing it would shift slot 1 and change the
    // id its users hold.
    ASSERT_EQ(m_Manager->m_Shaders.size(), 2u);
    m_Manager->DeleteShader(0);
    m_Manager->DeleteShader(-1);
    m_Manager->DeleteShader(7);
    // The plain, shadowed and caster shaders have lists of their own; the shadowed one is empty,
    // so the caster with id 0 is not touched.
    m_Manager->DeleteShadowedShader(0);
    EXPECT_EQ(gone, 1);
    m_Manager->DeleteShader(1);
    EXPECT_EQ(gone, 2);
    // With the last shader gone the trailing empty slots are trimmed, slot 0 among them.
    EXPECT_TRUE(m_Manager->m_Shaders.empty());
    // What is left goes with the manager.
    m_Manager.reset();
    // The caster shader is the third. The manager is destroyed inside the test because that
    // shader's destructor writes to gone, which no longer exists by the time of TearDown.
    EXPECT_EQ(gone, 3);
}
