// Engine resources, scratch memory and the animation cache for the
// animation tests, and builders of streams and skeletons from text.
#pragma once

#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/AnimWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Turns readable text into the bytes of IFF files and gives the animation tests a fixture in which
// those bytes can be loaded. SetUp starts the services from the memory system upward and TearDown
// stops them in exactly the reverse order, so each is removed while what it was built on still
// exists. Skel and Bone produce the text, IffOf the bytes, and the Load helpers hand them to the
// loaders. Printed text is gathered in one shared string that starts empty for each test.
inline std::vector<u8> IffOf(const std::string& text)
{
    TOOLS_IffFile file;
    std::string   error;
    EXPECT_TRUE(TOOLS_ParseIffText(text, ".", file, error)) << error;
    std::vector<u8> out;
    TOOLS_WriteIff(file, out);
    return out;
}

class AnimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x_MemoryInit();
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        x_SetPrintCapture([](const char* text) { s_Printed += text; });
        s_Printed.clear();
    }
    void TearDown() override
    {
        x_SetPrintCapture(nullptr);
        UncompressedAnimation::Remove();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        SMEM_KillModule();
        x_MemoryKill();
    }
    // Loads FILE into S; the loader's result.
    static int Load(Anim::CSkeletonStream& s, const std::vector<u8>& file)
    {
        Iff iff;
        // A file that cannot be opened gives -1, so the loader is not run on it.
        if (!iff.open("test.anm", file.data(), (int)file.size()))
            return -1;
        return s.Load(iff);
    }
    static bool LoadSkel(Anim::CSkeleton& s, const std::vector<u8>& file)
    {
        Iff iff;
        return iff.open("test.skl", file.data(), (int)file.size()) && s.Load(iff);
    }
    static std::vector<u8> Written(const TOOLS_AnimKeys& keys, const TOOLS_AnimOptions& o)
    {
        std::vector<u8> out;
        std::string     error;
        EXPECT_TRUE(TOOLS_WriteAnim(keys, o, out, error)) << error;
        return out;
    }
    static TOOLS_AnimKeys Keys(const std::string& text)
    {
        TOOLS_AnimKeys keys;
        std::string    error;
        EXPECT_TRUE(TOOLS_ParseAnimKeys(text, keys, error)) << error;
        return keys;
    }
    // Static because the print capture is a lambda without captures and can reach no particular
    // fixture object.
    static inline std::string s_Printed;
};

// One BONE record as IFF items: identifier, t, offset, q, parent.
inline std::string Bone(int id, vector3 t, vector3 offset, quaternion q, int parent)
{
    char b[400];
    // %g keeps six significant digits, so finer values are rounded. The leading space lets several
    // records follow one another.
    std::snprintf(b, sizeof b, " u32 %d f32 %g %g %g %g %g %g %g %g %g %g s16 %d u16 0 65535 65535", id, t.x, t.y, t.z,
                  offset.x, offset.y, offset.z, q.x, q.y, q.z, q.w, parent);
    return b;
}

inline std::string Skel(int count, const std::string& bones)
{
    // The count is written as given, not taken from the bones, so the two can be made to disagree.
    return "form SKEL\nchunk TYPE u32 0\nchunk VERS f32 1\nchunk DATE u32 0\nchunk HDR s32 " + std::to_string(count) +
           "\nchunk BONE" + bones + "\nend\n";
}
