// What the drawing threads read of the machine's load: the processors'
// time from /proc/stat, counted over the processors the process may run on,
// and the frames' wall time under each number of drawing threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <sched.h>

namespace gs
{

// Clock ticks from /proc/stat's "cpu" lines, fed one line at a time.
struct ProcessorTicks
{
    unsigned long long busy = 0, nice = 0;           // the set's processors
    unsigned long long totalBusy = 0, totalNice = 0; // the machine's line
    bool               any = false, total = false;

    // Adds a line; false once past the processors' lines.
    bool Add(const char* line, const cpu_set_t& set);
    // Busy ticks (user, system, interrupts, steal) and busy or niced ticks of
    // the set's processors, or the machine's when no line named one of them;
    // false when no line was read.
    bool Get(unsigned long long& busyTicks, unsigned long long& allTicks) const;
};

// Whether helpers pay on a busy machine is measured, not guessed: the
// scheduler's share, preempted strip holders and wake-up delays decide it,
// and no reading of the load tells them apart. A trial gives each candidate
// number of threads turns of kTurn frames, kCycles times, every frame of a
// turn in its mean: the caller draws what a turn left queued before its
// last frame's time is taken (TurnEnds), so that each turn bears its own
// drawing. (Leaving each turn's first frame out instead let a helpers'
// turn pass its queued drawing to the next turn's first frame, the one
// left out.) After
// two cycles a candidate whose mean frame is plainly slower than the best's
// drops out, and sits out the trials of the next kRest seconds, so drawing
// alone on a machine where helpers pay costs a few frames now and then; one
// with fewer threads than the best's that dropped out of the last trial it
// was in drops out after one cycle already when still plainly slower. The
// fastest mean (not the median: the frames a preempted strip holder held up
// are what helpers cost) then draws for a while: half a second, twice as
// long each time the same number wins again (up to 4 s), then a trial again.
class ThreadPacer
{
public:
    static constexpr unsigned kArms = 3, kTurn = 3, kCycles = 4;
    static constexpr double   kDrop = 1.4, kHoldMin = 0.5, kHoldMax = 4.0, kRest = 2.0;
    static constexpr unsigned kCountsKept = 17;
    static constexpr double   kPrefer     = 0.05; // the first count stays unless this much slower

    // The frame just drawn took `seconds`; `counts` (n of them, at most
    // kArms, distinct) are the candidates should a trial start now, the
    // first the one to keep unless another is kPrefer faster. Returns
    // the number of threads for the next frame.
    unsigned Frame(double seconds, const unsigned* counts, unsigned n);
    // The number chosen for the frames now drawn, 0 before the first.
    unsigned Pick() const { return m_pick; }
    bool     Trying() const { return m_trial; }
    // Whether the next frame ends a turn of a trial.
    bool TurnEnds() const { return m_trial && m_inTurn + 1 >= kTurn; }

private:
    void     Start(const unsigned* counts, unsigned n);
    void     Won(unsigned count);
    bool     Resting(unsigned count) const;
    double   Mean(unsigned a) const;
    void     Cycled();
    unsigned Next(unsigned from) const;

    unsigned m_arm[kArms] = {};
    double   m_sum[kArms] = {};
    unsigned m_got[kArms] = {};
    bool     m_out[kArms] = {};
    unsigned m_arms = 0, m_cur = 0, m_inTurn = 0, m_cycle = 0;
    bool     m_trial = false;
    unsigned m_pick = 0, m_lastWinner = 0;
    double   m_held = 0, m_hold = 0, m_clock = 0;
    double   m_restUntil[kCountsKept]   = {};
    bool     m_droppedLast[kCountsKept] = {};
};

// When a step of the drawing threads' progress must wake the sleepers. A
// wake-up call wakes every thread asleep having seen a smaller count (one
// not yet asleep finds the count moved on), so none is needed until one
// goes to sleep having seen the count at the last call or later: a woken
// thread may wait long for a processor on a busy machine, and every step
// meanwhile made a call of its own. The count wraps: of two counts, the
// later is the one fewer steps behind the newest.
class WakeBook
{
public:
    // A thread about to sleep saw `seen`; the count is now `now`.
    void Sleeping(uint32_t now, uint32_t seen)
    {
        uint32_t last = m_seenLast.load(std::memory_order_seq_cst);
        while (now - seen < now - last && !m_seenLast.compare_exchange_weak(last, seen, std::memory_order_seq_cst))
        {
        }
    }
    // Step `count` was just counted, with someone asleep: whether to call.
    bool Step(uint32_t count)
    {
        if (count - m_wokenAt.load(std::memory_order_seq_cst) < count - m_seenLast.load(std::memory_order_seq_cst))
            return false;
        m_wokenAt.store(count, std::memory_order_seq_cst);
        return true;
    }

private:
    std::atomic<uint32_t> m_seenLast{0}, m_wokenAt{0};
};

} // namespace gs
