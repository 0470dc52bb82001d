// The GS's front end on a thread of its own: register writes, vertices and
// image data go through a ring, in order, to a thread that runs them (and
// hands the drawing to the workers) as the game's thread would have, while
// the game's thread goes on with its packets and its next frame. Anything
// else that reads or changes the GS waits for the ring to empty first.
#include "host/machine/gs_front.h"

#include "host/gs.h"
#include "host/machine/gs_state.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace gs
{
namespace
{
enum Kind : uint32_t
{
    kAd,
    kVerticesSt,
    kVerticesUv,
    kReg,
    kImage,
    kPriv,
    kVSync,
    kFrameShown,
    kWrap,
};

struct Entry
{
    uint32_t kind, words; // words: payload's 32-bit words
    uint32_t a, b;        // loops and latched Q, or bytes, or the register (priv) written
    uint64_t data;
};
static_assert(sizeof(Entry) == 24);

// About three of the sample's frames (1.5 MiB of writes, vertices and
// uploads each): the game's thread runs that far ahead at most.
constexpr size_t kRingBytes = size_t{4} << 20;
// Entries are handed over and their room given back in batches of about
// this many bytes (and whenever one side would wait for the other).
constexpr uint64_t kBatchBytes = 16u << 10;

// A position in the ring's bytes, counted from the start (never wraps); its
// low half is the futex word a waiter sleeps on, woken once it reaches the
// position the waiter asked for.
struct RingEnd
{
    alignas(64) std::atomic<uint64_t> at{0};
    std::atomic<uint64_t> want{0};
    std::atomic<uint32_t> sleeping{0};
};

uint8_t*          g_ring = nullptr;
RingEnd           g_head, g_tail; // written by the game's thread, by the front thread
uint64_t          g_written = 0;  // the game's thread's end of the entries (g_head once handed over)
std::atomic<bool> g_started{false};
thread_local bool t_front = false;
bool              g_on    = false;
bool              g_push  = false; // on, and more than one thread draws

constexpr int kSpins = 2000;

// Waits until `side.at` reaches `want`: spins `spins` times, then sleeps;
// the side that moves it wakes a sleeper once it gets there (each stores
// before it looks at the other's flag, so neither misses the other).
void WaitFor(RingEnd& side, uint64_t want, int spins)
{
    for (int i = 0; i < spins; ++i)
    {
        if (side.at.load(std::memory_order_acquire) >= want)
            return;
        _mm_pause();
    }
    side.want.store(want, std::memory_order_relaxed);
    for (;;)
    {
        side.sleeping.store(1, std::memory_order_seq_cst);
        const uint64_t at = side.at.load(std::memory_order_seq_cst);
        if (at >= want)
            break;
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&side.at), FUTEX_WAIT_PRIVATE, static_cast<uint32_t>(at),
                nullptr, nullptr, 0);
    }
    side.sleeping.store(0, std::memory_order_relaxed);
}

void Wake(RingEnd& side)
{
    if (side.sleeping.load(std::memory_order_seq_cst) &&
        side.at.load(std::memory_order_relaxed) >= side.want.load(std::memory_order_relaxed))
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&side.at), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void RunEntry(const Entry& r, const uint32_t* p)
{
    switch (r.kind)
    {
    case kAd:
        WriteAdNow(p, r.a);
        break;
    case kVerticesSt:
    case kVerticesUv:
    {
        uint32_t latched = r.b;
        WriteVerticesNow(r.kind == kVerticesUv, p, r.a, latched);
        break;
    }
    case kReg:
        WriteRegNow(r.a, r.data);
        break;
    case kImage:
        WriteImageNow(p, r.a);
        break;
    case kPriv:
        WritePrivNow(r.a, r.data);
        break;
    case kVSync:
        VSyncNow();
        break;
    case kFrameShown:
        FrameShownNow();
        break;
    default:
        break;
    }
}

void* Thread(void*)
{
    t_front       = true;
    uint64_t tail = g_tail.at.load(std::memory_order_relaxed);
    for (;;)
    {
        uint64_t head = g_head.at.load(std::memory_order_acquire);
        if (head == tail)
        {
            WaitFor(g_head, tail + 1, kSpins);
            head = g_head.at.load(std::memory_order_acquire);
        }
        // The room taken is given back a batch at a time: a store every
        // entry had taken the line from the game's thread as often.
        uint64_t told = tail;
        while (tail != head)
        {
            const size_t at = tail % kRingBytes;
            Entry        r;
            if (kRingBytes - at < sizeof r)
                tail += kRingBytes - at;
            else
            {
                std::memcpy(&r, g_ring + at, sizeof r);
                if (r.kind == kWrap)
                    tail += kRingBytes - at;
                else
                {
                    RunEntry(r, reinterpret_cast<const uint32_t*>(g_ring + at + sizeof r));
                    tail += sizeof r + r.words * 4u;
                }
            }
            if (tail - told >= kBatchBytes || tail == head)
            {
                g_tail.at.store(tail, std::memory_order_seq_cst);
                Wake(g_tail);
                told = tail;
            }
        }
    }
    return nullptr;
}

bool StartFront()
{
    if (g_started.load(std::memory_order_relaxed))
        return true;
    g_ring = static_cast<uint8_t*>(std::aligned_alloc(64, kRingBytes));
    pthread_t t;
    if (!g_ring || pthread_create(&t, nullptr, Thread, nullptr) != 0)
    {
        // The writes run on the game's thread, as with one drawing thread.
        std::free(g_ring);
        g_ring = nullptr;
        g_on = g_push = false;
        return false;
    }
    pthread_detach(t);
    g_started.store(true, std::memory_order_relaxed);
    // The GS's state must not be torn down under the thread's feet.
    std::atexit([] { FrontSync(); });
    return true;
}

// Hands the entries written so far to the front thread.
void HandOver()
{
    if (g_head.at.load(std::memory_order_relaxed) == g_written)
        return;
    g_head.at.store(g_written, std::memory_order_seq_cst);
    Wake(g_head);
}

// Room for `bytes` in one piece (an entry past the ring's end goes to its
// start); waits for the front thread to free it.
uint8_t* Reserve(size_t bytes)
{
    const size_t   at   = g_written % kRingBytes;
    const uint64_t need = (kRingBytes - at < bytes ? kRingBytes - at : 0) + bytes;
    if (g_written + need - g_tail.at.load(std::memory_order_acquire) > kRingBytes)
    {
        // Ahead by the whole ring: it sleeps until a quarter is free, not
        // woken for every batch the front thread gives back (it had spun
        // 40% of its time under load, each spin taken from the thread it
        // waited for).
        HandOver(); // what it waits for may not be handed over yet
        const uint64_t room = g_written + need - kRingBytes;
        WaitFor(g_tail, std::min(g_written, room + kRingBytes / 4), 0);
    }
    if (kRingBytes - at < bytes)
    {
        if (kRingBytes - at >= sizeof(Entry))
        {
            const Entry w{kWrap, 0, 0, 0, 0};
            std::memcpy(g_ring + at, &w, sizeof w);
        }
        g_written += kRingBytes - at;
    }
    return g_ring + g_written % kRingBytes;
}

void Push(const Entry& r, const void* payload, bool now = false)
{
    const size_t bytes = sizeof r + r.words * 4u;
    uint8_t*     p     = Reserve(bytes);
    std::memcpy(p, &r, sizeof r);
    if (payload && r.words)
        std::memcpy(p + sizeof r, payload, r.words * 4u);
    g_written += bytes;
    if (now || g_written - g_head.at.load(std::memory_order_relaxed) >= kBatchBytes)
        HandOver();
}

// Whether writes go to the front thread: while it is on and more than one
// thread draws. Run here instead, a write first waits for those before it.
bool Pushing()
{
    if (t_front)
        return false;
    if (g_push && StartFront())
        return true;
    FrontSync();
    return false;
}
} // namespace

void FrontSync()
{
    if (t_front || !g_started.load(std::memory_order_relaxed))
        return;
    HandOver();
    WaitFor(g_tail, g_written, kSpins);
}

void WriteAd(const uint32_t* q, unsigned loops)
{
    if (!Pushing())
        return WriteAdNow(q, loops);
    Push({kAd, loops * 4, loops, 0, 0}, q);
}

void WriteVertices(bool uv, const uint32_t* q, unsigned loops, uint32_t& latched)
{
    if (!Pushing())
        return WriteVerticesNow(uv, q, loops, latched);
    Push({uv ? kVerticesUv : kVerticesSt, loops * 12, loops, latched, 0}, q);
    if (!uv && loops)
        latched = q[(loops - 1) * 12 + 2];
}

bool FrontWriteReg(unsigned addr, uint64_t data)
{
    if (!Pushing())
        return false;
    Push({kReg, 0, addr, 0, data}, nullptr);
    return true;
}

bool FrontWriteImage(const void* data, unsigned bytes)
{
    if (!Pushing())
        return false;
    if (bytes % 4)
    {
        // Whole words only in the ring: the piece runs here, after the rest.
        FrontSync();
        return false;
    }
    // In pieces a fraction of the ring: a transfer takes its bytes as they
    // come.
    constexpr unsigned kPiece = 64u << 10;
    const uint8_t*     p      = static_cast<const uint8_t*>(data);
    for (unsigned at = 0; at < bytes; at += kPiece)
    {
        const unsigned n = bytes - at < kPiece ? bytes - at : kPiece;
        Push({kImage, n / 4, n, 0, 0}, p + at);
    }
    return true;
}

bool FrontWritePriv(unsigned which, uint64_t value)
{
    if (!Pushing())
        return false;
    Push({kPriv, 0, which, 0, value}, nullptr);
    return true;
}

bool FrontVSync()
{
    if (!Pushing())
        return false;
    Push({kVSync, 0, 0, 0, 0}, nullptr);
    return true;
}

bool FrontFrameShown()
{
    if (!Pushing())
        return false;
    Push({kFrameShown, 0, 0, 0, 0}, nullptr, true); // the frame's last drawing goes now
    return true;
}
} // namespace gs

void gs::FrontThreadsSet(unsigned threads) { g_push = g_on && threads > 1; }

void HOST_GsSetFrontThread(bool on)
{
    gs::FrontSync();
    gs::g_on = on;
    gs::FrontThreadsSet(HOST_GsThreads());
}
