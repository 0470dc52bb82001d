// What one frame of the sample sends the GS, primitive by primitive. The game
// runs on one GS thread to the frame, its GS writes are recorded with the
// local memory it started from, then replayed into a reset GS one primitive
// at a time: the pixels the rasteriser counts for each, whether any colour
// or depth byte of its box changed, and its state. The figures are printed
// by state (kind, textured, blended, depth-tested, target) with the
// primitives that drew no pixel (outside the scissor or too thin) and those
// that drew but changed nothing (an effect at no strength, a surface drawn
// over itself, an object hidden whole behind the depth); "overdraw" is the
// frame's pixels over 640 x 448. It also counts the colours drawn and then
// replaced whole before anything read them (the GS blends every mesh, so a
// mesh's colour counts as read by whatever blends over it). The replay's picture must equal the run's,
// or the figures are refused. CORVANE_SOURCE_DIR names the source tree.
#include "BenchBoot.h"
#include "base/x_stdio.h"
#include "datatool/Command.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/picture.h"
#include "lib/TempDir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr unsigned kMemBytes = 4u << 20;

struct Capture
{
    int                           frame = 0; // the frame whose drawing is recorded
    std::vector<HostGsTraceEntry> trace;
    std::vector<unsigned char>    memAtStart, picture;
    HostGsPrivRegs                privAtStart{};
    bool                          done = false;
};
Capture g_cap;

void OnFrame(int frame)
{
    if (frame == g_cap.frame - 1)
    {
        unsigned long long drawn[HOST_GS_DRAWN_KINDS];
        HOST_GsPixelsDrawn(drawn); // nothing left queued
        const unsigned char* mem = HOST_GsLocalMemory();
        g_cap.memAtStart.assign(mem, mem + kMemBytes);
        g_cap.privAtStart = HOST_GsPrivRegs();
        HOST_GsTraceStart();
    }
    else if (frame == g_cap.frame && !g_cap.done)
    {
        HOST_GsTraceStop();
        g_cap.trace.assign(HOST_GsTrace().begin(), HOST_GsTrace().end());
        HOST_GsComposePicture();
        g_cap.picture.assign(HOST_GsPicture(), HOST_GsPicture() + GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
        g_cap.done = true;
    }
}

bool RunGame(const std::string& disc, const std::string& out, int frame)
{
    const std::string        input  = SourceDir() + "/run-input.txt";
    const std::string        frames = std::to_string(frame + 1);
    std::vector<std::string> args   = {"corvane", "--disc",  disc,  "--out",        out, "--fixed-step", "--frames",
                                       frames,    "--input", input, "--gs-threads", "1"};
    g_cap.frame                     = frame;
    if (!BenchBootGame(std::move(args), &OnFrame))
        return false;
    return g_cap.done;
}

// The figures of one state.
struct Tally
{
    unsigned long long prims = 0, pixels = 0, empty = 0, unchanged = 0, unchangedPixels = 0;
};

// Register state the replay follows.
struct Regs
{
    uint64_t prim = 0, prmode = 0, prmodecont = 1, xyoffset[2]{}, scissor[2]{}, test[2]{}, frame[2]{}, zbuf[2]{},
             alpha[2]{}, tex0[2]{}, rgbaq     = 0;
    int verts = 0; // vertices queued since PRIM
    int x[3]{}, y[3]{};
};

int VertsToKick(unsigned type)
{
    static const int kNeed[8] = {1, 2, 2, 3, 3, 3, 2, 0};
    return kNeed[type & 7];
}

const char* KindName(unsigned type)
{
    static const char* kNames[8] = {"point", "line", "line", "tri", "tri", "tri", "sprite", "?"};
    return kNames[type & 7];
}

// A primitive's box in pixels within the scissor; false when empty.
bool Box(const Regs& r, int ctx, int n, int& x0, int& y0, int& x1, int& y1)
{
    const uint64_t sc  = r.scissor[ctx];
    int            mnx = r.x[0], mxx = r.x[0], mny = r.y[0], mxy = r.y[0];
    for (int i = 1; i < n; ++i)
    {
        mnx = std::min(mnx, r.x[i]);
        mxx = std::max(mxx, r.x[i]);
        mny = std::min(mny, r.y[i]);
        mxy = std::max(mxy, r.y[i]);
    }
    x0 = std::max(mnx >> 4, static_cast<int>(sc & 0x7FF));
    x1 = std::min((mxx + 15) >> 4, static_cast<int>((sc >> 16) & 0x7FF));
    y0 = std::max(mny >> 4, static_cast<int>((sc >> 32) & 0x7FF));
    y1 = std::min((mxy + 15) >> 4, static_cast<int>((sc >> 48) & 0x7FF));
    return x0 <= x1 && y0 <= y1;
}

// The colour and depth words of a box, to see whether a primitive changed any.
void ReadBox(const Regs& r, int ctx, int x0, int y0, int x1, int y1, std::vector<unsigned>& out)
{
    out.clear();
    const uint64_t fr = r.frame[ctx], zb = r.zbuf[ctx];
    const unsigned fbp = (fr & 0x1FF) * 32, fbw = (fr >> 16) & 0x3F, psm = (fr >> 24) & 0x3F;
    const unsigned zbp = (zb & 0x1FF) * 32, zpsm = ((zb >> 24) & 0xF) | 0x30;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            out.push_back(HOST_GsReadPixel(fbp, fbw, psm, x, y));
            out.push_back(HOST_GsReadPixel(zbp, fbw, zpsm, x, y));
        }
}

struct Figures
{
    unsigned long long prims = 0, pixels = 0, empty = 0, unchanged = 0, unchangedPixels = 0;
    unsigned long long overwritten = 0, buried = 0, buriedPixels = 0;
    bool               same = false;
};

// Who last changed each colour of a target, to count pixels drawn and then
// drawn over before anything read them: a later write of the whole word that
// does not blend buries the earlier one; a blend, a masked write, or the
// target read as a texture keeps or uses it.
struct Cover
{
    int              width = 0;
    std::vector<int> last; // primitive, -1 none
};
struct Covers
{
    std::map<unsigned, Cover>       byTarget; // FRAME.FBP
    std::vector<unsigned long long> changedBy, buriedOf;
};

// A textured primitive reading a tracked target uses all of it.
void Reads(const Regs& r, int ctx, uint64_t attrs, Covers& c)
{
    if ((attrs >> 4) & 1)
        for (auto& [target, cover] : c.byTarget)
            if ((r.tex0[ctx] & 0x3FFF) == target * 32)
                std::fill(cover.last.begin(), cover.last.end(), -1);
}

void Track(const Regs& r, int ctx, uint64_t attrs, int x0, int y0, int x1, int y1, const std::vector<unsigned>& before,
           const std::vector<unsigned>& after, Covers& c)
{
    const int      prim = static_cast<int>(c.changedBy.size());
    const unsigned fbp = r.frame[ctx] & 0x1FF, fbw = (r.frame[ctx] >> 16) & 0x3F;
    c.changedBy.push_back(0);
    c.buriedOf.push_back(0);
    Cover& cover = c.byTarget[fbp];
    if (cover.width != static_cast<int>(fbw * 64))
    {
        cover.width = static_cast<int>(fbw * 64);
        cover.last.assign(static_cast<size_t>(cover.width) * 2048, -1);
    }
    // Only a write of the whole word that does not blend replaces what was there.
    const bool replaces = !((attrs >> 6) & 1) && (r.frame[ctx] >> 32) == 0;
    size_t     i        = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, i += 2)
        {
            if (before[i] == after[i] || x >= cover.width || y >= 2048)
                continue;
            int& last = cover.last[static_cast<size_t>(y) * static_cast<size_t>(cover.width) + static_cast<size_t>(x)];
            if (last >= 0 && replaces)
                ++c.buriedOf[static_cast<size_t>(last)];
            last = prim;
            ++c.changedBy.back();
        }
}

// Replays the capture; prints the table; the totals.
Figures Replay()
{
    Figures fig;
    HOST_GsReset();
    HOST_GsSetThreads(1);
    std::memcpy(HOST_GsLocalMemory(), g_cap.memAtStart.data(), kMemBytes);
    const HostGsPrivRegs&    p       = g_cap.privAtStart;
    const unsigned           privs[] = {GS_PRIV_PMODE,    GS_PRIV_SMODE1,  GS_PRIV_SMODE2,   GS_PRIV_DISPFB1,
                                        GS_PRIV_DISPLAY1, GS_PRIV_DISPFB2, GS_PRIV_DISPLAY2, GS_PRIV_BGCOLOR};
    const unsigned long long vals[]  = {p.pmode,    p.smode1,  p.smode2,   p.dispfb1,
                                        p.display1, p.dispfb2, p.display2, p.bgcolor};
    for (int i = 0; i < 8; ++i)
        HOST_GsWritePriv(privs[i], vals[i]);

    std::map<std::string, Tally> byState;
    struct Pass
    {
        std::string key;
        Tally       t;
        int         x0, y0, x1, y1;
        uint64_t    alpha = 0, rgbaq = 0, tex0 = 0, test = 0, fbmsk = 0, scissor = 0, xyoffset = 0, frame = 0;
    };
    std::vector<Pass>     passes;
    const bool            listing = std::getenv("CORVANE_FRAMEDRAWS_PASSES") != nullptr;
    Regs                  r;
    std::vector<unsigned> before, after;
    Covers                covers;
    unsigned long long    drawnBefore[HOST_GS_DRAWN_KINDS], drawnAfter[HOST_GS_DRAWN_KINDS];
    for (const HostGsTraceEntry& e : g_cap.trace)
    {
        if (e.addr & GS_TRACE_PRIV)
        {
            HOST_GsWritePriv(e.addr & 0xFFFF, e.data);
            continue;
        }
        if (e.addr == GS_HWREG)
        {
            HOST_GsWriteImage(&e.data, 8);
            continue;
        }
        const unsigned a       = e.addr;
        const bool     kickReg = a == GS_XYZ2 || a == GS_XYZF2;
        const bool     vertReg = kickReg || a == GS_XYZ3 || a == GS_XYZF3;
        const uint64_t attrs   = (r.prmodecont & 1) ? r.prim : r.prmode;
        const unsigned type    = r.prim & 7;
        const int      ctx     = (attrs >> 9) & 1;
        if (vertReg)
        {
            const int vx = static_cast<int>(e.data & 0xFFFF) - static_cast<int>(r.xyoffset[ctx] & 0xFFFF);
            const int vy =
                static_cast<int>((e.data >> 16) & 0xFFFF) - static_cast<int>((r.xyoffset[ctx] >> 32) & 0xFFFF);
            const int need = VertsToKick(type);
            if (r.verts == need && need > 1)
            {
                // Strips drop their oldest vertex; fans keep their first.
                if (type == 5)
                {
                    r.x[1] = r.x[2];
                    r.y[1] = r.y[2];
                }
                else
                    for (int i = 0; i + 1 < need; ++i)
                    {
                        r.x[i] = r.x[i + 1];
                        r.y[i] = r.y[i + 1];
                    }
                --r.verts;
            }
            r.x[r.verts] = vx;
            r.y[r.verts] = vy;
            ++r.verts;
            const bool full  = r.verts == need;
            const bool kicks = kickReg && full;
            if (full && (type == 0 || type == 1 || type == 3 || type == 6))
                r.verts = 0;
            if (kicks)
            {
                int        x0, y0, x1, y1;
                const bool boxed = Box(r, ctx, need, x0, y0, x1, y1);
                if (boxed)
                    ReadBox(r, ctx, x0, y0, x1, y1, before);
                HOST_GsPixelsDrawn(drawnBefore);
                HOST_GsWriteReg(a, e.data);
                HOST_GsPixelsDrawn(drawnAfter);
                unsigned long long px = 0;
                for (int k = 0; k < HOST_GS_DRAWN_KINDS; ++k)
                    px += drawnAfter[k] - drawnBefore[k];
                bool changed = false;
                if (boxed && px)
                {
                    ReadBox(r, ctx, x0, y0, x1, y1, after);
                    changed = before != after;
                }
                Reads(r, ctx, attrs, covers);
                if (changed)
                    Track(r, ctx, attrs, x0, y0, x1, y1, before, after, covers);
                const uint64_t     test = r.test[ctx], fr = r.frame[ctx], zb = r.zbuf[ctx];
                const bool         zte   = (test >> 16) & 1;
                const unsigned     ztst  = (test >> 17) & 3;
                static const char* kZ[4] = {"never", "always", "ge", "gt"};
                std::string        key   = std::string(KindName(type)) + ((attrs >> 4) & 1 ? " tex" : "") +
                                  ((attrs >> 6) & 1 ? " blend" : "") + (zte ? std::string(" z:") + kZ[ztst] : "") +
                                  ((zb >> 32) & 1 ? "" : " zwrite") + ((fr >> 32) == 0xFFFFFFFFu ? " nocolour" : "") +
                                  " fbp" + std::to_string(fr & 0x1FF);
                if (type == 6 && px >= GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 9ull / 10)
                    key += " full";
                if (listing)
                {
                    // Consecutive primitives of one state form one line of the pass list.
                    if (passes.empty() || passes.back().key != key)
                        passes.push_back({key, {}, x0, y0, x1, y1});
                    Pass& ps = passes.back();
                    ++ps.t.prims;
                    ps.t.pixels += px;
                    ps.t.empty += px == 0;
                    ps.t.unchanged += px && !changed;
                    ps.t.unchangedPixels += px && !changed ? px : 0;
                    if (boxed)
                    {
                        ps.x0 = std::min(ps.x0, x0);
                        ps.y0 = std::min(ps.y0, y0);
                        ps.x1 = std::max(ps.x1, x1);
                        ps.y1 = std::max(ps.y1, y1);
                    }
                    ps.alpha    = r.alpha[ctx];
                    ps.rgbaq    = r.rgbaq;
                    ps.tex0     = r.tex0[ctx];
                    ps.test     = r.test[ctx];
                    ps.fbmsk    = r.frame[ctx] >> 32;
                    ps.scissor  = r.scissor[ctx];
                    ps.xyoffset = r.xyoffset[ctx];
                    ps.frame    = r.frame[ctx];
                }
                Tally& t = byState[key];
                ++t.prims;
                t.pixels += px;
                fig.prims++;
                fig.pixels += px;
                if (!px)
                {
                    ++t.empty;
                    ++fig.empty;
                }
                else if (!changed)
                {
                    ++t.unchanged;
                    t.unchangedPixels += px;
                    ++fig.unchanged;
                    fig.unchangedPixels += px;
                }
                continue;
            }
        }
        switch (a)
        {
        case GS_PRIM:
            r.prim  = e.data;
            r.verts = 0;
            break;
        case GS_PRMODE:
            r.prmode = e.data;
            break;
        case GS_PRMODECONT:
            r.prmodecont = e.data;
            break;
        case GS_XYOFFSET_1:
            r.xyoffset[0] = e.data;
            break;
        case GS_XYOFFSET_2:
            r.xyoffset[1] = e.data;
            break;
        case GS_SCISSOR_1:
            r.scissor[0] = e.data;
            break;
        case GS_SCISSOR_2:
            r.scissor[1] = e.data;
            break;
        case GS_TEST_1:
            r.test[0] = e.data;
            break;
        case GS_TEST_2:
            r.test[1] = e.data;
            break;
        case GS_FRAME_1:
            r.frame[0] = e.data;
            break;
        case GS_FRAME_2:
            r.frame[1] = e.data;
            break;
        case GS_ZBUF_1:
            r.zbuf[0] = e.data;
            break;
        case GS_ZBUF_2:
            r.zbuf[1] = e.data;
            break;
        case GS_ALPHA_1:
            r.alpha[0] = e.data;
            break;
        case GS_ALPHA_2:
            r.alpha[1] = e.data;
            break;
        case GS_TEX0_1:
            r.tex0[0] = e.data;
            break;
        case GS_TEX0_2:
            r.tex0[1] = e.data;
            break;
        case GS_RGBAQ:
            r.rgbaq = e.data;
            break;
        default:
            break;
        }
        HOST_GsWriteReg(a, e.data);
    }
    for (size_t p = 0; p < covers.changedBy.size(); ++p)
    {
        fig.overwritten += covers.buriedOf[p];
        if (covers.changedBy[p] && covers.buriedOf[p] == covers.changedBy[p])
        {
            ++fig.buried;
            fig.buriedPixels += covers.changedBy[p];
        }
    }
    HOST_GsComposePicture();
    fig.same = std::memcmp(HOST_GsPicture(), g_cap.picture.data(), g_cap.picture.size()) == 0;

    std::printf("frame %d: %llu primitives, %llu pixels (overdraw %.2f of 640 x 448), %llu drew no pixel, "
                "%llu (%llu pixels) changed nothing; replay %s the run's picture\n",
                g_cap.frame, fig.prims, fig.pixels, static_cast<double>(fig.pixels) / (640.0 * 448.0), fig.empty,
                fig.unchanged, fig.unchangedPixels, fig.same ? "equals" : "DIFFERS FROM");
    std::printf("  %llu colours were drawn over before anything read them; %llu primitives (%llu colours) were "
                "drawn over whole\n",
                fig.overwritten, fig.buried, fig.buriedPixels);
    std::printf("  %-52s %7s %9s %6s %9s %9s\n", "state", "prims", "pixels", "empty", "unchanged", "px");
    for (const auto& [key, t] : byState)
        std::printf("  %-52s %7llu %9llu %6llu %9llu %9llu\n", key.c_str(), t.prims, t.pixels, t.empty, t.unchanged,
                    t.unchangedPixels);
    for (const Pass& ps : passes)
        std::printf("  pass %-46s %5llu prims %8llu px, %4llu empty, %4llu unchanged (%llu px), box %d,%d-%d,%d, "
                    "alpha %llx, test %llx, frame %llx, scissor %llx, xyoffset %llx, last rgbaq %llx, tex0 %llx\n",
                    ps.key.c_str(), ps.t.prims, ps.t.pixels, ps.t.empty, ps.t.unchanged, ps.t.unchangedPixels, ps.x0,
                    ps.y0, ps.x1, ps.y1, static_cast<unsigned long long>(ps.alpha),
                    static_cast<unsigned long long>(ps.test), static_cast<unsigned long long>(ps.frame),
                    static_cast<unsigned long long>(ps.scissor), static_cast<unsigned long long>(ps.xyoffset),
                    static_cast<unsigned long long>(ps.rgbaq), static_cast<unsigned long long>(ps.tex0));
    std::fflush(stdout);
    return fig;
}

// Runs the game in a child process (the game boots once per process); the
// child prints its table and hands the totals back.
bool FiguresInChild(int frame, Figures& fig)
{
    const TempDir& dir = Disc();
    int            fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const int saved = dup(1), savedErr = dup(2), null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const bool ok = RunGame(dir / "disc", dir / "out", frame);
        std::fflush(stdout);
        dup2(saved, 1);
        dup2(savedErr, 2);
        Figures f;
        if (ok)
            f = Replay();
        const bool sent = ok && write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    const bool got = pid > 0 && read(fds[0], &fig, sizeof fig) == static_cast<ssize_t>(sizeof fig);
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return got;
}

void FrameDraws(benchmark::State& state)
{
    Figures fig;
    for (auto _ : state)
        if (!FiguresInChild(static_cast<int>(state.range(0)), fig) || !fig.same)
        {
            state.SkipWithError("the replay did not give the run's picture");
            return;
        }
    state.counters["prims"]     = static_cast<double>(fig.prims);
    state.counters["pixels"]    = static_cast<double>(fig.pixels);
    state.counters["overdraw"]  = static_cast<double>(fig.pixels) / (640.0 * 448.0);
    state.counters["empty"]     = static_cast<double>(fig.empty);
    state.counters["unchanged"] = static_cast<double>(fig.unchanged);
    state.counters["unch_px"]   = static_cast<double>(fig.unchangedPixels);
    state.counters["over_px"]   = static_cast<double>(fig.overwritten);
}
} // namespace

// Begin's yard with the inset view and particles (190), the second room
// (420), the pause bar over the running levels (800).
BENCHMARK(FrameDraws)->Arg(60)->Arg(190)->Arg(420)->Arg(800)->Iterations(1)->Unit(benchmark::kMillisecond);
