#include "host/picture.h"

#include "host/allocator.h"
#include "host/contactsheet.h"
#include "host/deflate.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/outfiles.h"
#include "host/shotwriter.h"
#include "host/sound.h"
#include "host/timer.h"
#include "host/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace
{
// stb's own compressor is several times slower than the left filter and the
// file write together; frame dumps take speed over a few percent of size.
unsigned char* DeflateForStb(unsigned char* data, int len, int* outLen, int /*quality*/)
{
    return HOST_DeflateZlib(data, len, outLen);
}
} // namespace

#define STBIW_ZLIB_COMPRESS DeflateForStb
// stb's own chunk checksum goes a byte at a time: a quarter of a frame
// dump's encoding after the deflate.
#define STBIW_CRC32(buffer, len) static_cast<unsigned int>(crc32(0, (buffer), static_cast<uInt>(len)))
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace
{
// Frame dumps favour speed over size: every row takes the filter by the
// row above rather than the best of five tried per row. On the game's
// pictures it leaves deflate fewer and longer matches than the left
// neighbour's: files 6% smaller, encoded a sixth faster. Set once, before
// any thread encodes.
[[maybe_unused]] const bool s_UpFilter = (stbi_write_force_png_filter = 2, true);

using Clock = std::chrono::steady_clock;

host::vector<host::string> s_SummaryLines;
Clock::time_point          s_Start      = Clock::now();
int                        s_StartFrame = 0;
int                        s_Warnings   = 0;
} // namespace

bool HOST_EncodePng(const unsigned char* rgb, int width, int height, host::vector<unsigned char>& png)
{
    png.clear();
    if (width <= 0 || height <= 0 || width > (1 << 14) || height > (1 << 14))
        return false;
    int            bytes = 0;
    unsigned char* out   = stbi_write_png_to_mem(rgb, width * 3, width, height, 3, &bytes);
    if (!out)
        return false;
    png.assign(out, out + bytes);
    STBIW_FREE(out);
    return true;
}

bool HOST_WritePng(std::string_view path, const unsigned char* rgb, int width, int height)
{
    host::vector<unsigned char> png;
    if (!HOST_EncodePng(rgb, width, height, png))
        return false;
    FILE* f = std::fopen(host::string(path).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !ok)
        return false;
    HOST_NoteFileWritten(path);
    return true;
}

bool HOST_WriteShownPicture(std::string_view path)
{
    HOST_GsComposePicture();
    if (!HOST_WritePng(path, HOST_GsPicture(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT))
    {
        std::fprintf(stderr, "corvane: cannot write %.*s\n", (int)path.size(), path.data());
        return false;
    }
    return true;
}

namespace
{
HostFramePart      s_Part = HOST_PART_UPDATE;
Clock::time_point  s_PartSince;
double             s_PartSeconds[HOST_PART_COUNT];
unsigned long long s_DrawnAtStart[HOST_GS_DRAWN_KINDS];
double             s_DrawSecondsAtStart = 0, s_ThreadSecondsAtStart = 0;
// As the last frame was shown: the summary's frames end there, not after
// the run's last files (an 840-frame `--shots 1` run's contact sheet and
// last shots took 0.15 s more than a run without: 0.18 ms a frame).
bool              s_ShownSinceStart = false;
Clock::time_point s_LastShown;
double            s_PartSecondsAtShown[HOST_PART_COUNT];
void (*s_ShownHook)(int frame) = nullptr;
} // namespace

void HOST_SetFrameShownHook(void (*hook)(int frame)) { s_ShownHook = hook; }

void HOST_FramePart(HostFramePart part)
{
    const Clock::time_point now = Clock::now();
    s_PartSeconds[s_Part] += std::chrono::duration<double>(now - s_PartSince).count();
    s_PartSince = now;
    s_Part      = part;
}

HostFramePart HOST_FramePartNow() { return s_Part; }

double HOST_FramePartSeconds(HostFramePart part)
{
    HOST_FramePart(s_Part); // brings the current part up to now
    return s_PartSeconds[part];
}

void HOST_FrameShown()
{
    HOST_FramePart(HOST_PART_UPDATE); // the next frame starts
    HOST_FrameAdvance();
    HOST_TimerAdvanceFrame();
    HOST_SpuFrame();
    {
        // A thread-count trial may draw what is queued here.
        HostFramePartScope drawing(HOST_PART_GS);
        HOST_GsFrameShown();
    }
    const HostConfig& cfg = HOST_Config();
    const int         n   = HOST_FrameNumber();
    if (s_ShownHook)
        s_ShownHook(n);
    if (cfg.shotEvery > 0 && n % cfg.shotEvery == 0)
    {
        HostFramePartScope dump(HOST_PART_DUMP);
        char               name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", n);
        HOST_QueueShot(cfg.outDir + "/" + name, n);
    }
    HOST_WindowFrame();
    if (cfg.frames >= 0 && n - s_StartFrame >= cfg.frames)
    {
        // The run's last frame is shown once it is drawn: the GS's front
        // thread may be frames behind the game's.
        HostFramePartScope drawing(HOST_PART_GS);
        HOST_GsDrawQueued();
    }
    HOST_FramePart(s_Part); // brings the part up to now
    s_ShownSinceStart = true;
    s_LastShown       = s_PartSince;
    std::copy(s_PartSeconds, s_PartSeconds + HOST_PART_COUNT, s_PartSecondsAtShown);
}

void HOST_RunStart()
{
    s_Start      = Clock::now();
    s_StartFrame = HOST_FrameNumber();
    s_Part       = HOST_PART_UPDATE;
    s_PartSince  = s_Start;
    for (double& t : s_PartSeconds)
        t = 0.0;
    s_ShownSinceStart = false;
    HOST_GsPixelsDrawn(s_DrawnAtStart);
    HOST_GsThreadsDrawing(s_DrawSecondsAtStart, s_ThreadSecondsAtStart);
}

void HOST_SetRunWarnings(int count) { s_Warnings = count; }

void HOST_PrintRunSummary()
{
    HOST_FinishShots(); // their files count
    const double secs =
        std::chrono::duration<double>((s_ShownSinceStart ? s_LastShown : Clock::now()) - s_Start).count();
    const auto partSeconds = [](HostFramePart part)
    { return s_ShownSinceStart ? s_PartSecondsAtShown[part] : HOST_FramePartSeconds(part); };
    const int frames = HOST_FrameNumber() - s_StartFrame;
    std::printf("run: %d frames in %.2f s (%.1f frames per second), %d files written, %d warning%s\n", frames, secs,
                secs > 0 ? frames / secs : 0.0, HOST_FilesWritten(), s_Warnings, s_Warnings == 1 ? "" : "s");
    const double per = frames > 0 ? 1000.0 / frames : 0.0;
    // The threads asked for, and when more than one, how many drew on
    // average: no more than the processors other work left free.
    char threads[64];
    std::snprintf(threads, sizeof threads, "%u gs thread%s", HOST_GsThreads(), HOST_GsThreads() == 1 ? "" : "s");
    if (HOST_GsThreads() > 1)
    {
        double drawSeconds = 0, threadSeconds = 0;
        HOST_GsThreadsDrawing(drawSeconds, threadSeconds);
        drawSeconds -= s_DrawSecondsAtStart;
        threadSeconds -= s_ThreadSecondsAtStart;
        const double drew = drawSeconds > 0 ? threadSeconds / drawSeconds : HOST_GsActiveThreads();
        std::snprintf(threads + std::strlen(threads), sizeof threads - std::strlen(threads), ", %.1f drawing", drew);
    }
    std::printf("frame: update %.2f ms, render %.2f ms, gs %.2f ms, dump %.2f ms a frame on the game's thread (%s)\n",
                partSeconds(HOST_PART_UPDATE) * per, partSeconds(HOST_PART_RENDER) * per,
                partSeconds(HOST_PART_GS) * per, partSeconds(HOST_PART_DUMP) * per, threads);
    unsigned long long drawn[HOST_GS_DRAWN_KINDS];
    HOST_GsPixelsDrawn(drawn);
    double k[HOST_GS_DRAWN_KINDS];
    for (int i = 0; i < HOST_GS_DRAWN_KINDS; ++i)
        k[i] = frames > 0 ? static_cast<double>(drawn[i] - s_DrawnAtStart[i]) / frames / 1000.0 : 0.0;
    std::printf("gs pixels: triangles %.1fk + %.1fk textured, sprites %.1fk + %.1fk textured, lines %.1fk + %.1fk "
                "textured a frame\n",
                k[0], k[1], k[2], k[3], k[4], k[5]);
    for (const host::string& line : s_SummaryLines)
        std::printf("%s\n", line.c_str());
}

void HOST_NoteRunSummary(std::string_view line) { s_SummaryLines.emplace_back(line); }

std::string HOST_RunSummaryText()
{
    std::string text;
    for (const host::string& line : s_SummaryLines)
        text.append(line.c_str()).append("\n");
    return text;
}

void HOST_PictureReset()
{
    HOST_ForgetFilesWritten();
    s_Warnings = 0;
    s_SummaryLines.clear();
    HOST_RunStart();
}
