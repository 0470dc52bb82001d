// The resource layer installed over a fresh host folder: engine resources,
// the typed managers in their order, and helpers that write the files they
// read (stored images, stand-in animation, morph and geometry files).
#pragma once

#include "animation/AnimationResourceManager.h"
#include "animation/MorphResourceManager.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "data/resources/PakManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureAnimationResourceManager.h"
#include "data/resources/TextureResourceManager.h"
#include "engine/gfx/PS2_VRAM.h"
#include "host/host.h"
#include "lib/IffWriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "render/GeometryResourceManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline std::vector<u8> StoredImage(int w, int h, color c, int format = x_bitmap::FMT_32_ABGR_8888)
{
    ImagePixels p;
    p.width  = w;
    p.height = h;
    p.pixels.assign((size_t)w * h, c);
    ImageOptions o;
    o.format = format;
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(IMG_BuildStored(p, o, out, error)) << error;
    return out;
}

// A chunked file from the description language of datatool iff.
inline std::vector<u8> IffFile(const std::string& text)
{
    TOOLS_IffFile file;
    std::string   error;
    EXPECT_TRUE(TOOLS_ParseIffText(text, ".", file, error)) << error;
    std::vector<u8> out;
    TOOLS_WriteIff(file, out);
    return out;
}

// An uncompressed animation: BONES x FRAMES rotation keys, key i's x
// component = i + SEED, and zero root translations.
inline std::vector<u8> AnimationFile(int bones, int frames, int seed = 0)
{
    std::string keys, dof = " 6";
    for (int i = 0; i < bones * frames; ++i)
        keys += " " + std::to_string(i + seed) + " 0 0 32767";
    for (int b = 1; b < bones; ++b)
        dof += " 2";
    return IffFile("form ANIM\nchunk HDR u32 0 " + std::to_string(bones) + " 0 " + std::to_string(frames) +
                   " 30 0\nchunk DOF u8" + dof + "\nchunk STRM s16" + keys + " fill:" + std::to_string(frames * 12) +
                   ":0\nend\n");
}

class Resources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_MemoryInit();
        x_KillSTDIO();
        VRAM_Init();
        CGameEngineResources::Install();
        InstallResourceManagers();
    }
    void TearDown() override
    {
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        CPakManager::m_LoadedPaks.clear();
        x_KillSTDIO();
        x_MemoryKill();
        HOST_ResetConfig();
    }
    void Write(const std::string& name, const std::vector<u8>& bytes)
    {
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / name, bytes.empty() ? (const void*)"" : bytes.data(), bytes.size()));
    }
    static const CReferenceCountedResource& EntryOf(TResourceManager<x_bitmap>* m, unsigned int key)
    {
        return *m->GetResourceEntry(key);
    }

    TempDir m_Dir;
};
