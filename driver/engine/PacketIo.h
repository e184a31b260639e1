// Packet helpers shared by the read-out and the worker threads that pass
// packets between the job's pipes (image process, de-duplex, de-IR).
//
//   ReadPacketHeader     one header, waiting or not
//   IsImagePacket        image data (a status report has no payload)
//   IsPageEndPacket      end of page or end of file
//   RecordBrokenPipe     a pipe that broke ends the job with -2023
//   RecordPageCutByJobEnd  the job ended before the page did
//   OutputsEndWithThread marks a thread's output pipes ended as it ends
//   GrowPipeFor          lets a pipe's writer grow it past its maximum
//   WorkerPipes          reads and writes of one worker thread, and how it
//                        stops when a pipe breaks
//   JobView              the job buffer's views with their sizes
//   RunWorkerThread      the body of a worker thread's entry
//
// A broken pipe (CExtPipe answers false) ends the job: its code is
// recorded in the item, the thread writes a status report and the job's
// last packet into every packet output still working, so each reader
// downstream sees the error and ends, and it keeps draining its input
// (unless that is what broke) so that no writer upstream stays blocked.
#pragma once

#include "kwdriver.h"
#include "pipeline/PipePacket.h"

#include <cstdint>
#include <initializer_list>

class CExtPipe;
struct CScannerManagerScannerItem;

constexpr int32_t kBrokenPipeStatus = -QUIB_SYSTEM_ERROR;         // -2023
constexpr int32_t kOversizedPacketStatus = -QUIB_UNKNOW_ERROR;    // -2999
constexpr int32_t kCancelledPageStatus = -QUIB_READ_ABORT;        // -2010

// kWriterEnded: the thread that writes the pipe has ended and left no
// further header; nothing more will come.
enum class HeaderRead { kOk, kNoPacket, kBroken, kWriterEnded };

// Reads one header from pipe. Without mayWait the read fails at once when
// no whole header is there (kNoPacket; nothing is consumed). A read never
// waits once the pipe's writer has ended.
HeaderRead ReadPacketHeader(CExtPipe *pipe, PIPE_PACKET_HEADER *header, bool mayWait = true);

inline bool IsImagePacket(const PIPE_PACKET_HEADER &header)
{
    return header.type == PIPE_PACKET_IMAGE && header.dwSize > 0;
}

inline bool IsPageEndPacket(int32_t type)
{
    return type == PIPE_PACKET_EOP || type == PIPE_PACKET_EOF;
}

// Page information and MICR packets stand between a page's last image
// packet and its end; the rule "a page end right after image data" looks
// through them.
inline bool IsPageTrailerPacket(int32_t type)
{
    return type == PIPE_PACKET_PAGE_INFO || type == PIPE_PACKET_MICR;
}

// The item's lStatus becomes -2023 unless an error is already recorded.
void RecordBrokenPipe(CScannerManagerScannerItem *pItem);

// A page whose packets stop before its end (the job's last packet, or the
// end of the pipe's writer, in its place): the item's lStatus becomes
// -2010 when the job was cancelled, else -2023, unless an error is already
// recorded.
void RecordPageCutByJobEnd(CScannerManagerScannerItem *pItem);

// Marks the output pipes of the thread that runs the scope as ended when
// the scope ends, however the thread leaves: the readers then get what the
// pipes hold and after it their end at once. Null pipes are skipped.
class OutputsEndWithThread {
public:
    explicit OutputsEndWithThread(std::initializer_list<CExtPipe *> outputs);
    ~OutputsEndWithThread();
    OutputsEndWithThread(const OutputsEndWithThread &) = delete;
    OutputsEndWithThread &operator=(const OutputsEndWithThread &) = delete;

private:
    static constexpr int kMaxOutputs = 4;
    CExtPipe *m_outputs[kMaxOutputs] = {};
};

// Makes room for n bytes in pipe by adding blocks past its maximum (only
// the pipe's writer may call it). False when the pipe cannot grow (memory
// short, or a file-backed pipe).
bool GrowPipeFor(CExtPipe *pipe, uint32_t n);

// The body of a worker thread's entry: registers the thread with the
// logger, runs the loop on the item (the thread's argument) and ends the
// thread when the loop returns.
[[noreturn]] void RunWorkerThread(void *pItem, void (*loop)(CScannerManagerScannerItem *));

// A view into one of the job's buffers and its capacity in bytes.
struct JobView {
    uint8_t *data;
    uint64_t size;
};

// The job buffer (16 transfer units) as the job start lays it out: the
// transfer buffer at unit 0, the rear transfer buffer at unit 4, the image
// buffer at unit 8; the de-IR buffer holds three planes of one unit each.
struct JobBufferLayout {
    static constexpr uint32_t kTotalUnits = 16;
    static constexpr uint32_t kRearTransferOffset = 4;
    static constexpr uint32_t kRearTransferUnits = 4;
    static constexpr uint32_t kImageOffset = 8;
    static constexpr uint32_t kImageUnits = 8;
    static constexpr uint32_t kIRPlanes = 3;  // raw packet, normal plane, IR plane
};

JobView ImageBufferView(const CScannerManagerScannerItem *pItem);
JobView RearTransferBufferView(const CScannerManagerScannerItem *pItem);
// Plane 0 to 2 of the de-IR buffer.
JobView IRPlaneView(const CScannerManagerScannerItem *pItem, uint32_t plane);

// The pipes one worker thread reads and writes. Every read and write goes
// through here; the first one that fails breaks the thread: -2023 is
// recorded and each packet output gets a status report and the job's last
// packet. After that the thread only drains its input to the job's last
// packet (Drain), writing nothing more.
class WorkerPipes {
public:
    // packetOutputs: the outputs that carry packets (a bare-byte rear pipe
    // gets no packets).
    WorkerPipes(CScannerManagerScannerItem *pItem, std::initializer_list<CExtPipe *> packetOutputs);

    bool Read(CExtPipe *in, uint32_t n, void *destination);
    bool ReadHeader(CExtPipe *in, PIPE_PACKET_HEADER *header);
    bool Write(CExtPipe *out, uint32_t n, const void *source);
    bool WriteHeader(CExtPipe *out, const PIPE_PACKET_HEADER &header);
    // Writes n zero bytes in pieces of at most piece bytes.
    bool WriteZeros(CExtPipe *out, uint64_t n, uint32_t piece);
    // Passes n payload bytes from in to each non-null output, through the
    // buffer in pieces that fit it.
    bool CopyPayload(CExtPipe *in, std::initializer_list<CExtPipe *> outputs, uint32_t n, JobView buffer);

    bool IsBroken() const { return m_broken; }
    // After a failed write: reads and drops packets from in until the job's
    // last packet, and with each image packet as many bytes from
    // pairedRearBytes (a bare-byte rear input). Returns at once when a read
    // fails.
    void Drain(CExtPipe *in, CExtPipe *pairedRearBytes = nullptr);

private:
    void Break();

    CScannerManagerScannerItem *m_item;
    CExtPipe *m_outputs[2] = {nullptr, nullptr};
    bool m_broken = false;
};
