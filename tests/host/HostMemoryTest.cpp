// The host layer keeps its own memory outside the game heap: with the heap
// up, the host's models, logs, scripts and paths leave the heap's counts
// exactly as they were.
#include "GifRecorder.h"
#include "GsTestUtil.h"
#include "base/HeapFixture.h"
#include "host/allocator.h"
#include "host/cdvd.h"
#include "host/host.h"
#include "host/hostio.h"
#include "host/hostpath.h"
#include "host/iop.h"
#include "host/kernel.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "host/vu.h"
#include "support/ArenaBuffer.h"
#include "support/DiscFolder.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>

using namespace gst;

namespace
{
// A snapshot of the heap's counters. A block taken and given back leaves freeBytes as it was, so
// the two running counts are kept beside it to show such a pair.
struct HeapCounts
{
    s32 allocs, frees, freeBytes;
};

HeapCounts Counts()
{
    x_HeapState s;
    x_GetHeapState(s);
    return {s.NumAllocs, s.NumFrees, x_TotalMemoryFree()};
}

class HostMemory : public Heap
{
protected:
    // Runs BODY with the heap up and checks that the heap saw no allocation
    // and no free, not even a short-lived one.
    template <class Body> void ExpectHeapUntouched(const char* what, Body body)
    {
        // Both snapshots sit right round the call, so whatever a test needs from plain new
        // (folders, std::string paths) has to be built before the body runs, or it is counted
        // against the host.
        const HeapCounts before = Counts();
        body();
        const HeapCounts after = Counts();
        EXPECT_EQ(after.allocs, before.allocs) << what;
        EXPECT_EQ(after.frees, before.frees) << what;
        EXPECT_EQ(after.freeBytes, before.freeBytes) << what;
    }
};

// The 64-byte alignment is above what plain new commonly promises, so a vector of these shows
// whether the host allocator honours a type's own alignment.
struct alignas(64) Wide
{
    unsigned char bytes[64];
};

// An object with a heap-owning member: making one takes storage for the object and again for its
// name, and live shows whether constructor and destructor calls balance.
struct Counted
{
    static inline int live = 0;
    host::string      name;
    explicit Counted(const char* n) : name(n) { ++live; }
    ~Counted() { --live; }
};

// Static, so it outlives a test; the GS test sets it to zero before its transfer and expects
// exactly one call.
int s_DmaEnds = 0;
int DmaEnd(int)
{
    ++s_DmaEnds;
    return 0;
}
int  IntcNothing(int) { return 0; }
void VuNothing(HostVuRun&) {}
} // namespace

#if defined(__SANITIZE_THREAD__)
// GCC announces ThreadSanitizer with a macro, Clang through __has_feature. The Clang query stays
// nested because a preprocessor without __has_feature could not parse it on the same line.
#define HOST_MEMORY_RUNTIME_NEW 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOST_MEMORY_RUNTIME_NEW 1
#endif
#endif

TEST_F(HostMemory, GameNewUsesTheHeapAndHostContainersDoNot)
{
#ifdef HOST_MEMORY_RUNTIME_NEW
    GTEST_SKIP() << "under ThreadSanitizer its runtime keeps the global new";
#endif
    // The measure itself: a plain new lands in the game heap (its header
    // read back, so the pair cannot be optimised away).
    const HeapCounts before = Counts();
    int*             game   = new int[64];
    EXPECT_GT(Counts().allocs, before.allocs);
    // With 4-byte ints the header must hold 64 * 4 = 256, the size asked for. The block is deleted
    // before the host check takes its own first snapshot.
    EXPECT_EQ(Header(game)->RequestedSize, (s32)(64 * sizeof(int)));
    delete[] game;

    // Results leave the lambda in locals and are checked afterwards: a failing check builds its
    // message with ordinary strings, which could itself move the counts being compared.
    bool aligned = true;
    ExpectHeapUntouched("host containers",
                        [&]
                        {
                            host::vector<int> v;
                            // Growing one element at a time makes the vector replace its buffer
                            // repeatedly, so frees are exercised as well as allocations.
                            for (int i = 0; i < 10000; ++i)
                                v.push_back(i);
                            host::vector<int> copy = v;
                            host::string      s(1000, 'x');
                            s += s;
                            host::deque<int> d(5000, 1);
                            d.push_front(0);
                            // Every value is a copy of the 2000-character string, so the map needs
                            // storage for its nodes and for 100 string buffers.
                            host::map<int, host::string> m;
                            for (int i = 0; i < 100; ++i)
                                m[i] = s;
                            host::vector<Wide> wide(7);
                            aligned    = (uintptr_t)wide.data() % 64 == 0;
                            Counted* c = HOST_New<Counted>("a name long enough to need its own buffer");
                            HOST_Delete(c);
                            // Deleting null must do nothing: if it ran the destructor, live would
                            // end at -1 instead of 0.
                            HOST_Delete<Counted>(nullptr);
                        });
    EXPECT_TRUE(aligned);
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(HostMemory, GsDrawingTracePictureAndShotsStayOutOfTheHeap)
{
    TempDir                     dir;
    const std::string           shot = dir / "shot.png";
    alignas(16) static uint32_t texels[16 * 16];
    for (unsigned i = 0; i < 16 * 16; ++i)
        texels[i] = 0x80000000u | (i * 0x010203u);
    ArenaBuffer<Quad> chain(3); // the DMA controller reads it by address
    // The count of 2 covers the quadwords after the tag, chain[1] and chain[2], and END stops the
    // chain there. The GIF tag in turn announces one loop of one register, 0xE, which is address
    // and data.
    chain[0]  = DmaTag(DMA_TAG_END | DMA_TAG_IRQ, 2);
    chain[1]  = GifTag(1, true, 0, 1, 0xE);
    chain[2]  = AD(GS_TEXFLUSH, 7);
    s_DmaEnds = 0;

    unsigned shown = 0;
    bool     wrote = false;
    size_t   trace = 0;
    ExpectHeapUntouched("GS",
                        [&]
                        {
                            SetupDraw(); // a GS reset, then the drawing set-up
                            HOST_GsTraceStart();
                            Sprite(0, 0, 32, 32, 0x80336699);
                            // A texture decoded into the cache, drawn, and a local copy.
                            Upload(0x1000, 1, GS_PSMCT32, 0, 0, 16, 16, texels, sizeof texels);
                            Reg(GS_TEX0_1, Tex0(0x1000, 1, GS_PSMCT32, 4, 4, 1, 1));
                            Reg(GS_PRIM, kPrimSprite | kTme | kFst);
                            // A write to XYZ2 takes the UV set before it, so the pairs must stay
                            // in this order. Texels 0 to 16 land on pixels 32 to 48, one texel to
                            // a pixel, clear of the pixel read back later.
                            Reg(GS_UV, Uv(0, 0));
                            Reg(GS_XYZ2, Xyz(32, 32));
                            Reg(GS_UV, Uv(16, 16));
                            Reg(GS_XYZ2, Xyz(48, 48));
                            Reg(GS_BITBLTBUF, Bitbltbuf(0x300, 1, GS_PSMCT32, 0, 1, GS_PSMCT32));
                            Reg(GS_TRXPOS, 0);
                            Reg(GS_TRXREG, 8 | (8ull << 32));
                            // Writing TRXDIR starts the transfer, so the buffers, position and 8 x
                            // 8 size must already be set; 2 selects a copy within local memory.
                            Reg(GS_TRXDIR, 2);
                            // A chain through the DMA controller with its end handler.
                            sceDmaChan* gif = sceDmaGetChan(SCE_DMA_GIF);
                            const int   id  = AddDmacHandler(SCE_DMA_GIF, DmaEnd, 0);
                            EnableDmac(SCE_DMA_GIF);
                            sceDmaSend(gif, chain.data());
                            // The handler goes straight after the send with no wait between, yet
                            // one call is expected, so the end of the transfer must have been
                            // reported by now.
                            RemoveDmacHandler(SCE_DMA_GIF, id);
                            // A reset through CSR keeps the trace; the picture is composed
                            // and written.
                            HOST_GsWritePriv(GS_PRIV_CSR, GS_CSR_RESET);
                            HOST_GsWritePriv(GS_PRIV_PMODE, 0x0006 | (0x80 << 8));
                            HOST_GsWritePriv(GS_PRIV_DISPFB2, 0 | (1ull << 9));
                            // The width is (2559 + 1) / (3 + 1) = 640 pixels, since the field
                            // counts clocks and 3 means a magnification of four; the height is 447
                            // + 1 = 448 lines.
                            HOST_GsWritePriv(GS_PRIV_DISPLAY2,
                                             636 | (50ull << 12) | (3ull << 23) | (2559ull << 32) | (447ull << 44));
                            HOST_GsComposePicture();
                            shown = HOST_GsPicturePixel(5, 5);
                            wrote = HOST_WriteShownPicture(shot);
                            trace = HOST_GsTrace().size();
                            HOST_GsTraceStop();
                        });
    // The sprite's colour 0x80336699 holds alpha, blue, green, red from the top byte down, while
    // the picture's pixel reads red first: 0x99, 0x66, 0x33. Pixel (5, 5) lies inside the 32 x 32
    // sprite.
    EXPECT_EQ(shown, 0x996633u);
    EXPECT_TRUE(wrote);
    EXPECT_GT(trace, 10u);
    EXPECT_EQ(s_DmaEnds, 1);
    HOST_PictureReset();
    HOST_GsReset();
    HOST_DmaResetAll();
}

TEST_F(HostMemory, PadScriptsVibrationIopAndVuStayOutOfTheHeap)
{
    TempDir           dir;
    const std::string script = dir / "input.txt", log = dir / "vibration.txt";
    if (FILE* f = std::fopen(script.c_str(), "w"))
    {
        // The first number falls from 400 to 201 and the second alternates between 0 and 1, so the
        // loader has to accept lines that are not in rising order.
        for (int i = 0; i < 200; ++i)
            std::fprintf(f, "%d %d cross+Up+l2 0.5 -0.5 0 1 # frame %d\n", 400 - i, i & 1, i);
        std::fclose(f);
    }

    // These are filled inside the measured body, so they have to be host strings; a std::string
    // growing there would use the game heap.
    host::string loadError, parseError;
    // The flags start at the opposite of what is expected, so a call that was skipped cannot pass
    // for a right answer.
    bool         loaded = false, parsed = true, logged = false;
    size_t       vibrations = 0, loads = 0;
    int          firstLoad = 0;
    ExpectHeapUntouched("pads, IOP and VU",
                        [&]
                        {
                            HOST_PadReset();
                            HOST_PadSetLatency(0);
                            loaded = HOST_PadLoadScript(script, loadError);
                            parsed = HOST_PadParseScript("0 0 plug\n1 0 cross\n2 0 a-button-nobody-has\n", parseError);
                            HOST_PadApplyScript();
                            unsigned char buffer[256];
                            scePadPortOpen(0, 0, buffer);
                            HOST_PadPlug(0, HOST_PAD_DUALSHOCK2);
                            const unsigned char motors[6] = {1, 200, 0xFF, 0xFF, 0xFF, 0xFF};
                            // The motor values are the same on each call and 300 log entries are
                            // expected, so repeats must not be merged.
                            for (int i = 0; i < 300; ++i)
                                scePadSetActDirect(0, 0, motors);
                            vibrations = HOST_PadVibrationLog().size();
                            logged     = HOST_PadWriteVibrationLog(log);

                            HOST_IopReset();
                            HOST_IopQueueLoadResults({-1, -2, -3});
                            firstLoad =
                                sceSifLoadModule("cdrom0:\\SYSTEM\\A_RATHER_LONG_MODULE_NAME.IRX;1", 0, nullptr);
                            // Starts at 1 because the call above was the first: 1 + 49 = 50 loads.
                            // That first call must take the front of the queued results, -1.
                            for (int i = 1; i < 50; ++i)
                                sceSifLoadModule("cdrom0:\\SYSTEM\\A_RATHER_LONG_MODULE_NAME.IRX;1", 0, nullptr);
                            loads = HOST_IopLoads().size();

                            HOST_VuRegisterProgram(0x40, VuNothing);
                            const int intc = AddIntcHandler(2, IntcNothing, 0);
                            RemoveIntcHandler(2, intc);
                            HOST_VuClearPrograms();
                        });
    EXPECT_TRUE(loaded) << loadError;
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parseError, "line 3: unknown button in 'a-button-nobody-has'");
    EXPECT_EQ(vibrations, 300u);
    EXPECT_TRUE(logged);
    EXPECT_EQ(loads, 50u);
    EXPECT_EQ(firstLoad, -1);
    HOST_PadReset();
    HOST_IopReset();
}

TEST_F(HostMemory, PathsCommandLineDiscAndStreamsStayOutOfTheHeap)
{
    DiscFolder disc;
    disc.Add("DATA/SOUND/MUSIC.STR", 10000, 1);
    // Stored in mixed case and searched for below in capitals with a version suffix, so the lookup
    // has to ignore both differences.
    disc.Add("data/Deep/er/File.Bin", 3000, 2);
    TempDir           host;
    const std::string out = host / "out";
    if (FILE* f = std::fopen((host / "HeapDump.txt").c_str(), "w"))
        std::fclose(f);
    // argv needs writable characters, and these strings own them, so they must stay alive and
    // unchanged while the command line is parsed.
    std::string discArg = disc.Path(), hostArg = host.Path(), outArg = out;
    char*       argv[] = {(char*)"corvane", (char*)"--disc", discArg.data(),    (char*)"--host", hostArg.data(),
                          (char*)"--out",   outArg.data(),   (char*)"--frames", (char*)"3",      (char*)"--fixed-step"};
    alignas(16) static unsigned char sectors[2 * 2048], stream[4096];

    bool       parsed = false, mapped = false, found = false;
    int        fd = -1, read = 0;
    sceCdlFILE file{};
    ExpectHeapUntouched("paths, disc and streams",
                        [&]
                        {
                            // Has to come first: the host root, disc folder and out folder used by
                            // the calls below come from these arguments.
                            parsed = HOST_ParseCommandLine(10, argv);
                            host::string path;
                            mapped =
                                HOST_MapName(HOST_Config().hostRoot, "host:\\A\\LONGER\\PATH\\TO\\FILE.TXT;1", path);
                            fd = sceOpen("host:HeapDump.txt", SCE_RDONLY);
                            if (fd >= 0)
                                sceClose(fd);

                            HOST_CdReset(); // scans the disc folder
                            found = sceCdSearchFile(&file, "cdrom0:\\DATA\\DEEP\\ER\\FILE.BIN;1") == 1;
                            // Overwrites the first search's result, so the reads below start at
                            // the music file's sector. Its 10000 bytes span five 2048-byte
                            // sectors, enough for the two read at a time.
                            sceCdSearchFile(&file, "\\DATA\\SOUND\\MUSIC.STR;1");
                            for (int i = 0; i < 20; ++i)
                                if (sceCdRead(file.lsn, 2, sectors, nullptr))
                                    sceCdSync(0);
                            sceSifRebootIop("cdrom0:\\SYSTEM\\A_REPLACEMENT_IMAGE.IMG;1");

                            HOST_SoundReset();
                            const int id = SOUND_CreateFileInfo(0, "cdrom0:\\DATA\\SOUND\\MUSIC.STR;1", 0);
                            SOUND_FlushIOPCommand(0);
                            SOUND_SetEEWriteAddress(stream);
                            // The target address and the range, 4096 bytes from offset 0, are set
                            // before play is asked for; the answer is counted after the yield and
                            // before the file id is freed.
                            SOUND_SetFileOffsetAndPlaySize(id, 0, sizeof stream);
                            SOUND_PlayStream(id, 3, 0, 0, 0, 0, 0, 0, 0);
                            SOUND_FlushIOPCommand(0);
                            HOST_SoundYield();
                            read = (int)HOST_SoundStats().answers.size();
                            SOUND_FreeFileID(id);
                        });
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(mapped);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(HOST_CdStats().reads, 20);
    EXPECT_EQ(read, 1);
    // Playback began at offset 0, so byte 100 of the buffer must be byte 100 of the file's pattern
    // 1, which shows that real data arrived.
    EXPECT_EQ(stream[100], DiscPattern(1, 100));
    HOST_SoundReset();
    HOST_ResetConfig();
    // Comes after the configuration reset because it scans the disc folder again, which should no
    // longer be this test's temporary one.
    HOST_CdReset();
}
