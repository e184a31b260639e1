/*
 * Models one scanner's side of a USB exchange as a small state machine. Command stores the 12-byte
 * block and either opens a data-out phase or runs the command at once. BulkWrite collects data-out
 * until the expected length arrives and then runs the command. Queue stages the data-in and the
 * status, BulkRead hands them out in that order, and FinishExchange returns the wire to Idle.
 * Every exchange goes into the transcript through Record(), which may return null, so every use
 * checks it first.
 */
#include "Wire.h"

#include "Bus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vscan {
namespace {

// The format gives at least two hex digits, so 0xA prints as "0x0A" and 0x1FF as "0x1FF".
std::string Hex(unsigned v)
{
    char s[16];
    std::snprintf(s, sizeof s, "0x%02X", v);
    return s;
}

// Counts a call as in flight for its duration, so a second transfer on the
// same scanner while one waits shows up as an overlap.
class InFlight {
public:
    // count_++ > 0 tests the value before the increment, so only the second and later concurrent
    // transfers are reported; the destructor undoes the count on every return path.
    InFlight(int &count, Transcript &t, const std::string &device, const char *what) : count_(count)
    {
        if (count_++ > 0)
            t.Error(device, std::string("overlapping transfers: ") + what + " while another transfer is in progress");
    }
    ~InFlight() { --count_; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    int &count_;
};

}  // namespace

Wire::Wire(Scanner &scanner, int index, std::string device, Transcript &transcript, FaultSet &faults)
    : scanner_(scanner), index_(index), device_(std::move(device)), transcript_(transcript), faults_(faults)
{
}

// The record is closed before the state is cleared, leaving Idle ready for the next Command.
void Wire::FinishExchange()
{
    if (ExchangeRecord *r = Record())
        transcript_.Finish(*r);
    stage_ = Stage::Idle;
    in_.clear();
    out_.clear();
    inPos_ = 0;
    stalled_ = false;
    abandoned_ = false;
}

void Wire::Reset(const std::string &why)
{
    // An idle wire has nothing to drop, so a reset between exchanges leaves no note.
    if (stage_ != Stage::Idle) {
        if (ExchangeRecord *r = Record())
            Transcript::AddNote(*r, "dropped: " + why);
        FinishExchange();
    }
}

int Wire::Command(const uint8_t *bytes)
{
    InFlight flight(transfersInFlight_, transcript_, device_, "command");
    // A new command closes any open exchange; after a host timeout (abandoned_) this is only
    // noted, otherwise it is an error naming what was left.
    if (stage_ != Stage::Idle) {
        const std::string previous = Hex(block_.opcode());
        if (abandoned_) {
            if (ExchangeRecord *r = Record())
                Transcript::AddNote(*r, "abandoned by the host after a timeout");
        } else if (stage_ == Stage::CollectingOut) {
            transcript_.Error(device_, "command " + Hex(bytes[0]) + " sent while command " + previous + " still expected " +
                                           std::to_string(outExpected_ - out_.size()) + " data-out bytes");
        } else {
            // In SendingStatus every data byte has already been read, so unread is 0.
            const size_t unread = (stage_ == Stage::SendingIn ? in_.size() - inPos_ : 0);
            transcript_.Error(device_, "command " + Hex(bytes[0]) + " sent while command " + previous + " still had " +
                                           std::to_string(unread) + " data bytes and its status unread");
        }
        FinishExchange();
    }

    std::copy(bytes, bytes + kCommandSize, block_.bytes.begin());
    record_ = transcript_.Begin(index_, device_, bytes);
    // The generation is kept with the index so Record() can tell whether the record still belongs
    // to the current transcript.
    recordGeneration_ = transcript_.generation();

    uint32_t length = 0;
    // PhaseOf fills length with the data-out size; for a data-out command, running it waits until
    // BulkWrite has delivered that many bytes.
    const DataPhase phase = scanner_.PhaseOf(block_, length);
    if (phase == DataPhase::Out) {
        stage_ = Stage::CollectingOut;
        outExpected_ = length;
        out_.clear();
        // The reserve is capped at 1 MiB, so a 5 MiB length reserves only 1 MiB up front and grows
        // as data arrives.
        out_.reserve(std::min<uint32_t>(length, 1u << 20));
        return static_cast<int>(kCommandSize);
    }
    // Without a data-out phase the command runs with empty data, and staged faults may alter the
    // reply before it is queued.
    Reply reply = scanner_.Execute(block_, {});
    bool wrongIdInStatus = false;
    faults_.Apply(index_, block_, reply, wrongIdInStatus);
    Queue(reply, wrongIdInStatus);
    return static_cast<int>(kCommandSize);
}

void Wire::Queue(const Reply &reply, bool wrongIdInStatus)
{
    ExchangeRecord *r = Record();
    if (reply.sense)
        scanner_.SetPendingSense(*reply.sense);
    if (!reply.hostError.empty())
        transcript_.Error(device_, reply.hostError);
    in_ = reply.data;
    inPos_ = 0;
    const uint16_t id = block_.controlId();
    // A fault can ask for a wrong id, so the status no longer matches the command's control id.
    const uint16_t statusId = wrongIdInStatus ? WrongId(id) : id;
    status_[0] = static_cast<uint8_t>(statusId >> 8);
    status_[1] = static_cast<uint8_t>(statusId);
    status_[2] = reply.status;
    stalled_ = reply.stall;
    // Pacing delays readiness, so paceSeconds 0.002 makes the reply readable 2 ms from now;
    // atWaitEnd overrides this with max so that WaitReadable sets the time instead.
    readyAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(reply.paceSeconds));
    readyAtWaitEnd_ = reply.atWaitEnd;
    if (readyAtWaitEnd_)
        readyAt_ = Clock::time_point::max();
    // A reply without data goes straight to the status phase.
    stage_ = in_.empty() ? Stage::SendingStatus : Stage::SendingIn;
    if (r != nullptr) {
        r->dataInLength = static_cast<uint32_t>(in_.size());
        r->statusSent = true;
        std::copy(status_, status_ + kStatusSize, r->status.begin());
        if (reply.served) {
            r->senseKind = SenseKind::Served;
            r->sense = reply.served->bytes;
        } else if (reply.sense) {
            r->senseKind = SenseKind::MadePending;
            r->sense = reply.sense->bytes;
        }
        Transcript::AddNote(*r, reply.note);
        if (reply.stall)
            Transcript::AddNote(*r, "stalled");
        if (reply.paceSeconds > 0) {
            char paced[48];
            std::snprintf(paced, sizeof paced, "paced %.0f us", reply.paceSeconds * 1e6);
            Transcript::AddNote(*r, paced);
        }
    }
}

int Wire::BulkWrite(const uint8_t *data, int size)
{
    InFlight flight(transfersInFlight_, transcript_, device_, "bulk write");
    // A zero-length write succeeds without checking the stage.
    if (size == 0)
        return 0;
    if (stage_ != Stage::CollectingOut) {
        transcript_.Error(device_, "bulk write of " + std::to_string(size) + " bytes while no data-out phase is open");
        return -EPIPE;
    }
    // If 100 bytes are expected and 60 have arrived, remaining is 40, and a 50-byte write fails
    // with nothing stored.
    const size_t remaining = outExpected_ - out_.size();
    if (static_cast<size_t>(size) > remaining) {
        transcript_.Error(device_, "bulk write of " + std::to_string(size) + " bytes where command " +
                                       Hex(block_.opcode()) + " expects " + std::to_string(remaining) + " more");
        return -EOVERFLOW;
    }
    out_.insert(out_.end(), data, data + size);
    if (ExchangeRecord *r = Record())
        transcript_.AddDataOut(*r, data, static_cast<size_t>(size));
    // Once the last byte arrives the command runs on the collected data, and out_ is emptied
    // before the reply is queued.
    if (out_.size() == outExpected_) {
        Reply reply = scanner_.Execute(block_, out_);
        bool wrongIdInStatus = false;
        faults_.Apply(index_, block_, reply, wrongIdInStatus);
        out_.clear();
        Queue(reply, wrongIdInStatus);
    }
    return size;
}

bool Wire::Readable() const
{
    // A stalled reply never becomes readable, so reads on it only time out.
    return (stage_ == Stage::SendingIn || stage_ == Stage::SendingStatus) && !stalled_;
}

bool Wire::WaitReadable(int timeoutMs, const WireSettings &settings, std::unique_lock<std::mutex> &lock,
                        std::condition_variable &changed, const char *what)
{
    // libusb 0.1 takes a timeout of 0 as "no limit"; the stand-in then
    // waits only up to the test cap so a hung host shows up as an error.
    const bool unlimited = timeoutMs <= 0;
    // A timeout of 0 or less waits at most waitCapMs.
    const auto limit = std::chrono::milliseconds(unlimited ? settings.waitCapMs : static_cast<uint32_t>(timeoutMs));
    const auto deadline = Clock::now() + limit;
    // A scripted stall with a finite timeout times out at once: the data
    // would never come, and tests must not wait for it.
    if (stalled_ && !unlimited && (stage_ == Stage::SendingIn || stage_ == Stage::SendingStatus)) {
        // Marking the exchange abandoned makes the next Command note the timeout instead of
        // reporting an error.
        abandoned_ = true;
        return false;
    }
    // A reply held for the host's first wait comes just as that wait would
    // give up, so the read gets it instead of timing out.
    if (readyAtWaitEnd_ && Readable()) {
        // The flag is cleared so only the first wait gets this. Because the loop tests readyAt_
        // before the deadline, the read succeeds exactly at the deadline.
        readyAtWaitEnd_ = false;
        readyAt_ = deadline;
    }
    for (;;) {
        if (Readable()) {
            const auto now = Clock::now();
            if (now >= readyAt_)
                return true;
            if (now >= deadline)
                break;
            // Waking at the earlier of readyAt_ and the deadline lets a paced reply be returned as
            // soon as it is due; notifications on changed also re-run the checks.
            changed.wait_until(lock, std::min(readyAt_, deadline));
            continue;
        }
        if (Clock::now() >= deadline)
            break;
        changed.wait_until(lock, deadline);
    }
    // A read that times out during an exchange marks it abandoned.
    if (stage_ != Stage::Idle)
        abandoned_ = true;
    if (unlimited)
        transcript_.Error(device_, std::string("infinite wait: ") + what + " with timeout 0 found nothing to read");
    return false;
}

int Wire::BulkRead(uint8_t *data, int size, int timeoutMs, const WireSettings &settings,
                   std::unique_lock<std::mutex> &lock, std::condition_variable &changed)
{
    InFlight flight(transfersInFlight_, transcript_, device_, "bulk read");
    if (!WaitReadable(timeoutMs, settings, lock, changed, "bulk read")) {
        // What a timed-out read asked for is noted: on USB a read of more
        // than a packet that times out part-way loses what came, while one
        // packet comes whole or not at all.
        ExchangeRecord* r = stage_ != Stage::Idle ? Record() : nullptr;
        // Reads with an unlimited timeout are not logged as timed-out reads, since they were
        // already reported as an infinite wait.
        if (timeoutMs > 0 && r != nullptr)
            Transcript::AddTimedOutRead(*r, static_cast<uint32_t>(size));
        return -ETIMEDOUT;
    }
    ExchangeRecord *r = Record();
    if (stage_ == Stage::SendingIn) {
        const size_t remaining = in_.size() - inPos_;
        size_t n = std::min(static_cast<size_t>(size), remaining);
        // The chunk limit is raised to at least one packet, so a tiny chunk setting cannot split a
        // packet.
        if (settings.chunk != 0)
            n = std::min<size_t>(n, std::max<size_t>(settings.chunk, kBulkPacketSize));
        // A piece that leaves data behind is whole packets: on USB a short
        // packet ends the data phase.
        if (n < remaining && n >= kBulkPacketSize)
            n -= n % kBulkPacketSize;
        std::memcpy(data, in_.data() + inPos_, n);
        inPos_ += n;
        if (r != nullptr)
            r->dataInRead += static_cast<uint32_t>(n);
        // Once the data is used up, the next read gets the status, so one read never returns both
        // data and status.
        if (inPos_ == in_.size())
            stage_ = Stage::SendingStatus;
        return static_cast<int>(n);
    }
    // The status is a packet of its own: a smaller buffer overflows.
    if (size < static_cast<int>(kStatusSize)) {
        transcript_.Error(device_, "status read with a " + std::to_string(size) + "-byte buffer");
        return -EOVERFLOW;
    }
    std::memcpy(data, status_, kStatusSize);
    if (r != nullptr)
        r->statusRead = true;
    // Reading the status ends the exchange.
    FinishExchange();
    return static_cast<int>(kStatusSize);
}

int Wire::InterruptRead(int timeoutMs, const WireSettings &settings, std::unique_lock<std::mutex> &lock,
                        std::condition_variable &changed)
{
    // No interrupt data ever arrives, so the read always waits out its timeout, or the cap when
    // the timeout is 0 or less; unlike the bulk calls, it is not counted as a transfer in flight.
    const bool unlimited = timeoutMs <= 0;
    const auto limit = std::chrono::milliseconds(unlimited ? settings.waitCapMs : static_cast<uint32_t>(timeoutMs));
    const auto deadline = Clock::now() + limit;
    // The loop keeps waiting after notifications on changed until the deadline has truly passed.
    while (Clock::now() < deadline)
        changed.wait_until(lock, deadline);
    if (unlimited)
        transcript_.Error(device_, "infinite wait: interrupt read with timeout 0 found nothing to read");
    return -ETIMEDOUT;
}

}  // namespace vscan
