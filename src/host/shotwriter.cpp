#include "host/shotwriter.h"

#include "host/allocator.h"
#include "host/contactsheet.h"
#include "host/fatal.h"
#include "host/gs.h"
#include "host/picture.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>

namespace
{
// Shots not yet written at most (each holds its picture, and with one
// drawing thread a local memory's copy): shots every frame outrun the
// writers on a busy machine.
constexpr unsigned kMostPending = 8;
// Encoding a shot (and composing it from a copy, with one drawing thread)
// takes about half a fast frame: two writers keep up with a shot every frame.
constexpr unsigned kWriters = 2;

struct ShotJob
{
    host::string                path;
    int                         frame = 0;
    unsigned                    seq   = 0;
    HostGsShown*                shown = nullptr;
    host::vector<unsigned char> rgb;
    bool                        copied = false; // composed here from a copy, not by the drawing threads
};

struct ShotWriter
{
    std::mutex              lock;
    std::condition_variable queued, moved; // moved: a shot written or added to the sheet
    host::deque<ShotJob>    jobs;
    // Copies and pictures of shots written, reused: the copy on the game's
    // thread then touches memory already mapped.
    host::vector<ShotJob> spare;
    unsigned              pending = 0; // queued and not yet on the sheet
    unsigned              nextSeq = 0, sheetTurn = 0;
    unsigned              started = 0; // writer threads
};

// Never destroyed: the writer threads may still wait on it while the
// process's static objects go.
ShotWriter* NewWriter()
{
    void* p = std::malloc(sizeof(ShotWriter));
    if (!p)
        HOST_Fatal("shots: no memory for the writer");
    return new (p) ShotWriter;
}

ShotWriter* s_Writer        = nullptr;
ShotWriter* s_ParentsWriter = nullptr; // kept by a forked child, still reachable

// A forked child has no writer threads and may find the lock held: it
// starts afresh and leaves the queued shots to the parent.
void LockForFork() { s_Writer->lock.lock(); }
void UnlockAfterFork() { s_Writer->lock.unlock(); }
void FreshAfterFork()
{
    s_ParentsWriter = s_Writer;
    s_Writer        = NewWriter();
}

ShotWriter& Writer()
{
    static const bool made = []
    {
        s_Writer = NewWriter();
        pthread_atfork(&LockForFork, &UnlockAfterFork, &FreshAfterFork);
        return true;
    }();
    (void)made;
    return *s_Writer;
}

// Composes (from a copy), encodes and writes JOB; whether its file was
// written.
bool WriteShot(ShotJob& job)
{
    if (job.copied)
        HOST_GsComposeShown(*job.shown, job.rgb.data());
    if (HOST_WritePng(job.path, job.rgb.data(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT))
        return true;
    std::fprintf(stderr, "corvane: cannot write %s\n", job.path.c_str());
    return false;
}

void* WriteShots(void* arg)
{
    ShotWriter&                  w = *static_cast<ShotWriter*>(arg);
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;)
    {
        w.queued.wait(hold, [&] { return !w.jobs.empty(); });
        ShotJob job = std::move(w.jobs.front());
        w.jobs.pop_front();
        hold.unlock();
        // Busy only once the drawing threads have made its picture.
        if (!job.copied)
            HOST_GsWaitComposed(*job.shown);
        HOST_GsOtherWork(true);
        const bool written = WriteShot(job);
        HOST_GsOtherWork(false);
        hold.lock();
        // The sheet takes the shots in the order queued.
        w.moved.wait(hold, [&] { return w.sheetTurn == job.seq; });
        hold.unlock();
        if (written)
            HOST_ContactSheetAdd(job.frame, job.rgb.data(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT);
        hold.lock();
        ++w.sheetTurn;
        --w.pending;
        w.spare.push_back(std::move(job));
        w.moved.notify_all();
    }
    return nullptr;
}

void FinishAtExit() { HOST_FinishShots(); }

// The calling thread's own write, when no writer thread can start or memory
// for a copy runs out.
void WriteHere(std::string_view path, int frame)
{
    HOST_FinishShots(); // the sheet keeps the order
    if (HOST_WriteShownPicture(path))
        HOST_ContactSheetAdd(frame, HOST_GsPicture(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT);
}
} // namespace

void HOST_QueueShot(std::string_view path, int frame)
{
    ShotWriter&                  w = Writer();
    std::unique_lock<std::mutex> hold(w.lock);
    if (!w.started)
    {
        for (unsigned i = 0; i < kWriters; ++i)
        {
            pthread_t t;
            if (pthread_create(&t, nullptr, &WriteShots, &w) != 0)
                break;
            pthread_detach(t);
            ++w.started;
        }
        if (w.started)
            std::atexit(&FinishAtExit);
    }
    if (!w.started)
    {
        hold.unlock();
        WriteHere(path, frame);
        return;
    }
    if (w.pending >= kMostPending)
    {
        // The oldest may wait for its picture in what is queued to draw.
        hold.unlock();
        HOST_GsDrawQueued();
        hold.lock();
    }
    w.moved.wait(hold, [&] { return w.pending < kMostPending; });
    ShotJob job;
    if (!w.spare.empty())
    {
        job = std::move(w.spare.back());
        w.spare.pop_back();
    }
    hold.unlock();
    if (!job.shown)
        job.shown = HOST_GsNewShown();
    if (!job.shown)
    {
        WriteHere(path, frame);
        return;
    }
    // Composed by the drawing threads once the frame is drawn: this thread
    // goes on to the next frame meanwhile. With one drawing thread (this
    // one) the writers compose a copy instead.
    job.rgb.resize(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    job.copied = !HOST_GsQueueComposeShown(*job.shown, job.rgb.data());
    if (job.copied)
        HOST_GsCopyShown(*job.shown);
    job.path.assign(path);
    job.frame = frame;
    hold.lock();
    job.seq = w.nextSeq++;
    ++w.pending;
    w.jobs.push_back(std::move(job));
    // Woken after the lock is let go: a writer woken inside would find it
    // still held and sleep again, on the game's thread's time.
    hold.unlock();
    w.queued.notify_one();
}

void HOST_FinishShots()
{
    ShotWriter&                  w = Writer();
    std::unique_lock<std::mutex> hold(w.lock);
    if (!w.pending)
        return;
    hold.unlock();
    HOST_GsDrawQueued(); // pictures still queued there
    hold.lock();
    w.moved.wait(hold, [&] { return w.pending == 0; });
}
