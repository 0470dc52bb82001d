/*
 * Exercises the render managers on the host. A batch goes in through DeferredBegin, OpenRecord and
 * DeferredEnd, which gives it a sort key and files it under an instance for its material and key.
 * DeferredPreRender starts a pass with those tables empty, so it comes before the first batch, and
 * DeferredRender then draws the sorted list. Later tests cover the texture stages, the material
 * groups and the DMA chains that groups splice into the display list. The fixture's material and
 * render managers are installed as the globals throughout.
 */
#include "../support/ArenaBuffer.h"
#include "../support/ScopedGlobals.h"
#include "../support/TestGame.h"
#include "../support/TestMaterialManager.h"
#include "base/x_bitmap.h"
#include "base/x_printf.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "game/Game.h"
#include "host/dma.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/System.h"
#include "ps2render/effects/FogManager.h"
#include "render/MaterialManager.h"
#include "render/RenderSettings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Has static storage because the capture lambda has no captures and cannot reach a local. Text is
// appended, so several messages run together until the next CPrinted clears it.
std::string s_Printed;

// Collects printed text for as long as it lives, so it has to exist before the call whose message
// is checked. The destructor takes the capture off even when a failed ASSERT leaves the test
// early.
class CPrinted
{
public:
    CPrinted()
    {
        s_Printed.clear();
        x_SetPrintCapture([](const char* text) { s_Printed += text; });
    }
    ~CPrinted() { x_SetPrintCapture(nullptr); }
};

// A material that counts its activations.
class CCountingMaterial : public CBaseMaterial
{
public:
    using CBaseMaterial::CBaseMaterial;
    // Puts no texture on a stage itself, so whatever a test finds on the stages came from the
    // manager.
    void Activate(float, const CAnimTimer*, int flag) override
    {
        ++m_Activations;
        m_Flag = flag;
    }
    int m_Activations = 0;
    // Starts at -1 so that a flag of 0 can be told from no call at all.
    int m_Flag        = -1;
};

// Records the order the console manager draws its batches in.
class CDrawOrder : public CDeferredRenderBase
{
public:
    explicit CDrawOrder(std::vector<int>& log, int id) : m_Log(log), m_Id(id) {}
    // Can append although it is const, because m_Log is a reference. The vector belongs to the
    // test and must outlive this object.
    void              DeferredRender(const CDeferredClient&, const matrix4*) const override { m_Log.push_back(m_Id); }
    std::vector<int>& m_Log;
    int               m_Id;
};

class RenderManager : public ::testing::Test
{
protected:
    // The pass set-up writes its VU1 packets into the display list.
    void SetUp() override { DList.Init(0x10000); }
    void TearDown() override { DList.Kill(); }
    // A material slot with a sort key, kind and flags.
    int Material(s32 sortKey = 0, s16 kind = 0, u32 flags = 0x800)
    {
        // The default flags hold 0x800 because a batch whose material has flags of 0 is dropped
        // instead of filed.
        const int      slot = m_Materials.CreateNewMaterial();
        CBaseMaterial* m    = m_Materials.GetMaterial(slot);
        m->m_SortKey        = sortKey;
        m->m_Kind           = kind;
        m->m_Flags          = flags;
        return slot;
    }
    // One batch; its sort key after filing.
    int Batch(int material, float alpha = 1.0f, s32 flags = 0, s16 key = 0, const CDeferredRenderBase* object = nullptr)
    {
        // DeferredBegin must come first, since OpenRecord gives null when no batch is open. The
        // fields have to be set before DeferredEnd, which derives the final key from them and
        // writes it back into the record. For a dropped batch the value returned here means
        // nothing.
        m_Manager.DeferredBegin(object, material);
        CDeferredClient* r = m_Manager.OpenRecord();
        r->m_Alpha         = alpha;
        r->m_Flags         = flags;
        r->m_SortKey       = key;
        m_Manager.DeferredEnd();
        return r->m_SortKey;
    }
    // (key, material sort key) of the instances in list order.
    std::vector<std::pair<int, int>> Listed() const
    {
        // Follows the m_Next links, not the table order: instances stay where they were created
        // and only the links are sorted. A negative index ends the list. The first record's key
        // stands for the whole instance, since its batches share one key.
        std::vector<std::pair<int, int>> out;
        for (int i = m_Manager.FirstInstance(); i >= 0; i = m_Manager.Instance(i).m_Next)
            out.push_back({m_Manager.Instance(i).m_pFirst->m_SortKey, m_Manager.Instance(i).m_pMaterial->m_SortKey});
        return out;
    }

    // Members are destroyed in reverse order, so the two Scoped objects go before the managers
    // they point to. Keep them declared last.
    TestMaterialManager   m_Materials;
    CPS2RenderManager     m_Manager;
    ScopedMaterialManager m_ScopedMaterials{&m_Materials};
    ScopedRenderManager   m_ScopedManager{&m_Manager};
};
} // namespace

TEST_F(RenderManager, StartsWithTheGlobalDefaults)
{
    // A plain base manager, because the fixture's own is the derived console one. The base starts
    // without a matrix pool and refuses to make groups.
    CRenderManager base;
    EXPECT_EQ(base.m_GlobalRenderFlags, 0x05035000u);
    EXPECT_FLOAT_EQ(base.m_GlobalShadow, 1.0f);
    EXPECT_FLOAT_EQ(base.m_GlobalAlpha, 1.0f);
    EXPECT_FLOAT_EQ(base.m_MipMapModifier, 0.0f);
    EXPECT_EQ(base.m_NActiveStages, -1);
    EXPECT_EQ(base.m_MatrixPool, nullptr);
    EXPECT_EQ(base.RecordCapacity(), 2048);
    EXPECT_EQ(base.FirstInstance(), -1);
    EXPECT_EQ(base.AddGroup(3), nullptr);
    EXPECT_EQ(base.WhichGroup(3), -1);
    CLightingParameters lighting;
    EXPECT_EQ(lighting.m_Values[0] + lighting.m_Values[1] + lighting.m_Values[2], 9);
}

// The wanted keys follow from b, the sum of 1 for bit 22, 2 for bit 23, 4 for bit 17 and 8 for bit
// 18. With b zero the key is the batch's own key less 1; otherwise these cases give (b - 8) * 512.
// An opaque batch of kind 0 without batch flag 2 gets 256 less, which draws it earlier. So b = 6
// at half alpha gives -1024, and an opaque b = 9 gives 512 - 256 = 256.
TEST_F(RenderManager, SortKeysFollowOpacityKindAndBias)
{
    struct Case
    {
        s16   kind;
        u32   flags;
        float alpha;
        s32   batchFlags;
        int   want;
    } cases[] = {
        {0, 0x800, 1.0f, 0, -257},                       // opaque, no bias
        {0, 0x800, 0.5f, 0, -1},                         // translucent
        {1, 0x800, 1.0f, 0, -1},                         // kinds 1 and 2 stay
        {2, 0x800, 1.0f, 0, -1},                         //
        {0, 0x800, 1.0f, 2, -1},                         // batch flag 2
        {0, 0x800 | 0x400000 | 0x40000, 0.5f, 0, 512},   // b = 9
        {0, 0x800 | 0x400000 | 0x40000, 1.0f, 0, 256},   //
        {0, 0x800 | 0x400000, 0.5f, 0, -3584},           // b = 1
        {0, 0x800 | 0x800000 | 0x20000, 0.5f, 0, -1024}, // b = 6
    };
    for (const Case& c : cases)
    {
        // A new pass for each case, so that the count below is 1 each time and does not grow with
        // the cases.
        m_Manager.DeferredPreRender();
        EXPECT_EQ(Batch(Material(0, c.kind, c.flags), c.alpha, c.batchFlags), c.want) << c.kind << " " << c.flags;
        EXPECT_EQ(m_Manager.InstanceCount(), 1);
    }
}

TEST_F(RenderManager, DroppedBatchesGiveTheirRecordBack)
{
    const int ok = Material(), noDeferred = Material(0, 0, 0);
    m_Manager.DeferredPreRender();
    // An alpha this close to zero is not worth drawing: the batch is dropped at DeferredEnd and
    // its record is free again.
    Batch(ok, 0.002f);
    EXPECT_EQ(m_Manager.RecordsUsed(), 0);
    EXPECT_EQ(m_Manager.InstanceCount(), 0);
    // Opened by hand to look at the record before anything is written to it. The dropped batch
    // left 0.002 in the alpha, so reading 1.0 shows that opening a record resets it.
    m_Manager.DeferredBegin(nullptr, ok);
    CDeferredClient* reused = m_Manager.OpenRecord();
    EXPECT_FLOAT_EQ(reused->m_Alpha, 1.0f); // set afresh
    EXPECT_EQ(reused->m_FirstMatrix, 0xFFFF);
    EXPECT_EQ(reused->m_Byte, 255);
    m_Manager.DeferredEnd();
    EXPECT_EQ(m_Manager.RecordsUsed(), 1);
    Batch(noDeferred);
    Batch(999); // no such material
    EXPECT_EQ(m_Manager.RecordsUsed(), 1);
    EXPECT_EQ(m_Manager.InstanceCount(), 1);
    // DeferredEnd closed the last batch, so there is no open record to hand out.
    EXPECT_EQ(m_Manager.OpenRecord(), nullptr);
}

TEST_F(RenderManager, BatchesOfOneMaterialAndKeyShareAnInstanceLatestFirst)
{
    const int a = Material(), b = Material();
    m_Manager.DeferredPreRender();
    Batch(a);
    // Taken while the instance holds one record, to see below that later batches go in front of
    // it.
    CDeferredClient* first = m_Manager.Instance(0).m_pFirst;
    Batch(a);
    Batch(a, 0.5f); // another key
    Batch(b);
    // The four batches make three instances: material a at key -257 with two records, a at -1 for
    // the translucent batch, and b at -257.
    ASSERT_EQ(m_Manager.InstanceCount(), 3);
    const CDeferredClient* head = m_Manager.Instance(0).m_pFirst;
    EXPECT_NE(head, first);
    EXPECT_EQ(head->m_pNext, first);
    EXPECT_EQ(first->m_pNext, nullptr);
}

TEST_F(RenderManager, InstancesListByKeyThenMaterialSortKey)
{
    const int five = Material(5), three = Material(3), two = Material(2);
    m_Manager.DeferredPreRender();
    // The opaque batches get key -257 and the translucent one -1, so material 2 overtakes 5 within
    // the same key, while 3 comes last although its sort key is below 5.
    Batch(five);
    Batch(three, 0.5f);
    Batch(two);
    EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{-257, 2}, {-257, 5}, {-1, 3}}));
    // A later key and material sort key in the middle.
    Batch(Material(4), 0.5f, 0, -100); // key -101
    Batch(Material(1), 0.5f);          // key -1, before (-1, 3)
    EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{-257, 2}, {-257, 5}, {-101, 4}, {-1, 1}, {-1, 3}}));
}

TEST_F(RenderManager, TheConsoleManagerDrawsTheListInOrder)
{
    std::vector<int> log;
    CDrawOrder       o1(log, 1), o2(log, 2), o3(log, 3);
    const int        late = Material(9), early = Material(1);
    m_Manager.DeferredPreRender();
    Batch(late, 1.0f, 0, 0, &o1);
    Batch(early, 0.5f, 0, 0, &o2);
    Batch(late, 1.0f, 0, 0, &o3);
    m_Manager.DeferredRender(1, 1);
    // The key decides before the material: late is opaque at -257 and precedes early at -1,
    // despite sort keys of 9 and 1. Within late's instance the newest batch comes first, hence 3
    // before 1.
    EXPECT_EQ(log, (std::vector<int>{3, 1, 2}));
}

TEST_F(RenderManager, MatrixReservationsWarnPastThePoolAndDropTheBatch)
{
    CPrinted  printed;
    const int ok = Material();
    m_Manager.DeferredPreRender();
    // The pool holds 2048 matrices. A reservation returns its first index, and 2045 + 3 fills the
    // pool exactly, so nothing is printed.
    EXPECT_EQ(m_Manager.DeferredAllocMatrices(2045), 0);
    EXPECT_EQ(m_Manager.DeferredAllocMatrices(3), 2045);
    EXPECT_EQ(s_Printed, "");
    m_Manager.DeferredPreRender();
    // The new pass starts again at index 0. This time 2046 + 3 = 2049 is one too many: the call
    // warns, still returns 2046, and marks the next batch to be dropped.
    EXPECT_EQ(m_Manager.DeferredAllocMatrices(2046), 0);
    const int at = m_Manager.DeferredAllocMatrices(3);
    EXPECT_EQ(at, 2046);
    EXPECT_EQ(s_Printed, "WARNING CMaterialManager::DeferredAddMatrices: m_MatrixPool size exceeded\n");
    // Callers write their matrices without checking for the overflow, so index 2048, just past the
    // pool, must still be memory the manager owns.
    for (int i = 0; i < 3; ++i)
        m_Manager.m_MatrixPool[at + i] = matrix4(); // inside the allocation
    Batch(ok);
    EXPECT_EQ(m_Manager.InstanceCount(), 0);
    // After an overflow the next index is held at 2048 instead of running on to 2049, so repeated
    // overflows start from the same place and do not creep further out.
    EXPECT_EQ(m_Manager.DeferredAllocMatrices(255), 2048); // still inside the spill
    Batch(ok);
    Batch(ok); // the warning drops one batch only
    EXPECT_EQ(m_Manager.InstanceCount(), 1);
}

TEST_F(RenderManager, InstancesBeyondTheTableAreDroppedWithAMessage)
{
    CPrinted  printed;
    const int m = Material();
    m_Manager.DeferredPreRender();
    // Each key is filed as i * 2 - 1, so no two batches share an instance and each one takes a new
    // table entry.
    for (int i = 0; i < CRenderManager::MAX_INSTANCES; ++i)
        Batch(m, 0.5f, 0, (s16)(i * 2));
    EXPECT_EQ(m_Manager.InstanceCount(), CRenderManager::MAX_INSTANCES);
    EXPECT_EQ(s_Printed, "");
    // Filed as 30000, an even key, while the loop's keys are all odd. It cannot join an existing
    // instance and needs an entry that is not there.
    Batch(m, 0.5f, 0, 30001);
    EXPECT_EQ(s_Printed, "Exceeded alloted material instances.\n");
    EXPECT_EQ(m_Manager.InstanceCount(), CRenderManager::MAX_INSTANCES);
    // The refused batch has given its record back, so records and instances still match in number.
    EXPECT_EQ(m_Manager.RecordsUsed(), CRenderManager::MAX_INSTANCES);
    // The store grew past 2048 without moving the chained records.
    EXPECT_GE(m_Manager.RecordCapacity(), 4096);
    // Instances point straight at their records, so growth must not move them. Records 2047 and
    // 2048 lie on either side of the first capacity and should read 4093 and 4095.
    EXPECT_EQ(m_Manager.Instance(0).m_pFirst->m_SortKey, -1);
    EXPECT_EQ(m_Manager.Instance(2047).m_pFirst->m_SortKey, 2047 * 2 - 1);
    EXPECT_EQ(m_Manager.Instance(2048).m_pFirst->m_SortKey, 2048 * 2 - 1);
}

TEST_F(RenderManager, ActivationDeactivatesOnlyTheStagesLeftOver)
{
    x_bitmap  bitmaps[4];
    const int t0 = m_Materials.AddTexture(&bitmaps[0], 1), t1 = m_Materials.AddTexture(&bitmaps[1], 1);
    const int t2 = m_Materials.AddTexture(&bitmaps[2], 1), t3 = m_Materials.AddTexture(&bitmaps[3], 3);
    // Makes a counting material with the given textures on stages 0 upwards and returns its slot.
    auto      make = [&](std::vector<int> textures)
    {
        int slot = -1;
        m_Materials.NewMaterial<CCountingMaterial>(&slot);
        m_Materials.SetStages(slot, textures);
        return slot;
    };
    const int four = make({t0, t1, t2, t3}), two = make({t3, t0});
    // The base manager's activation (the console one leaves it to the material).
    CRenderManager base;
    base.ActivateMaterial(four, 0.0f, nullptr);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(VRAM_GetStageBitmap(s), &bitmaps[s]);
    EXPECT_EQ(base.m_NActiveStages, 4);
    // Two textures replace four. Stages 0 and 1 are overwritten and the leftover ones are switched
    // off, but only up to the old count, which is taken as at most 3. Stage 2 is therefore cleared
    // while stage 3 keeps its bitmap.
    base.ActivateMaterial(two, 0.0f, nullptr);
    EXPECT_EQ(VRAM_GetStageBitmap(0), &bitmaps[3]);
    EXPECT_EQ(VRAM_GetStageBitmap(1), &bitmaps[0]);
    EXPECT_EQ(VRAM_GetStageBitmap(2), nullptr); // the count of 4 counts as 3
    EXPECT_EQ(VRAM_GetStageBitmap(3), &bitmaps[3]);
    EXPECT_EQ(base.m_NActiveStages, 2);
    auto* counted = static_cast<CCountingMaterial*>(m_Materials.GetMaterial(two));
    EXPECT_EQ(counted->m_Activations, 1);
    EXPECT_EQ(counted->m_Flag, 0);

    // Only the three-frame texture is re-activated.
    VRAM_DeactivateStage(0);
    VRAM_DeactivateStage(1);
    base.UpdateMaterial(two, 1.0f, nullptr);
    EXPECT_EQ(VRAM_GetStageBitmap(0), &bitmaps[3]);
    EXPECT_EQ(VRAM_GetStageBitmap(1), nullptr);
    EXPECT_EQ(counted->m_Activations, 1);
    // Stage 3 still holds a bitmap from the first material, and the check on the console manager
    // needs all four empty.
    for (int s = 0; s < 4; ++s)
        VRAM_DeactivateStage(s);

    // The console manager, outside its groups as inside them, hands the
    // stages to nobody: the material's own activation puts its textures on.
    m_Manager.ActivateMaterial(two, 0.0f, nullptr);
    EXPECT_EQ(counted->m_Activations, 2);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(VRAM_GetStageBitmap(s), nullptr) << s;
    EXPECT_EQ(m_Manager.m_NActiveStages, -1);
}

TEST_F(RenderManager, GroupsAndTheInstalledManager)
{
    const int               material = Material();
    CRenderManager::CGroup* g        = m_Manager.AddGroup(material);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetID(), material);
    // Adding the same material again returns the group it already has, and a named list of -1
    // leaves the choice of list to the material.
    EXPECT_EQ(m_Manager.AddGroup(material), g);
    EXPECT_EQ(m_Manager.GetGroup(material, -1), g);
    m_Manager.RemoveGroup(material);
    EXPECT_EQ(m_Manager.WhichGroup(material), -1);
    EXPECT_EQ(m_Manager.AddGroup(1500), nullptr); // no such material

    // Remove leaves the globals null; these put the fixture's back.
    ScopedGlobal<CRenderManager*>   keepRender(g_pRenderManager, g_pRenderManager);
    ScopedGlobal<CMaterialManager*> keepMaterials(g_pMaterialManager, g_pMaterialManager);
    ScopedGlobal<CAlphaManager*>    keepAlpha(g_pAlphaManager, g_pAlphaManager);
    ScopedGlobal<CFogManager*>      keepFog(g_pFogManager, g_pFogManager);
    // Replaces the fixture's managers in the globals with the console ones. Remove has to follow
    // before the scope ends, as the saved pointers are put back only then.
    CSystem::Install();
    ASSERT_NE(dynamic_cast<CPS2RenderManager*>(g_pRenderManager), nullptr);
    EXPECT_NE(g_pRenderManager->m_MatrixPool, nullptr);
    EXPECT_NE(dynamic_cast<CPS2MaterialManager*>(g_pMaterialManager), nullptr);
    EXPECT_NE(dynamic_cast<CPS2AlphaManager*>(g_pAlphaManager), nullptr);
    CSystem::Remove();
    EXPECT_EQ(g_pRenderManager, nullptr);
    EXPECT_EQ(g_pMaterialManager, nullptr);
    EXPECT_EQ(g_pAlphaManager, nullptr);
}

TEST_F(RenderManager, RenderSettingsApplyTheMipMapModifier)
{
    // The debug settings are global, so they are saved and put back by hand. Only EXPECT is used
    // in between, because a failing ASSERT would return before the restore.
    DebugSettings::CRenderSettings saved = DebugSettings::Rendering;
    CRenderSettings                settings;
    settings.m_MipMapModifier = -0.75f;
    settings.Apply();
    EXPECT_FLOAT_EQ(m_Manager.m_MipMapModifier, -0.75f);
    EXPECT_FLOAT_EQ(DebugSettings::Rendering.m_MipMapModifier, -0.75f);
    DebugSettings::Rendering = saved;
}

TEST_F(RenderManager, GroupListsFollowTheMaterialsFlagBits)
{
    struct Case
    {
        u32 flags;
        int named, list;
    };
    // Without a named list the index is the sum of 4, 8, 1 and 2 for bits 17, 18, 22 and 23, so
    // bits 17 and 23 give 4 + 2 = 6. A named list of 0 or more overrides the sum. Flag 0x40
    // overrides both: with bits 22 and 17 it gives 8, not 5.
    const u32  b17 = 1u << 17, b18 = 1u << 18, b22 = 1u << 22, b23 = 1u << 23;
    const Case cases[] = {
        {0x800, -1, 0},
        {b22, -1, 1},
        {b23, -1, 2},
        {b17, -1, 4},
        {b18, -1, 8},
        {b17 | b23, -1, 6},
        {b17 | b18 | b22 | b23, -1, 15},
        {0x40, -1, 8},
        {0x40 | b22 | b17, -1, 8},
        {0x800, 3, 3},
        {b22, 5, 5},
        {0x40, 3, 8}, // 0x40 lands in 8 whatever is named
    };
    for (const Case& c : cases)
    {
        const int                     material = Material(0, 0, c.flags);
        CPS2RenderManager::GroupList* l        = m_Manager.GetGroupList(material, c.named);
        EXPECT_EQ(l, &m_Manager.m_groupLists[c.list]) << std::hex << c.flags << " named " << std::dec << c.named;
        // GetGroup makes the group when the material has none, so WhichGroup has an answer
        // afterwards.
        CRenderManager::CGroup* g = m_Manager.GetGroup(material, c.named);
        EXPECT_EQ(m_Manager.WhichGroup(material), c.list);
        EXPECT_EQ(m_Manager.GetGroup(material, c.named), g); // found, not made again
        m_Manager.RemoveGroup(material);
    }
    EXPECT_EQ(m_Manager.GetGroupList(1700, -1), nullptr);
    EXPECT_EQ(m_Manager.GetRenderSettings(1700), nullptr);
}

TEST_F(RenderManager, PassIndicesCountThePreRendersOfAFrame)
{
    // The pass index starts at 0 when s_Frame differs from the last pre-render and counts up while
    // it stays the same. The scope restores the frame counter.
    ScopedGlobal<s32> frame(s_Frame, 40);
    m_Manager.DeferredPreRender();
    EXPECT_EQ(m_Manager.m_passIndex, 0);
    m_Manager.DeferredPreRender();
    EXPECT_EQ(m_Manager.m_passIndex, 1);
    s_Frame = 41;
    m_Manager.DeferredPreRender();
    EXPECT_EQ(m_Manager.m_passIndex, 0);
}

// Chains of DMA "next" tags handed to groups come out spliced into the
// display list, one group after another, each ending back in the list.
TEST_F(RenderManager, GroupChainsAreSplicedInListOrderAndReturnToTheDisplayList)
{
    DList.Init(0x4000);
    // By their flags plain and idle belong to list 0 and late to list 8. Late is added first
    // below, so the order found in the display list comes from the lists, not from the order of
    // adding.
    const int plain = Material(0, 0, 0x800), late = Material(0, 0, 0x40), idle = Material(0, 0, 0x800);
    for (int m : {late, plain, idle})
        m_Manager.AddGroup(m);
    ArenaBuffer<_sceDmaTag> tags(4);
    auto*                   pg = static_cast<CPS2RenderManager::CPS2Group*>(m_Manager.GetGroup(plain, -1));
    auto*                   lg = static_cast<CPS2RenderManager::CPS2Group*>(m_Manager.GetGroup(late, -1));
    // Two chains of one tag each for the plain material, one for the other.
    pg->Add(&tags[0], &tags[0], 0.0f, nullptr);
    // First and last are the same tag because each chain is one tag long. Adding a second chain
    // points the tail of the one before at its head.
    pg->Add(&tags[1], &tags[1], 2.5f, nullptr);
    lg->Add(&tags[2], &tags[2], 0.0f, nullptr);
    EXPECT_EQ(static_cast<_sceDmaTag*>(tags[0].addr), &tags[1]); // chains of a group follow in order
    EXPECT_EQ(pg->m_time, 2.5f);

    // Marks where this render's output begins, so the scan skips whatever was in the list before.
    u8* const start = DList.m_Cursor;
    m_Manager.DeferredRender(0, 0);
    EXPECT_EQ(m_Manager.m_drawing, 0);
    // The list holds a next tag into each group's chain, list 0 before 8.
    std::vector<_sceDmaTag*> into;
    // A DMA tag takes 16 bytes, so the list is stepped through in that size. A next tag with a
    // count of 0 transfers no data and only jumps to its address, so each tail must hold the
    // position right behind the tag that entered the chain.
    for (u8* p = start; p < DList.m_Cursor; p += 16)
    {
        _sceDmaTag* t = reinterpret_cast<_sceDmaTag*>(p);
        if (t->id == DMA_TAG_NEXT)
        {
            into.push_back(static_cast<_sceDmaTag*>(t->addr));
            // The chain's tail returns to just behind this tag.
            _sceDmaTag* tail = into.back() == &tags[0] ? &tags[1] : &tags[2];
            EXPECT_EQ(tail->id, DMA_TAG_NEXT);
            EXPECT_EQ(tail->qwc, 0);
            EXPECT_EQ(static_cast<void*>(tail->addr), p + 16);
        }
    }
    // Two entries for three groups: idle has no chain, so it gets neither a tag nor an activation.
    EXPECT_EQ(into, (std::vector<_sceDmaTag*>{&tags[0], &tags[2]}));
    // Emptied groups activate nothing next time.
    auto activations = [&](int m) { return static_cast<TestMaterial*>(m_Materials.GetMaterial(m))->m_Activations; };
    EXPECT_EQ(activations(plain), 1);
    EXPECT_EQ(activations(idle), 0);
    // Drawing hands a group's chains over once. The second render finds no head and leaves the
    // count at 1.
    m_Manager.DeferredRender(0, 0);
    EXPECT_EQ(activations(plain), 1);
    EXPECT_EQ(pg->m_head, nullptr);
    DList.Kill();
}
