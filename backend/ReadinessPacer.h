// ReadinessPacer: the level of the page-ready pipe, which the backend sets
// and a non-blocking front-end selects on.
//
// The pipe is readable while something waits for sane_read: page data, a
// failure to report, the end of a cancelled page. A front-end that cannot
// take data for a while may still keep the descriptor in its read set (a
// network daemon whose client stopped reading and whose own buffer is
// full does), and then wakes at once, again and again, without reading.
// So once pacing is on (the front-end asked for non-blocking reads), a
// level left readable without a sane_read for `idle` is withdrawn, and
// offered again after `backOff` for `reoffer`; a paused reader wakes a
// few times a second instead of without end. The next read, new data or
// the end of the page offers it again at once, so a reader that resumes
// loses at most one back-off. Once a cancel has been requested nothing is
// withdrawn any more: a cancel is seen within one back-off at most.
//
// One lock guards the level and the pipe's contents; the pipe's write end
// is written and its read end drained only under it, but for the byte a
// cancel writes from wherever it is called (a signal handler), which a
// drain may take: a cancel raised is offered again. The calls take the
// lock briefly and never call out, so they are safe on the driver's
// thread; none is for a signal handler. The thread that times the level
// starts with the first Pace and ends with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class ReadinessPacer {
public:
    struct Timing {
        std::chrono::milliseconds idle;     // readable without a read this long: withdrawn
        std::chrono::milliseconds backOff;  // withdrawn this long before it is offered again
        std::chrono::milliseconds reoffer;  // offered again this long for a read to come
    };
    static const Timing kTiming;

    // The pipe's two ends (non-blocking, owned by the caller, open for the
    // object's life) and the flag of a cancel request.
    ReadinessPacer(int readEnd, int writeEnd, const std::atomic<bool>& cancelRequested,
                   const Timing& timing = kTiming);
    ~ReadinessPacer();
    ReadinessPacer(const ReadinessPacer&) = delete;
    ReadinessPacer& operator=(const ReadinessPacer&) = delete;

    // Something waits for sane_read: readable now.
    void Raise();
    // A page starts: nothing waits, not readable, and not paced until the
    // next Pace.
    void Clear();
    // The front-end reads without blocking: the level is paced. False when
    // the timing thread cannot be started (the level then stays as set).
    bool Pace();
    // A sane_read that may go on: offered at once if withdrawn, and the
    // idle time starts again.
    void NoteRead();
    // The page has ended (read to its end, failed or cancelled): readable
    // for good, until the next Clear.
    void Settle();

private:
    enum class Level : uint8_t {
        kQuiet,      // nothing waits
        kOffered,    // readable, withdrawn at the deadline when paced
        kWithdrawn,  // something waits; offered again at the deadline
        kSettled,    // readable until the next Clear
    };

    void Run();
    void Offer();     // under the lock
    void Withdraw();  // under the lock
    void SetLevel(Level level, std::chrono::milliseconds untilDeadline);

    const int readEnd_;
    const int writeEnd_;
    const std::atomic<bool>& cancelRequested_;
    const Timing timing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Level level_ = Level::kQuiet;
    bool readable_ = false;  // the pipe holds a byte
    bool paced_ = false;
    bool stopping_ = false;
    uint64_t generation_ = 0;  // counts the calls' changes, for the thread's waits
    std::chrono::steady_clock::time_point deadline_;
    std::thread timer_;
};
