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
// and no reading of the load tells them apart. The frames' wall time is
// compared in stretches long enough for the scheduler to settle: after a
// switch, the count switched to draws on time the one before left owed or
// owing (under eight busy loops, one thread's first frames after a turn at
// two took 9.4 ms, settling to 5.3 ms after about 150 ms, and two threads'
// took 5.4 ms, settling to 7.4 ms: turns of three frames found two threads
// faster, whole runs found them slower). So each stretch's first kSettle
// seconds count to no mean, and its next kMeasure seconds count: its last
// frame draws what the stretch left queued before its time is taken
// (TurnEnds), so that each bears its own drawing. A pick is held for a
// while (at least kHoldMin, twice as long each time the same count wins
// again, up to kHoldMax), its last kMeasure seconds timed; then each other
// candidate draws a turn, and the fastest mean goes on (the first
// candidate unless another is kPrefer faster). Means, not medians: the
// frames a preempted helper held up are what helpers cost. Each frame's
// time is weighed against its work (the primitives' cost as the queues
// reckon it): the picture's cost swings from one stretch to the next, and
// per unit of work stretches 0.3 s apart at one thread differed by a
// quarter (rms of the log), per frame by half.
class ThreadPacer
{
public:
    static constexpr unsigned kArms   = 3;
    static constexpr double   kSettle = 0.15, kMeasure = 0.15, kHoldMin = 1.0, kHoldMax = 8.0;
    static constexpr double   kPrefer = 0.05; // the first count stays unless this much slower

    // The frame just drawn took `seconds` for `work` (> 0); `counts` (n of
    // them, at most kArms, distinct) are the candidates should a trial
    // start now, the first the one to keep unless another is kPrefer
    // faster. Returns the number of threads for the next frame.
    unsigned Frame(double seconds, double work, const unsigned* counts, unsigned n);
    // Fills `counts` (kArms) with the candidates for `threads` asked for
    // while `allowed` (at most threads) count free; returns how many.
    static unsigned Candidates(unsigned threads, unsigned allowed, unsigned* counts);
    // The number chosen for the frames now drawn, 0 before the first.
    unsigned Pick() const { return m_pick; }
    bool     Trying() const { return m_trial; }
    // Whether the next frame ends a timed stretch (a turn, or a hold's
    // last kMeasure seconds).
    bool TurnEnds() const { return m_endsNext; }

private:
    void Stretch(double countFrom);
    void Start(const unsigned* counts, unsigned n);
    void Turn();
    void Won(unsigned count);

    unsigned m_arm[kArms] = {}, m_order[kArms] = {};
    double   m_mean[kArms] = {}, m_before[kArms] = {};
    unsigned m_arms = 0, m_turns = 0, m_cur = 0;
    bool     m_trial = false;
    unsigned m_pick = 0, m_lastWinner = 0;
    double   m_hold = 0;
    // The stretch drawn now: seconds into it, from when its frames count,
    // and the counted frames' seconds and work.
    double m_in = 0, m_countFrom = 0, m_sum = 0, m_work = 0;
    bool   m_endsNext = false;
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
