#include "ResourceFixture.h"
#include "base/x_crc32.h"
#include "host/arena.h"

#include <cstring>
#include <filesystem>

namespace
{
typedef TResourceHandle<x_bitmap> TexHandle;

std::vector<int> g_ResourceCalls;
void             Ready(void* argument) { g_ResourceCalls.push_back((int)HOST_HandleKey(argument)); }
void             Fallback(void* argument) { g_ResourceCalls.push_back(-(int)HOST_HandleKey(argument)); }

unsigned int Crc(const char* s) { return x_crc32((const unsigned char*)s, (unsigned int)std::strlen(s), 0); }
} // namespace

TEST_F(Resources, LoadOnceShareAndReleaseThroughHandles)
{
    std::filesystem::create_directories(m_Dir / "tex");
    Write("tex/a.tga", StoredImage(8, 8, color(10, 20, 30, 128)));
    CTextureResourceManager& m = *gTextureResourceManager;
    {
        TexHandle first = m.LoadResource("tex/a.tga");
        // Upper case with backslashes finds the entry of lower case with slashes.
        TexHandle second = m.ReserveResource("TEX\\\\A.TGA  ");
        EXPECT_EQ(first.GetResourceKey(), second.GetResourceKey());
        const CReferenceCountedResource& e = EntryOf(&m, first.GetResourceKey());
        EXPECT_EQ(e.m_RefCount, 2u);
        EXPECT_EQ(e.m_Key, Crc("tex\\a.tga"));
        EXPECT_EQ(e.m_Size, 32u + 8 * 8 * 4);
        EXPECT_TRUE(first.IsLoaded());
        x_bitmap* b = first.LookUp();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_Width, 8);
        EXPECT_NE(b->m_VRAMID, 0xFFFF); // registered with texture memory
        EXPECT_EQ((u8*)b->m_pData, (u8*)b + 32);
        TexHandle third = second; // copying takes a reference
        EXPECT_EQ(e.m_RefCount, 3u);
        third = first; // the same entry: nothing changes
        EXPECT_EQ(e.m_RefCount, 3u);
        EXPECT_TRUE(m.FindResource("tex/a.tga"));
        EXPECT_EQ(m.GetTotalSize(), 32u + 256);
    }
    // The last release unloads and empties the slot; the next name reuses it.
    EXPECT_EQ(m.GetResourceEntry(0)->m_State, (unsigned)RESOURCE_EMPTY);
    EXPECT_FALSE(m.FindResource("tex/a.tga"));
    EXPECT_EQ(m.GetTotalSize(), 0u); // the empty slot's stale size is not counted
    TexHandle other = m.ReserveResource("b.tga");
    EXPECT_EQ(other.GetResourceKey(), 0u);
    EXPECT_EQ(EntryOf(&m, 0).m_State, (unsigned)RESOURCE_RESERVED);
    EXPECT_EQ(m.LookUp(0), nullptr);
}

TEST_F(Resources, UnreadableTexturesLoadAsTheEmptyBitmap)
{
    std::vector<u8> damaged = StoredImage(8, 8, color(1, 2, 3, 4));
    damaged.resize(100); // pixels cut short
    Write("damaged.tga", damaged);
    Write("tiny.tga", {1, 2, 3});
    for (const char* name : {"missing.tga", "damaged.tga", "tiny.tga"})
    {
        TexHandle h = gTextureResourceManager->LoadResource(name);
        EXPECT_TRUE(h.IsLoaded()) << name;
        const x_bitmap* b = h.LookUp();
        ASSERT_NE(b, nullptr) << name;
        const u8 zero[32] = {};
        EXPECT_EQ(std::memcmp(b, zero, 32), 0) << name;
    }
}

TEST_F(Resources, FilterModeFollowsTheNameCaseSensitively)
{
    const struct
    {
        const char* name;
        s32         mode;
    } cases[] = {
        {"wall_tri_mip_a.tga", 1}, {"wall_tri.tga", 2}, {"wall_TRI_.tga", 0}, {"x_mip.tga", 1}, {"plain.tga", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CTextureResourceManager::FilterModeOf(c.name), c.mode) << c.name;
}

TEST_F(Resources, ReadyCallbacksRunOnceInOrder)
{
    CTextureResourceManager& m = *gTextureResourceManager;
    g_ResourceCalls.clear();
    Write("c.tga", StoredImage(4, 4, color(0, 0, 0, 0)));
    TexHandle h = m.ReserveResource("c.tga");
    m.SetResourceCallback(h, Ready, (void*)1, Fallback);
    m.SetResourceCallback(h, Ready, (void*)2, nullptr);
    m.SetResourceCallback(h, nullptr, (void*)9, Fallback); // not storable: dropped
    EXPECT_TRUE(g_ResourceCalls.empty());
    m.Preload(h.GetResourceKey(), "c.tga", false);
    EXPECT_EQ(g_ResourceCalls, (std::vector<int>{1, 2}));
    // Loaded: at once; without a ready function the fallback runs.
    m.SetResourceCallback(h, Ready, (void*)3, Fallback);
    m.SetResourceCallback(h, nullptr, (void*)4, Fallback);
    EXPECT_EQ(g_ResourceCalls, (std::vector<int>{1, 2, 3, -4}));
}

TEST_F(Resources, AsynchronousLoadsCompleteOnTheMainThreadWhenWaitedFor)
{
    CTextureResourceManager& m = *gTextureResourceManager;
    g_ResourceCalls.clear();
    Write("d.tga", StoredImage(4, 4, color(9, 9, 9, 9)));
    TexHandle h = m.ReserveResource("d.tga");
    m.Preload(h.GetResourceKey(), "d.tga", true);
    EXPECT_EQ(EntryOf(&m, h.GetResourceKey()).m_State, (unsigned)RESOURCE_LOADING);
    m.SetResourceCallback(h, Ready, (void*)5, nullptr);
    m.Preload(h.GetResourceKey(), "d.tga", true); // already loading: left alone
    EXPECT_TRUE(g_ResourceCalls.empty());
    // The look-up waits, running the completions of the file layer.
    x_bitmap* b = m.LookUp(h.GetResourceKey());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Width, 4);
    EXPECT_EQ(g_ResourceCalls, (std::vector<int>{5}));
}

TEST_F(Resources, CountsNeverGoBelowZeroAndTheTableGrowsByOne)
{
    CTextureResourceManager& m = *gTextureResourceManager;
    unsigned int             key;
    {
        TexHandle h = m.LoadResource("e.tga");
        key         = h.GetResourceKey();
        m.DelReference(key); // a surplus release by someone else unloads...
        EXPECT_TRUE(EntryOf(&m, key).IsEmpty());
    }
    // ...and the handle's own release then changes nothing.
    EXPECT_EQ(EntryOf(&m, key).m_RefCount, 0u);
    m.DelReference(key);
    m.DelReference(12345); // outside the table
    EXPECT_EQ(EntryOf(&m, key).m_RefCount, 0u);

    // Past the reserve of 2000 entries the table grows one entry at a time.
    std::vector<TexHandle> held;
    for (int i = 0; i < 2001; ++i)
        held.push_back(m.ReserveResource(("t" + std::to_string(i)).c_str()));
    EXPECT_EQ(m.GetNumKeys(), 2001u);
    held.push_back(m.ReserveResource("one-more"));
    EXPECT_EQ(m.GetNumKeys(), 2002u);
}

TEST_F(Resources, OverlongNamesAreHashedWhole)
{
    const std::string longName(3000, 'Q');
    TexHandle         h = gTextureResourceManager->ReserveResource(longName.c_str());
    EXPECT_EQ(EntryOf(gTextureResourceManager, h.GetResourceKey()).m_Key, Crc(std::string(3000, 'q').c_str()));
    EXPECT_EQ(ResourceSystem_FindFilename(longName.c_str(), {}), -1);
}

TEST_F(Resources, TextureAnimationsAreRawBytesAndNeverStayLoading)
{
    CTextureAnimationResourceManager& m = *gTextureAnimationResourceManager;
    Write("flow.anm", {3, 0, 0, 0, 7, 7});
    TResourceHandle<unsigned int> h = m.LoadResource("flow.anm");
    ASSERT_TRUE(h.IsLoaded());
    EXPECT_EQ(m.GetResourceEntry(h.GetResourceKey())->m_Size, 6u);
    EXPECT_EQ(std::memcmp(h.LookUp(), "\3\0\0\0\7\7", 6), 0);
    // The state given names the loaded bytes through the memory manager.
    EXPECT_EQ(m.GetMemoryManager().LookUp(m.GetResourceMemory("FLOW.ANM")), h.LookUp());

    // A missing file ends loaded and empty, so a look-up cannot wait for ever.
    TResourceHandle<unsigned int> gone = m.LoadResource("gone.anm");
    EXPECT_TRUE(gone.IsLoaded());
    EXPECT_EQ(gone.LookUp(), nullptr);
    EXPECT_EQ(m.GetResourceMemory("nowhere.anm"), 0u);
}
