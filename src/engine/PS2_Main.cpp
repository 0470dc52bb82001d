/*
 * Boot-time work: a global settings record, the loading of IOP modules from disc, and a boot image
 * drawn with GS packets built by hand. The image code shares one static buffer: a packet is built
 * there, sent over the GIF channel and waited for before the next one overwrites it. After showing
 * the image it takes the frame lock mode from the settings record.
 */
#include "engine/PS2_Main.h"

#include "base/x_memfuncs.h"
#include "base/x_printf.h"
#include "engine/DebugServices.h"
#include "engine/PS2_BootImage.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "host/arena.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/gslib.h"
#include "host/iop.h"
#include "host/kernel.h"
#include "host/memcard.h"

#include <cstdio>
#include <cstring>

u32 g_PS2_RestartCodeOnApplicationQuit = 0;

// Zero until PS2_ApplyStaticEngineSettings: on the console the record's
// initial values arrive with the static initialisers, after the boot image.
engine_settings g_EngineSettings = {0, 0, 0, 0};

// Load order matters: MCMAN and PADMAN use the services of SIO2MAN, and MCSERV those of MCMAN.
IRXFile g_IRX_Files[5] = {
    {"SIO2MAN.IRX", nullptr, 0}, {"MCMAN.IRX", nullptr, 0},   {"MCSERV.IRX", nullptr, 0},
    {"PADMAN.IRX", nullptr, 0},  {"CDVDSTM.IRX", nullptr, 0},
};

namespace
{
const char* s_3rdPartyDirectory = nullptr;
}

void PS2_ApplyStaticEngineSettings()
{
    g_EngineSettings.tvMode        = 0;
    g_EngineSettings.secondWord    = 1;
    g_EngineSettings.flag          = 0;
    g_EngineSettings.frameLockMode = 1;
}

void ENG_OverrideSettings(engine_settings* settings)
{
    settings->tvMode     = 0;
    settings->secondWord = 0;
    DebugServices::SetEngineOverride(settings->secondWord);
}

engine_settings* ENG_GetOverrideSettings() { return &g_EngineSettings; }

// Keeps the pointer, not a copy, so the string must outlive its use through
// PS2_Get3rdPartyDirectory.
void PS2_Prep3rdPartyDirectory(const char* name) { s_3rdPartyDirectory = name; }

const char* PS2_Get3rdPartyDirectory() { return s_3rdPartyDirectory; }

int FixSlashes(char* path)
{
    int n = 0;
    for (; path[n]; ++n)
        if (path[n] == '/')
            path[n] = '\\';
    return n;
}

int PS2_LoadIRX(const char* path, int argLength, const char* args)
{
    char fixed[256];
    std::snprintf(fixed, sizeof(fixed), "%s", path);
    FixSlashes(fixed);
    int result = sceSifLoadModule(fixed, argLength, args);
    // Repeats the load with the same arguments until the result is not negative, so the function
    // returns only after a success.
    while (result < 0)
    {
        const char* text;
        switch (result)
        {
        case -65536:
            text = "Binding to the IOP module failed in %s [%08X (%ld)]\n";
            break;
        case -65537:
            text = "RPC to the IOP failed in module %s [%08X (%ld)]\n";
            break;
        case -65540:
            text = "The IOP module version does not match in %s [%08X (%ld)]\n";
            break;
        default:
            text = "Can't load module %s [%08X (%ld)]\n";
            break;
        }
        x_printf(text, fixed, result, (long)result);
        result = sceSifLoadModule(fixed, argLength, args);
    }
    return result;
}

int LoadSystemIRXFiles()
{
    sceSifInitRpc(0);
    for (const IRXFile& row : g_IRX_Files)
    {
        char path[256];
        std::snprintf(path, sizeof(path), "cdrom0:\\%s\\%s", "SYSTEM", row.fileName);
        PS2_LoadIRX(path, row.argLength, row.args);
    }
    // The memory card library talks to the modules loaded above, so it starts after the loop; only
    // its failure returns 0.
    if (sceMcInit() != 0)
    {
        x_printf("Could not init mc\n");
        return 0;
    }
    return 1;
}

// The text is printed as it stands, never used as a format.
void PS2_Print(const char* text) { std::printf("%s", text ? text : ""); }

namespace
{
// Room for the largest boot packet: tag, four A+D writes, IMAGE tag, texels.
u64 (&s_BootPacket)[2 * (6 + 256 * 64 / 16)] = HOST_ArenaStatic<u64[2 * (6 + 256 * 64 / 16)]>();

// Starts a block of register writes: nregs must equal the number of Ad calls that follow, or the
// GIF would take a surplus write for the next tag.
u64* AdTag(u64* p, u32 nregs)
{
    p[0] = PS2_GifTagLow(nregs, true, GIF_FLG_PACKED, 1);
    p[1] = GIF_REG_AD;
    return p + 2;
}

u64* Ad(u64* p, u64 value, u64 addr)
{
    p[0] = value;
    p[1] = addr;
    return p + 2;
}

void SendBootPacket(const u64* end)
{
    const int qwc = (int)((end - s_BootPacket) / 2);
    // Writes the data cache back, because the DMA reads main memory and would otherwise send stale
    // words.
    FlushCache(0);
    sceDmaChan* gif = sceDmaGetChan(SCE_DMA_GIF);
    sceDmaSendN(gif, s_BootPacket, qwc);
    // Waits for the transfer, as the next packet reuses the buffer.
    sceDmaSync(gif, 0, 0);
}

// Host-to-local upload of BYTES of image data into a W x H area at BP.
void Upload(u32 bp, u32 bw, u32 psm, u32 w, u32 h, const u8* data, u32 bytes)
{
    u64* p = AdTag(s_BootPacket, 4);
    p = Ad(p, (u64)bp | (u64)bw << 16 | (u64)psm << 24 | (u64)bp << 32 | (u64)bw << 48 | (u64)psm << 56, GS_BITBLTBUF);
    p = Ad(p, 0, GS_TRXPOS);
    p = Ad(p, (u64)w | (u64)h << 32, GS_TRXREG);
    p = Ad(p, 0, GS_TRXDIR);
    // The tag counts quadwords, so bytes must be a multiple of 16: a 256 x 64 image has 16384
    // bytes, 1024 quadwords, which just fit the buffer.
    p[0] = PS2_GifTagLow(bytes / 16, true, GIF_FLG_IMAGE, 0);
    p[1] = 0;
    p += 2;
    x_memcpy(p, data, (int)bytes);
    SendBootPacket(p + bytes / 8);
}

// Counts trailing zero bits, which is the logarithm only for a power of two: 256 gives 8. Zero
// gives 0.
int Log2(u32 v)
{
    int n = 0;
    while (v && !(v & 1))
    {
        v >>= 1;
        ++n;
    }
    return n;
}

// The textured boot image sprite, centred on the screen.
u64* BootSprite(u64* p, u32 w, u32 h)
{
    // A black sprite over the whole 640 x 448 screen clears the buffer first. Coordinates are in
    // sixteenths of a pixel and start at the packet's XYOFFSET: 1728 * 16 is 0x6C00, 1824 * 16 is
    // 0x7200.
    p = Ad(p, 0x0E, GS_PRIM);
    p = Ad(p, GS_SetRgbaq(0, 0, 0, 0x80), GS_RGBAQ);
    p = Ad(p, GS_SetXyz2(1728 * 16, 1824 * 16, 0), GS_XYZ2);
    p = Ad(p, GS_SetXyz2(2368 * 16, 2272 * 16, 0), GS_XYZ2);
    p = Ad(p, 0x11E, GS_PRIM);
    p = Ad(p, GS_SetRgbaq(0x80, 0x80, 0x80, 0x80), GS_RGBAQ);
    p = Ad(p, GS_SetUv(0, 0), GS_UV);
    p = Ad(p, GS_SetXyz2((2048 - w / 2) * 16, (2048 - h / 2) * 16, 0), GS_XYZ2);
    p = Ad(p, GS_SetUv(w * 16, h * 16), GS_UV);
    p = Ad(p, GS_SetXyz2((2048 + w / 2) * 16, (2048 + h / 2) * 16, 0), GS_XYZ2);
    return p;
}
} // namespace

void PrintBootUpImage()
{
    // The image is changed in place, and both changes undo themselves when repeated, so the flag
    // must keep them from running a second time.
    PS2BootImage& img = g_BootImage;
    if (!bDoneImageModification)
    {
        // Palette entries to (R, G, B, A); texel bits 3 and 4 exchanged to
        // match the GS's palette arrangement CSM1.
        for (int i = 0; i < 256; ++i)
        {
            u8* e = img.palette + i * 4;
            u8  a = e[0], b = e[1];
            e[0] = e[3];
            e[1] = e[2];
            e[2] = b;
            e[3] = a;
        }
        for (u8& t : img.picture)
            t = (u8)((t & 0xE7) | ((t & 0x08) << 1) | ((t & 0x10) >> 1));
        bDoneImageModification = 1;
    }

    const u32 w = img.width, h = img.height;
    const int tw = Log2(w), th = Log2(h);
    Upload(0x3480, w / 64, GS_PSMT8, w, h, img.picture, w * h);
    Upload(0x34C0, 1, GS_PSMCT32, 16, 16, img.palette, 1024);

    // 35 writes: 13 for setup, 10 for a sprite, 2 to change buffers, 10 for the second sprite.
    // Adding or removing a write means changing this count.
    u64* p = AdTag(s_BootPacket, 35);
    p      = Ad(p, GS_SetFrame(0, 10, GS_PSMCT32, 0), GS_FRAME_1);
    p      = Ad(p, GS_SetZbuf(0x118, 0, 0), GS_ZBUF_1);
    p      = Ad(p, GS_SetXyoffset(0x6C00, 0x7200), GS_XYOFFSET_1);
    p      = Ad(p, GS_SetScissor(0, 640, 0, 448), GS_SCISSOR_1);
    p      = Ad(p, 0, GS_DTHE);
    p      = Ad(p, 1, GS_PRMODECONT);
    p      = Ad(p, 1, GS_COLCLAMP);
    p      = Ad(p, 0x30002, GS_TEST_1);
    p      = Ad(p, GS_SetAlpha(0, 1, 0, 1, 0x80), GS_ALPHA_1);
    p      = Ad(p, 0, GS_PABE);
    p      = Ad(p, 0, GS_TEXFLUSH);
    p      = Ad(p, 0x61, GS_TEX1_1);
    p      = Ad(p,
                0x3480ull | (u64)(w / 64) << 14 | (u64)GS_PSMT8 << 20 | (u64)tw << 26 | (u64)th << 30 | 0x34C0ull << 37 |
                    1ull << 61,
                GS_TEX0_1);
    p      = BootSprite(p, w, h);
    p      = Ad(p, 0, GS_TEXFLUSH);
    // The second buffer starts at page 0x8C = 140, since 640 x 448 pixels of 4 bytes fill 140
    // pages of 8192. Both get the image, so the flips below show it either way.
    p      = Ad(p, GS_SetFrame(0x8C, 10, GS_PSMCT32, 0), GS_FRAME_1);
    p      = BootSprite(p, w, h);
    SendBootPacket(p);

    sceGsSyncPath(0, 0);
    ENG_SetFrameLock(FRAMELOCK_UNLOCKED);
    PS2FRAMEBUFF_PageFlip(1);
    PS2FRAMEBUFF_PageFlip(1);
    ENG_SetFrameLock((FrameLockType)ENG_GetOverrideSettings()->frameLockMode);
}

void PS2_ResetVifAndGs()
{
    // Stops each DMA channel before resetting the unit it feeds, so that no data arrives during
    // the reset; the tasks are closed last.
    HOST_WriteRegister(D1_CHCR, 5);    // from memory, chain mode, stopped
    HOST_WriteRegister(VIF1_FBRST, 9); // reset the VIF and cancel a stall
    HOST_WriteRegister(D2_CHCR, 5);
    HOST_WriteRegister(GIF_CTRL, 1); // reset the GIF
    DMAMAN_ForceTasksFinished();
}
