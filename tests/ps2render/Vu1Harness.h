// Runs packets for the transform microcode through the host VIF1 and VU1,
// with the image uploaded and booted, and reads back data memory and what
// reached the GIF.
#pragma once

#include "host/GifRecorder.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/vif.h"
#include "host/vu.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

enum : u32
{
    REG_PRIM  = 0x00,
    REG_RGBAQ = 0x01,
    REG_ST    = 0x02,
    REG_XYZ2  = 0x05,
    REG_ALPHA = 0x42,
    REG_TEST  = 0x47,
    REG_ZBUF  = 0x4E,
};

inline VuQword& VuMem(u32 qw) { return reinterpret_cast<VuQword*>(HOST_Vu1().data)[qw & 1023]; }
inline float    VuF(u32 qw, int c)
{
    const u32* w = &VuMem(qw).x;
    return VU_Float(w[c]);
}

// Feeds quadwords that start with VIF codes.
inline void Feed(const std::vector<VuQword>& q) { HOST_Vif1Feed(q.data(), (unsigned)q.size()); }
inline void Feed(const void* data, int bytes) { HOST_Vif1Feed(data, (unsigned)(bytes / 16)); }

// One microprogram run: BODY unpacked at 0 of the input buffer, then MSCAL.
inline void RunVu(const std::vector<VuQword>& body)
{
    std::vector<VuQword> q;
    q.push_back(VU_UnpackHeader((u32)body.size(), 0));
    q.insert(q.end(), body.begin(), body.end());
    q.push_back(VU_MscalLast());
    Feed(q);
}

inline VuQword M(float x, float y, float z, float w) { return VU_Qword(x, y, z, w); }

// A vertex as the input formats give it: texture qword, normal/colour, position with its slot.
inline void PutVertex(std::vector<VuQword>& b, float s, float t, VuQword colour, float x, float y, float z, u32 slot)
{
    b.push_back(VU_Qword(s, t, 1.0f, 0.0f));
    b.push_back(colour);
    VuQword p = VU_Qword(x, y, z, 0.0f);
    p.w       = slot;
    b.push_back(p);
}

class Vu1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_DmaResetAll();
        HOST_GsReset();
        VU1_ResetTransformCodeStats();
        m_Index = VU1_RegisterTransformCode();
        Feed(VU1_TransformCodePacketStart(),
             (int)((u8*)VU1_TransformCodePacketEnd() - (u8*)VU1_TransformCodePacketStart()));
        VuQword boot[13];
        CPS2TransInfoManager::BuildBootPacket(boot);
        Feed(boot, sizeof(boot));
        VU1_ResetTransformCodeStats();
    }
    void TearDown() override { HOST_DmaResetAll(); }

    // Matrix one, matrix two (identity unless given) and the runtime flags.
    void SetState(u32 flags, const float* one = nullptr, const float* two = nullptr)
    {
        static const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        one                       = one ? one : id;
        two                       = two ? two : id;
        std::vector<VuQword> b    = {VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 4),
                                     VU_Command(COMMAND_SET_TRANS_MATRIX_TWO, 8), VU_Command(COMMAND_FINISHED),
                                     VU_Command(COMMAND_FINISHED)};
        for (int r = 0; r < 4; ++r)
            b.push_back(M(one[4 * r], one[4 * r + 1], one[4 * r + 2], one[4 * r + 3]));
        for (int r = 0; r < 4; ++r)
            b.push_back(M(two[4 * r], two[4 * r + 1], two[4 * r + 2], two[4 * r + 3]));
        RunVu(b);
        VuMem(VU_MEM_FLAGS).x = flags;
    }

    int m_Index = -1;
};
