/*
 * Keeps the exchange records and host errors in memory, stamped in seconds since construction or
 * the last Clear, and writes each finished record and each error as one text line to the file
 * given to SetFile. Begin makes a command's record. AddDataOut, AddNote and AddTimedOutRead then
 * fill it through the pointer At returns, and Finish writes it once. Clear bumps the generation,
 * so indexes taken before it no longer resolve through At.
 */
#include "Transcript.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vscan {

// Upper-case hex pairs separated by single spaces; an empty string for n == 0.
std::string HexBytes(const uint8_t *p, size_t n)
{
    std::string s;
    char two[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02X", p[i]);
        if (i != 0)
            s += ' ';
        s += two;
    }
    return s;
}

Transcript::Transcript() : start_(std::chrono::steady_clock::now()) {}

double Transcript::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

size_t Transcript::Begin(int scanner, const std::string &device, const uint8_t *command)
{
    ExchangeRecord r;
    r.time = Now();
    r.scanner = scanner;
    r.device = device;
    // command must point to at least 12 readable bytes, the size of the record's command array.
    for (size_t i = 0; i < r.command.size(); ++i)
        r.command[i] = command[i];
    // The hash starts as FNV-1a of no bytes, so each AddDataOut call can chain onto it.
    r.dataOutHash = Fnv1a(nullptr, 0);
    records_.push_back(std::move(r));
    return records_.size() - 1;
}

void Transcript::AddDataOut(ExchangeRecord &r, const uint8_t *p, size_t n)
{
    r.dataOutLength += static_cast<uint32_t>(n);
    r.dataOutHash = Fnv1a(p, n, r.dataOutHash);
    // Length and hash cover every byte, but only the first kMaxKeptDataOut bytes across all calls
    // are kept. For example, with 60 KiB already kept, an 8 KiB call keeps 4 KiB.
    const size_t keep = r.dataOut.size() < kMaxKeptDataOut ? std::min(n, kMaxKeptDataOut - r.dataOut.size()) : 0;
    r.dataOut.insert(r.dataOut.end(), p, p + keep);
}

void Transcript::AddNote(ExchangeRecord &r, const std::string &note)
{
    if (note.empty())
        return;
    std::string &n = r.note;
    n += (n.empty() ? "" : "; ") + note;
}

void Transcript::AddTimedOutRead(ExchangeRecord& r, uint32_t asked)
{
    ++r.timedOutReads;
    r.mostAskedByATimedOutRead = std::max(r.mostAskedByATimedOutRead, asked);
    char part[96];
    const int length =
        std::snprintf(part, sizeof part, "bulk read timed out (asked at most %u bytes, %u read%s)",
                      r.mostAskedByATimedOutRead, r.timedOutReads, r.timedOutReads == 1 ? "" : "s");
    if (length < 0)
        return;
    // snprintf returns the untruncated length, and written is what actually fits in part.
    const size_t written = std::min(static_cast<size_t>(length), sizeof part - 1);
    // Notes are only appended, so the part stays where it was put.
    if (r.timedOutReads == 1) {
        AddNote(r, part);
        // The first part is appended at the end of the note, so its offset is the note's new size
        // minus its length.
        r.timedOutNoteAt = r.note.size() - written;
    } else {
        // Later calls overwrite the previous text of the part in place, and the new text may be
        // longer as the counts grow.
        r.note.replace(r.timedOutNoteAt, r.timedOutNoteLength, part, written);
    }
    r.timedOutNoteLength = written;
}

void Transcript::Finish(ExchangeRecord &r)
{
    // A record is written at most once, and never when no file is set at the moment it finishes.
    if (r.finished)
        return;
    r.finished = true;
    if (fd_ >= 0)
        WriteLine(Format(r));
}

void Transcript::Error(const std::string &device, const std::string &text)
{
    TranscriptError e;
    e.time = Now();
    e.device = device;
    e.text = text;
    errors_.push_back(e);
    if (fd_ >= 0) {
        char head[64];
        std::snprintf(head, sizeof head, "%.6f %s ERROR ", e.time, device.c_str());
        WriteLine(head + text);
    }
}

std::string Transcript::Format(const ExchangeRecord &r)
{
    char head[64];
    std::snprintf(head, sizeof head, "%.6f %s ", r.time, r.device.c_str());
    std::string s = head + HexBytes(r.command.data(), r.command.size());
    if (r.dataOutLength != 0) {
        char out[64];
        std::snprintf(out, sizeof out, " out=%u hash=%08X", r.dataOutLength, r.dataOutHash);
        s += out;
    }
    if (r.dataInLength != 0)
        s += " in=" + std::to_string(r.dataInLength) + " read=" + std::to_string(r.dataInRead);
    if (r.statusSent)
        s += " status=" + HexBytes(r.status.data(), r.status.size()) + (r.statusRead ? "" : " (unread)");
    // Only sense bytes 4 to 8 are shown: these hold the key byte 5 and ASC/ASCQ in bytes 7 and 8.
    if (r.senseKind != SenseKind::None)
        s += std::string(r.senseKind == SenseKind::Served ? " sense-served=" : " sense-pending=") +
             HexBytes(r.sense.data() + 4, 5);
    if (!r.note.empty())
        s += " [" + r.note + "]";
    return s;
}

void Transcript::WriteLine(const std::string &line)
{
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        // A failed or zero-length write drops the rest of the line without any report.
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void Transcript::Clear()
{
    records_.clear();
    errors_.clear();
    ++generation_;
    start_ = std::chrono::steady_clock::now();
}

bool Transcript::SetFile(const std::string &path)
{
    // The old file is closed first, so an empty path or a failed open leaves no file set.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (path.empty())
        return true;
    // O_APPEND keeps earlier contents, and O_NOFOLLOW refuses a symbolic link as the final path
    // component.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

}  // namespace vscan
