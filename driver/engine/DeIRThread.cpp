// The de-IR thread (engine/DeIRThread.h).
//
// Image state 0 is a sheet's normal + IR page, 1 a UV page (class 10 only,
// where the state turns over at every cycle end). At the end-of-cycle
// packet of a normal + IR page the normal output gets a copy of it (feeder
// status "paper", not the job's end), then the held IR page and the packet
// as it came.
#include "engine/DeIRThread.h"

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kModeBitsColour24 = 0x80;
constexpr uint32_t kModeBitsGrey8 = 0x10;
constexpr uint32_t kModeBitsIR = 0x400;
constexpr uint32_t kStateNormalAndIR = 0;
constexpr uint32_t kStateUV = 1;

// Splits whole line groups: the first P bytes of a group are the IR line,
// the next b planes of P bytes become one line of b-sample pixels.
void SplitGroups(const uint8_t *raw, uint32_t groups, uint32_t pixels, uint32_t planes, uint8_t *normal,
                 uint8_t *ir)
{
    const size_t groupBytes = static_cast<size_t>(planes + 1) * pixels;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint8_t *group = raw + g * groupBytes;
        std::memcpy(ir + static_cast<size_t>(g) * pixels, group, pixels);
        uint8_t *line = normal + static_cast<size_t>(g) * planes * pixels;
        if (planes == 1) {
            std::memcpy(line, group + pixels, pixels);
            continue;
        }
        for (uint32_t x = 0; x < pixels; ++x) {
            for (uint32_t k = 0; k < planes; ++k)
                line[static_cast<size_t>(x) * planes + k] = group[static_cast<size_t>(k + 1) * pixels + x];
        }
    }
}

class DeIR {
public:
    explicit DeIR(CScannerManagerScannerItem *pItem)
        : m_item(pItem),
          m_in(pItem->pFrontIOPipe),
          m_normal(pItem->pDeIRNormalPipe),
          m_uv(pItem->pDeIRUVPipe),
          m_hold(pItem->pDeIRPipe),
          m_pipes(pItem, {pItem->pDeIRNormalPipe, pItem->pDeIRUVPipe}),
          m_raw(IRPlaneView(pItem, 0)),
          m_normalPlane(IRPlaneView(pItem, 1)),
          m_irPlane(IRPlaneView(pItem, 2)),
          m_passBuffer(RearTransferBufferView(pItem)),
          m_serial(pItem),
          m_special(IsSpecialIRUVMode(pItem))
    {
        SCANPARAMETER_UNION device = {};
        pItem->pScanner->GetNewScanParameter(&device);
        m_pixels = device.Ver200.PixelNum;
        m_deviceBits = device.Ver200.BitsPerPixel;
        m_deviceMode = device.Ver200.ScanMode;
        m_planes = m_deviceBits / 8;
    }

    void Run()
    {
        for (;;) {
            PIPE_PACKET_HEADER h;
            if (!m_pipes.ReadHeader(m_in, &h))
                break;
            const bool cycleEnd = h.type == PIPE_PACKET_END_JOB && m_previousType == PIPE_PACKET_EOP;
            DbgPrintf(1, m_state == kStateNormalAndIR ? "DeIRThread: Image = Normal + IR" : "DeIRThread: Image = UV");
            bool jobEnd = false;
            const bool ok = IsImagePacket(h) ? Image(h) : Forward(h, &jobEnd);
            if (!ok)
                break;
            if (jobEnd)
                return;
            if (cycleEnd) {
                m_in->DecreasePageCount();
                if (m_state == kStateNormalAndIR) {
                    m_normal->IncreasePageCount();  // the normal page
                    if (!m_special)
                        m_normal->IncreasePageCount();  // and the IR page
                } else {
                    m_uv->IncreasePageCount();
                }
                if (m_item->blUVPlane)
                    m_state = m_state == kStateNormalAndIR ? kStateUV : kStateNormalAndIR;
            }
            m_previousType = h.type;
        }
        m_pipes.Drain(m_in);
    }

private:
    void DumpName(char (&name)[kDumpNameSize], const char *kind) const
    {
        std::snprintf(name, sizeof name, "%s-DeIRRaw%03u_%s.raw", m_serial.text, m_page, kind);
    }

    void Dump(const char *kind, const uint8_t *data, uint32_t length) const
    {
        if (!RawDumpsOn())
            return;
        char name[kDumpNameSize];
        DumpName(name, kind);
        AppendDebugRawFile(name, data, length);
    }

    // The hold pipe as the destination of n more bytes, or none once it has
    // stopped. This thread also reads it, so it grows rather than block;
    // when it cannot, the normal output reports -2006 and the hold takes
    // nothing more.
    CExtPipe *Hold(uint64_t n)
    {
        if (m_holdStopped)
            return nullptr;
        if (n <= UINT32_MAX && GrowPipeFor(m_hold, static_cast<uint32_t>(n)))
            return m_hold;
        m_holdStopped = true;
        PIPE_PACKET_HEADER report = {};
        report.type = PIPE_PACKET_IMAGE;
        report.lStatusLong = -QUIB_ALLOCATE_MEMORY_FAILED;
        DbgPrintf(1, "DeIRThread: hold pipe cannot grow, status=%d", report.lStatusLong);
        m_pipes.WriteHeader(m_normal, report);
        return nullptr;
    }

    bool WriteToHold(const PIPE_PACKET_HEADER &h, const void *payload, uint32_t n)
    {
        CExtPipe *hold = Hold(sizeof h + static_cast<uint64_t>(n));
        if (hold == nullptr)
            return !m_pipes.IsBroken();
        return m_pipes.WriteHeader(hold, h) && m_pipes.Write(hold, n, payload);
    }

    bool Image(PIPE_PACKET_HEADER h)
    {
        if (m_previousType != PIPE_PACKET_IMAGE) {
            ++m_page;
            if (RawDumpsOn()) {
                char name[kDumpNameSize];
                for (const char *kind : {"Normal", "IR", "UV"}) {
                    DumpName(name, kind);
                    DeleteDebugRawFile(name);
                }
            }
        }
        DbgPrintf(1, "DeIRThread: Get Image Packet size=%u", h.dwSize);
        DbgPrintf(1, "DeIRThread: Effective size=%u", h.dwEffectiveSize);
        DbgPrintf(1, "DeIRThread: Is Last Image Packet=%d", h.blLastImagePacket);
        const bool fits = m_raw.data != nullptr && h.dwSize <= m_raw.size;
        if (m_cancelled || m_imagesStopped || !fits) {
            if (!m_pipes.Read(m_in, h.dwSize, nullptr))
                return false;
            if (fits || m_cancelled || m_imagesStopped)
                return true;
            m_imagesStopped = true;
            h.dwSize = 0;
            h.lStatusLong = kOversizedPacketStatus;
            return m_pipes.WriteHeader(m_normal, h);
        }
        if (!m_pipes.Read(m_in, h.dwSize, m_raw.data))
            return false;

        if (m_state == kStateUV) {
            Dump("UV", m_raw.data, h.dwSize);
            return m_pipes.WriteHeader(m_uv, h) && m_pipes.Write(m_uv, h.dwSize, m_raw.data);
        }

        const uint32_t parts = m_planes + 1;
        const uint64_t groupBytes = static_cast<uint64_t>(parts) * m_pixels;
        const uint32_t groups = groupBytes != 0 ? static_cast<uint32_t>(h.dwSize / groupBytes) : 0;
        PIPE_PACKET_HEADER normal = h;
        normal.dwSize = m_planes * (h.dwSize / parts);
        normal.dwEffectiveSize = m_planes * (h.dwEffectiveSize / parts);
        PIPE_PACKET_HEADER ir = h;
        ir.dwSize = h.dwSize / parts;
        ir.dwEffectiveSize = h.dwEffectiveSize / parts;
        SplitGroups(m_raw.data, groups, m_pixels, m_planes, m_normalPlane.data, m_irPlane.data);
        // A payload that is not whole groups: the sizes count its tail,
        // which reads as zeros.
        const size_t normalFilled = static_cast<size_t>(groups) * m_planes * m_pixels;
        const size_t irFilled = static_cast<size_t>(groups) * m_pixels;
        if (normal.dwSize > normalFilled)
            std::memset(m_normalPlane.data + normalFilled, 0, normal.dwSize - normalFilled);
        if (ir.dwSize > irFilled)
            std::memset(m_irPlane.data + irFilled, 0, ir.dwSize - irFilled);

        if (!m_special) {
            if (!m_pipes.WriteHeader(m_normal, normal) || !m_pipes.Write(m_normal, normal.dwSize, m_normalPlane.data))
                return false;
            Dump("Normal", m_normalPlane.data, normal.dwSize);
        }
        if (!WriteToHold(ir, m_irPlane.data, ir.dwSize))
            return false;
        Dump("IR", m_irPlane.data, ir.dwSize);
        return true;
    }

    // Page information of the normal page and of the IR page.
    void AdjustPageInfo(const PIPE_PAGE_INFO &read, PIPE_PAGE_INFO *normal, PIPE_PAGE_INFO *ir) const
    {
        const bool eightBit = m_deviceBits >= 8 && m_deviceBits <= 15;
        *normal = read;
        *ir = read;
        if (eightBit) {
            normal->dwImageSize = read.dwImageSize / 2;
            normal->dwBytesPerLine = read.dwBytesPerLine / 2;
            ir->dwImageSize = read.dwImageSize / 2;
            ir->dwBytesPerLine = read.dwBytesPerLine / 2;
        } else {
            normal->dwImageSize = read.dwImageSize / 4 * 3;
            normal->dwBytesPerLine = read.dwBytesPerLine / 4 * 3;
            ir->dwImageSize = read.dwImageSize / 4;
            ir->dwBytesPerLine = read.dwBytesPerLine / 4;
        }
        normal->dwModeBits =
            ScanModeKind(m_deviceMode) == kKindColor ? kModeBitsColour24 : kModeBitsGrey8;
        ir->dwModeBits = kModeBitsIR;
    }

    // Empties the hold pipe into the normal output, up to and including
    // the end-of-cycle packet written into it last.
    bool EmptyHold()
    {
        for (;;) {
            PIPE_PACKET_HEADER h;
            if (!m_pipes.ReadHeader(m_hold, &h) || !m_pipes.WriteHeader(m_normal, h) ||
                !m_pipes.CopyPayload(m_hold, {m_normal}, h.dwSize, m_irPlane))
                return false;
            if (h.type == PIPE_PACKET_END_JOB)
                return true;
        }
    }

    // The end-of-cycle packet of a normal + IR page: a copy closes the
    // normal page, the held IR page follows, then the packet as it came.
    bool PassCycleEnd(const PIPE_PACKET_HEADER &h)
    {
        if (!m_special) {
            PIPE_PACKET_HEADER copy = h;
            copy.bADFStatus = 1;
            copy.blJobEnd = 0;
            if (!m_pipes.WriteHeader(m_normal, copy))
                return false;
        }
        CExtPipe *hold = Hold(sizeof h);
        const bool ok = hold != nullptr ? m_pipes.WriteHeader(hold, h) && EmptyHold() : m_pipes.WriteHeader(m_normal, h);
        return ok && m_pipes.CopyPayload(m_in, {m_normal}, h.dwSize, m_passBuffer);
    }

    bool Forward(const PIPE_PACKET_HEADER &h, bool *jobEnd)
    {
        DbgPrintf(1, "DeIRThread: Forward Packet (Type=%d)", h.type);
        bool ok;
        if (m_state == kStateUV) {
            ok = m_pipes.WriteHeader(m_uv, h) && m_pipes.CopyPayload(m_in, {m_uv}, h.dwSize, m_passBuffer);
        } else if (h.type == PIPE_PACKET_PAGE_INFO && h.dwSize == sizeof(PIPE_PAGE_INFO)) {
            PIPE_PAGE_INFO read, normal, ir;
            ok = m_pipes.Read(m_in, sizeof read, &read);
            if (ok) {
                AdjustPageInfo(read, &normal, &ir);
                ok = m_pipes.WriteHeader(m_normal, h) && m_pipes.Write(m_normal, sizeof normal, &normal) &&
                     WriteToHold(h, &ir, sizeof ir);
            }
        } else if (h.type == PIPE_PACKET_END_JOB) {
            ok = PassCycleEnd(h);
        } else {
            CExtPipe *normal = m_special ? nullptr : m_normal;
            CExtPipe *hold = Hold(sizeof h + static_cast<uint64_t>(h.dwSize));
            ok = !m_pipes.IsBroken() && (normal == nullptr || m_pipes.WriteHeader(normal, h)) &&
                 (hold == nullptr || m_pipes.WriteHeader(hold, h)) &&
                 m_pipes.CopyPayload(m_in, {normal, hold}, h.dwSize, m_passBuffer);
        }
        if (ok && h.type == PIPE_PACKET_END_JOB) {
            m_cancelled = m_item->IsCancelled();
            *jobEnd = h.blJobEnd != 0;
        }
        return ok;
    }

    CScannerManagerScannerItem *m_item;
    CExtPipe *m_in;
    CExtPipe *m_normal;
    CExtPipe *m_uv;
    CExtPipe *m_hold;
    WorkerPipes m_pipes;
    JobView m_raw;
    JobView m_normalPlane;
    JobView m_irPlane;
    JobView m_passBuffer;
    DumpSerial m_serial;
    bool m_special;
    uint32_t m_pixels = 0;
    uint32_t m_deviceBits = 0;
    uint32_t m_deviceMode = 0;
    uint32_t m_planes = 0;
    uint32_t m_state = kStateNormalAndIR;
    int32_t m_previousType = PIPE_PACKET_END_JOB;
    uint32_t m_page = 0;
    bool m_cancelled = false;
    bool m_imagesStopped = false;  // an image packet did not fit the buffer: image data is dropped
    bool m_holdStopped = false;    // the hold pipe could not grow: it takes nothing more
};

}  // namespace

void RunDeIR(CScannerManagerScannerItem *pItem)
{
    // The hold pipe is the thread's own: it reads back what it holds.
    const OutputsEndWithThread outputs({pItem->pDeIRNormalPipe, pItem->pDeIRUVPipe});
    DeIR(pItem).Run();
}

void *DeIRThread(void *pItem)
{
    RunWorkerThread(pItem, RunDeIR);
}
