// The image-process thread (engine/ImageProcessThread.h).
//
// Index: stage dumps (StageDumper), one packet of a side's stream
// (PassPacket: the simplex loop and each side of the packet-framed duplex
// loop), the duplex loop with a bare-byte rear side, the IR/UV loop, the
// thread entry.
//
// Page counts: an end of page or end of file that closes a page's image
// data moves one page count from the input pipe to the output pipe (the
// page information and MICR packets between them do not count); in the
// IR/UV loop the count moves at each cycle end (an end-of-cycle packet
// right after an end of page).
#include "engine/ImageProcessThread.h"

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "engine/SpecialIrUvMode.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/ImageProcess.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <cstdio>

namespace {

enum class DumpSide { kSimplex, kFront, kRear };

// Per-stage dumps of a chain's output: "<serial>-IPRaw<stage>-<page>.raw"
// (IPRawFront, IPRawRear in the duplex loop), and
// "<serial>-IPRawNome-<page>.raw" for pages passed on unprocessed.
class StageDumper {
public:
    explicit StageDumper(const CScannerManagerScannerItem *pItem) : m_serial(pItem), m_on(RawDumpsOn()) {}

    // A new page: its old files go (the pass-through file for a chain
    // without stages).
    void StartPage(const CImageProcess *chain, DumpSide side, uint32_t page) const
    {
        if (!m_on)
            return;
        char name[kDumpNameSize];
        const uint32_t stages = chain ? chain->GetStageCount() : 0;
        if (stages == 0) {
            PassThroughName(name, page);
            DeleteDebugRawFile(name);
        }
        for (uint32_t i = 0; i < stages; ++i) {
            StageName(name, side, i, page);
            DeleteDebugRawFile(name);
        }
    }

    void AppendStages(const CImageProcess *chain, DumpSide side, uint32_t page) const
    {
        if (!m_on || chain == nullptr)
            return;
        char name[kDumpNameSize];
        for (uint32_t i = 0; i < chain->GetStageCount(); ++i) {
            uint32_t length = 0;
            const uint8_t *data = nullptr;
            if (chain->GetStageResult(i, &length, &data) && length > 0) {
                StageName(name, side, i, page);
                AppendDebugRawFile(name, data, length);
            }
        }
    }

    void AppendPassThrough(uint32_t page, const uint8_t *data, uint32_t length) const
    {
        if (!m_on)
            return;
        char name[kDumpNameSize];
        PassThroughName(name, page);
        AppendDebugRawFile(name, data, length);
    }

private:
    void StageName(char (&name)[kDumpNameSize], DumpSide side, uint32_t stage, uint32_t page) const
    {
        switch (side) {
        case DumpSide::kSimplex:
            std::snprintf(name, sizeof name, "%s-IPRaw%02u-%03u.raw", m_serial.text, stage, page);
            break;
        case DumpSide::kFront:
            std::snprintf(name, sizeof name, "%s-IPRawFront%02u-%03u.raw", m_serial.text, stage, page);
            break;
        case DumpSide::kRear:
            std::snprintf(name, sizeof name, "%s-IPRawRear%02u-%03u.raw", m_serial.text, stage, page);
            break;
        }
    }

    void PassThroughName(char (&name)[kDumpNameSize], uint32_t page) const
    {
        std::snprintf(name, sizeof name, "%s-IPRawNome-%03u.raw", m_serial.text, page);
    }

    DumpSerial m_serial;
    bool m_on;
};

// Runs a block through a chain; a missing chain passes it unchanged.
bool RunChain(CImageProcess *chain, const uint8_t *data, uint32_t length, const uint8_t **output,
              uint32_t *outputLength)
{
    if (chain == nullptr) {
        *output = data;
        *outputLength = length;
        return true;
    }
    DbgPrintf(1, "ImageProcessThread : Process start");
    const bool ok = chain->Process(data, length, output, outputLength);
    DbgPrintf(1, "ImageProcessThread : Process end");
    return ok;
}

int32_t ChainError(const CImageProcess *chain)
{
    const int32_t error = chain ? chain->GetLastError() : 0;
    return error != 0 ? error : -QUIB_UNKNOW_ERROR;
}

// State a loop keeps for the whole job.
struct LoopContext {
    CScannerManagerScannerItem *item;
    WorkerPipes &pipes;
    const StageDumper &dumps;
    JobView buffer;          // pImageBuffer
    bool keepCancel;         // drop image data after a cancel (simplex and IR/UV loops)
    bool error = false;      // a chain failed: image data is dropped for the rest of the job
    bool cancelled = false;  // blCancel at the last end-of-cycle packet
    bool cancelAtStart = false;  // blCancel when the thread started
};

// One side's packet stream.
struct SideStream {
    CExtPipe *in;
    CExtPipe *out;
    CImageProcess *chain;
    DumpSide dumpSide;
    bool countPages;   // page numbers in dump names (the duplex loop keeps 0)
    bool growOutput;   // the output grows past its maximum rather than block
    bool pageEndMovesCount = true;  // the IR/UV loop moves page counts at cycle ends instead
    uint32_t page = 0;
    int32_t previousType = PIPE_PACKET_EOP;
};

bool WriteToSide(LoopContext &ctx, const SideStream &side, uint32_t n, const void *data)
{
    if (side.growOutput)
        GrowPipeFor(side.out, n);  // when it cannot grow, the write waits for room
    return ctx.pipes.Write(side.out, n, data);
}

// Reads an image payload into the loop's buffer. False when the pipe
// broke; *fits is false (and the payload dropped) when it is larger than
// the buffer.
bool ReadImagePayload(LoopContext &ctx, CExtPipe *in, uint32_t n, bool *fits)
{
    *fits = ctx.buffer.data != nullptr && n <= ctx.buffer.size;
    return ctx.pipes.Read(in, n, *fits ? ctx.buffer.data : nullptr);
}

// The status report that replaces a packet whose chain failed.
bool ReportChainFailure(LoopContext &ctx, const SideStream &side, PIPE_PACKET_HEADER h, int32_t status)
{
    DbgPrintf(1, "ImageProcessThread : Process fail, status=%d", status);
    ctx.error = true;
    h.dwSize = 0;
    h.lStatusLong = status;
    return ctx.pipes.WriteHeader(side.out, h);
}

// An image packet of a side: processed through the side's chain and
// written with the output length (added to *written).
bool ProcessImagePacket(LoopContext &ctx, SideStream &side, PIPE_PACKET_HEADER h, uint64_t *written = nullptr)
{
    if (side.previousType != PIPE_PACKET_IMAGE) {
        if (side.chain)
            side.chain->Reset();
        if (side.countPages)
            ++side.page;
        ctx.dumps.StartPage(side.chain, side.dumpSide, side.page);
    }
    DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%u", h.dwSize);
    if (ctx.error || ctx.cancelled)
        return ctx.pipes.Read(side.in, h.dwSize, nullptr);

    bool fits = false;
    if (!ReadImagePayload(ctx, side.in, h.dwSize, &fits))
        return false;
    if (!fits)
        return ReportChainFailure(ctx, side, h, kOversizedPacketStatus);
    const uint8_t *output = nullptr;
    uint32_t outputLength = 0;
    if (!RunChain(side.chain, ctx.buffer.data, h.dwSize, &output, &outputLength))
        return ReportChainFailure(ctx, side, h, ChainError(side.chain));
    ctx.dumps.AppendStages(side.chain, side.dumpSide, side.page);
    if (written)
        *written += outputLength;
    h.dwSize = outputLength;
    return WriteToSide(ctx, side, sizeof h, &h) && WriteToSide(ctx, side, outputLength, output);
}

enum class Passed { kPacket, kCycleEnd, kJobEnd, kBroken };

// Any other packet: passed on with its payload.
Passed ForwardPacket(LoopContext &ctx, SideStream &side, const PIPE_PACKET_HEADER &h)
{
    DbgPrintf(1, "ImageProcessThread: Forward Packet (Type=%d)", h.type);
    if (!WriteToSide(ctx, side, sizeof h, &h))
        return Passed::kBroken;
    if (!ctx.pipes.CopyPayload(side.in, {side.out}, h.dwSize, ctx.buffer))
        return Passed::kBroken;
    if (h.type == PIPE_PACKET_END_JOB) {
        if (ctx.keepCancel)
            ctx.cancelled = ctx.item->CancelAtCycleEnd(ctx.cancelAtStart);
        return h.blJobEnd ? Passed::kJobEnd : Passed::kCycleEnd;
    }
    if (side.pageEndMovesCount && IsPageEndPacket(h.type) && side.previousType == PIPE_PACKET_IMAGE) {
        side.in->DecreasePageCount();
        side.out->IncreasePageCount();
    }
    return Passed::kPacket;
}

// Reads and handles one packet of a side's stream.
Passed PassPacket(LoopContext &ctx, SideStream &side)
{
    PIPE_PACKET_HEADER h;
    if (!ctx.pipes.ReadHeader(side.in, &h))
        return Passed::kBroken;
    Passed passed = Passed::kPacket;
    if (IsImagePacket(h)) {
        if (!ProcessImagePacket(ctx, side, h))
            passed = Passed::kBroken;
    } else {
        passed = ForwardPacket(ctx, side, h);
    }
    if (!IsPageTrailerPacket(h.type))
        side.previousType = h.type;
    return passed;
}

// The duplex loop for a rear side that comes in packets: a cycle of the
// front stream, then a cycle of the rear stream, until both have passed on
// the job's last packet.
void DuplexBySides(CScannerManagerScannerItem *pItem, LoopContext &ctx)
{
    SideStream sides[2] = {
        {pItem->pFrontIPInputPipe, pItem->pFrontIPOutputPipe, pItem->pFrontImageProcess, DumpSide::kFront,
         false, false},
        {pItem->pRearIPInputPipe, pItem->pRearIPOutputPipe, pItem->pRearImageProcess, DumpSide::kRear, false,
         true},
    };
    bool ended[2] = {false, false};
    while (!ended[0] || !ended[1]) {
        for (int s = 0; s < 2; ++s) {
            while (!ended[s]) {
                const Passed passed = PassPacket(ctx, sides[s]);
                if (passed == Passed::kBroken) {
                    for (int d = 0; d < 2; ++d) {
                        if (!ended[d])
                            ctx.pipes.Drain(sides[d].in);
                    }
                    return;
                }
                if (passed == Passed::kJobEnd)
                    ended[s] = true;
                if (passed != Passed::kPacket)
                    break;
            }
        }
    }
}

// The duplex loop for a bare-byte rear side: each front image packet of n
// bytes has n rear bytes; both go through their chains, the rear result
// into the rear output as bytes. At a page's last image packet the shorter
// side gets zeros so both sides end the page equally long.
void DuplexWithRearBytes(CScannerManagerScannerItem *pItem, LoopContext &ctx)
{
    CExtPipe *frontIn = pItem->pFrontIPInputPipe;
    CExtPipe *rearIn = pItem->pRearIPInputPipe;
    SideStream front = {frontIn, pItem->pFrontIPOutputPipe, pItem->pFrontImageProcess, DumpSide::kFront,
                        false, false};
    SideStream rear = {rearIn, pItem->pRearIPOutputPipe, pItem->pRearImageProcess, DumpSide::kRear, false,
                       true};
    uint64_t frontTotal = 0;
    uint64_t rearTotal = 0;
    int32_t previousType = PIPE_PACKET_EOP;

    for (;;) {
        PIPE_PACKET_HEADER h;
        if (!ctx.pipes.ReadHeader(frontIn, &h)) {
            ctx.pipes.Drain(frontIn, rearIn);
            return;
        }
        bool ok = true;
        if (IsImagePacket(h)) {
            const uint32_t n = h.dwSize;
            if (previousType != PIPE_PACKET_IMAGE) {
                for (SideStream *side : {&rear, &front}) {
                    if (side->chain)
                        side->chain->Reset();
                    ctx.dumps.StartPage(side->chain, side->dumpSide, 0);
                }
            }
            DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%u", n);
            if (ctx.error) {
                ok = ctx.pipes.Read(rearIn, n, nullptr) && ctx.pipes.Read(frontIn, n, nullptr);
            } else {
                bool fits = false;
                const uint8_t *output = nullptr;
                uint32_t outputLength = 0;
                ok = ReadImagePayload(ctx, rearIn, n, &fits);
                if (ok && (!fits || !RunChain(rear.chain, ctx.buffer.data, n, &output, &outputLength))) {
                    ok = ReportChainFailure(ctx, front, h, fits ? ChainError(rear.chain) : kOversizedPacketStatus) &&
                         ctx.pipes.Read(frontIn, n, nullptr);
                } else if (ok) {
                    ctx.dumps.AppendStages(rear.chain, DumpSide::kRear, 0);
                    rearTotal += outputLength;
                    ok = WriteToSide(ctx, rear, outputLength, output) && ReadImagePayload(ctx, frontIn, n, &fits);
                    if (ok && (!fits || !RunChain(front.chain, ctx.buffer.data, n, &output, &outputLength))) {
                        ok = ReportChainFailure(ctx, front, h,
                                                fits ? ChainError(front.chain) : kOversizedPacketStatus);
                    } else if (ok) {
                        ctx.dumps.AppendStages(front.chain, DumpSide::kFront, 0);
                        frontTotal += outputLength;
                        uint64_t frontZeros = 0;
                        uint64_t rearZeros = 0;
                        if (h.blLastImagePacket && frontTotal != rearTotal) {
                            if (rearTotal > frontTotal)
                                frontZeros = rearTotal - frontTotal;
                            else
                                rearZeros = frontTotal - rearTotal;
                        }
                        h.dwSize = static_cast<uint32_t>(outputLength + frontZeros);
                        ok = ctx.pipes.WriteHeader(front.out, h) &&
                             ctx.pipes.Write(front.out, outputLength, output) &&
                             ctx.pipes.WriteZeros(front.out, frontZeros, pItem->dwTransferSize);
                        if (ok && rearZeros > 0) {
                            GrowPipeFor(rear.out, static_cast<uint32_t>(rearZeros));
                            ok = ctx.pipes.WriteZeros(rear.out, rearZeros, pItem->dwTransferSize);
                        }
                    }
                }
            }
        } else {
            front.previousType = previousType;
            const Passed passed = ForwardPacket(ctx, front, h);
            if (passed == Passed::kJobEnd)
                return;
            ok = passed != Passed::kBroken;
            if (ok && h.type == PIPE_PACKET_EOP) {
                for (SideStream *side : {&rear, &front}) {
                    if (side->chain)
                        side->chain->Reset();
                }
                frontTotal = 0;
                rearTotal = 0;
            }
        }
        if (!ok) {
            ctx.pipes.Drain(frontIn, rearIn);
            return;
        }
        if (!IsPageTrailerPacket(h.type))
            previousType = h.type;
    }
}

// The next image state of the IR/UV loop after a cycle end: 0 normal
// page, 1 IR (or UV) page, 2 UV page.
uint32_t NextIRUVState(bool special, bool uvPlane, uint32_t pagesCounted)
{
    if (special)
        return uvPlane && pagesCounted % 2 == 1 ? 2 : 1;
    return uvPlane ? pagesCounted % 3 : pagesCounted % 2;
}

// The page information of an IR/UV page describes what the chain made of
// it in the application's format.
void RewriteIRUVPageInfo(PIPE_PAGE_INFO *info, const SCANPARAMETER_VER200 &ap, uint64_t total)
{
    const uint32_t pixels = ap.PixelNum;
    const uint32_t bytesPerLine = ap.BytesPerLine;
    const uint32_t bits = ap.BitsPerPixel;
    info->dwWidth = pixels;
    info->dwHeight = pixels != 0 ? static_cast<uint32_t>(total / pixels) : 0;
    info->dwImageSize = static_cast<uint32_t>(total);
    info->dwBytesPerLine = bits >= 8 && bits <= 15 ? bytesPerLine : bytesPerLine / 3;
    info->dwModeBits = 0x400;
}

}  // namespace

void ImageProcessingThread_Simplex(CScannerManagerScannerItem *pItem)
{
    WorkerPipes pipes(pItem, {pItem->pFrontIPOutputPipe});
    const StageDumper dumps(pItem);
    LoopContext ctx{pItem, pipes, dumps, ImageBufferView(pItem), true};
    ctx.cancelAtStart = pItem->IsCancelled();
    SideStream side = {pItem->pFrontIPInputPipe, pItem->pFrontIPOutputPipe, pItem->pFrontImageProcess,
                       DumpSide::kSimplex, true, false};
    for (;;) {
        const Passed passed = PassPacket(ctx, side);
        if (passed == Passed::kJobEnd)
            return;
        if (passed == Passed::kBroken) {
            pipes.Drain(side.in);
            return;
        }
    }
}

void ImageProcessingThread_Duplex(CScannerManagerScannerItem *pItem)
{
    const bool rearInPackets = pItem->blEOFDuplexRearPipe || pItem->bTwoSideRead;
    WorkerPipes pipes(pItem, {pItem->pFrontIPOutputPipe, rearInPackets ? pItem->pRearIPOutputPipe : nullptr});
    const StageDumper dumps(pItem);
    LoopContext ctx{pItem, pipes, dumps, ImageBufferView(pItem), false};
    if (rearInPackets)
        DuplexBySides(pItem, ctx);
    else
        DuplexWithRearBytes(pItem, ctx);
}

void ImageProcessingThread_SimplexWithIRUV(CScannerManagerScannerItem *pItem)
{
    CExtPipe *in = pItem->pFrontIPInputPipe;
    CExtPipe *out = pItem->pFrontIPOutputPipe;
    WorkerPipes pipes(pItem, {out});
    const StageDumper dumps(pItem);
    LoopContext ctx{pItem, pipes, dumps, ImageBufferView(pItem), true};
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);

    const bool special = IsSpecialIRUVMode(pItem);
    uint32_t state = special ? 1 : 0;
    DbgPrintf(1, "ImageProcessThread : Image state=%u", state);
    int32_t previousType = PIPE_PACKET_END_JOB;
    uint32_t page = 0;
    uint64_t total = 0;
    SideStream side = {in, out, nullptr, DumpSide::kSimplex, false, false};
    side.pageEndMovesCount = false;

    for (;;) {
        PIPE_PACKET_HEADER h;
        if (!pipes.ReadHeader(in, &h)) {
            pipes.Drain(in);
            return;
        }
        bool ok = true;
        side.chain = state == 0 ? pItem->pFrontImageProcess : pItem->pIRUVImageProcess;
        if (IsImagePacket(h)) {
            if (previousType != PIPE_PACKET_IMAGE) {
                ++page;
                total = 0;
            }
            if (side.chain == nullptr) {
                if (previousType != PIPE_PACKET_IMAGE)
                    dumps.StartPage(nullptr, DumpSide::kSimplex, page);
                DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%u", h.dwSize);
                if (ctx.error || ctx.cancelled) {
                    ok = pipes.Read(in, h.dwSize, nullptr);
                } else {
                    DbgPrintf(1, "ImageProcessThread : No need process, pass data.");
                    bool fits = false;
                    ok = ReadImagePayload(ctx, in, h.dwSize, &fits);
                    if (ok && !fits) {
                        ok = ReportChainFailure(ctx, side, h, kOversizedPacketStatus);
                    } else if (ok) {
                        dumps.AppendPassThrough(page, ctx.buffer.data, h.dwSize);
                        ok = pipes.WriteHeader(out, h) && pipes.Write(out, h.dwSize, ctx.buffer.data);
                    }
                }
            } else {
                // The page was counted above; the side resets its chain and
                // dumps at the page's first packet.
                side.page = page;
                side.previousType = previousType;
                ok = ProcessImagePacket(ctx, side, h, &total);
            }
        } else if (h.type == PIPE_PACKET_PAGE_INFO && h.dwSize == sizeof(PIPE_PAGE_INFO)) {
            DbgPrintf(1, "ImageProcessThread: Forward Packet (Type=%d)", h.type);
            PIPE_PAGE_INFO info;
            ok = pipes.WriteHeader(out, h) && pipes.Read(in, sizeof info, &info);
            if (ok) {
                RewriteIRUVPageInfo(&info, ap.Ver200, total);
                ok = pipes.Write(out, sizeof info, &info);
            }
            state = 1;
        } else {
            side.previousType = previousType;
            const Passed passed = ForwardPacket(ctx, side, h);
            if (passed == Passed::kJobEnd)
                return;
            ok = passed != Passed::kBroken;
            if (ok && h.type == PIPE_PACKET_END_JOB && previousType == PIPE_PACKET_EOP) {
                in->DecreasePageCount();
                out->IncreasePageCount();
                state = NextIRUVState(special, pItem->blUVPlane, page);
                DbgPrintf(1, "ImageProcessThread : Image state=%u", state);
            }
        }
        if (!ok) {
            pipes.Drain(in);
            return;
        }
        previousType = h.type;
    }
}

namespace {

void ImageProcessingLoop(CScannerManagerScannerItem *pItem)
{
    const OutputsEndWithThread outputs({pItem->pFrontIPOutputPipe, pItem->pRearIPOutputPipe});
    if (kHasIrUvPlanes && pItem->blIRUV)
        ImageProcessingThread_SimplexWithIRUV(pItem);
    else if (pItem->blRearPage)
        ImageProcessingThread_Duplex(pItem);
    else
        ImageProcessingThread_Simplex(pItem);
}

}  // namespace

void *ImageProcesingThread(void *pItem)
{
    RunWorkerThread(pItem, ImageProcessingLoop);
}
