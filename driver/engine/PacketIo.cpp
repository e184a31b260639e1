// Packet helpers of the read-out and the worker threads (engine/PacketIo.h).
#include "engine/PacketIo.h"

#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <algorithm>
#include <cstring>

HeaderRead ReadPacketHeader(CExtPipe *pipe, PIPE_PACKET_HEADER *header, bool mayWait)
{
    uint8_t *bytes = reinterpret_cast<uint8_t *>(header);
    // blNoWaitRead is cleared after the read whatever its outcome, so later reads on the pipe wait
    // again.
    if (!mayWait)
        pipe->blNoWaitRead = 1;
    const bool ok = pipe->Read(sizeof *header, bytes);
    pipe->blNoWaitRead = 0;
    if (ok)
        return HeaderRead::kOk;
    // A broken pipe is checked first; a writer still running means only that no whole header is
    // there yet.
    if (pipe->IsBroken())
        return HeaderRead::kBroken;
    if (!pipe->IsWriterEnded())
        return HeaderRead::kNoPacket;
    // What the pipe holds now is all it will hold, a header written just
    // before its writer ended included: this read cannot wait.
    if (pipe->Read(sizeof *header, bytes))
        return HeaderRead::kOk;
    return pipe->IsBroken() ? HeaderRead::kBroken : HeaderRead::kWriterEnded;
}

void RecordBrokenPipe(CScannerManagerScannerItem *pItem)
{
    int32_t none = 0;
    // The exchange from 0 stores the code only while no status is recorded, so when several
    // threads fail the first recorded error stays.
    if (pItem->lStatus.compare_exchange_strong(none, kBrokenPipeStatus))
        DbgPrintf(1, "Pipe broken: job ends with %d", kBrokenPipeStatus);
}

void RecordPageCutByJobEnd(CScannerManagerScannerItem *pItem)
{
    // A cancelled job reports the cut page with -2010; any other early end with -2023.
    const int32_t status = pItem->IsCancelled() ? kCancelledPageStatus : kBrokenPipeStatus;
    int32_t none = 0;
    if (pItem->lStatus.compare_exchange_strong(none, status))
        DbgPrintf(1, "The job ended before the page: page ends with %d", status);
}

OutputsEndWithThread::OutputsEndWithThread(std::initializer_list<CExtPipe *> outputs)
{
    int i = 0;
    for (CExtPipe *pipe : outputs) {
        // Only the first kMaxOutputs non-null pipes are kept; a further one would not be marked
        // ended.
        if (pipe != nullptr && i < kMaxOutputs)
            m_outputs[i++] = pipe;
    }
}

OutputsEndWithThread::~OutputsEndWithThread()
{
    // As a destructor this runs on every way out of the thread's scope, an early return included.
    for (CExtPipe *pipe : m_outputs) {
        if (pipe != nullptr)
            pipe->MarkWriterEnded();
    }
}

bool GrowPipeFor(CExtPipe *pipe, uint32_t n)
{
    // Each EnlargeBuffer call adds room and the loop repeats until n bytes fit, so one call may
    // add several blocks; the first failed enlargement returns false.
    while (pipe->IsBufferFull(n)) {
        if (!pipe->EnlargeBuffer(n))
            return false;
    }
    return true;
}

void RunWorkerThread(void *pItem, void (*loop)(CScannerManagerScannerItem *))
{
    DbgNewThread(GetCurrentKwThreadId());
    loop(static_cast<CScannerManagerScannerItem *>(pItem));
    DbgDelThread(GetCurrentKwThreadId());
    ExitKwThread();
}

namespace {

JobView View(uint8_t *base, uint32_t offsetUnits, uint32_t units, uint32_t transferSize)
{
    if (base == nullptr)
        return {nullptr, 0};
    // Offset and size are in transfer units, widened to 64 bits before multiplying: plane 2 with a
    // 65536-byte unit starts 131072 bytes into the buffer and holds 65536.
    return {base + static_cast<uint64_t>(offsetUnits) * transferSize,
            static_cast<uint64_t>(units) * transferSize};
}

}  // namespace

JobView ImageBufferView(const CScannerManagerScannerItem *pItem)
{
    if (pItem->pImageBuffer == nullptr)
        return {nullptr, 0};
    // The size is kImageUnits times the unit, e.g. 8 × 65536 = 524288 bytes.
    return {pItem->pImageBuffer, static_cast<uint64_t>(JobBufferLayout::kImageUnits) * pItem->dwTransferSize};
}

JobView RearTransferBufferView(const CScannerManagerScannerItem *pItem)
{
    if (pItem->pRearTransferBuffer == nullptr)
        return {nullptr, 0};
    return {pItem->pRearTransferBuffer,
            static_cast<uint64_t>(JobBufferLayout::kRearTransferUnits) * pItem->dwTransferSize};
}

JobView IRPlaneView(const CScannerManagerScannerItem *pItem, uint32_t plane)
{
    return View(pItem->pIRBuffer, plane, 1, pItem->dwTransferSize);
}

WorkerPipes::WorkerPipes(CScannerManagerScannerItem *pItem, std::initializer_list<CExtPipe *> packetOutputs)
    : m_item(pItem)
{
    size_t i = 0;
    for (CExtPipe *out : packetOutputs) {
        // At most two outputs are kept, nulls and repeats skipped, so Break writes each pipe only
        // once.
        if (i < 2 && out != nullptr && std::find(m_outputs, m_outputs + i, out) == m_outputs + i)
            m_outputs[i++] = out;
    }
}

void WorkerPipes::Break()
{
    // Only the first failure records the status and writes the reports; later ones just return
    // false.
    if (m_broken)
        return;
    m_broken = true;
    RecordBrokenPipe(m_item);
    PIPE_PACKET_HEADER report = {};
    report.type = PIPE_PACKET_IMAGE;
    report.lStatusLong = kBrokenPipeStatus;
    PIPE_PACKET_HEADER last = {};
    last.type = PIPE_PACKET_END_JOB;
    last.lStatusLong = kBrokenPipeStatus;
    last.blJobEnd = 1;
    for (CExtPipe *out : m_outputs) {
        // The broken pipe itself answers false at once.
        if (out != nullptr && out->Write(sizeof report, reinterpret_cast<const uint8_t *>(&report)))
            out->Write(sizeof last, reinterpret_cast<const uint8_t *>(&last));
    }
}

bool WorkerPipes::Read(CExtPipe *in, uint32_t n, void *destination)
{
    if (in->Read(n, static_cast<uint8_t *>(destination)))
        return true;
    Break();
    return false;
}

bool WorkerPipes::ReadHeader(CExtPipe *in, PIPE_PACKET_HEADER *header)
{
    return Read(in, sizeof *header, header);
}

bool WorkerPipes::Write(CExtPipe *out, uint32_t n, const void *source)
{
    // Once broken, no write reaches any pipe, which keeps the job's last packet the last thing
    // each output got.
    if (m_broken)
        return false;
    if (out->Write(n, static_cast<const uint8_t *>(source)))
        return true;
    Break();
    return false;
}

bool WorkerPipes::WriteHeader(CExtPipe *out, const PIPE_PACKET_HEADER &header)
{
    return Write(out, sizeof header, &header);
}

bool WorkerPipes::WriteZeros(CExtPipe *out, uint64_t n, uint32_t piece)
{
    static const uint8_t kZeros[64 * 1024] = {};
    // The step is piece clamped to 1..65536, so a piece of 0 still progresses; n = 150000 with
    // piece 1048576 writes 65536, 65536, then 18928 bytes.
    const uint32_t step = std::max<uint32_t>(1, std::min<uint32_t>(piece, sizeof kZeros));
    while (n > 0) {
        const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, step));
        if (!Write(out, k, kZeros))
            return false;
        n -= k;
    }
    return true;
}

bool WorkerPipes::CopyPayload(CExtPipe *in, std::initializer_list<CExtPipe *> outputs, uint32_t n,
                              JobView buffer)
{
    bool anyOutput = false;
    for (CExtPipe *out : outputs)
        anyOutput = anyOutput || out != nullptr;
    // With no output or no buffer the n payload bytes are read with a null destination, the same
    // way Drain skips payloads.
    if (!anyOutput || buffer.data == nullptr || buffer.size == 0)
        return Read(in, n, nullptr);
    while (n > 0) {
        // Each piece is at most the buffer's size, read once and then written to every non-null
        // output in turn; the first failed read or write stops the copy.
        const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, buffer.size));
        if (!Read(in, k, buffer.data))
            return false;
        for (CExtPipe *out : outputs) {
            if (out != nullptr && !Write(out, k, buffer.data))
                return false;
        }
        n -= k;
    }
    return true;
}

void WorkerPipes::Drain(CExtPipe *in, CExtPipe *pairedRearBytes)
{
    DbgPrintf(1, "Pipe broken: drain input to the job's end");
    PIPE_PACKET_HEADER header;
    // Drain reads the pipe directly, not through Read, so a failure here does not call Break
    // again; it stops at the job's last packet or at the first failed read.
    while (in->Read(sizeof header, reinterpret_cast<uint8_t *>(&header))) {
        // An end-of-job packet without blJobEnd is skipped like any other packet.
        if (header.type == PIPE_PACKET_END_JOB && header.blJobEnd)
            return;
        if (!in->Read(header.dwSize, nullptr))
            return;
        // A rear pipe that broke has nothing more to give.
        if (pairedRearBytes != nullptr && IsImagePacket(header) && !pairedRearBytes->Read(header.dwSize, nullptr))
            pairedRearBytes = nullptr;
    }
}
