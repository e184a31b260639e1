#include "ReadinessPacer.h"

#include "BackendThread.h"

#include <algorithm>
#include <system_error>
#include <unistd.h>

// A paused network client that read at once before costs its daemon the
// idle time, then one re-offer of spinning a quarter, three quarters and
// one and three quarters of a back-off after it, then one per two
// back-offs: under 2 % of a core over a long pause. A client that resumes
// waits about as long as it has been away, two back-offs at most. The
// re-offer is long enough for a front-end woken by it to be scheduled and
// read. The first stay covers a front-end that works a few tenths of a
// second on each piece.
const ReadinessPacer::Timing ReadinessPacer::kTiming = {
    std::chrono::milliseconds(100), std::chrono::milliseconds(400), std::chrono::milliseconds(500),
    std::chrono::milliseconds(15)};

ReadinessPacer::ReadinessPacer(int readEnd, int writeEnd, const std::atomic<bool>& cancelRequested,
                               const Timing& timing)
    : readEnd_(readEnd), writeEnd_(writeEnd), cancelRequested_(cancelRequested), timing_(timing)
{}

ReadinessPacer::~ReadinessPacer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (timer_.joinable())
        timer_.join();
}

void ReadinessPacer::Offer()
{
    if (readable_)
        return;
    const char byte = 1;
    // The pipe holds at most this one byte, so the write cannot find it
    // full.
    readable_ = write(writeEnd_, &byte, 1) == 1;
}

void ReadinessPacer::Withdraw()
{
    char bytes[64];
    while (read(readEnd_, bytes, sizeof bytes) > 0) {
    }
    readable_ = false;
}

ReadinessPacer::Duration ReadinessPacer::Allowance() const
{
    const size_t kept = std::min(staysSeen_, kStaysKept);
    if (kept == 0)
        return std::max<Duration>(timing_.idle, timing_.firstStay);
    bool onTime = false;
    Duration longestOnTime = Duration::min();
    Duration shortestLate = Duration::max();
    for (size_t i = 0; i < kept; ++i) {
        const Stay& stay = stays_[i];
        if (stay.late) {
            shortestLate = std::min(shortestLate, stay.length);
        } else {
            onTime = true;
            longestOnTime = std::max(longestOnTime, stay.length);
        }
    }
    const Duration rhythm = onTime ? longestOnTime : shortestLate;
    return std::max<Duration>({timing_.idle, kAllowancePerRhythm * rhythm, lengthened_});
}

// A quarter of the back-off, doubled by each re-offer that went unread, up
// to two back-offs.
ReadinessPacer::Duration ReadinessPacer::BackOff() const
{
    const unsigned doublings = std::min(reoffersSinceRead_, 3u);
    return std::min<Duration>(timing_.backOff * (1u << doublings) / 4, 2 * timing_.backOff);
}

void ReadinessPacer::KeepStay(Stay stay)
{
    stays_[staysSeen_ % kStaysKept] = stay;
    ++staysSeen_;
}

void ReadinessPacer::KeepLatestStays(size_t count)
{
    count = std::min({count, staysSeen_, kStaysKept});
    std::array<Stay, kStaysKept> latest{};
    for (size_t i = 0; i < count; ++i)
        latest[i] = stays_[(staysSeen_ - count + i) % kStaysKept];
    stays_ = latest;
    staysSeen_ = count;
}

void ReadinessPacer::SetLevel(Level level, Duration untilDeadline)
{
    level_ = level;
    deadline_ = std::chrono::steady_clock::now() + untilDeadline;
    ++generation_;
}

void ReadinessPacer::Raise()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Offer();
        if (level_ != Level::kSettled)
            SetLevel(Level::kOffered, Allowance());
    }
    changed_.notify_all();
}

void ReadinessPacer::Clear()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Withdraw();
        paced_ = false;
        lastReadKnown_ = false;
        reoffersSinceRead_ = 0;
        readsAtReoffer_ = 0;
        SetLevel(Level::kQuiet, timing_.idle);
    }
    changed_.notify_all();
}

bool ReadinessPacer::Pace()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!timer_.joinable()) {
            try {
                timer_ = StartBackendThread(&ReadinessPacer::Run, this);
            } catch (const std::system_error&) {
                return false;
            }
        }
        paced_ = true;
        if (level_ == Level::kOffered)
            SetLevel(Level::kOffered, Allowance());
        ++generation_;
    }
    changed_.notify_all();
    return true;
}

void ReadinessPacer::NoteRead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (level_ != Level::kOffered && level_ != Level::kWithdrawn)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Within the re-offer, or as long again for a front-end woken by it
        // and held up before it read.
        const bool atReoffer = reoffersSinceRead_ > 0 && now - reofferedAt_ <= 2 * timing_.reoffer;
        if (lastReadKnown_) {
            const Duration stay = now - lastRead_;
            const Duration given = Allowance();
            KeepStay({stay, withdrawnSinceRead_});
            if (atReoffer && reoffersSinceRead_ <= kReoffersWithinBackOff) {
                // It was waiting when the level was withdrawn, and came
                // back by now at the latest.
                if (cameBackAtReoffer_)
                    lengthened_ = std::min<Duration>(2 * given, stay);
                cameBackAtReoffer_ = true;
                readsAtReoffer_ = 0;
            } else {
                if (withdrawnSinceRead_) {
                    // Late, but not for an early re-offer: away, not
                    // waiting.
                    cameBackAtReoffer_ = false;
                    lengthened_ = Duration::zero();
                }
                readsAtReoffer_ = atReoffer ? readsAtReoffer_ + 1 : 0;
                if (readsAtReoffer_ >= kReoffersShowingRhythm)
                    KeepLatestStays(readsAtReoffer_);
            }
        }
        lastRead_ = now;
        lastReadKnown_ = true;
        withdrawnSinceRead_ = false;
        reoffersSinceRead_ = 0;
        const auto deadline = now + Allowance();
        if (level_ == Level::kOffered && deadline >= deadline_) {
            // Only a later deadline: the timing thread finds it when the
            // one it waits for passes, so a read does not wake it.
            deadline_ = deadline;
            return;
        }
        Offer();
        SetLevel(Level::kOffered, deadline - now);
    }
    changed_.notify_all();
}

void ReadinessPacer::Settle()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Offer();
        lastReadKnown_ = false;
        reoffersSinceRead_ = 0;
        readsAtReoffer_ = 0;
        SetLevel(Level::kSettled, timing_.idle);
    }
    changed_.notify_all();
}

void ReadinessPacer::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const uint64_t seen = generation_;
        const auto changedSince = [this, seen] { return stopping_ || generation_ != seen; };
        if (!paced_ || (level_ != Level::kOffered && level_ != Level::kWithdrawn)) {
            changed_.wait(lock, changedSince);
            continue;
        }
        if (changed_.wait_until(lock, deadline_, changedSince) ||
            std::chrono::steady_clock::now() < deadline_)
            continue;
        // The deadline passed with nothing new.
        if (cancelRequested_.load()) {
            // A cancel is never kept waiting: readable until the page ends.
            Offer();
            SetLevel(Level::kSettled, timing_.idle);
        } else if (level_ == Level::kOffered) {
            Withdraw();
            // A cancel's own wake-up byte may have just been drained.
            if (cancelRequested_.load()) {
                Offer();
                SetLevel(Level::kSettled, timing_.idle);
            } else {
                withdrawnSinceRead_ = true;
                SetLevel(Level::kWithdrawn, BackOff());
            }
        } else {
            Offer();
            SetLevel(Level::kOffered, timing_.reoffer);
            reofferedAt_ = std::chrono::steady_clock::now();
            ++reoffersSinceRead_;
        }
    }
}
