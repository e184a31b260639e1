#include "ReadinessPacer.h"

#include "BackendThread.h"

#include <system_error>
#include <unistd.h>

// A paused network client costs its daemon about idle + reoffer per
// back-off of spinning: some 0.2 s of CPU in 2 s. The re-offer is long
// enough for a front-end woken by it to be scheduled and read.
const ReadinessPacer::Timing ReadinessPacer::kTiming = {
    std::chrono::milliseconds(100), std::chrono::milliseconds(250), std::chrono::milliseconds(15)};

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

void ReadinessPacer::SetLevel(Level level, std::chrono::milliseconds untilDeadline)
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
            SetLevel(Level::kOffered, timing_.idle);
    }
    changed_.notify_all();
}

void ReadinessPacer::Clear()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Withdraw();
        paced_ = false;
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
            SetLevel(Level::kOffered, timing_.idle);
        ++generation_;
    }
    changed_.notify_all();
    return true;
}

void ReadinessPacer::NoteRead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (level_ == Level::kOffered) {
            // Only a later deadline: the timing thread finds it when the
            // one it waits for passes, so a read does not wake it.
            deadline_ = std::chrono::steady_clock::now() + timing_.idle;
            return;
        }
        if (level_ != Level::kWithdrawn)
            return;
        Offer();
        SetLevel(Level::kOffered, timing_.idle);
    }
    changed_.notify_all();
}

void ReadinessPacer::Settle()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Offer();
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
                SetLevel(Level::kWithdrawn, timing_.backOff);
            }
        } else {
            Offer();
            SetLevel(Level::kOffered, timing_.reoffer);
        }
    }
}
