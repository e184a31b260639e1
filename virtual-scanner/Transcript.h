// The record of everything the host and the scanner exchanged: one entry
// per command (with its data and status phases), and the errors the
// scanner found in the host's behaviour. Tests read it through vscan.h;
// it can also be appended to a file as text lines.
#pragma once

#include "Bytes.h"
#include "Sense.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vscan {

enum class SenseKind { None, MadePending, Served };

struct ExchangeRecord {
    double time = 0;     // seconds since the transcript began
    int scanner = -1;    // profile position
    std::string device;  // "001:005"
    std::array<uint8_t, 12> command{};
    uint32_t dataOutLength = 0;
    uint32_t dataOutHash = 0;
    Bytes dataOut;       // the first kMaxKeptDataOut bytes
    uint32_t dataInLength = 0;
    uint32_t dataInRead = 0;
    bool statusSent = false;
    std::array<uint8_t, 3> status{};
    bool statusRead = false;
    SenseKind senseKind = SenseKind::None;
    std::array<uint8_t, kSenseSize> sense{};
    std::string note;
    bool finished = false;
    // The bulk reads that timed out waiting for data share one part of the
    // note, rewritten in place as more come (AddTimedOutRead).
    uint32_t timedOutReads = 0;
    uint32_t mostAskedByATimedOutRead = 0;
    size_t timedOutNoteAt = 0;
    size_t timedOutNoteLength = 0;
};

struct TranscriptError {
    double time = 0;
    std::string device;
    std::string text;
};

class Transcript {
public:
    static constexpr size_t kMaxKeptDataOut = 64 * 1024;

    Transcript();

    // Starts the record of a command; its index stays valid until Clear.
    size_t Begin(int scanner, const std::string &device, const uint8_t *command);
    // The record of index when it still exists in this generation of the
    // transcript (Clear starts a new one), else nullptr.
    ExchangeRecord *At(size_t index, uint64_t generation)
    {
        return generation == generation_ && index < records_.size() ? &records_[index] : nullptr;
    }
    uint64_t generation() const { return generation_; }
    void AddDataOut(ExchangeRecord &r, const uint8_t *p, size_t n);
    static void AddNote(ExchangeRecord &r, const std::string &note);
    // Counts a bulk read of asked bytes that timed out. One note part tells
    // how many did and the most one asked for: a long wait neither pushes
    // later notes past a reader's buffer nor hides a read that asked much.
    static void AddTimedOutRead(ExchangeRecord& r, uint32_t asked);
    // The exchange is over (status read, or the host moved on).
    void Finish(ExchangeRecord &r);

    void Error(const std::string &device, const std::string &text);

    const std::vector<ExchangeRecord> &records() const { return records_; }
    const std::vector<TranscriptError> &errors() const { return errors_; }

    void Clear();
    // Appends later records and errors to path (created mode 0600); an
    // empty path stops that. False when the file cannot be opened.
    bool SetFile(const std::string &path);

private:
    double Now() const;
    void WriteLine(const std::string &line);
    static std::string Format(const ExchangeRecord &r);

    std::chrono::steady_clock::time_point start_;
    std::vector<ExchangeRecord> records_;
    std::vector<TranscriptError> errors_;
    uint64_t generation_ = 0;
    int fd_ = -1;
};

}  // namespace vscan
