// ReadinessPacer: the level of the page-ready pipe, which the backend sets
// and a non-blocking front-end selects on.
//
// The pipe is readable while something waits for sane_read: page data, a
// failure to report, the end of a cancelled page. A front-end that cannot
// take data for a while may still keep the descriptor in its read set (a
// network daemon whose client stopped reading and whose own buffer is
// full does), and then wakes at once, again and again, without reading.
// So once pacing is on (the front-end asked for non-blocking reads), a
// level left readable without a sane_read for longer than the front-end's
// allowance is withdrawn, and offered again for `reoffer` after a quarter
// of `backOff`, then after twice as long as before each time the offer
// went unread, up to twice `backOff`: a front-end back soon after the
// withdrawal waits little (a network daemon waiting for the level may spin
// on its writable socket meanwhile), and a paused one wakes about once a
// second instead of without end. The next read, new data or the end of
// the page offers it again at once.
// Once a cancel has been requested nothing is withdrawn any more: a cancel
// is seen within two back-offs at most.
//
// The allowance. Selecting is not visible from here, only reads are, so a
// front-end that comes back late (it works on each piece before it selects
// again: drawing, compressing, writing) looks the same as one that selects
// without reading, until it reads. What tells them apart is its rhythm: a
// late reader comes back after about as long each time, a paused one after
// far longer than ever before. So the pacer keeps the front-end's last
// `kStaysKept` stays (from one read to the next while data waited) and
// takes its rhythm from them: the longest it came back from while the
// level still stood; or, when it came back only after a withdrawal every
// time of late, the shortest of those (it came back by then at the
// latest). A level stands unread for twice the rhythm, at least `idle`;
// with no stay kept yet, for `firstStay`, which covers a front-end working
// a few tenths of a second on each piece. A stay past a withdrawal thus
// counts only while none on time is kept: it may have been a pause, or a
// read while a paused client's connection drained a little, so a client
// that read at once before is withdrawn from as early as before, however
// its pause went. But a front-end that reads within a moment of a
// re-offer that came within a back-off of the withdrawal was waiting when
// the level was withdrawn, in whatever order its quick and slow pieces
// come: from its second such read on, each one doubles the allowance it
// had (at most to that stay, by which it was back), and the longer
// allowance holds until it is away longer than a back-off. Its first is
// only noted: a network daemon whose client has just stopped reads once
// like that while its connection drains, and would spin on the level for
// the longer allowance. One that comes back only at later re-offers
// `kReoffersShowingRhythm` times in a row has become slower than that,
// and what was learnt before those stays is dropped: its rhythm is taken
// from them until it is on time again. The stays are the handle's: a
// front-end is learnt once, not on every page. A network daemon whose
// client is steadily slow can come to look like a late reader: the level
// then stands for it, and wakes it while it waits for its client.
//
// One lock guards the level, the stays and the pipe's contents; the pipe's
// write end is written and its read end drained only under it, but for the
// byte a cancel writes from wherever it is called (a signal handler), which
// a drain may take: a cancel raised is offered again. The calls take the
// lock briefly and never call out, so they are safe on the driver's
// thread; none is for a signal handler. The thread that times the level
// starts with the first Pace and ends with the object.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class ReadinessPacer {
public:
    struct Timing {
        std::chrono::milliseconds idle;       // the least a level stands unread
        std::chrono::milliseconds firstStay;  // ... while no stay of the front-end is kept
        std::chrono::milliseconds backOff;    // withdrawn about this long, then offered again
        std::chrono::milliseconds reoffer;    // offered again this long for a read to come
    };
    static const Timing kTiming;
    // The front-end's stays the allowance is learnt from.
    static constexpr size_t kStaysKept = 8;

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
    // A sane_read that may go on: offered at once if withdrawn, the time
    // since the last read kept as a stay, and the allowance starts again.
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

    using Duration = std::chrono::steady_clock::duration;
    static constexpr int kAllowancePerRhythm = 2;
    static constexpr size_t kReoffersShowingRhythm = 2;
    // The re-offers within a back-off of the withdrawal (a quarter and
    // three quarters of one after it): a front-end that reads at one of
    // them was waiting for the level.
    static constexpr unsigned kReoffersWithinBackOff = 2;
    struct Stay {
        Duration length;
        bool late;  // the front-end came back after the level was withdrawn
    };

    void Run();
    void Offer();     // under the lock
    void Withdraw();  // under the lock
    void SetLevel(Level level, Duration untilDeadline);
    Duration Allowance() const;          // under the lock
    Duration BackOff() const;            // under the lock: the wait after a withdrawal
    void KeepStay(Stay stay);            // under the lock
    void KeepLatestStays(size_t count);  // under the lock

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
    // The front-end's stays, oldest overwritten first, and the last read
    // while data waited (none since the page started or ended: unset).
    std::array<Stay, kStaysKept> stays_{};
    size_t staysSeen_ = 0;
    std::chrono::steady_clock::time_point lastRead_;
    bool lastReadKnown_ = false;
    bool withdrawnSinceRead_ = false;
    // The last re-offer and the re-offers since the last read, and the
    // reads in a row that came within a moment of one.
    std::chrono::steady_clock::time_point reofferedAt_;
    unsigned reoffersSinceRead_ = 0;
    size_t readsAtReoffer_ = 0;
    // Whether the front-end read at a re-offer within a back-off since it
    // was last away longer, and the allowance as such reads lengthened it
    // (zero: not lengthened).
    bool cameBackAtReoffer_ = false;
    Duration lengthened_{};
    std::thread timer_;
};
