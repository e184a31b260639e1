// The wire model of one scanner: a vendor control transfer carries the
// 12-byte command, the bulk pipes carry the data phase, and a 3-byte status
// (id, id, status) ends every exchange on the bulk-in pipe. The wire hands
// the data out in pieces of at most the profile's chunk size, never lets a
// read span the end of the data and the status, applies the staged faults
// and records every exchange in the transcript.
#pragma once

#include "Faults.h"
#include "Scanner.h"
#include "Transcript.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vscan {

struct WireSettings {
    uint32_t chunk = 0;
    uint32_t waitCapMs = 100;
};

class Wire {
public:
    Wire(Scanner &scanner, int index, std::string device, Transcript &transcript, FaultSet &faults);

    // Each call runs with the hub's lock held; reads wait on changed
    // (releasing the lock). Results follow libusb 0.1: a byte count, or a
    // negative errno value.
    int Command(const uint8_t *block);
    int BulkWrite(const uint8_t *data, int size);
    int BulkRead(uint8_t *data, int size, int timeoutMs, const WireSettings &settings,
                 std::unique_lock<std::mutex> &lock, std::condition_variable &changed);
    // An interrupt-in read: the scanner never sends interrupt data.
    int InterruptRead(int timeoutMs, const WireSettings &settings, std::unique_lock<std::mutex> &lock,
                      std::condition_variable &changed);

    // Drops the exchange in progress (device reset).
    void Reset(const std::string &why);

    const std::string &device() const { return device_; }

private:
    enum class Stage { Idle, CollectingOut, SendingIn, SendingStatus };
    using Clock = std::chrono::steady_clock;

    ExchangeRecord *Record() { return transcript_.At(record_, recordGeneration_); }
    void Queue(const Reply &reply, bool wrongIdInStatus);
    void FinishExchange();
    bool Readable() const;
    // Waits until the exchange has something to read, the timeout passes or
    // (timeout 0) the test cap passes. False on timeout.
    bool WaitReadable(int timeoutMs, const WireSettings &settings, std::unique_lock<std::mutex> &lock,
                      std::condition_variable &changed, const char *what);

    Scanner &scanner_;
    int index_;
    std::string device_;
    Transcript &transcript_;
    FaultSet &faults_;

    Stage stage_ = Stage::Idle;
    CommandBlock block_;
    size_t record_ = 0;
    uint64_t recordGeneration_ = ~uint64_t{0};
    uint32_t outExpected_ = 0;
    Bytes out_;
    Bytes in_;
    size_t inPos_ = 0;
    uint8_t status_[kStatusSize] = {0, 0, 0};
    bool stalled_ = false;
    bool abandoned_ = false;
    Clock::time_point readyAt_{};
    bool readyAtWaitEnd_ = false;  // readyAt_ becomes the deadline of the next read that waits
    int transfersInFlight_ = 0;
};

}  // namespace vscan
