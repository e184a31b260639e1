// The de-duplex thread (engine/DeDuplexThread.h).
#include "engine/DeDuplexThread.h"

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr uint32_t kShortFinalPair = 2;        // arrangement: the final pair may be short
constexpr uint32_t kShortPairInWholeBlock = 3; // ... and its front part fills a whole block

// Bytes of the payload the split of H bytes per side touches: 2H, and in
// arrangement 3 the rest of the block after a short final front part.
uint64_t SplitExtent(uint32_t half, uint32_t block, uint32_t arrangement, bool last)
{
    uint64_t extent = 2 * static_cast<uint64_t>(half);
    if (last && arrangement == kShortPairInWholeBlock && half % block != 0)
        extent += block - half % block;
    return extent;
}

struct DeDuplexState {
    uint32_t segment;          // bytes of one side taken at a time
    uint32_t gap = 0;          // bytes between the short final front and rear parts
    bool imagesStopped = false; // a status report ended the image data of the job
    bool cancelled = false;    // blCancel at the last end-of-cycle packet
    int32_t previousType = PIPE_PACKET_EOP;
    // Bytes of a block pair that a packet ended inside, held for the
    // page's next packet: in arrangement 2 the next sheet's first packet
    // is the rest of the READ that ended a sheet, of any length.
    std::vector<uint8_t> pending;
};

class DeDuplex {
public:
    explicit DeDuplex(CScannerManagerScannerItem *pItem)
        : m_item(pItem),
          m_in(pItem->pFrontIOPipe),
          m_front(pItem->pFrontDeDuplexPipe),
          m_rear(pItem->pRearDeDuplexPipe),
          m_pipes(pItem, {pItem->pFrontDeDuplexPipe}),
          m_buffer(RearTransferBufferView(pItem)),
          m_block(pItem->dwDeMuxBlockSize),
          m_arrangement(pItem->dwDuplexMode),
          m_cancelAtStart(pItem->IsCancelled())
    {
        SCANPARAMETER_UNION device = {};
        pItem->pScanner->GetNewScanParameter(&device);
        m_unknownLength = device.Ver200.LineNum == kUnknownLength;
        m_state.segment = m_block;
    }

    void Run()
    {
        for (;;) {
            PIPE_PACKET_HEADER h;
            if (!m_pipes.ReadHeader(m_in, &h))
                break;
            bool ok;
            if (IsImagePacket(h)) {
                ok = SplitImagePacket(h);
            } else {
                bool jobEnd = false;
                ok = Forward(h, &jobEnd);
                if (ok && jobEnd)
                    return;
            }
            if (!ok)
                break;
            if (!IsPageTrailerPacket(h.type))
                m_state.previousType = h.type;
        }
        m_pipes.Drain(m_in);
    }

private:
    bool Forward(const PIPE_PACKET_HEADER &h, bool *jobEnd)
    {
        DbgPrintf(1, "DeMuxThread: Forward Packet (Type=%d)", h.type);
        if (!m_pipes.WriteHeader(m_front, h) || !m_pipes.CopyPayload(m_in, {m_front}, h.dwSize, m_buffer))
            return false;
        if (h.type == PIPE_PACKET_END_JOB) {
            m_state.cancelled = m_item->CancelAtCycleEnd(m_cancelAtStart);
            *jobEnd = h.blJobEnd != 0;
            return true;
        }
        if (h.type == PIPE_PACKET_EOP) {
            m_state.segment = m_block;
            m_state.pending.clear();
        }
        if (IsPageEndPacket(h.type) && m_state.previousType == PIPE_PACKET_IMAGE) {
            m_in->DecreasePageCount();
            m_front->IncreasePageCount();
        }
        return true;
    }

    // Replaces an image packet by a status report and drops the image data
    // of every later packet.
    bool StopImages(PIPE_PACKET_HEADER h, int32_t status)
    {
        DbgPrintf(1, "DeMuxThread: stop image data, status=%d", status);
        m_state.imagesStopped = true;
        h.dwSize = 0;
        h.dwEffectiveSize = 0;
        h.lStatusLong = status;
        return m_pipes.WriteHeader(m_front, h);
    }

    bool SplitImagePacket(PIPE_PACKET_HEADER h)
    {
        DbgPrintf(1, "DeMuxThread: Get Image Packet size=%u", h.dwSize);
        DbgPrintf(1, "DeMuxThread: Is Last Image Packet=%d", h.blLastImagePacket);
        DbgPrintf(1, "DeMuxThread: Effective size=%u", h.dwEffectiveSize);
        if (m_state.cancelled || m_state.imagesStopped)
            return m_pipes.Read(m_in, h.dwSize, nullptr);

        // The stream split here: the held bytes of the last pair, then this
        // packet's payload.
        const uint64_t held = m_state.pending.size();
        const uint64_t payload = held + h.dwSize;
        const uint64_t effective = held + std::min(h.dwEffectiveSize, h.dwSize);
        const bool last = h.blLastImagePacket != 0;
        const bool fits = m_buffer.data != nullptr && payload <= m_buffer.size;
        if (!m_pipes.Read(m_in, h.dwSize, fits ? m_buffer.data + held : nullptr))
            return false;
        if (m_block == 0)
            return StopImages(h, -QUIB_PARAMETER_CHECK_ERROR);
        if (!fits)
            return StopImages(h, kOversizedPacketStatus);
        if (held > 0)
            std::memcpy(m_buffer.data, m_state.pending.data(), static_cast<size_t>(held));
        // Before the page's last packet only whole pairs are split; the
        // rest waits for the next packet, or the sides would swap bytes.
        const uint64_t pair = 2 * static_cast<uint64_t>(m_block);
        const uint64_t split = last ? effective : effective / pair * pair;
        const uint32_t half = static_cast<uint32_t>(split / 2);
        const uint64_t extent = SplitExtent(half, m_block, m_arrangement, last);
        if (extent > m_buffer.size)
            return StopImages(h, kOversizedPacketStatus);
        m_state.pending.assign(m_buffer.data + split, m_buffer.data + (last ? split : effective));
        if (half == 0 && !last)
            return true;  // all of it waits: an empty packet would read as a status report
        // Bytes the layout reaches past the payload read as zeros.
        if (extent > payload)
            std::memset(m_buffer.data + payload, 0, static_cast<size_t>(extent - payload));
        if (m_unknownLength && !GrowPipeFor(m_rear, half))
            return StopImages(h, -QUIB_ALLOCATE_MEMORY_FAILED);

        h.dwSize = half;
        h.dwEffectiveSize = half;
        if (!m_pipes.WriteHeader(m_front, h))
            return false;
        const uint8_t *at = m_buffer.data;
        uint32_t remain = half;
        while (remain > 0) {
            uint32_t take;
            if (last && (m_arrangement == kShortFinalPair || m_arrangement == kShortPairInWholeBlock) &&
                remain < m_block) {
                take = remain;
                m_state.gap = m_arrangement == kShortPairInWholeBlock ? m_block - remain : 0;
                remain = 0;
            } else {
                // A remainder shorter than a block is split as a short pair.
                take = std::min(m_state.segment, remain);
                remain -= take;
            }
            if (!m_pipes.Write(m_front, take, at))
                return false;
            at += take + m_state.gap;
            if (!m_pipes.Write(m_rear, take, at))
                return false;
            at += take;
        }
        if (last) {
            m_state.segment = m_block;
            m_state.gap = 0;
            m_state.pending.clear();
        }
        return true;
    }

    CScannerManagerScannerItem *m_item;
    CExtPipe *m_in;
    CExtPipe *m_front;
    CExtPipe *m_rear;
    WorkerPipes m_pipes;
    JobView m_buffer;
    uint32_t m_block;
    uint32_t m_arrangement;
    const bool m_cancelAtStart;  // blCancel when the thread started
    bool m_unknownLength = false;
    DeDuplexState m_state;
};

}  // namespace

void RunDeDuplex(CScannerManagerScannerItem *pItem)
{
    const OutputsEndWithThread outputs({pItem->pFrontDeDuplexPipe, pItem->pRearDeDuplexPipe});
    DeDuplex(pItem).Run();
}

void *DeDuplexThread(void *pItem)
{
    RunWorkerThread(pItem, RunDeDuplex);
}
