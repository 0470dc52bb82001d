// The drawing threads and primitive queues: primitives drawn at once or
// queued for worker threads that take them strip by strip, parts of other
// work run on the same threads, and the thread and vector-level settings.
#include "host/machine/gs_front.h"
#include "host/machine/gs_load.h"
#include "host/machine/gs_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <type_traits>
#include <unistd.h>

namespace gs
{
namespace
{

// Triangles and sprites are drawn in strips of rows on worker threads.
// Rows of one buffer never share bytes, so the strips' order does not
// matter, provided the primitives' buffers cannot reach each other's bytes
// (checked below); otherwise the calling thread draws them alone.
constexpr unsigned kMaxThreads = 16, kPartsMax = 256;
// Queues take turns: one filling, the others on the workers.
constexpr unsigned kQueues = 8, kChainMax = kQueues;
// Handing a queue to sleeping workers costs about as much as drawing some
// tens of thousands of pixels, more on a busy machine; plain fills are
// cheaper, but a full frame's clear with its depth is worth it.
constexpr int64_t kBandMinArea = 65536, kBandMinFillArea = 1 << 17;
// Workers still spinning after their last queue take the next at once:
// then far smaller queues are worth handing over.
constexpr int64_t kBandMinAwakeArea = 8192;
// A primitive's set-up and edges cost about as much as this many pixels: a
// queue of a thousand small particles is worth handing over although it
// covers few pixels and rows, the calling thread going on with the packets.
constexpr int64_t  kPrimPixels = 128;
constexpr unsigned kManyPrims  = 256;
unsigned           g_threads   = 0; // 0: not chosen yet

// The primitives' cost so far, as the queues reckon it (game's thread). A
// line of its own: written every primitive, it had shared one with the
// flags spinning workers read, and each write waited for the line.
struct alignas(64) Work
{
    int64_t n = 0;
} g_work;

// Threads waiting for others spin first, which pays while each has a
// processor of its own; with more threads than the free processors, a
// spinning thread takes the processor of one it waits for, and they wait
// only briefly before giving it away (set by the load, looked at again
// every few hundred queues).
std::atomic<bool> g_crowded{false};
// The threads the load lets draw (at least one), as last decided, and the
// number set in place of that decision (0: none).
std::atomic<unsigned> g_allowed{kMaxThreads}, g_freeForced{0};
// Threads of the process's own working beside the drawing (frame dumps'
// writers): while any does, the drawing threads spin as on a crowded
// machine, leaving it the processors.
std::atomic<int> g_othersBusy{0};
inline bool      Crowded()
{
    return g_crowded.load(std::memory_order_relaxed) || g_othersBusy.load(std::memory_order_relaxed) > 0;
}
int SpinLimit() { return Crowded() ? 16 : 4096; }

// Threads that have spun long enough sleep until work moves on: a strip
// drawn, a job done or left by a worker. Each such step counts here and
// wakes the sleepers, if any (a yielding waiter took its processor from
// the thread it waited for, again and again, on a crowded machine).
// On a line of their own: the workers count every strip here, and the
// settings beside them are read for every primitive.
struct alignas(64) Progress
{
    std::atomic<uint32_t> count{0}, sleepers{0};
    WakeBook              book;
} g_progress;

void Progressed()
{
    const uint32_t c = g_progress.count.fetch_add(1, std::memory_order_seq_cst) + 1;
    if (g_progress.sleepers.load(std::memory_order_seq_cst) && g_progress.book.Step(c))
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_progress.count), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
                nullptr, 0);
}

// Sleeps until work moves on after `seen` was read, or briefly at most.
template <class Done> void SleepUnlessDone(uint32_t seen, Done done)
{
    g_progress.sleepers.fetch_add(1, std::memory_order_seq_cst);
    g_progress.book.Sleeping(g_progress.count.load(std::memory_order_seq_cst), seen);
    if (!done())
    {
        const timespec most{0, 2000000}; // 2 ms
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_progress.count), FUTEX_WAIT_PRIVATE, seen, &most, nullptr, 0);
    }
    g_progress.sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

// A short wait: spins, then sleeps until work moves on.
template <class Done> void WaitUntil(Done done)
{
    for (int i = 0; !done(); ++i)
    {
        if (i < SpinLimit())
            _mm_pause();
        else
            SleepUnlessDone(g_progress.count.load(std::memory_order_seq_cst), done);
    }
}

// A queued primitive: its vertices are kept once in the queue's vertex
// list, so that strips and fans store one new vertex per triangle.
struct Queued
{
    uint16_t v[3];
    uint8_t  type, setup; // setup: index into the queue's set-ups
    int16_t  y0, y1;      // rows it may draw
};

// Whether two vertices hold the same bytes: compared in place, a call to
// memcmp costs more than the compare, several times a primitive. Loaded
// 16, 16 and 8 bytes, as a vertex kick stores the vertex.
inline bool SameBytes(const Vertex& a, const Vertex& b)
{
    static_assert(sizeof(Vertex) == 40);
    const auto    pa = reinterpret_cast<const uint8_t*>(&a), pb = reinterpret_cast<const uint8_t*>(&b);
    const auto    at = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i d  = _mm_or_si128(_mm_xor_si128(at(pa), at(pb)), _mm_xor_si128(at(pa + 16), at(pb + 16)));
    const __m128i e  = _mm_or_si128(d, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + 32)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + 32))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(e, _mm_setzero_si128())) == 0xFFFF;
}

void DrawQueued(const Setup& d, const Vertex* verts, const Queued& q, Scratch& w, Band band)
{
    const Vertex v[3] = {verts[q.v[0]], verts[q.v[1]], verts[q.v[2]]};
    if (q.type == 6)
        DrawSprite(d, v, w, band);
    else if (q.type <= 2)
        DrawLine(d, v, w, band);
    else
        DrawTriangle(d, v, w, band);
}

Scratch* NewScratch()
{
    void* p = std::aligned_alloc(alignof(Scratch), sizeof(Scratch));
    if (!p)
        std::abort();
    // Zeroed: lanes past a span's end are sampled too, and should hold numbers.
    std::memset(p, 0, sizeof(Scratch));
    return static_cast<Scratch*>(p);
}

// Bytes [start, end) of a buffer's page rows holding pixel rows y0..y1, or
// false when its pixels could reach past its width or the end of memory.
bool RowBytes(const Buffer& b, uint32_t bp, unsigned bw, int x1, int y0, int y1, uint32_t& start, uint32_t& end)
{
    const Format&  f    = *b.f;
    const uint32_t cols = PageColumns(f, bw);
    if (static_cast<uint32_t>(x1) >= (cols << f.pageWShift))
        return false;
    start = bp * kBlockBytes + (static_cast<uint32_t>(y0) >> f.pageHShift) * cols * kPageBytes;
    end   = bp * kBlockBytes + ((static_cast<uint32_t>(y1) >> f.pageHShift) + 1) * cols * kPageBytes;
    return end <= kMemBytes;
}

bool Overlap(uint32_t s0, uint32_t e0, uint32_t s1, uint32_t e1) { return s0 < e1 && s1 < e0; }

// The bytes a primitive can write (its frame and depth rows) and read
// outside them (its texture's pages); empty ranges are [0, 0).
// A queued primitive samples its texture as decoded before it was queued,
// and a decode that could see a queued write waits for it: only the bytes
// read from memory as the rows are drawn keep queues from each other.
struct Reach
{
    uint32_t fs = 0, fe = 0, zs = 0, ze = 0, ts = 0, te = 0;
    uint32_t rs = 0, re = 0; // texture bytes read from memory as the rows are drawn

    bool Meets(const Reach& o) const
    {
        return Overlap(rs, re, o.fs, o.fe) || Overlap(rs, re, o.zs, o.ze) || Overlap(o.rs, o.re, fs, fe) ||
               Overlap(o.rs, o.re, zs, ze);
    }
    // Whether neither writes a byte the other reaches at all: then their
    // primitives may be drawn in any order, whatever buffers they draw to.
    bool Apart(const Reach& o) const
    {
        const auto reaches = [](const Reach& a, uint32_t s, uint32_t e)
        { return Overlap(s, e, a.fs, a.fe) || Overlap(s, e, a.zs, a.ze) || Overlap(s, e, a.rs, a.re); };
        return !reaches(o, fs, fe) && !reaches(o, zs, ze) && !reaches(*this, o.fs, o.fe) && !reaches(*this, o.zs, o.ze);
    }
    void Add(const Reach& o)
    {
        auto grow = [](uint32_t& s0, uint32_t& e0, uint32_t s1, uint32_t e1)
        {
            if (s1 == e1)
                return;
            if (s0 == e0)
            {
                s0 = s1;
                e0 = e1;
                return;
            }
            s0 = std::min(s0, s1);
            e0 = std::max(e0, e1);
        };
        grow(fs, fe, o.fs, o.fe);
        grow(zs, ze, o.zs, o.ze);
        grow(ts, te, o.ts, o.te);
        grow(rs, re, o.rs, o.re);
    }
};

// The pages a set-up's texture levels lie in, worked out once a set-up for
// Bandable: levels is -1 when texels may be read from outside them.
struct TexPages
{
    int      levels   = -1;
    uint32_t start[7] = {}, end[7] = {};
    uint32_t ts = 0, te = 0; // all of them
};

void FindTexPages(const Setup& d, TexPages& p)
{
    p.levels = -1;
    if (!d.tme)
        return;
    // Texels are read from memory outside the decoded levels too: the
    // texture's pages must stay clear of the rows being written. A region
    // inside level 0 keeps them in it.
    const Texture&  t      = d.tex;
    const TexLevel& l0     = t.level[0];
    const auto      inside = [&](unsigned mode, int lo, int hi, int size)
    { return mode <= 1 || (mode == 2 && !t.needLod && lo >= 0 && lo <= hi && hi < size); };
    if (!inside(t.wms, l0.minu, l0.maxu, l0.w) || !inside(t.wmt, l0.minv, l0.maxv, l0.h) || !t.fmt->valid)
        return;
    const int levels = t.needLod ? t.maxLevel : 0;
    for (int i = 0; i <= levels; ++i)
    {
        const TexLevel& l     = t.level[i];
        const uint32_t  cols  = PageColumns(*t.fmt, l.bw);
        const uint32_t  pages = ((static_cast<uint32_t>(l.h) - 1) >> t.fmt->pageHShift) * cols +
                               ((static_cast<uint32_t>(l.w) - 1) >> t.fmt->pageWShift) + 1;
        const uint32_t ts = l.bp * kBlockBytes, te = ts + pages * kPageBytes;
        if (te > kMemBytes)
            return;
        p.start[i] = ts;
        p.end[i]   = te;
        p.ts       = i == 0 ? ts : std::min(p.ts, ts);
        p.te       = i == 0 ? te : std::max(p.te, te);
    }
    p.levels = levels;
}

// Whether rows drawn on different threads can touch the same bytes; r gets
// the primitive's reach.
// A sprite reading its texels in place (InPlace) reads only the bytes its
// own pixels write, before writing them: those need no room of their own.
bool Bandable(const Setup& d, const TexPages& tp, int x1, int y0, int y1, Reach& r, bool inPlace)
{
    r = Reach{};
    if (!RowBytes(d.frame, d.frameBp, d.frameBw, x1, y0, y1, r.fs, r.fe))
        return false;
    if (d.zRead || d.zWrite)
    {
        if (!RowBytes(d.zbuf, d.zBp, d.frameBw, x1, y0, y1, r.zs, r.ze) || Overlap(r.fs, r.fe, r.zs, r.ze))
            return false;
    }
    if (!d.tme || inPlace)
        return true;
    if (tp.levels < 0)
        return false;
    for (int i = 0; i <= tp.levels; ++i)
        if (Overlap(tp.start[i], tp.end[i], r.fs, r.fe) || Overlap(tp.start[i], tp.end[i], r.zs, r.ze))
            return false;
    r.ts = tp.ts;
    r.te = tp.te;
    return true;
}

// Lines, triangles and sprites wait in a queue while threads are on, so that many
// small ones share the workers. Only primitives on the same frame and depth
// buffers queue together, and none may read bytes another writes. Each
// 16-row strip keeps the list of queued primitives that reach it, in order;
// the threads take whole strips, one at a time, so a strip's primitives are
// drawn in order and a slow thread holds up no more than one strip.
// Eight queues take turns: the calling thread fills one while the workers
// draw the others in order, and it draws with them only when all are
// taken. Anything else that reads or writes local memory waits for the
// queues that reach its bytes, or for all, but for a texture decode that
// must follow queued draws: that goes ahead of the queue being filled, as
// its prologue. A frame's worth of small
// triangles fits; primitives drawn with the same registers share one set-up.
// A queue's prologue: work done on the threads after the queues before it
// and before its primitives (textures they sample, decoded once the
// primitives writing them are drawn), in up to kPrologueParts parts.
constexpr unsigned kQueueMax = 4096, kSetupsMax = 256, kStrips = 2048 / kStripRows, kVertsMax = kQueueMax * 3;
constexpr unsigned kPrologueParts = 128, kPrologueWorks = 128;
static_assert(std::is_trivially_copyable_v<Setup>);
static_assert(kVertsMax <= 65536 && kSetupsMax <= 256 && kStrips + kPrologueParts <= kPartsMax);

// Whether PREFETCHW may be used: the queues' memory was last read by the
// workers, and asking for it ahead hides the wait for their copies to go.
bool HasPrefetchW()
{
    unsigned a, b, c, d;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 8));
}
const bool g_prefetchW = HasPrefetchW();

inline void PrefetchW(const void* p)
{
    if (g_prefetchW)
        asm volatile("prefetchw %0" ::"m"(*static_cast<const char*>(p)));
}

inline bool Never() { return false; }

// Work for the pool: `parts` parts, each done once by whichever thread takes
// it. Workers 1..owners each own a run of neighbouring parts and do it first,
// in order; then they and the calling thread take the others' untaken parts
// from the far end of each run. Parts are placed by `key` (0..span-1) the same
// way every time, so a strip's rows stay with one processor's caches from
// frame to frame and only the ends of runs meet another thread's rows: a
// strip taken by whoever came first costs a third more at eight threads, its
// frame and depth lines fetched from another core. The counters the workers
// change keep lines of their own.
struct Job
{
    void (*work)(Job& j, unsigned part, Scratch& w) = nullptr;
    unsigned parts                                  = 0;
    unsigned span                                   = 1;
    uint8_t  key[kPartsMax]                         = {};
    unsigned owners                                 = 0;
    uint8_t  from[kMaxThreads + 1]                  = {}; // owner w's run: parts from[w - 1] .. from[w] - 1
    // When set: part k waits until turn[slot[k]] reaches ticket[k] (earlier
    // work on its rows is drawn) and moves it on when drawn. A part whose
    // slot is kStrips or above is the job's prologue instead (a texture
    // decoded for its primitives): it waits until the job before is done
    // when `preAfter`, and the others wait for every prologue part, their
    // job's and the one's before (whose decoded texels they may read too).
    std::atomic<uint32_t>* turn = nullptr;
    const uint8_t*         slot = nullptr;
    // The job handed over before this one and still drawn: workers taking
    // this one help with its parts first. Cleared before that job is
    // filled again (a worker counts itself among its users, then checks
    // the link still names it).
    std::atomic<Job*> before{nullptr};
    uint32_t          ticket[kPartsMax];
    alignas(64) std::atomic<uint8_t> taken[kPartsMax];
    alignas(64) std::atomic<unsigned> left{0};
    alignas(64) std::atomic<unsigned> users{0}; // workers still looking at it
    std::atomic<unsigned> preLeft{0};           // prologue parts not done
    bool                  preAfter = false;
    // When set: part k waits too until each strip t in need[k] is drawn by
    // all the work handed over before this job (turn[t] reaches upTo[t]).
    const uint64_t (*need)[2] = nullptr;
    const uint32_t* upTo      = nullptr;

    // Shares the parts among `n` owners, by key.
    void Assign(unsigned n)
    {
        owners     = n;
        unsigned k = 0;
        for (unsigned w = 0; w < n; ++w)
        {
            from[w] = static_cast<uint8_t>(k);
            while (k < parts && key[k] * n / span <= w)
                ++k;
        }
        from[n] = static_cast<uint8_t>(parts);
        for (k = 0; k < parts; ++k)
            taken[k].store(0, std::memory_order_relaxed);
        left.store(parts, std::memory_order_relaxed);
    }
    // Does part k unless taken; false when it must wait for earlier work.
    bool Take(unsigned k, Scratch& w)
    {
        if (taken[k].load(std::memory_order_relaxed))
            return true;
        if (turn && !Due(k))
            return false;
        if (taken[k].exchange(1, std::memory_order_acquire))
            return true;
        work(*this, k, w);
        if (turn && slot[k] >= kStrips)
            preLeft.fetch_sub(1, std::memory_order_acq_rel);
        else if (turn)
            turn[slot[k]].store(ticket[k] + 1, std::memory_order_release);
        left.fetch_sub(1, std::memory_order_acq_rel);
        Progressed();
        return true;
    }
    // Does the parts it may take now; false when none is left to take.
    // `self` is the worker's number, 0 on the calling thread. Once `stop`
    // holds it takes no more (true then: parts may be left).
    template <class Stop = bool (*)()> bool Pass(Scratch& w, unsigned self, Stop stop = Never)
    {
        bool wait = false;
        if (self >= 1 && self <= owners)
            for (unsigned k = from[self - 1]; k < from[self]; ++k)
                wait |= !Take(k, w);
        for (unsigned i = 0; i < owners; ++i)
        {
            const unsigned run = (self + i) % owners;
            for (unsigned k = from[run + 1]; k-- > from[run];)
            {
                if (stop())
                    return true;
                wait |= !Take(k, w);
            }
        }
        if (!owners)
            for (unsigned k = 0; k < parts; ++k)
            {
                if (stop())
                    return true;
                wait |= !Take(k, w);
            }
        return wait;
    }
    // Does parts until none is left to take.
    void Run(Scratch& w, unsigned self);
    // Whether part k's earlier work is done. The links to the jobs before
    // are read afresh each time: once cleared, those jobs may be filled
    // again (a link read just before names one done, or a later job).
    bool Due(unsigned k) const
    {
        if (slot[k] >= kStrips)
            return !preAfter || Chain([](const Job& b) { return b.Done(); });
        return !preLeft.load(std::memory_order_acquire) &&
               Chain([](const Job& b) { return !b.preLeft.load(std::memory_order_acquire); }) &&
               turn[slot[k]].load(std::memory_order_acquire) == ticket[k] && (!need || Reached(need[k]));
    }
    bool Reached(const uint64_t (&m)[2]) const
    {
        for (unsigned i = 0; i < 2; ++i)
            for (uint64_t b = m[i]; b; b &= b - 1)
            {
                const unsigned t = i * 64 + static_cast<unsigned>(__builtin_ctzll(b));
                if (static_cast<int32_t>(turn[t].load(std::memory_order_acquire) - upTo[t]) < 0)
                    return false;
            }
        return true;
    }
    // Whether every job still linked before this one passes `test`: drawn,
    // when the prologue waits for what they write; else their prologues
    // done (this one's rows may read the texels those decode).
    template <class Test> bool Chain(Test test) const
    {
        const Job* b = before.load(std::memory_order_acquire);
        for (unsigned i = 0; b; ++i, b = b->before.load(std::memory_order_acquire))
            if (i == kChainMax || !test(*b))
                return false;
        return true;
    }
    bool Done() const { return left.load(std::memory_order_acquire) == 0; }
    bool Unused() const { return users.load(std::memory_order_acquire) == 0; }
};

// Does parts of the jobs, the oldest first, until none is left to take:
// a part waiting for earlier work keeps the thread from no later job's
// parts (a thread held up so by a long strip of an older queue left the
// later queues' strips to the others). left(i) is called once job i has
// none left to take.
template <class Left> void RunJobs(Job* const* jobs, unsigned n, Scratch& w, unsigned self, Left left)
{
    uint32_t open = (1u << n) - 1;
    for (int spins = 0;; ++spins)
    {
        const uint32_t seen = g_progress.count.load(std::memory_order_seq_cst);
        for (unsigned i = 0; i < n; ++i)
            if ((open >> i & 1) && !jobs[i]->Pass(w, self))
            {
                open &= ~(1u << i);
                left(i);
            }
        if (!open)
            return;
        if (spins < SpinLimit())
            _mm_pause();
        else // the strip waited for is on a thread not running
            SleepUnlessDone(seen, [] { return false; });
    }
}

void Job::Run(Scratch& w, unsigned self)
{
    Job* const one[1] = {this};
    RunJobs(one, 1, w, self, [](unsigned) {});
}

struct Queue : Job
{
    Queued*  items  = nullptr;
    Vertex*  verts  = nullptr;
    Setup*   setups = nullptr;
    unsigned count = 0, vertCount = 0, setupCount = 0;
    uint32_t lastSerial = 0; // the prepared set-up the current set-up was copied from
    unsigned current    = 0; // the set-up the newest primitive took
    Reach    reach;
    int      y0 = 0, y1 = 0;
    int64_t  area  = 0;
    bool     fills = true; // plain fills only
    uint32_t seq   = 0;    // queues are numbered as they take their first primitive

    // Per strip, the indexes of the primitives that reach it, and the
    // texture bytes they read from memory as its rows are drawn.
    uint16_t* bin[kStrips]      = {};
    unsigned  binCount[kStrips] = {}, binCap[kStrips] = {};
    uint32_t  readStart[kStrips] = {}, readEnd[kStrips] = {};

    // While drawn: the strips holding primitives, one part each, and the
    // prologue's parts (kStrips + their number).
    uint8_t strips[kPartsMax] = {};
    // While drawn after queues whose bytes it reaches on other rows: per
    // part, the strips it waits for, and how many queues had taken each
    // strip before it.
    uint64_t stripNeed[kPartsMax][2] = {};
    uint32_t stripsBefore[kStrips]   = {};

    struct Work
    {
        void (*fn)(void* ctx, unsigned part);
        void*    ctx;
        unsigned parts;
        uint32_t start, end, mark; // as QueueWork takes them
        bool     writes;
    };
    Work     prologue[kPrologueWorks] = {};
    unsigned works = 0, preParts = 0;
    int64_t  preCost = 0; // texels decoded
    // Bytes the prologue reads. Not in reach: the queue's primitives and
    // those of the queue after it are drawn after the prologue, whatever
    // they write.
    uint32_t preStart = 0, preEnd = 0;
    // Bytes its works write (an upload): those works and any after them
    // run in order, as one part.
    uint32_t pwStart = 0, pwEnd = 0;
    bool     inOrder = false;

    Queue()
    {
        work = [](Job& j, unsigned part, Scratch& w)
        {
            const Queue&   q = static_cast<const Queue&>(j);
            const unsigned s = q.strips[part];
            if (s >= kStrips)
                q.RunPrologue(s - kStrips);
            else
                q.DrawStrip(s, w);
        };
    }

    void RunPrologue(unsigned part) const
    {
        if (inOrder)
        {
            for (unsigned i = 0; i < works; ++i)
                for (unsigned k = 0; k < prologue[i].parts; ++k)
                    prologue[i].fn(prologue[i].ctx, k);
            return;
        }
        for (unsigned i = 0; i < works; part -= prologue[i++].parts)
            if (part < prologue[i].parts)
                return prologue[i].fn(prologue[i].ctx, part);
    }
    // Whether it holds anything to draw or do.
    bool     Busy() const { return count || works; }
    unsigned PreParts() const { return inOrder ? 1 : preParts; }
    // Whether the prologue must wait for queue b: b writes bytes it reads,
    // or may read texels it changes; for a work that writes, b reads them.
    bool PrologueAfter(const Queue& b) const
    {
        for (unsigned i = 0; i < works; ++i)
        {
            const Work& w = prologue[i];
            if (b.seq <= w.mark || Overlap(w.start, w.end, b.reach.fs, b.reach.fe) ||
                Overlap(w.start, w.end, b.reach.zs, b.reach.ze) || Overlap(w.start, w.end, b.pwStart, b.pwEnd) ||
                (w.writes &&
                 (Overlap(w.start, w.end, b.reach.rs, b.reach.re) || Overlap(w.start, w.end, b.preStart, b.preEnd))))
                return true;
        }
        return false;
    }

    bool Ready()
    {
        if (items)
            return true;
        items  = static_cast<Queued*>(std::malloc(sizeof(Queued) * kQueueMax));
        verts  = static_cast<Vertex*>(std::malloc(sizeof(Vertex) * kVertsMax));
        setups = static_cast<Setup*>(std::malloc(sizeof(Setup) * kSetupsMax));
        if (items && verts && setups)
            return true;
        std::free(items);
        std::free(verts);
        std::free(setups);
        items  = nullptr;
        verts  = nullptr;
        setups = nullptr;
        return false;
    }
    // Whether the workers should draw it rather than the calling thread.
    bool Worth(bool awake) const
    {
        return area + count * kPrimPixels + preCost >= (awake   ? kBandMinAwakeArea
                                                        : fills ? kBandMinFillArea
                                                                : kBandMinArea) &&
               (y1 - y0 >= kStripRows || count >= kManyPrims || preParts > 1);
    }
    bool Fits(const Setup& d, const Reach& r) const
    {
        const Setup& f = setups[0];
        return d.frameBp == f.frameBp && d.frameBw == f.frameBw && d.framePsm == f.framePsm && d.zBp == f.zBp &&
               d.zPsm == f.zPsm && !reach.Meets(r);
    }
    // The set-up the newest primitive took draws to the queue's buffers.
    bool Fits(const Setup& d, uint32_t serial, const Reach& r) const
    {
        return serial == lastSerial ? !reach.Meets(r) : Fits(d, r);
    }
    // The index of vertex i of a new primitive: strips and fans repeat the
    // last primitive's vertices one place on or in the same place.
    uint16_t AddVertex(const Vertex* v, int i, int n)
    {
        if (count)
        {
            const Queued& last = items[count - 1];
            for (int j = i + 1; j >= i; --j)
                if (j < n && SameBytes(verts[last.v[j]], v[i]))
                    return last.v[j];
        }
        std::memcpy(&verts[vertCount], &v[i], sizeof(Vertex));
        return static_cast<uint16_t>(vertCount++);
    }
    // Files item `index` under the strips of rows y0..y1.
    bool Bin(unsigned index, int ry0, int ry1)
    {
        for (int st = ry0 >> kStripShift; st <= ry1 >> kStripShift; ++st)
        {
            if (binCount[st] == binCap[st])
            {
                const unsigned cap = binCap[st] ? binCap[st] * 2 : 64;
                void*          p   = std::realloc(bin[st], cap * sizeof(uint16_t));
                if (!p)
                    return false;
                bin[st]    = static_cast<uint16_t*>(p);
                binCap[st] = cap;
            }
            bin[st][binCount[st]++] = static_cast<uint16_t>(index);
        }
        return true;
    }
    void Clear()
    {
        for (int st = y0 >> kStripShift; count && st <= y1 >> kStripShift; ++st)
        {
            binCount[st]  = 0;
            readStart[st] = 0;
            readEnd[st]   = 0;
        }
        count      = 0;
        vertCount  = 0;
        setupCount = 0;
        reach      = Reach{};
        area       = 0;
        fills      = true;
        works      = 0;
        preParts   = 0;
        preCost    = 0;
        preStart   = 0;
        preEnd     = 0;
        pwStart    = 0;
        pwEnd      = 0;
        inOrder    = false;
    }
    void DrawStrip(unsigned st, Scratch& w) const
    {
        const Band band{static_cast<int>(st) << kStripShift, static_cast<int>(st + 1) << kStripShift};
        for (unsigned i = 0; i < binCount[st]; ++i)
        {
            const Queued& q = items[bin[st][i]];
            DrawQueued(setups[q.setup], verts, q, w, band);
        }
    }
    // Draws the whole queue here, in order.
    void DrawAll(Scratch& w) const
    {
        for (unsigned i = 0; i < count; ++i)
            DrawQueued(setups[items[i].setup], verts, items[i], w, Band{});
    }
};

Queue g_queues[kQueues];

// Per strip, how many queues sent to the workers drew it and will have: a
// queue's strip waits for the one before it on the same rows.
std::atomic<uint32_t> g_stripDrawn[kStrips];
uint32_t              g_stripQueued[kStrips];

Queue* g_fill = &g_queues[0]; // taking primitives
// The queues on the workers, oldest first, each linked to the one before.
Queue*   g_line[kQueues];
unsigned g_lined = 0;

// Sleeps while *word holds `value` (or until woken).
void FutexWait(std::atomic<uint32_t>& word, uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Never destroyed: workers may still wait on it at exit. The host's own
// allocator keeps it out of the game's heap. No lock: a job is published
// by its pointer and a generation count, and a worker sleeps on a word of
// its own, woken by the calling thread (worker 1) or by the worker above it
// in a tree (worker i wakes 2i and 2i + 1), so the calling thread makes one
// wake-up call a queue at most and the others are spread over the workers.
struct Pool
{
    std::atomic<uint32_t> generation{0};
    std::atomic<Job*>     job{nullptr};
    std::atomic<uint32_t> asleep{0};     // bit i: worker i sleeps or is about to
    std::atomic<uint32_t> spinning{0};   // bit i: worker i spins for the next job
    std::atomic<int>      callerCpu{-1}; // the processor the last job was started on
    struct alignas(64) Bell
    {
        std::atomic<uint32_t> rung{0};
    };
    Bell     bell[kMaxThreads];
    unsigned started              = 0;
    Scratch* scratch[kMaxThreads] = {};
    pid_t    owner                = 0;

    static void* Worker(void* arg);
    void         Ensure(unsigned n);
    void         Start(Job& j, unsigned threads);
    void         Finish(Job& j);
    // Wakes worker i if it sleeps, unless rung already and not yet about to
    // sleep again (it clears the bell before it looks for work).
    void Wake(unsigned i)
    {
        if (!(asleep.load(std::memory_order_seq_cst) >> i & 1) || bell[i].rung.exchange(1, std::memory_order_seq_cst))
            return;
        FutexWake(bell[i].rung);
    }
};

struct WorkerArg
{
    Pool*    pool;
    unsigned index;
};

void* Pool::Worker(void* arg)
{
    Pool&          p     = *static_cast<WorkerArg*>(arg)->pool;
    const unsigned index = static_cast<WorkerArg*>(arg)->index;
    std::free(arg);
    const uint32_t bit  = 1u << index;
    uint32_t       seen = 0;
    bool           used = true; // in the last job
    for (;;)
    {
        // Work comes often while a frame is drawn, and waking a sleeper
        // takes long on a busy machine: spin for about the time a queue
        // takes to draw (some 0.2 ms) before sleeping. A worker left out
        // (fewer threads asked for than started) sleeps at once: spinning,
        // it would only take a processor from the others.
        const bool spin = used && !Crowded();
        if (spin)
            p.spinning.fetch_or(bit, std::memory_order_seq_cst);
        for (int i = 0; spin && i < 8000 && p.generation.load(std::memory_order_acquire) == seen; ++i)
            _mm_pause();
        if (spin)
            p.spinning.fetch_and(~bit, std::memory_order_seq_cst);
        while (p.generation.load(std::memory_order_seq_cst) == seen)
        {
            p.bell[index].rung.store(0, std::memory_order_seq_cst);
            p.asleep.fetch_or(bit, std::memory_order_seq_cst);
            if (p.generation.load(std::memory_order_seq_cst) == seen)
                FutexWait(p.bell[index].rung, 0);
            p.asleep.fetch_and(~bit, std::memory_order_seq_cst);
        }
        seen = p.generation.load(std::memory_order_acquire);
        // The job is taken only while it is still the one published: the
        // calling thread clears the pointer before it waits for its users.
        Job* j = p.job.load(std::memory_order_seq_cst);
        if (j)
        {
            j->users.fetch_add(1, std::memory_order_seq_cst);
            if (p.job.load(std::memory_order_seq_cst) != j || index > j->owners)
            {
                j->users.fetch_sub(1, std::memory_order_release);
                Progressed();
                j = nullptr;
            }
        }
        used = j != nullptr;
        if (!j)
            continue;
        // Worker 1 too: the calling thread leaves its wake-up to a worker
        // that was spinning (Start).
        if (index != 1)
            p.Wake(1);
        for (unsigned c = 2 * index; c <= 2 * index + 1 && c <= j->owners; ++c)
            p.Wake(c);
        // Woken onto the calling thread's processor (the scheduler puts a
        // wakee beside its waker after a pause), drawing here would hold that
        // thread up until this one sleeps: it gives the processor back and
        // the others take the parts. On a crowded machine every thread
        // shares a processor, and this one keeps it.
        if (const int cpu = sched_getcpu(); cpu >= 0 && !g_crowded.load(std::memory_order_relaxed) &&
                                            cpu == p.callerCpu.load(std::memory_order_relaxed))
            sched_yield();
        // The jobs still linked before it are helped with too, the oldest
        // first: its strips wait for theirs.
        Job*     chain[kChainMax + 1];
        unsigned n = 0;
        for (Job* c = j; n < kChainMax;)
        {
            Job* b = c->before.load(std::memory_order_seq_cst);
            if (!b)
                break;
            b->users.fetch_add(1, std::memory_order_seq_cst);
            if (c->before.load(std::memory_order_seq_cst) != b)
            {
                b->users.fetch_sub(1, std::memory_order_release);
                Progressed();
                break;
            }
            chain[n++] = b;
            c          = b;
        }
        std::reverse(chain, chain + n);
        chain[n] = j;
        // Each job before is left as soon as its parts are taken: the
        // calling thread may then fill it again once drawn.
        RunJobs(chain, n + 1, *p.scratch[index], index,
                [&](unsigned i)
                {
                    if (i == n)
                        return;
                    chain[i]->users.fetch_sub(1, std::memory_order_release);
                    Progressed();
                });
        j->users.fetch_sub(1, std::memory_order_release);
        Progressed();
    }
    return nullptr;
}

void Pool::Ensure(unsigned n)
{
    for (unsigned i = started + 1; i < n; ++i)
    {
        if (!scratch[i])
            scratch[i] = NewScratch();
        WorkerArg* arg = static_cast<WorkerArg*>(std::malloc(sizeof(WorkerArg)));
        if (!arg)
            break;
        *arg = {this, i};
        pthread_t t;
        if (pthread_create(&t, nullptr, &Pool::Worker, arg) != 0)
        {
            std::free(arg);
            break;
        }
        pthread_detach(t);
        started = i;
    }
}

// Hands a job to the workers; the caller may go on with something else.
void Pool::Start(Job& j, unsigned threads)
{
    j.Assign(std::min(threads - 1, started));
    job.store(&j, std::memory_order_seq_cst);
    callerCpu.store(sched_getcpu(), std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_seq_cst);
    // A worker seen spinning after the count moved on sees the job and
    // wakes the others: a wake-up call costs this thread as much as
    // drawing thousands of pixels.
    if (!(spinning.load(std::memory_order_seq_cst) & ((2u << j.owners) - 2)))
        Wake(1);
}

// Does what is left of the job here too and waits for the rest; then no
// worker may take it up again.
void Pool::Finish(Job& j)
{
    j.Run(g_scratch, 0);
    WaitUntil([&j] { return j.Done(); });
    Job* expected = &j;
    job.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
}

Pool* g_pool = nullptr;

unsigned Active(unsigned threads);

// Whether the workers the next queue would go to are all awake (a hint).
bool WorkersAwake(unsigned threads)
{
    if (!g_pool || g_pool->started + 1 < threads)
        return false;
    const unsigned slots = std::min(Active(threads) - 1, g_pool->started);
    if (!slots)
        return false;
    return !(g_pool->asleep.load(std::memory_order_relaxed) & ((2u << slots) - 2));
}

void Finish();

// The processors the process may run on; `which` gets them.
long Cores(cpu_set_t* which = nullptr)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    long cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (which)
        *which = set;
    return cores > 0 ? cores : sysconf(_SC_NPROCESSORS_ONLN);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

} // namespace

bool ProcessorTicks::Add(const char* line, const cpu_set_t& set)
{
    if (std::strncmp(line, "cpu", 3) != 0)
        return false;
    unsigned long long v[8] = {};
    unsigned           cpu  = 0;
    const bool         one  = line[3] >= '0' && line[3] <= '9';
    const int got = one ? std::sscanf(line + 3, "%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2],
                                      &v[3], &v[4], &v[5], &v[6], &v[7]) -
                              1
                        : std::sscanf(line + 3, " %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                                      &v[4], &v[5], &v[6], &v[7]);
    if (got < 5)
        return true;
    const unsigned long long b = v[0] + v[2] + v[5] + v[6] + v[7];
    if (!one)
    {
        totalBusy = b;
        totalNice = v[1];
        total     = true;
    }
    else if (cpu < CPU_SETSIZE && CPU_ISSET(cpu, &set))
    {
        busy += b;
        nice += v[1];
        any = true;
    }
    return true;
}

bool ProcessorTicks::Get(unsigned long long& busyTicks, unsigned long long& allTicks) const
{
    if (!any && !total)
        return false;
    busyTicks = any ? busy : totalBusy;
    allTicks  = busyTicks + (any ? nice : totalNice);
    return true;
}

void ThreadPacer::Stretch(double countFrom)
{
    m_in        = 0;
    m_countFrom = countFrom;
    m_sum       = 0;
    m_work      = 0;
    m_endsNext  = false;
}

// The pick held so far is timed at its hold's end; the others draw a turn
// each, and then it draws one more, its mean that of both: the picture's
// cost drifts from one stretch to the next, and the two stretches around
// the others' turns cancel a steady drift.
void ThreadPacer::Start(const unsigned* counts, unsigned n)
{
    const double held = m_work > 0 ? m_sum / m_work : -1;
    m_arms = m_turns = 0;
    int heldArm      = -1;
    for (unsigned i = 0; i < n && m_arms < kArms; ++i)
    {
        m_arm[m_arms]    = counts[i];
        m_mean[m_arms]   = -1;
        m_before[m_arms] = -1;
        if (counts[i] == m_pick)
        {
            heldArm          = static_cast<int>(m_arms);
            m_before[m_arms] = held;
        }
        else
            m_order[m_turns++] = m_arms;
        ++m_arms;
    }
    if (heldArm >= 0 && m_turns == 0)
    {
        Won(m_pick);
        return;
    }
    if (heldArm >= 0)
        m_order[m_turns++] = static_cast<unsigned>(heldArm);
    m_trial = true;
    m_cur   = 0;
    Turn();
}

// Goes on to the next turn, or ends the trial.
void ThreadPacer::Turn()
{
    if (m_cur < m_turns)
    {
        m_pick = m_arm[m_order[m_cur]];
        Stretch(kSettle);
        return;
    }
    unsigned best = 0;
    for (unsigned a = 1; a < m_arms; ++a)
        if (m_mean[a] < m_mean[best] * (best == 0 ? 1 - kPrefer : 1))
            best = a;
    Won(m_arm[best]);
}

void ThreadPacer::Won(unsigned count)
{
    m_trial      = false;
    m_hold       = count == m_lastWinner ? std::min(2 * m_hold, kHoldMax) : kHoldMin;
    m_lastWinner = count;
    m_pick       = count;
    Stretch(m_hold - kMeasure);
}

unsigned ThreadPacer::Frame(double seconds, double work, const unsigned* counts, unsigned n)
{
    if (!m_pick)
    {
        // The first candidate holds only until timed once settled.
        m_pick = n ? counts[0] : 1;
        Stretch(kSettle);
        return m_pick;
    }
    const bool counted = m_in >= m_countFrom;
    const bool ended   = m_endsNext;
    m_in += seconds;
    if (counted)
    {
        m_sum += seconds;
        m_work += std::max(work, 1e-9);
    }
    if (ended)
    {
        if (m_trial)
        {
            const unsigned a   = m_order[m_cur++];
            const double   now = m_sum / m_work;
            m_mean[a]          = m_before[a] >= 0 ? (m_before[a] + now) / 2 : now;
            Turn();
        }
        else
            Start(counts, n);
        return m_pick;
    }
    // The next frame ends the stretch when, taking as long as this one,
    // it would fill the counted time.
    m_endsNext = m_in >= m_countFrom && m_sum + seconds >= kMeasure;
    return m_pick;
}

// With some processors free, the measure's count first: it stays unless
// all the threads asked for are 5% faster, and drawing alone is not tried
// (its trial frames cost more than they found). With none free, stretches
// differ by more than the counts do, and nothing is tried: two or three
// threads draw alone (their few helpers share the game's thread's
// processors and hold it up), four or more with all (their work spreads
// over enough helpers that a preempted one holds up little, and each
// thread takes its share of the busy machine); the stretches that tried
// the other cost more than they found.
unsigned ThreadPacer::Candidates(unsigned threads, unsigned allowed, unsigned* counts)
{
    counts[0] = allowed == 1 && threads >= 4 ? threads : allowed;
    if (allowed >= threads || allowed == 1)
        return 1;
    counts[1] = threads;
    return 2;
}

namespace
{
// The time the processors in `set` spent busy, and busy or at niced work,
// in seconds. Work on the others (a machine shared by processes confined
// to cores of their own) leaves ours free.
bool ProcessorTime(const cpu_set_t& set, double& busy, double& all)
{
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f)
        return false;
    ProcessorTicks t;
    char           line[256];
    while (std::fgets(line, sizeof line, f) && t.Add(line, set))
    {
    }
    std::fclose(f);
    unsigned long long b = 0, a = 0;
    if (!t.Get(b, a))
        return false;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    busy              = static_cast<double>(b) / tick;
    all               = static_cast<double>(a) / tick;
    return true;
}

// The threads running or ready to run on the machine now, besides the
// caller (/proc/loadavg's fourth field counts them, the caller too).
bool OthersRunning(double& running)
{
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return false;
    unsigned   now = 0, all = 0;
    const bool got = std::fscanf(f, "%*s %*s %*s %u/%u", &now, &all) == 2;
    std::fclose(f);
    running = now > 0 ? static_cast<double>(now - 1) : 0.0;
    return got;
}

// Over the quarter-second measures: seconds measured, and threads allowed
// to draw times those seconds (the run summary's average).
double g_drawSeconds = 0, g_threadSeconds = 0;
// A measure set in place of /proc/stat's (tests): processors and free ones.
std::atomic<bool> g_measureSet{false};

// The processors other work leaves free, as last measured; whether it
// leaves fewer than the threads asked for; the frames' pacer and its
// pick (game's thread only), which decides while they are fewer.
double      g_free  = kMaxThreads;
bool        g_short = false;
ThreadPacer g_pacer;
unsigned    g_paced = 0;

// The threads that draw now, of `threads` asked for.
unsigned Current(unsigned threads)
{
    const unsigned forced = g_freeForced.load(std::memory_order_relaxed);
    if (forced)
        return std::min(threads, forced);
    if (g_short && g_paced)
        return std::min(threads, g_paced);
    return std::min(threads, g_allowed.load(std::memory_order_relaxed));
}

// Threads beyond the free processors wait briefly for each other.
void Crowd(unsigned threads)
{
    g_crowded.store(static_cast<double>(Current(threads)) > g_free + 0.5, std::memory_order_relaxed);
}

// How many of `threads` may draw while other work leaves `free` of the
// process's processors free, until the frames' times tell otherwise. A
// processor less than three-quarters free is not counted: a thread
// preempted while holding a strip holds up the others.
void Decide(unsigned threads, double free)
{
    const unsigned n =
        static_cast<unsigned>(std::clamp(std::lround(std::floor(free + 0.25)), 1l, static_cast<long>(kMaxThreads)));
    g_allowed.store(n, std::memory_order_relaxed);
    g_free  = free;
    g_short = std::min(threads, n) < threads || static_cast<double>(std::min(threads, n)) > free + 0.5;
    Crowd(threads);
}

// Every quarter second of drawing: how many processors other work keeps
// busy, and so how many threads may draw. Only the processors the process
// may run on are looked at. Their busy time alone undercounts when they are
// full: work that would take every processor gets only its share beside
// our threads (eight threads under eight busy loops would see four free).
// This thread runs all the time it draws, so its own share of a processor
// tells the share each thread got, and the other work's time over that
// share is how many processors it would take. Work at a lower priority
// (niced) counts too: it did not give way enough (at a load of 30-35 of
// mostly niced builds on eight processors, the default drew at half of one
// thread's speed while niced work was left out).
__attribute__((noinline)) void Measure(unsigned threads, unsigned calls)
{
    static double    lastWall = 0, lastAll = 0, lastOwn = 0, lastMine = 0;
    static pthread_t lastBy{};
    // Until the first measure, as many as the processors the others running
    // now leave free: starting at every thread, a run on a busy machine
    // spent its first frames slower than one thread, and the minute's load
    // average lags a load that just began.
    if (calls == 1)
    {
        double running = 0;
        if (OthersRunning(running))
            Decide(threads, static_cast<double>(Cores()) - running);
        return;
    }
    timespec now, mineNow;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double wall = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    if (wall - lastWall < 0.25)
        return;
    cpu_set_t      set;
    const unsigned cores = static_cast<unsigned>(Cores(&set));
    double         busy = 0, all = 0;
    rusage         ru{};
    if (!ProcessorTime(set, busy, all) || getrusage(RUSAGE_SELF, &ru) != 0 ||
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mineNow) != 0)
        return;
    const double own  = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
    const double mine = static_cast<double>(mineNow.tv_sec) + static_cast<double>(mineNow.tv_nsec) * 1e-9;
    // The thread that draws changes when the front thread is turned on or
    // off: a share is timed on one.
    const pthread_t by = pthread_self();
    if (lastWall > 0 && pthread_equal(by, lastBy))
    {
        const double span = wall - lastWall;
        g_drawSeconds += span;
        g_threadSeconds += span * Current(threads);
        double       others = std::max(0.0, (all - lastAll) - (own - lastOwn)) / span;
        const double share  = std::clamp((mine - lastMine) / span, 0.05, 1.0);
        if ((all - lastAll) / span > cores - 0.75 && share < 0.95)
            others /= share;
        Decide(threads, cores - others);
    }
    lastWall = wall;
    lastAll  = all;
    lastOwn  = own;
    lastMine = mine;
    lastBy   = by;
}

// Asked for every primitive: the count alone stays inline (called out of
// line with the measure in it, the call's saving and restoring of
// registers cost more than the count).
unsigned    g_watchCalls = 0;
inline void WatchCrowding(unsigned threads)
{
    if (g_measureSet.load(std::memory_order_relaxed))
        return;
    if (++g_watchCalls % 64 == 0 || g_watchCalls == 1)
        Measure(threads, g_watchCalls);
}

// The threads that draw now: those asked for, but no more than are free,
// or as many as drew the fastest frames while they are not all free. The
// workers left out sleep, and the strips go to the others.
unsigned Active(unsigned threads)
{
    if (threads <= 1)
        return threads;
    WatchCrowding(threads);
    return Current(threads);
}

void Flush();

// While fewer processors are free than threads asked for, frames take
// turns at drawing with as many threads as are free (alone when none is)
// and with all asked for, and the fastest goes on: under eight busy loops,
// eight threads drew about as fast as one, though none counted free, and
// two slower; elsewhere helpers preempted with strips cost more than they
// gave.
void PaceFrame()
{
    // A timed stretch ends with what its threads left queued drawn.
    if (g_pacer.TurnEnds() && g_short)
        Flush();
    static double last = 0;
    timespec      now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double wall = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    const double took = last > 0 ? wall - last : 0;
    last              = wall;
    // A frame's work beside its primitives' weighs as this many pixels
    // (some 0.3 ms of the game's own at one thread), so that frames drawing
    // nothing still count.
    constexpr int64_t kFrameWork = 1 << 18;
    static int64_t    lastWork   = 0;
    const double      work       = static_cast<double>(g_work.n - lastWork + kFrameWork);
    lastWork                     = g_work.n;
    const unsigned threads       = HOST_GsThreads();
    if (threads <= 1 || took <= 0 || !g_short || g_measureSet.load(std::memory_order_relaxed) ||
        g_freeForced.load(std::memory_order_relaxed))
        return;
    unsigned       counts[ThreadPacer::kArms];
    const unsigned n =
        ThreadPacer::Candidates(threads, std::min(threads, g_allowed.load(std::memory_order_relaxed)), counts);
    g_paced = g_pacer.Frame(took, work, counts, n);
    Crowd(threads);
}

// The pool for this process (a forked child starts a fresh one: the parent's
// workers are not there, and the parent finishes its queue before forking).
// The process's id as last read (0: read it again, as in a forked child):
// asked at every hand-over, and each getpid is a system call.
pid_t g_pid = 0;

Pool* ThePool(unsigned threads)
{
    if (!g_pid)
        g_pid = getpid();
    const pid_t me = g_pid;
    if (!g_pool || g_pool->owner != me)
    {
        void* mem = std::malloc(sizeof(Pool));
        if (!mem)
            return nullptr;
        if (!g_pool)
        {
            pthread_atfork(&Finish, nullptr, [] { g_pid = 0; });
            std::atexit(&Finish); // before the memory the workers read is torn down
        }
        g_pool        = new (mem) Pool;
        g_pool->owner = me;
    }
    g_pool->Ensure(threads);
    return g_pool->started + 1 >= 2 ? g_pool : nullptr;
}

// Work split for the threads outside drawing (the picture composer).
struct Parts : Job
{
    void (*fn)(void* ctx, unsigned part) = nullptr;
    void* ctx                            = nullptr;

    Parts()
    {
        work = [](Job& j, unsigned part, Scratch&)
        {
            const Parts& p = static_cast<const Parts&>(j);
            p.fn(p.ctx, part);
        };
    }
} g_parts;

// Runs fn(ctx, part) for every part below `parts`, on the drawing threads
// too when there are several; nothing may be on them.
void RunHere(unsigned parts, void (*fn)(void* ctx, unsigned part), void* ctx)
{
    const unsigned threads = Active(HOST_GsThreads());
    Pool*          pool    = threads > 1 && parts > 1 && parts <= kPartsMax ? ThePool(threads) : nullptr;
    if (!pool)
    {
        for (unsigned i = 0; i < parts; ++i)
            fn(ctx, i);
        return;
    }
    Parts& p = g_parts;
    WaitUntil([&] { return p.Unused(); });
    p.fn    = fn;
    p.ctx   = ctx;
    p.parts = parts;
    p.span  = parts;
    for (unsigned i = 0; i < parts; ++i)
        p.key[i] = static_cast<uint8_t>(i);
    pool->Start(p, threads);
    pool->Finish(p);
}

// Draws queue q here, the others first.
void DrawHere(Queue& q)
{
    Finish();
    if (q.works)
        RunHere(
            q.PreParts(), [](void* ctx, unsigned part) { static_cast<const Queue*>(ctx)->RunPrologue(part); }, &q);
    q.DrawAll(g_scratch);
    q.Clear();
}

// Whether b, not drawn yet, must be drawn to the end before q starts: their
// primitives neither could have waited together (rows of one buffer, no
// bytes one reads and the other writes) nor touch bytes wholly apart.
bool Meets(const Queue& b, const Queue& q)
{
    // A queue of work alone has no strips to wait for (nor a set-up).
    return b.count && !b.Done() && !b.Fits(q.setups[0], q.reach) && !b.reach.Apart(q.reach);
}

// A queue's frame or depth buffer as rows of pages: which strips of the
// queue's rows hold given bytes.
struct PageRows
{
    uint32_t base = 0, row = 1;         // where page row 0 starts; bytes a page row
    uint32_t start = 0, end = 0;        // the bytes the queue reaches in it
    unsigned shift = 0, lo = 0, hi = 0; // pixel rows a page row (log2); the queue's strips

    PageRows(const Queue& q, const Buffer& b, uint32_t bp, uint32_t s, uint32_t e)
        : base(bp * kBlockBytes), row(PageColumns(*b.f, q.setups[0].frameBw) * kPageBytes), start(s), end(e),
          shift(b.f->pageHShift), lo(static_cast<unsigned>(q.y0) >> kStripShift),
          hi(static_cast<unsigned>(q.y1) >> kStripShift)
    {
    }
    // The bytes of strip t's page rows.
    void Strip(unsigned t, uint32_t& s, uint32_t& e) const
    {
        s = base + ((t << kStripShift) >> shift) * row;
        e = base + (((((t + 1) << kStripShift) - 1) >> shift) + 1) * row;
    }
    // Adds to m the queue's strips whose page rows hold bytes of [s, e).
    void Mark(uint64_t (&m)[2], uint32_t s, uint32_t e) const
    {
        if (!Overlap(s, e, start, end))
            return;
        s                 = std::max(s, start);
        e                 = std::min(e, end);
        const unsigned t0 = std::max(lo, (((s - base) / row) << shift) >> kStripShift);
        const unsigned t1 = std::min(hi, ((((e - 1 - base) / row + 1) << shift) - 1) >> kStripShift);
        for (unsigned t = t0; t <= t1; ++t)
            m[t >> 6] |= uint64_t{1} << (t & 63);
    }
};

// For each part of q, handed over after b (which it meets): the strips of b
// that may touch bytes the part touches. A strip writes its frame and depth
// rows, and reads from memory the texture bytes its primitives read.
void NeedStrips(const Queue& b, Queue& q)
{
    const Setup&   x  = b.setups[0];
    const Setup&   y  = q.setups[0];
    const Reach&   rb = b.reach;
    const Reach&   rq = q.reach;
    const PageRows bf(b, x.frame, x.frameBp, rb.fs, rb.fe), bz(b, x.zbuf, x.zBp, rb.zs, rb.ze);
    const PageRows qf(q, y.frame, y.frameBp, rq.fs, rq.fe), qz(q, y.zbuf, y.zBp, rq.zs, rq.ze);
    uint8_t        partOf[kStrips];
    for (unsigned k = 0; k < q.parts; ++k)
    {
        const unsigned st = q.strips[k];
        if (st >= kStrips)
            continue;
        partOf[st]      = static_cast<uint8_t>(k);
        uint64_t(&m)[2] = q.stripNeed[k];
        // Its writes against b's, its reads against b's writes.
        uint32_t fs, fe, zs = 0, ze = 0;
        qf.Strip(st, fs, fe);
        if (rq.zs != rq.ze)
            qz.Strip(st, zs, ze);
        for (const PageRows* p : {&bf, &bz})
        {
            p->Mark(m, fs, fe);
            p->Mark(m, zs, ze);
            p->Mark(m, q.readStart[st], q.readEnd[st]);
        }
    }
    // b's reads against its writes.
    if (!Overlap(rb.rs, rb.re, rq.fs, rq.fe) && !Overlap(rb.rs, rb.re, rq.zs, rq.ze))
        return;
    for (unsigned t = static_cast<unsigned>(b.y0) >> kStripShift; t <= static_cast<unsigned>(b.y1) >> kStripShift; ++t)
    {
        if (b.readStart[t] == b.readEnd[t])
            continue;
        uint64_t mine[2] = {};
        qf.Mark(mine, b.readStart[t], b.readEnd[t]);
        qz.Mark(mine, b.readStart[t], b.readEnd[t]);
        for (unsigned i = 0; i < 2; ++i)
            for (uint64_t bits = mine[i]; bits; bits &= bits - 1)
            {
                const unsigned st = i * 64 + static_cast<unsigned>(__builtin_ctzll(bits));
                if (q.binCount[st])
                    q.stripNeed[partOf[st]][t >> 6] |= uint64_t{1} << (t & 63);
            }
    }
}

// Waits until `done`, drawing meanwhile the parts it may take of the
// queues on the workers, the oldest first: on a crowded machine what it
// waits for is often held by a worker that lost its processor, and the
// strips it could draw here would wait for that worker too.
template <class Done> void HelpUntil(Done done)
{
    for (int i = 0; !done(); ++i)
    {
        const uint32_t seen = g_progress.count.load(std::memory_order_seq_cst);
        for (unsigned k = 0; k < g_lined && !done(); ++k)
            g_line[k]->Pass(g_scratch, 0, done);
        if (g_progress.count.load(std::memory_order_seq_cst) != seen)
            i = 0;
        else if (i < SpinLimit())
            _mm_pause();
        else
            SleepUnlessDone(seen, done);
    }
}

// Takes the queues drawn from the front of the line: the next no longer
// leads workers to them, nor does the pool.
void RetireDrawn()
{
    unsigned n = 0;
    while (n < g_lined && g_line[n]->Done())
    {
        if (n + 1 < g_lined)
            g_line[n + 1]->before.store(nullptr, std::memory_order_seq_cst);
        // Only this thread stores the pointer: looked at first, since even a
        // failed exchange takes the line from the spinning workers.
        Job* expected = g_line[n];
        if (g_pool->job.load(std::memory_order_relaxed) == expected)
            g_pool->job.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
        ++n;
    }
    if (!n)
        return;
    std::memmove(g_line, g_line + n, (g_lined - n) * sizeof(Queue*));
    g_lined -= n;
}

// Draws the queues on the workers up to line[last] to the end, here too,
// or those of them that `must`; the later ones go on.
template <class Must> void DrawUpTo(unsigned last, Must must)
{
    Job* jobs[kQueues];
    std::copy(g_line, g_line + last + 1, jobs);
    RunJobs(jobs, last + 1, g_scratch, 0, [](unsigned) {});
    for (unsigned i = 0; i <= last; ++i)
        if (must(*g_line[i]))
        {
            const Queue* q = g_line[i];
            WaitUntil([q] { return q->Done(); });
        }
    RetireDrawn();
}
void DrawUpTo(unsigned last)
{
    DrawUpTo(last, [](const Queue&) { return true; });
}

// Hands queue q to the workers, after those already on them.
void Publish(Queue& q, Pool& pool, unsigned threads)
{
    // Strips are placed by pairs within the scissor's rows: a run's ends
    // then fall on page rows of 32-bit buffers, whose strips share pages.
    // A queue of work alone (no primitive, so no set-up or rows) is one
    // run of prologue parts.
    int pair = 0;
    q.span   = 1;
    if (q.count)
    {
        const Setup& d = q.setups[0];
        pair           = std::min(d.scy0, q.y0) >> (kStripShift + 1);
        q.span         = static_cast<unsigned>((std::max(d.scy1, q.y1) >> (kStripShift + 1)) - pair + 1);
    }
    q.parts = 0;
    // The prologue's parts are spread over the runs, in order of key.
    const unsigned pre         = q.PreParts();
    unsigned       p           = 0;
    const auto     addPrologue = [&](unsigned key)
    {
        for (; p < pre && p * q.span / pre <= key; ++p)
        {
            q.key[q.parts]      = static_cast<uint8_t>(p * q.span / pre);
            q.strips[q.parts++] = static_cast<uint8_t>(kStrips + p);
        }
    };
    for (int st = q.y0 >> kStripShift; q.count && st <= q.y1 >> kStripShift; ++st)
        if (q.binCount[st])
        {
            addPrologue(static_cast<unsigned>((st >> 1) - pair));
            q.key[q.parts]      = static_cast<uint8_t>((st >> 1) - pair);
            q.ticket[q.parts]   = g_stripQueued[st]++;
            q.strips[q.parts++] = static_cast<uint8_t>(st);
        }
    addPrologue(q.span);
    q.preLeft.store(pre, std::memory_order_relaxed);
    q.turn = g_stripDrawn;
    q.slot = q.strips;
    // Each strip waits for the same strip of the queues before, which is
    // enough when the two could have waited together (rows of one buffer,
    // no bytes one reads and the other writes) or touch bytes wholly apart
    // (the inset view's buffer beside the scene's). Otherwise (a pass
    // reading what the one before drew) each strip waits on the workers
    // for the earlier strips whose bytes it may reach too, and its prologue
    // until those before are drawn, as does a prologue reading what one of
    // them writes or changing texels one may read: the calling thread goes
    // on filling queues. A worker taking the queue helps with those before
    // first, the oldest first.
    bool after = false, preAfter = false;
    for (unsigned i = 0; i < g_lined; ++i)
    {
        const bool meets = q.count && Meets(*g_line[i], q);
        if (meets && !after)
        {
            std::memset(q.stripNeed, 0, q.parts * sizeof q.stripNeed[0]);
            std::copy(g_stripQueued, g_stripQueued + kStrips, q.stripsBefore);
            for (unsigned k = 0; k < q.parts; ++k)
                if (q.strips[k] < kStrips)
                    q.stripsBefore[q.strips[k]] = q.ticket[k];
        }
        if (meets)
            NeedStrips(*g_line[i], q);
        after    = after || meets;
        preAfter = preAfter || (!g_line[i]->Done() && q.PrologueAfter(*g_line[i]));
    }
    q.need     = after ? q.stripNeed : nullptr;
    q.upTo     = q.stripsBefore;
    q.preAfter = after || preAfter;
    q.before.store(g_lined ? g_line[g_lined - 1] : nullptr, std::memory_order_seq_cst);
    pool.Start(q, threads);
    g_line[g_lined++] = &q;
}

// Draws every queue handed over to the end. They are cleared when they are
// filled again, once no worker looks at them.
void Finish()
{
    if (g_lined)
        DrawUpTo(g_lined - 1);
}

// Sends the filling queue to the workers, or draws it here when it is too
// small for them (unless `hand`: drawing it here would first wait for the
// others); it is drawn after those already handed over. The calling thread
// waits for the workers only when every queue is taken: with at most two
// queues on the workers and a third waiting its turn, it waited at some
// five hand-overs a frame at eight threads, a queue's strips waiting for
// the slowest of its rows. While it waits it helps with every queue on the
// workers, not the oldest alone: waiting for the oldest's last strip on a
// worker, it had slept some 30% of the time at two threads (and under
// eight busy loops, 8-9 s of a 35 s run at each of these two waits).
// `work`: a queue holding work alone goes too (else it is done here, on
// the workers and this thread).
void Submit(bool hand = false, bool work = false)
{
    Queue& q = *g_fill;
    if (!q.Busy())
        return;
    const unsigned threads = Active(HOST_GsThreads());
    Pool*          pool    = nullptr;
    RetireDrawn();
    // While the workers draw, a small queue goes to them too: drawn here,
    // it would wait for them all.
    if (threads > 1 && (q.count || work) && (hand || g_lined || q.Worth(WorkersAwake(threads))))
        pool = ThePool(threads);
    if (!pool)
    {
        DrawHere(q);
        return;
    }
    Publish(q, *pool, threads);
    // The next to fill is one not on the workers; when all are, the oldest
    // is drawn to the end first. No link leads to it.
    if (g_lined == kQueues)
    {
        HelpUntil([] { return g_line[0]->Done(); });
        RetireDrawn();
    }
    // One no worker still looks at goes first: the last to leave a queue
    // just drawn may be about to (a worker preempted there held the
    // calling thread up).
    Queue* next = nullptr;
    for (Queue& c : g_queues)
        if (std::find(g_line, g_line + g_lined, &c) == g_line + g_lined && (!next || (!next->Unused() && c.Unused())))
            next = &c;
    g_fill = next;
    HelpUntil([] { return g_fill->Unused(); });
    g_fill->Clear();
}

uint32_t g_queueSeq  = 0; // the newest queue's number
uint32_t g_queueMark = 0; // the number of the queue the last primitive went into

void Flush()
{
    Submit();
    Finish();
}

// The texture rows a sprite reads from memory as it draws: pixel row y
// reads texel row y + tv, pixel rows y0..y1 at most.
struct TexRows
{
    uint32_t ts = 0, te = 0, row = 0, colEnd = 0; // colEnd: bytes of a page row it reaches
    int      tv = 0, h = 0, y0 = 0, y1 = -1;
    unsigned shift = 0;

    // The bytes pixel rows a..b read; false if none.
    bool Bytes(int a, int b, uint32_t& s, uint32_t& e) const
    {
        a = std::max(a, y0);
        b = std::min(b, y1);
        if (a > b)
            return false;
        const uint32_t v0 = static_cast<uint32_t>(std::clamp(a + tv, 0, h - 1)) >> shift;
        const uint32_t v1 = static_cast<uint32_t>(std::clamp(b + tv, 0, h - 1)) >> shift;
        s                 = ts + v0 * row;
        e                 = std::min(te, ts + v1 * row + colEnd);
        return s < e;
    }
};

// Queues a triangle or sprite; false when it must be drawn now. `serial`
// names the prepared set-up d was copied from; `tr` the rows a sprite reads
// from memory, if any.
bool Enqueue(const Setup& d, uint32_t serial, const Reach& r, const Vertex* v, unsigned type, int y0, int y1,
             int64_t area, const TexRows* tr)
{
    if (!g_fill->Ready())
        return false;
    // The set-up d equals in the queue: the newest primitive's, or the other
    // of the last two (passes often take turns between two states); -1 if
    // neither.
    const auto find = [&](const Queue& q)
    {
        const auto equal = [&](unsigned k) { return std::memcmp(&q.setups[k], &d, sizeof(Setup)) == 0; };
        if (!q.setupCount)
            return -1;
        if (q.lastSerial == serial || equal(q.current))
            return static_cast<int>(q.current);
        const unsigned other = q.current == q.setupCount - 1 ? q.setupCount - 2 : q.setupCount - 1;
        return q.setupCount >= 2 && equal(other) ? static_cast<int>(other) : -1;
    };
    if (g_fill->count && (!g_fill->Fits(d, serial, r) || (g_fill->setupCount == kSetupsMax && find(*g_fill) < 0)))
    {
        Submit();
        if (!g_fill->Ready())
            return false;
    }
    Queue& q = *g_fill;
    if (!q.Busy())
        q.seq = ++g_queueSeq;
    g_queueMark  = q.seq;
    const int at = find(q);
    if (at < 0)
    {
        std::memcpy(&q.setups[q.setupCount], &d, sizeof(Setup));
        q.current = q.setupCount++;
    }
    else
        q.current = static_cast<unsigned>(at);
    q.lastSerial = serial;
    if (!q.Bin(q.count, y0, y1))
    {
        // Out of memory for the strip lists: what was filed is drawn first.
        for (int st = y0 >> kStripShift; st <= y1 >> kStripShift; ++st)
            if (q.binCount[st] && q.bin[st][q.binCount[st] - 1] == q.count)
                --q.binCount[st];
        Flush();
        return false;
    }
    PrefetchW(&q.items[std::min(q.count + 16, kQueueMax - 1)]);
    PrefetchW(&q.verts[std::min(q.vertCount + 8, kVertsMax - 1)]);
    // Written in place: an item put together on the stack in narrow
    // stores and copied in wide loads waits for the stores.
    const int n = type == 6 || type <= 2 ? 2 : 3;
    Queued&   e = q.items[q.count];
    for (int i = 0; i < n; ++i)
        e.v[i] = q.AddVertex(v, i, n);
    if (n == 2)
        e.v[2] = e.v[1];
    e.setup = static_cast<uint8_t>(q.current);
    e.type  = static_cast<uint8_t>(type);
    e.y0    = static_cast<int16_t>(y0);
    e.y1    = static_cast<int16_t>(y1);
    ++q.count;
    q.reach.Add(r);
    uint32_t rs, re;
    for (int st = y0 >> kStripShift; tr && st <= y1 >> kStripShift; ++st)
        if (tr->Bytes(st << kStripShift, ((st + 1) << kStripShift) - 1, rs, re))
        {
            q.readStart[st] = q.readStart[st] == q.readEnd[st] ? rs : std::min(q.readStart[st], rs);
            q.readEnd[st]   = std::max(q.readEnd[st], re);
        }
    q.y0 = q.count == 1 ? y0 : std::min(q.y0, y0);
    q.y1 = q.count == 1 ? y1 : std::max(q.y1, y1);
    q.area += area;
    q.fills = q.fills && d.fastFill;
    // Keep the workers fed: hand the queue over once they are free and it is
    // worth it, or when it is full. Whether it would be worth it to awake
    // workers is asked first: that reads nothing the workers write.
    bool hand = q.count == kQueueMax;
    if (!hand && q.Worth(true))
    {
        RetireDrawn();
        hand = g_lined <= 1 && q.Worth(WorkersAwake(HOST_GsThreads()));
    }
    if (hand)
        Submit();
    return true;
}

// The set-up of the last primitive drawn, and what it was decoded from: a
// primitive with the same attributes and kind, after no register write that
// feeds the set-up, no CLUT change and (when textured) no write to local
// memory since, has the same set-up.
struct Prepared
{
    Setup    d;
    uint64_t attrs;
    uint32_t setupGen, writeGen, clutGen, serial;
    bool     sprite;
    bool     draws; // a frame to draw to, a depth test that passes, a scissor
    TexPages tex;
} g_prepared;

// The pages a buffer's last marks covered, as the pixels they hold. Marks
// are only looked at when a set-up is prepared (by the texture cache), so
// pages marked since the last one was prepared need no second mark; the
// set-up names the buffer.
struct Marked
{
    uint32_t serial = 0; // of the prepared set-up the marks were made under
    int      px0 = 0, px1 = -1, py0 = 0, py1 = -1;

    // Marks pixels [x0, x1] x [y0, y1] (inclusive, inside the scissor).
    void Mark(const Buffer& b, uint32_t prepared, unsigned bpsm, uint32_t bbp, uint32_t bbw, int x0, int y0, int x1,
              int y1)
    {
        if (serial == prepared && x0 >= px0 && x1 <= px1 && y0 >= py0 && y1 <= py1)
            return;
        MarkRect(bpsm, bbp, bbw, x0, y0, x1 + 1, y1 + 1);
        const int  ws = b.f->pageWShift, hs = b.f->pageHShift;
        const auto first = [](int v, int shift) { return (v >> shift) << shift; };
        const auto last  = [](int v, int shift) { return (((v >> shift) + 1) << shift) - 1; };
        *this            = {prepared, first(x0, ws), last(x1, ws), first(y0, hs), last(y1, hs)};
    }
} g_markedFrame, g_markedZ;

} // namespace

void DrawPrimitive(const Vertex* v, unsigned type, uint64_t attrs)
{
    Prepared& p = g_prepared;
    // The kind is tested from the register, not from a byte spilled to the
    // stack and read straight back (whose forwarded load the compare waited
    // on); the barrier keeps the compiler from keeping that byte.
    const auto sprite = [&type]
    {
        asm("" : "+r"(type));
        return type == 6;
    };
    if (p.setupGen != g_setupGen || p.attrs != attrs || p.sprite != sprite() || p.clutGen != S().clutGeneration ||
        (p.d.tme && p.writeGen != g_writeGen))
    {
        Prepare(p.d, attrs);
        if (p.d.iip && !sprite())
            p.d.fastFill = false; // only sprites are always flat
        p.attrs    = attrs;
        p.sprite   = sprite();
        p.setupGen = g_setupGen;
        p.clutGen  = S().clutGeneration;
        p.writeGen = g_writeGen;
        ++p.serial;
        FindTexPages(p.d, p.tex);
        p.draws = p.d.frameOk && p.d.ztst != 0 && p.d.scx0 <= p.d.scx1 && p.d.scy0 <= p.d.scy1;
    }
    Setup& d = p.d;
    if (!p.draws)
        return;
    // Mark the pages the primitive can reach for the texture cache.
    const int nv   = type == 0 ? 1 : (type <= 2 || type == 6 ? 2 : 3);
    int32_t   minx = v[0].x, maxx = v[0].x, miny = v[0].y, maxy = v[0].y;
    for (int i = 1; i < nv; ++i)
    {
        minx = std::min(minx, v[i].x);
        maxx = std::max(maxx, v[i].x);
        miny = std::min(miny, v[i].y);
        maxy = std::max(maxy, v[i].y);
    }
    const int bx0 = std::max(d.scx0, FloorDiv(minx - d.ofx, 16)),
              bx1 = std::min(d.scx1, FloorDiv(maxx - d.ofx, 16) + 1);
    const int by0 = std::max(d.scy0, FloorDiv(miny - d.ofy, 16)),
              by1 = std::min(d.scy1, FloorDiv(maxy - d.ofy, 16) + 1);
    if (bx0 > bx1 || by0 > by1 || (type >= 3 && type <= 6 && NoPixels(d, minx, maxx, miny, maxy)))
        return;
    g_markedFrame.Mark(d.frame, p.serial, d.framePsm, d.frameBp, d.frameBw, bx0, by0, bx1, by1);
    if (d.zWrite)
        g_markedZ.Mark(d.zbuf, p.serial, d.zPsm, d.zBp, d.frameBw, bx0, by0, bx1, by1);
    // Decoded as the texture is before this primitive writes; a sprite
    // mapping pixels to texels one to one may read them from memory as it
    // draws instead, when its rows cannot write them before it reads them
    // (DrawSprite decides the same way).
    int        tu = 0, tv = 0;
    const bool direct  = sprite() && OneToOne(d, v, tu, tv);
    const bool inPlace = direct && InPlace(d, tu, tv);
    Reach      r;
    const bool apart = type >= 1 && type <= 6 && Bandable(d, p.tex, bx1, by0, by1, r, inPlace);
    // Stored only when it changes: the queue compares and copies the set-up
    // in wide loads, which a fresh byte store in their midst holds up.
    if (d.apart != apart)
        d.apart = apart;
    if (d.tme && !(direct && apart))
    {
        const int sc[6] = {d.scx0, d.scy0, d.scx1, d.scy1, d.ofx, d.ofy};
        NeedTexels(d.tex, d.fst, v, nv, sprite(), sc);
    }
    switch (type)
    {
    case 0:
    {
        Flush();
        const int px = FloorDiv(v[0].x - d.ofx + 8, 16), py = FloorDiv(v[0].y - d.ofy + 8, 16);
        DrawPixel(d, px, py, v[0], v[0].z, v[0].u / 16.0, v[0].v / 16.0, v[0].s, v[0].t, v[0].q, v[0].f, g_scratch);
        break;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    {
        // The marks just made cannot reach the texture's bytes: its decoded
        // levels stay as they were.
        if (apart && !inPlace)
            p.writeGen = g_writeGen;
        // Texels read as the rows are drawn: uploads must not change them
        // before then.
        TexRows        rows;
        const TexRows* reads = nullptr;
        if (direct && apart && !inPlace)
        {
            // Only the pages of the texels its pixels map to, row by row of
            // pages (the texture's extent is often far larger: the depth
            // buffer read as a 1024 x 1024 texture reached the CLUT sent
            // just past it). Its right and bottom edges are left out: no
            // pixel on them.
            const TexLevel& l    = d.tex.level[0];
            const int       endx = std::min(bx1, FloorDiv(maxx - d.ofx - 1, 16));
            const int       endy = std::min(by1, FloorDiv(maxy - d.ofy - 1, 16));
            const uint32_t  u1   = static_cast<uint32_t>(std::clamp(endx + tu, 0, l.w - 1)) >> l.pwShift;
            rows = {r.ts, r.te,     PageColumns(*d.tex.fmt, l.bw) * kPageBytes, (u1 + 1) * kPageBytes, tv, l.h, by0,
                    endy, l.phShift};
            if (!rows.Bytes(by0, endy, r.rs, r.re))
                r.rs = r.re = 0;
            reads = &rows;
        }
        // A line's pixels are one a step along its longer side.
        const int64_t area =
            type <= 2 ? std::max(bx1 - bx0, by1 - by0) + 1 : static_cast<int64_t>(bx1 - bx0 + 1) * (by1 - by0 + 1);
        g_work.n += area + kPrimPixels;
        // With the load leaving the calling thread alone, queues only add
        // their cost: it draws at once, as with one thread.
        if (apart && Active(HOST_GsThreads()) > 1 && Enqueue(d, p.serial, r, v, type, by0, by1, area, reads))
        {
            if (d.tme && !direct)
                NoteQueued(d.tex);
            break;
        }
        Flush();
        if (type == 6)
            DrawSprite(d, v, g_scratch, Band{});
        else if (type <= 2)
            DrawLine(d, v, g_scratch, Band{});
        else
            DrawTriangle(d, v, g_scratch, Band{});
        break;
    }
    default:
        break;
    }
}

void FlushDrawing() { Flush(); }

uint32_t QueueMark() { return g_queueMark; }

namespace
{
// Whether a queue that `test` picks may still draw: the one filling, or one
// on the workers with strips left (the threads' writes to a drawn one are
// seen here).
template <class Test> bool Queued(Test test)
{
    if (g_fill->Busy() && test(*g_fill))
        return true;
    for (unsigned i = 0; i < g_lined; ++i)
        if (test(*g_line[i]) && !g_line[i]->Done())
            return true;
    return false;
}
} // namespace

// A slot taken by queue `mark` is free once that queue and those before
// it are drawn, although the workers may be busy with later ones.
bool QueuedSince(uint32_t mark)
{
    // Asked several times a primitive: the numbers first, the workers'
    // counters only for a queue old enough.
    return Queued([mark](const Queue& q) { return q.seq <= mark; });
}

bool QueuedWrites(uint32_t start, uint32_t end)
{
    return Queued(
        [&](const Queue& q)
        {
            return Overlap(start, end, q.reach.fs, q.reach.fe) || Overlap(start, end, q.reach.zs, q.reach.ze) ||
                   Overlap(start, end, q.pwStart, q.pwEnd);
        });
}

bool QueuedReads(uint32_t start, uint32_t end)
{
    return Queued([&](const Queue& q)
                  { return Overlap(start, end, q.reach.rs, q.reach.re) || Overlap(start, end, q.preStart, q.preEnd); });
}

namespace
{
// Draws the queued primitives in the queues that `must` be drawn, and what
// they wait for, to the end: the filling queue is handed over like the
// others when it must, and the queues on the workers that need not go on.
template <class Must> void DrawQueuedWhere(Must must)
{
    if (g_fill->Busy() && must(*g_fill))
        Submit(true);
    for (unsigned i = g_lined; i-- > 0;)
        if (must(*g_line[i]) && !g_line[i]->Done())
            return DrawUpTo(i, must);
}

// Whether queue q writes bytes [start, end) or reads them from memory.
bool Reaches(const Queue& q, uint32_t start, uint32_t end)
{
    return Overlap(start, end, q.reach.fs, q.reach.fe) || Overlap(start, end, q.reach.zs, q.reach.ze) ||
           Overlap(start, end, q.reach.rs, q.reach.re) || Overlap(start, end, q.preStart, q.preEnd) ||
           Overlap(start, end, q.pwStart, q.pwEnd);
}
} // namespace

// Most often the filling queue holds sprites reading their texels in place
// and the upload sends the next texture there: only that queue, and the
// strips of those before on its rows, are waited for.
void DrawQueuedReaching(uint32_t start, uint32_t end)
{
    DrawQueuedWhere([&](const Queue& q) { return Reaches(q, start, end); });
}

bool QueuedReaching(uint32_t start, uint32_t end)
{
    return Queued([&](const Queue& q) { return Reaches(q, start, end); });
}

uint64_t QueueFillState()
{
    const Queue& f = *g_fill;
    return f.Busy() ? uint64_t{f.seq} << 32 | uint64_t{f.count} << 8 | f.works : 0;
}

void DrawQueuedFor(uint32_t mark, uint32_t start, uint32_t end)
{
    DrawQueuedWhere(
        [&](const Queue& q)
        {
            return q.seq <= mark || Overlap(start, end, q.reach.fs, q.reach.fe) ||
                   Overlap(start, end, q.reach.zs, q.reach.ze) || Overlap(start, end, q.pwStart, q.pwEnd);
        });
}

void RunParts(unsigned parts, void (*fn)(void* ctx, unsigned part), void* ctx)
{
    Flush();
    RunHere(parts, fn, ctx);
}

void HandOverQueued() { Submit(true, true); }

uint32_t QueueWork(unsigned parts, int64_t cost, void (*fn)(void* ctx, unsigned part), void* ctx, uint32_t start,
                   uint32_t end, uint32_t mark, bool writes, uint32_t after, bool fillLoads)
{
    if (Active(HOST_GsThreads()) <= 1 || !parts || parts > kPrologueParts)
        return 0;
    // The filling queue's primitives come first when they may read what
    // the work changes or write what it reads. However small, they go to
    // the threads: here they would wait for all the queues first. So does
    // its prologue when the two meet, but for one holding writes and no
    // primitive: the work joins it and the whole prologue runs in order.
    const Queue&   f       = *g_fill;
    const uint32_t filling = f.Busy() ? f.seq : 0;
    if (f.Busy() &&
        (f.seq <= mark || Overlap(start, end, f.reach.fs, f.reach.fe) || Overlap(start, end, f.reach.zs, f.reach.ze) ||
         Overlap(start, end, f.pwStart, f.pwEnd) ||
         (writes && (Overlap(start, end, f.reach.rs, f.reach.re) || Overlap(start, end, f.preStart, f.preEnd)))) &&
        (f.count || !f.inOrder))
        Submit(true);
    if (g_fill->works == kPrologueWorks || g_fill->preParts + parts > kPrologueParts)
        Submit(true);
    Queue& q = *g_fill;
    if (!q.Busy())
        q.seq = ++g_queueSeq;
    // The queue it was to join, handed over, is one it must follow now.
    if (fillLoads && &q != &f)
        after = std::max(after, filling);
    q.prologue[q.works++] = {fn, ctx, parts, start, end, std::max(mark, after), writes};
    q.preParts += parts;
    q.preCost += cost;
    // Read from memory when the threads come to it: uploads wait for it.
    if (writes)
    {
        q.pwStart = q.pwStart == q.pwEnd ? start : std::min(q.pwStart, start);
        q.pwEnd   = std::max(q.pwEnd, end);
        q.inOrder = true;
        return q.seq;
    }
    q.preStart = q.preStart == q.preEnd ? start : std::min(q.preStart, start);
    q.preEnd   = std::max(q.preEnd, end);
    return q.seq;
}

bool g_scalarReference = false;

namespace
{
unsigned DetectVectorLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}
const unsigned g_vectorLevelFound = DetectVectorLevel();
} // namespace

unsigned g_vectorLevel = g_vectorLevelFound;

} // namespace gs

void HOST_GsSetScalarReference(bool on)
{
    gs::FrontSync();
    gs::Flush();
    gs::g_scalarReference = on;
    ++gs::g_setupGen; // set-ups are prepared for one or the other
}

void HOST_GsSetVectorLevel(unsigned level)
{
    gs::FrontSync();
    gs::Flush();
    gs::g_vectorLevel = std::min(level, gs::g_vectorLevelFound);
}

unsigned HOST_GsVectorLevel() { return gs::g_vectorLevel; }

void HOST_GsSetThreads(unsigned n)
{
    gs::FrontSync();
    gs::Flush();
    gs::g_threads = std::clamp(n, 1u, gs::kMaxThreads);
    gs::FrontThreadsSet(gs::g_threads);
}

unsigned HOST_GsDefaultThreads()
{
    // Every core the process may run on (a container or `taskset` may allow
    // fewer than the machine has; more threads than that only spin): the
    // calling thread fills queues and draws beside the workers, which sleep
    // when there is nothing to draw. Past eight, a frame's 28 strips of rows
    // leave the threads little each.
    long      cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (cores <= 0)
        cores = sysconf(_SC_NPROCESSORS_ONLN);
    // Those other work keeps busy are left out as it goes (Active): threads
    // beyond the free ones would wait for each other's strips while
    // preempted.
    return std::clamp(static_cast<unsigned>(cores > 0 ? cores : 1), 1u, 8u);
}

void HOST_GsSetFreeProcessors(unsigned n)
{
    // No flush: the measure too changes while queues are drawn.
    gs::g_freeForced.store(std::min(n, gs::kMaxThreads), std::memory_order_relaxed);
}

unsigned HOST_GsActiveThreads()
{
    gs::FrontSync();
    return gs::Active(HOST_GsThreads());
}

void HOST_GsOtherWork(bool busy) { gs::g_othersBusy.fetch_add(busy ? 1 : -1, std::memory_order_relaxed); }

void HOST_GsSetLoadMeasure(unsigned processors, double free)
{
    gs::FrontSync();
    gs::g_measureSet.store(processors != 0, std::memory_order_relaxed);
    if (processors)
        gs::Decide(HOST_GsThreads(), free);
}

void HOST_GsFrameShown()
{
    if (!gs::FrontFrameShown())
        gs::PaceFrame();
}

void gs::FrameShownNow() { PaceFrame(); }

void HOST_GsThreadsDrawing(double& seconds, double& threadSeconds)
{
    gs::FrontSync();
    seconds       = gs::g_drawSeconds;
    threadSeconds = gs::g_threadSeconds;
}

unsigned HOST_GsThreads()
{
    if (!gs::g_threads)
        gs::g_threads = HOST_GsDefaultThreads();
    return gs::g_threads;
}

void HOST_GsPixelsDrawn(unsigned long long (&out)[HOST_GS_DRAWN_KINDS])
{
    gs::FrontSync();
    gs::Flush();
    for (int k = 0; k < HOST_GS_DRAWN_KINDS; ++k)
    {
        uint64_t n = gs::g_scratch.drawn[k];
        for (unsigned i = 0; gs::g_pool && i < gs::kMaxThreads; ++i)
            if (gs::g_pool->scratch[i])
                n += gs::g_pool->scratch[i]->drawn[k];
        out[k] = n;
    }
}
