// IOThreadPackets.cpp - the I/O thread's packets: headers, image and
// status packets, page information, MICR, and the raw-data dumps beside them.
#include "engine/IOThread.h"
#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/WindowDescriptor.h"
#include "engine/Background.h"
#include "engine/Calibration.h"
#include "engine/GammaDownload.h"
#include "engine/IOThreadJob.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <cstdio>
#include <cstring>

// Every header starts zeroed, so each field a caller doesn't set is 0; only the type and the ADF
// status last stored in m_jobADFStatus are filled in here.
PIPE_PACKET_HEADER IOThreadJob::Header(int32_t type) const
{
    PIPE_PACKET_HEADER h = {};
    h.type = type;
    h.bADFStatus = m_jobADFStatus;
    return h;
}

// A pending multifeed or skew message is handed out once: the first packet built after the read
// loop sets it carries it, and clearing it keeps later packets from repeating it.
int32_t IOThreadJob::TakePendingMessage()
{
    const int32_t m = m_pendingMessage;
    m_pendingMessage = 0;
    return m;
}

// A zero-size write never reaches the pipe.
void IOThreadJob::Write(CExtPipe* pipe, const void* data, uint32_t size)
{
    if (size == 0)
        return;
    if (pipe->Write(size, static_cast<const uint8_t*>(data)))
        return;
    // The broken pipe is logged and recorded once per job, however many writes fail after it.
    if (!m_brokenPipe) {
        m_brokenPipe = true;
        DbgPrintf(1, "IOThread: pipe broken, end the job");
        RecordBrokenPipe(m_item);
    }
    // Outside best-effort mode the failure ends the current stage; in best-effort mode it is
    // ignored, so the job's last packets are still tried on the other pipes.
    if (!m_bestEffortWrites)
        throw StepFailure{m_stage};
}

void IOThreadJob::WriteHeader(CExtPipe* pipe, const PIPE_PACKET_HEADER& header)
{
    Write(pipe, &header, sizeof header);
}

void IOThreadJob::WriteImage(const uint8_t* front, const uint8_t* rear, uint32_t size,
                             uint32_t effective, bool last)
{
    // One header serves both pipes: the front always gets it, and the rear gets the same header
    // (with the same taken message) only when the rear pipe carries packets.
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.lMessageStatusLong = TakePendingMessage();
    h.blLastImagePacket = last ? 1 : 0;
    WriteHeader(m_front, h);
    Write(m_front, front, size);
    if (m_arrangement.separateSidePipes && m_rear) {
        // The rear side of a page waits in its pipe until the front is read
        // out: the pipe grows instead of blocking its own writer.
        const uint32_t needed = size + (m_arrangement.rearPackets ? sizeof h : 0);
        // Where it cannot grow, the write below waits for the reader.
        if (needed > 0)
            GrowPipeFor(m_rear, needed);
        if (m_arrangement.rearPackets)
            WriteHeader(m_rear, h);
        Write(m_rear, rear, size);
    }
    // The rear dump is written only with separate side pipes; otherwise only the front bytes are
    // dumped.
    AppendDumps(front, m_arrangement.separateSidePipes ? rear : nullptr, size);
}

void IOThreadJob::WriteEOFDuplexRawData(uint32_t counter, bool last, uint32_t size,
                                        uint32_t effective, uint32_t offset)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.lMessageStatusLong = TakePendingMessage();
    h.blLastImagePacket = last ? 1 : 0;
    // With sides ended by an end of file, the side counter picks the pipe: an even counter writes
    // to the front, an odd one to the rear when a rear pipe exists. For example, counter 0 goes to
    // the front, and after the front's end of file, counter 1 goes to the rear.
    CExtPipe* pipe = m_front;
    if ((counter & 1) != 0 && m_rear) {
        DbgPrintf(1, "IOThread: EOF duplex write data to (Rear) pipe.");
        pipe = m_rear;
    } else {
        DbgPrintf(1, "IOThread: EOF duplex write data to (Front) pipe.");
    }
    WriteHeader(pipe, h);
    // The data starts offset bytes into the transfer buffer, past the part already written for an
    // earlier page. It is dumped to m_frontDump, whose name RenameFrontDumpForSideEnd changes per
    // side.
    Write(pipe, m_item->pTransferBuffer + offset, size);
    if (RawDumpsOn() && size > 0)
        AppendDebugRawFile(m_frontDump, m_item->pTransferBuffer + offset, size);
}

void IOThreadJob::WriteStatusPacket(CExtPipe* pipe, int32_t type, int32_t status, int32_t message,
                                    bool jobEnd)
{
    // A status packet has no payload: dwSize stays 0, and only the status, the message and the
    // job-end flag are set.
    PIPE_PACKET_HEADER h = Header(type);
    h.lStatusLong = status;
    h.lMessageStatusLong = message;
    h.blJobEnd = jobEnd ? 1 : 0;
    WriteHeader(pipe, h);
}

void IOThreadJob::WritePageInfo(CExtPipe* pipe)
{
    const SenseImageInformation& sense = m_io->ImageInformation();
    PIPE_PAGE_INFO info = {};
    info.dwWidth = sense.dwWidth;
    info.dwHeight = sense.dwHeight;
    info.dwImageSize = sense.dwImageSize;
    info.wJpegRestartInterval = sense.wJPEGDRI;
    info.dwBytesPerLine = sense.dwBytesPerLine;
    info.dwModeBits = sense.dwScanMode;
    // The job's quantization tables are split in two halves: the first 64 bytes are luminance, the
    // next 64 chrominance.
    std::memcpy(info.bLumaQuantTable, m_quantTables, 64);
    std::memcpy(info.bChromaQuantTable, m_quantTables + 64, 64);
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_PAGE_INFO);
    h.dwSize = sizeof info;
    WriteHeader(pipe, h);
    Write(pipe, &info, sizeof info);
}

void IOThreadJob::WriteSideEnd(CExtPipe* pipe, int32_t type, int32_t message, bool pageInfo)
{
    // The order is page information, then the end packet with status 0, then the pipe's page
    // count. The count therefore rises once for each side end written to that pipe.
    if (pageInfo)
        WritePageInfo(pipe);
    WriteStatusPacket(pipe, type, 0, message, false);
    pipe->IncreasePageCount();
}

void IOThreadJob::WriteMicr(CExtPipe* pipe)
{
    T_MICR_DATA record = {};
    m_io->GetMicrData(&record);
    uint8_t payload[kPipeMicrPayloadSize] = {};
    // Only kPipeMicrRecordSize bytes come from the record, and the rest of the payload stays zero.
    std::memcpy(payload, record.bytes, kPipeMicrRecordSize);
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_MICR);
    h.dwSize = kPipeMicrPayloadSize;
    WriteHeader(pipe, h);
    Write(pipe, payload, kPipeMicrPayloadSize);
}

void IOThreadJob::AppendDumps(const uint8_t* front, const uint8_t* rear, uint32_t size)
{
    if (!RawDumpsOn() || size == 0)
        return;
    AppendDebugRawFile(m_frontDump, front, size);
    if (rear)
        AppendDebugRawFile(m_rearDump, rear, size);
}

void IOThreadJob::NameDumps()
{
    if (!RawDumpsOn())
        return;
    // Even pages of a mode with an ultraviolet plane get the _UV suffix, matching the even-page UV
    // budget in PageRemaining. For example, page 2 gives "<serial>-IORawFront002_UV.raw".
    const bool uv = HasUltravioletPlane(m_modeType) && m_page % 2 == 0;
    std::snprintf(m_frontDump, sizeof m_frontDump,
                  uv ? "%s-IORawFront%03u_UV.raw" : "%s-IORawFront%03u.raw", m_dumpSerial.text,
                  m_page);
    std::snprintf(m_rearDump, sizeof m_rearDump,
                  uv ? "%s-IORawRear%03u_UV.raw" : "%s-IORawRear%03u.raw", m_dumpSerial.text,
                  m_page);
    // The files are deleted so that the appends of this page start from an empty file. The rear
    // file is deleted only with separate side pipes, the only case that writes it.
    DeleteDebugRawFile(m_frontDump);
    if (m_arrangement.separateSidePipes)
        DeleteDebugRawFile(m_rearDump);
}

void IOThreadJob::RenameFrontDumpForSideEnd()
{
    if (!RawDumpsOn())
        return;
    // Without separated sides the name carries the side-end counter itself. With separated sides,
    // each pair of counts names one sheet: counter 1 gives Front_EOF001, 2 gives Rear_EOF001 and 3
    // gives Front_EOF002.
    if (!m_arrangement.eofSeparatedSides)
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawFront%03u_EOF%03u.raw",
                      m_dumpSerial.text, m_page, m_sideEndCounter);
    else if (m_sideEndCounter & 1)
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawFront%03u_EOF%03u.raw",
                      m_dumpSerial.text, m_page, m_sideEndCounter / 2 + 1);
    else
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawRear%03u_EOF%03u.raw",
                      m_dumpSerial.text, m_page, m_sideEndCounter / 2);
    DeleteDebugRawFile(m_frontDump);
}
