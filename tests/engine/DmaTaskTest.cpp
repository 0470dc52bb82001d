/*
 * Queues DMA tasks, each a VIF1 list with a GIF list, and checks the order in which they reach the
 * GS. DMAMAN_NewTask adds to a build chain, and DMAMAN_ExecuteTasks makes that the run chain and
 * launches its first task. The later ones are launched from the interrupts at the ends of the
 * lists, so the handlers have to be on. A GIF list can also be held by the path 3 mask, and then
 * PS2_ResetVifAndGs is what ends the task.
 */
#include "../host/GifRecorder.h"
#include "engine/PS2_Main.h"
#include "engine/gfx/DMAMAN.h"
#include "host/dma.h"
#include "support/ArenaBuffer.h"

#include <gtest/gtest.h>

namespace
{
// A task's VIF1 list: one DIRECT packet that writes VALUE to register 0x50,
// then the END tag with the interrupt request. Its GIF list: END alone, or
// one GIF packet first.
struct alignas(16) TaskLists
{
    Quad vif[6];
    Quad gif[4];

    void Build(u32 value, bool gifData = false, bool unmask = false)
    {
        vif[0] = DmaTag(DMA_TAG_CNT, 4);
        // With unmask the first code opens path 3, ahead of the DIRECT in the same quadword. The
        // GIF packet's write to 0x51 therefore comes before the write to 0x50.
        vif[1] = Quad{{0, 0, VifCode(unmask ? 0x06 : 0x00), VifCode(0x50, 0, 2)}};
        vif[2] = GifTag(1, true, 0, 1, 0xE);
        vif[3] = AD(0x50, value);
        vif[4] = Quad{{0, 0, 0, 0}};
        vif[5] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
        if (gifData)
        {
            gif[0] = DmaTag(DMA_TAG_CNT, 2);
            gif[1] = GifTag(1, true, 0, 1, 0xE);
            gif[2] = AD(0x51, value);
            gif[3] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
        }
        else
            gif[0] = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 0);
    }
};

class DmaTasks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_DmaResetAll();
        DMAMAN_Init();
    }
    void TearDown() override
    {
        DMAMAN_Kill();
        HOST_DmaResetAll();
    }
    GifRecorder rec;
};
} // namespace

TEST_F(DmaTasks, TasksLaunchOneAfterTheOtherInQueueOrder)
{
    ArenaBuffer<TaskLists> t(3);
    for (u32 i = 0; i < 3; ++i)
    {
        t[i].Build(i + 1, true, true);
        DMAMAN_NewTask(t[i].vif, t[i].gif);
    }
    EXPECT_EQ(DMAMAN_GetBuildChain().count, 3);
    // Queued tasks do not count as unfinished until DMAMAN_ExecuteTasks has started them.
    EXPECT_TRUE(DMAMAN_AreTasksFinished()) << "nothing was running yet";

    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
    EXPECT_EQ(g_lastExecuteAddress, HOST_Addr(t[0].vif));
    // Each task's GIF packet goes through when its VIF list lets path 3
    // through, which it does before its own DIRECT packet.
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x51, 1}, {0x50, 1}, {0x51, 2}, {0x50, 2}, {0x51, 3}, {0x50, 3}}));
    EXPECT_EQ(DMAMAN_GetRunChain().current, 3);
    EXPECT_EQ(DMAMAN_GetBuildChain().count, 0) << "the new build chain starts empty";
}

TEST_F(DmaTasks, AFrameWithoutTasksIsFinishedAtOnce)
{
    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
    EXPECT_TRUE(rec.writes.empty());
}

TEST_F(DmaTasks, WithHandlersOffOnlyTheFirstTaskIsSent)
{
    ArenaBuffer<TaskLists> t(2);
    t[0].Build(1);
    t[1].Build(2);
    DMAMAN_NewTask(t[0].vif, t[0].gif);
    DMAMAN_NewTask(t[1].vif, t[1].gif);
    DMAMAN_HandlersOff();
    DMAMAN_ExecuteTasks();
    // Nobody answers the end interrupts of task 1, so value 2 is not written and the chain stays
    // unfinished until the reset.
    EXPECT_EQ(rec.ValuesOf(0x50), (std::vector<u64>{1}));
    EXPECT_FALSE(DMAMAN_AreTasksFinished());
    PS2_ResetVifAndGs();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
}

TEST_F(DmaTasks, GifListHeldByThePath3MaskUntilResetWhenTheVifNeverLetsItThrough)
{
    ArenaBuffer<TaskLists> t;
    t[0].Build(1, true, false);
    DMAMAN_NewTask(t[0].vif, t[0].gif);
    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    EXPECT_EQ(rec.writes, (std::vector<GsWrite>{{0x50, 1}}));
    EXPECT_TRUE(HOST_Vif1().path3Masked);
    // The GIF channel still waits with its packet, so the task cannot finish although its VIF list
    // has run.
    EXPECT_TRUE(HOST_DmaBusy(SCE_DMA_GIF));
    EXPECT_FALSE(DMAMAN_AreTasksFinished());

    // The page flip's time-out.
    PS2_ResetVifAndGs();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
    EXPECT_FALSE(HOST_DmaBusy(SCE_DMA_GIF));
    EXPECT_FALSE(HOST_Vif1().path3Masked);
    EXPECT_EQ(rec.writes.size(), 1u) << "the held packet is dropped";

    // The next frame's tasks run normally.
    ArenaBuffer<TaskLists> u;
    u[0].Build(2);
    DMAMAN_NewTask(u[0].vif, u[0].gif);
    DMAMAN_ExecuteTasks();
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
}

TEST_F(DmaTasks, LaunchSetsTheChannelsUp)
{
    ArenaBuffer<TaskLists> t;
    t[0].Build(1);
    // Puts both channels into the opposite of what a launch needs, so the checks below prove that
    // the launch itself sets them up.
    sceDmaGetChan(SCE_DMA_VIF1)->chcr = DMA_CHCR_TTE;
    DisableDmac(SCE_DMA_GIF);
    DMAMAN_NewTask(t[0].vif, t[0].gif);
    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    EXPECT_TRUE(DMAMAN_AreTasksFinished()) << "the launch enables the GIF channel interrupt again";
    EXPECT_EQ(sceDmaGetChan(SCE_DMA_VIF1)->chcr & (DMA_CHCR_TTE | DMA_CHCR_TIE), (u32)DMA_CHCR_TIE);
    EXPECT_EQ(HOST_ReadRegister(GIF_MODE), 4u);
    // Bits 17 and 18 are the interrupt masks of channels 1 and 2, VIF1 and GIF.
    EXPECT_EQ(HOST_ReadRegister(D_STAT) & (3u << 17), 3u << 17);
}

TEST_F(DmaTasks, SixteenthTaskStopsTheProgram)
{
    ArenaBuffer<TaskLists> t;
    t[0].Build(1);
    // The same lists may be queued repeatedly; the first 15 entries fit. The loop runs in a child
    // process, so nothing stays queued here.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 16; ++i)
                DMAMAN_NewTask(t[0].vif, t[0].gif);
        },
        "more than 15 DMA tasks");
}
