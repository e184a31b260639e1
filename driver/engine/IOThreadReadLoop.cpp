// IOThreadReadLoop.cpp - the I/O thread's read loop: one ReadImage per
// transfer and the statuses it reports (page ends, ends of file, failures).
#include "engine/IOThread.h"
#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/WindowDescriptor.h"
#include "engine/Background.h"
#include "engine/Calibration.h"
#include "engine/GammaDownload.h"
#include "engine/IOThreadConstants.h"
#include "engine/IOThreadJob.h"
#include "engine/PacketIo.h"
#include "engine/PageEndRule.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <algorithm>

namespace {

// A value in the device's page-end list that reports a multifeed instead of a position.
constexpr uint32_t kMultipleEndOfPageMultifeed = 0xFF008005;

}  // namespace

void IOThreadJob::ReadPage()
{
    // Reads of whole read blocks (whole lines, whole interleaved pairs), so
    // the page end's rounding to whole lines never cuts data.
    const uint32_t readSize =
        m_item->dwReadBlockSize != 0 ? m_item->dwReadBlockSize : m_item->dwTransferSize;
    for (;;) {
        uint32_t transfer = readSize;
        // Only pages of known, fixed, uncompressed length count down m_remaining. Continuous,
        // unknown-length, compressed, hardware-processed and separated-rear reads take whole
        // blocks until the device reports an end.
        const bool counted = !(m_continuous || m_item->blUnknownLength || m_compressed ||
                               m_hwProcess || IsRearSideOfSeparatedSides());
        if (counted) {
            // The transfer is clamped at zero so that a negative remainder never turns into a huge
            // unsigned size. For example, with 1000 bytes remaining and a 4096-byte block, the
            // transfer is 1000 and the remainder 0; the next pass then asks for 0 bytes.
            if (m_remaining < transfer)
                transfer = static_cast<uint32_t>(std::max<int64_t>(m_remaining, 0));
            m_remaining -= transfer;
        }
        DbgPrintf(1, "IOThread: Read image %d Bytes remain %lld bytes", transfer,
                  static_cast<long long>(m_remaining));

        uint8_t *front = nullptr, *rear = nullptr;
        switch (m_arrangement.readSides) {
        // In rear-only reads the rear side is read into the main transfer buffer, and front stays
        // null.
        case DuplexArrangement::kRearBuffer:
            rear = m_item->pTransferBuffer;
            break;
        case DuplexArrangement::kBothBuffers:
            front = m_item->pTransferBuffer;
            rear = m_item->pRearTransferBuffer;
            break;
        default:
            front = m_item->pTransferBuffer;
            break;
        }
        uint32_t size = 0;
        // The read's success goes into m_readOk, which HandleReadFailure may set back to true for
        // statuses the job reports as messages.
        m_readOk = m_io->ReadImage(m_item, front, rear, transfer, kDataTypeImage, &size);
        if (!m_readOk)
            HandleReadFailure(size, transfer);
        // A page-end size never reaches past the transfer.
        size = std::min(size, transfer);

        // The order decides the case: a page end wins over an end of file, then a good read is
        // plain data. A failure that no status turned into an end or a message becomes an error
        // packet.
        if (m_pageEndSeen)
            PageEnd(size, transfer);
        else if (m_eofSeen)
            EndOfFile(size, transfer);
        else if (m_readOk)
            PlainData(transfer);
        else
            ErrorReport();
        if (!LoopControl())
            return;
    }
}

// A multifeed the job reports as a message: it rides on the next packet,
// or, forwarded, on the unit release at the cycle end. The sheet is read
// to its end; the job ends with it (EndCycle).
void IOThreadJob::NoteMultifeedMessage()
{
    m_multifeedInSheet = true;
    // Forwarded, the multifeed is kept in m_multifeedSeen for the cycle end's unit release.
    // Otherwise it rides on the next packet header through TakePendingMessage.
    if (m_forwardMultifeed) {
        DbgPrintf(1, "IOThread: Foward multifeed to release uit");
        m_multifeedSeen = true;
    } else {
        m_pendingMessage = -QUIB_MULTI_FEED;
        DbgPrintf(1, "IOThread: set multi feed message");
    }
}

void IOThreadJob::HandleReadFailure(uint32_t& size, uint32_t transfer)
{
    // Statuses taken as normal ends or messages are cleared with SetLastStatus(0), so later checks
    // of the last status don't see them as failures. Statuses with no case here leave m_readOk
    // false and end in ErrorReport.
    const int32_t status = m_io->GetLastStatus();
    switch (status) {
    case -QUIB_INTERNAL_MULTI_EOP:
    case -QUIB_INTERNAL_MULTI_EOPSOP:
        DbgPrintf(1, "IOThread: Get Multiple EOP");
        MultipleEndOfPage(size, transfer);
        break;
    // A start of page is handled like a page end.
    case -QUIB_INTERNAL_SOP:
        DbgPrintf(1, "IOThread: Get SOP");
        m_io->SetLastStatus(0);
        m_pageEndSeen = true;
        break;
    case KW_STATUS_EOP_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get EOP with multi feed in read image");
        // Without message mode, the multifeed ends the page only when forwarded. Otherwise the
        // read stays failed, and ErrorReport sends -QUIB_MULTI_FEED because m_multifeedSeen is
        // set.
        if (m_item->blMultiFeedAsMessage) {
            m_io->SetLastStatus(0);
            NoteMultifeedMessage();
            m_pageEndSeen = true;
        } else {
            m_multifeedSeen = true;
            if (m_forwardMultifeed) {
                DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
                m_pageEndSeen = true;
            }
        }
        break;
    case -QUIB_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get multi feed in read image");
        // As a message, the read counts as good, and the transfer goes on as plain data.
        // Forwarded, the page ends with no data from this transfer. With neither, the read stays
        // failed.
        if (m_item->blMultiFeedAsMessage) {
            m_io->SetLastStatus(0);
            NoteMultifeedMessage();
            m_readOk = true;
        } else if (m_forwardMultifeed) {
            size = 0;
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            m_multifeedSeen = true;
            m_pageEndSeen = true;
        }
        break;
    case KW_STATUS_BLANK_PAGE:
        DbgPrintf(1, "IOThread: Set BlankPaper as EOP");
        m_blankPage = true;
        m_pageEndSeen = true;
        m_io->SetLastStatus(0);
        break;
    case KW_STATUS_END_OF_FILE:
        DbgPrintf(1, "IOThread: Set EOF for get EOF");
        NoteEndOfFile(m_item, m_parameters.Ver200.ScanMethod);
        m_eofSeen = true;
        m_io->SetLastStatus(0);
        break;
    case -QUIB_SKEW_ERROR:
        DbgPrintf(1, "IOThread: Get skew error in read image");
        // Without skew-as-message, the read stays failed and ends in an error packet carrying the
        // skew status.
        if (m_item->blSkewAsMessage) {
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_SKEW_ERROR;
            DbgPrintf(1, "IOThread: set skew error message");
            m_readOk = true;
        }
        break;
    case -QUIB_END_OF_PAGE:
        DbgPrintf(1, "IOThread: Set EOP for get EOP");
        m_pageEndSeen = true;
        m_io->SetLastStatus(0);
        break;
    default:
        break;
    }
}

void IOThreadJob::ErrorReport()
{
    // The error travels as the status of an image packet header with no data, sent only to the
    // front pipe. A multifeed seen on the page overrides the device's last status.
    const int32_t status = m_multifeedSeen ? -QUIB_MULTI_FEED : m_io->GetLastStatus();
    WriteStatusPacket(m_front, PIPE_PACKET_IMAGE, status, 0, false);
    DbgPrintf(1, "IOThread: get error %ld (Endorser error=%d)", static_cast<long>(status),
              m_io->IsEndorserError() ? 1 : 0);
}

void IOThreadJob::PlainData(uint32_t transfer)
{
    // The whole transfer is written minus the shift left by an earlier page end in the same
    // buffer. For example, with a shift of 100 and a transfer of 4096, 3996 bytes are written from
    // offset 100.
    const uint32_t shift = std::min(m_shift, transfer);
    const uint32_t length = transfer - shift;
    const bool last = m_remaining == 0;
    if (m_arrangement.eofSeparatedSides) {
        WriteEOFDuplexRawData(m_sideEndCounter, last, length, length, shift);
        // A rear side of separated sides (odd counter) is not added to m_bytesWritten, so the
        // count holds front bytes only.
        if (m_sideEndCounter & 1) {
            DbgPrintf(1, "IOThread: get image OK");
            return;
        }
    } else {
        WriteImage(m_item->pTransferBuffer + shift, m_item->pRearTransferBuffer + shift, length,
                   length, last);
    }
    m_bytesWritten += length;
    DbgPrintf(1, "IOThread: get image OK");
}

// The device lists the page ends inside one transfer (READ 0x42, one
// value per end, 0 after the last). Segments are bounded by the transfer;
// a failed list read or a position outside the transfer ends the series
// like its last value.
void IOThreadJob::MultipleEndOfPage(uint32_t& size, uint32_t transfer)
{
    // The kind is kept before the status is cleared, because it decides below whether list values
    // alternate between page ends and page starts.
    const int32_t kind = m_io->GetLastStatus();
    m_io->SetLastStatus(0);
    m_readOk = true;
    // previous starts at the transfer size, so a list that ends at once gives the whole transfer
    // as the page end's size.
    uint32_t previous = transfer;
    bool writeSwitch = true;
    for (;;) {
        uint8_t value[4] = {};
        const bool listed = m_io->Read(value, sizeof value, kDataTypeEndOfPageList);
        const uint32_t v = GetDeviceDWORD(value);
        // A zero, a failed read or a position beyond the transfer closes the series: size becomes
        // the last position, and m_seriesPageEnd tells PageEnd that this page end closes a series.
        if (!listed || v == 0 || (v != kMultipleEndOfPageMultifeed && v > transfer)) {
            if (!listed)
                m_io->SetLastStatus(0);
            size = previous;
            m_pageEndSeen = m_seriesPageEnd = true;
            return;
        }
        if (v == kMultipleEndOfPageMultifeed) {
            DbgPrintf(1, "IOThread: Multiple EOP Get multi feed in read image");
            // As a message, the multifeed is noted and the list goes on. Otherwise it closes the
            // series, with no size when forwarded or the last position when not.
            if (m_item->blMultiFeedAsMessage) {
                NoteMultifeedMessage();
            } else {
                m_multifeedSeen = true;
                if (m_forwardMultifeed) {
                    size = 0;
                    DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
                } else {
                    size = previous;
                }
                m_pageEndSeen = m_seriesPageEnd = true;
                return;
            }
        } else if (writeSwitch) {
            const uint32_t from = std::min(m_shift + previous, transfer);
            const uint32_t length = transfer - from;
            WriteImage(m_item->pTransferBuffer + from, m_item->pRearTransferBuffer + from, length,
                       length, true);
            const int32_t message =
                m_multifeedSeen && m_item->blMultiFeedAsMessage ? -QUIB_MULTI_FEED : 0;
            ForPacketPipes([&](CExtPipe* pipe) {
                WriteSideEnd(pipe, PIPE_PACKET_EOP, message, kSeriesPageEndsCarryPageInformation);
            });
            // The multifeed flag is cleared after each ended page, so it affects only the page it
            // was seen on.
            m_multifeedSeen = false;
            m_shift = v;
            previous = v;
        } else {
            previous = v;
        }
        // In the EOPSOP kind, every other value is a page start that only moves previous. For
        // example, the list 500, 800, 0 writes at 500, records 800, then ends with size 800.
        if (kind == -QUIB_INTERNAL_MULTI_EOPSOP)
            writeSwitch = !writeSwitch;
    }
}

uint32_t IOThreadJob::WriteLastTransfer(uint32_t& size, uint32_t transfer,
                                        uint32_t lastWholeLineMode)
{
    // In modes up to lastWholeLineMode, without hardware processing, size is cut to whole lines.
    // For example, with 300 bytes per line, a size of 1000 becomes 900. The caller sees the cut
    // size through the reference.
    if (m_parameters.Ver200.ScanMode <= lastWholeLineMode && !m_hwProcess && m_bytesPerLine != 0)
        size = size / m_bytesPerLine * m_bytesPerLine;

    const uint32_t shift = std::min(m_shift, transfer);
    // The header's effective size tells the reader how many of the written bytes are image. For
    // example, with a whole transfer at the page end, a transfer of 4096, a shift of 0 and a size
    // of 900, 4096 bytes are written with 900 effective.
    const uint32_t data =
        std::min(m_arrangement.wholeTransferAtPageEnd ? transfer : size, transfer - shift);
    const uint32_t effective = std::min(size, data);
    if (m_arrangement.eofSeparatedSides)
        WriteEOFDuplexRawData(m_sideEndCounter, true, data, effective, shift);
    else
        WriteImage(m_item->pTransferBuffer + shift, m_item->pRearTransferBuffer + shift, data,
                   effective, true);
    return shift;
}

void IOThreadJob::PageEnd(uint32_t size, uint32_t transfer)
{
    if (!IsRearSideOfSeparatedSides())
        m_bytesWritten += size;
    DbgPrintf(1, "IOThread: Get EOP size=%d", size);
    const uint32_t shift = WriteLastTransfer(size, transfer, kLastWholeLineModeAtPageEnd);

    // The side-end counter only advances once counting has started or with separated sides, so
    // plain page ends keep it at 0.
    if (m_sideEndCounter != 0 || m_arrangement.eofSeparatedSides) {
        ++m_sideEndCounter;
        RenameFrontDumpForSideEnd();
    }
    const int32_t blank = m_blankPage ? KW_STATUS_BLANK_PAGE : 0;
    // A page end that closes a series carries page information only when
    // kSeriesPageEndsCarryPageInformation is set. Clearing the flag limits it to this page end.
    const bool pageInfo = kSeriesPageEndsCarryPageInformation || !m_seriesPageEnd;
    m_seriesPageEnd = false;
    if (m_continuous) {
        ContinuousPageEnd(size, transfer, pageInfo);
        return;
    }
    if (m_arrangement.eofSeparatedSides) {
        // After the increment, an odd counter means the front has just ended and the rear is still
        // to be read. The end packet goes to the front, and the loop keeps reading. An even
        // counter means the rear has ended: the packet goes to the rear pipe (or the front without
        // one), and the counter and remainder are reset.
        const bool frontEnded = (m_sideEndCounter & 1) != 0;
        WriteSideEnd(frontEnded || !m_rear ? m_front : m_rear, PIPE_PACKET_EOP, blank, pageInfo);
        if (frontEnded) {
            m_pageEndSeen = false;  // the rear side follows in this cycle
        } else {
            m_sideEndCounter = 0;
            m_remaining = 0;
        }
    } else {
        ForPacketPipes(
            [&](CExtPipe* pipe) { WriteSideEnd(pipe, PIPE_PACKET_EOP, blank, pageInfo); });
        m_sideEndCounter = 0;
        m_remaining = 0;
    }
    m_readOk = true;
    // Bytes past the page end in this transfer are kept as the carry, which FeedPage writes as the
    // next page's first block. For example, with a shift of 0, a size of 900 and a transfer of
    // 4096, the shift becomes 900 and the carry 3196.
    if (m_item->blR2EOPStyle) {
        m_shift = shift + size <= transfer ? shift + size : transfer;
        m_carry = transfer - m_shift;
        DbgPrintf(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", m_shift, m_carry);
    }
}

void IOThreadJob::ContinuousPageEnd(uint32_t size, uint32_t transfer, bool pageInfo)
{
    const bool unitCycling =
        Feature(kFeatureSimulatedContinuous) || Feature(kFeatureSimulatedContinuous2);
    // With simulated continuous scanning, the unit is released at each page end and reserved again
    // below for the next page.
    if (unitCycling) {
        m_stage = kStageCycleEnd;
        if (!m_io->ReleaseUnit(0))
            throw StepFailure{kStageCycleEnd};
    }
    DbgPrintf(1, "IOThread: Continuous scan media check ");
    uint8_t media[kMediaCheckSize] = {};
    // A failed media check is tolerated only for a multifeed or skew reported as a message, which
    // then rides on the next packet. Any other failure ends the current stage.
    if (!m_io->MediaCheck(media, kMediaCheckSize, 0)) {
        const int32_t status = m_io->GetLastStatus();
        if (status == -QUIB_MULTI_FEED && m_item->blMultiFeedAsMessage) {
            DbgPrintf(1, "IOThread: Continuous scan get multi feed and continue");
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_MULTI_FEED;
        } else if (status == -QUIB_SKEW_ERROR && m_item->blSkewAsMessage) {
            DbgPrintf(1, "IOThread: Continuous scan get skew error and continue");
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_SKEW_ERROR;
        } else {
            throw StepFailure{m_stage};
        }
    }
    m_jobADFStatus = media[4];

    // Each packet pipe gets page information (when asked for), then MICR data on the front only,
    // then the end of page with the blank status as its message, then its page count.
    ForPacketPipes([&](CExtPipe* pipe) {
        if (pageInfo)
            WritePageInfo(pipe);
        if (m_micr && pipe == m_front)
            WriteMicr(pipe);
        WriteStatusPacket(pipe, PIPE_PACKET_EOP, 0, m_blankPage ? KW_STATUS_BLANK_PAGE : 0, false);
        pipe->IncreasePageCount();
    });

    const uint32_t shift = std::min(m_shift, transfer);
    // Unless the arrangement drops it, the rest of the transfer after this page's data is written
    // at once as image data that is not the last packet.
    if (!m_arrangement.dropTailAfterContinuousEnd) {
        const uint32_t from = std::min(shift + size, transfer);
        const uint32_t tail = transfer - from;
        WriteImage(m_item->pTransferBuffer + from, m_item->pRearTransferBuffer + from, tail, tail,
                   false);
    }
    // Bit 0 of the stored ADF status opens the next page in this same cycle: a new page number,
    // dump names and, with unit cycling, its window, calibration, matrix and sheet reservation.
    if (m_jobADFStatus & 1) {
        DbgPrintf(1, "IOThread: Continuous scan in EOP Wait Pipe");
        if (m_front->IsHighUsage())
            m_front->WaitToLowUsage();
        ++m_page;
        NameDumps();
        if (unitCycling) {
            m_stage = kStagePageSetUp;
            if (Feature(kFeatureContinuousWindow)) {
                DbgPrintf(1, "IOThread: continuous scan simulate Set Window");
                SendPageWindow(kStagePageSetUp);
                if (Feature(kFeatureCalibratePerWindow) && !DoCalibration(m_item, &m_parameters))
                    throw StepFailure{kStagePageSetUp};
                if ((m_parameters.Ver200.ScanMode == kKindIR ||
                     Feature(kFeatureContinuousMatrix)) &&
                    !DoSendYCCMatrix(m_item))
                    throw StepFailure{kStagePageSetUp};
            }
            m_micr = m_io->IsMicrReady();
            DbgPrintf(1, "IOThread: Reserve Unit");
            if (!ReserveSheet(0))
                throw StepFailure{kStagePageSetUp};
            m_stage = kStageReading;
        }
    }
    m_blankPage = false;
    // Without paper the cycle ends here, with this page ended; only a next
    // page opens a new one (else the cycle end would end an empty page).
    if (m_jobADFStatus & 1)
        m_pageEndSeen = false;
    m_readOk = true;
    // The R2 carry is kept as in PageEnd, measured from this transfer's shift.
    if (m_item->blR2EOPStyle) {
        m_shift = std::min(shift + size, transfer);
        m_carry = transfer - m_shift;
        DbgPrintf(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", m_shift, m_carry);
    }
}

void IOThreadJob::EndOfFile(uint32_t size, uint32_t transfer)
{
    // Only the front side of separated sides adds to m_bytesWritten.
    const bool rearSide = IsRearSideOfSeparatedSides();
    if (rearSide) {
        DbgPrintf(1, "IOThread: Get EOF(R) size=%d", size);
    } else {
        m_bytesWritten += size;
        DbgPrintf(1, "IOThread: Get EOF(F) size=%d", size);
    }
    WriteLastTransfer(size, transfer, kLastWholeLineModeAtEndOfFile);
    // With separated sides, the end of file goes only to the side's own pipe; otherwise it goes to
    // every packet pipe.
    if (m_arrangement.eofSeparatedSides)
        WriteSideEnd(rearSide && m_rear ? m_rear : m_front, PIPE_PACKET_EOF, 0);
    else
        ForPacketPipes([&](CExtPipe* pipe) { WriteSideEnd(pipe, PIPE_PACKET_EOF, 0); });
    // Advancing the counter makes the next data of separated sides go to the rear pipe.
    ++m_sideEndCounter;
    m_eofSeen = false;
    m_readOk = true;
    RenameFrontDumpForSideEnd();
}
