// IOThreadCycleEnd.cpp - the I/O thread's loop control, the end of a page
// cycle (unit release, feeder check, the closing packets) and the stage
// exception.
//
// A cycle ends on no more bytes, a cancel, an error, the application's
// end page or (continuous) an empty feeder. Its end decides whether the
// job goes on: only a page-by-page feeder scan whose last page went well
// asks the feeder, and goes on while paper is there and no multifeed was
// reported on the sheet.
#include "device/IoObject.h"
#include "engine/IOThreadJob.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"
#include "device/DataTypes.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kButtonCancelByte = 20; // set: a cancelled page is read to its end

} // namespace

bool IOThreadJob::LoopControl()
{
    KwSectionLock lock(&m_item->CancelSection);
    if (m_continuous && !(m_jobADFStatus & 1)) {
        DbgPrintf(1, "IOThread: Continuous scan no paper");
        return false;
    }
    const bool readFullPage = Feature(kFeatureCancelButtonKeepsData) &&
                              m_item->Button.bytes[kButtonCancelByte] != 0;
    if (m_item->blCancel) {
        m_cancelled = true;
        DbgPrintf(1, "IOThread: Remaining size=%lld *User Cancel", static_cast<long long>(m_remaining));
        return readFullPage && m_remaining > 0;
    }
    // The rear side of EOF-separated sides is read to its own end, in the
    // same cycle as its front, however many bytes the front took.
    if (m_remaining == 0 && !IsRearSideOfSeparatedSides()) {
        DbgPrintf(1, "IOThread: Remaining size=0");
        return false;
    }
    if (m_readOk) {
        uint32_t endPage = m_item->dwAPEndPage;
        if (endPage == 0)
            return true;
        if (m_arrangement.countsSheets)
            endPage = (endPage + 1) / 2;
        if (m_modeType == kFamilyInfraredUltraviolet)
            endPage = 2 * (endPage / 3) + (endPage % 3 != 0 ? 1 : 0);
        else if (m_modeType == kFamilyInfrared)
            endPage = (endPage + 1) / 2;
        m_item->dwAPEndPage = 0;
        if (!IsRearSideOfSeparatedSides() && m_page == endPage) {
            DbgPrintf(1, "IOThread: AP end current scanning page (page %d)", m_page);
            return false;
        }
        return true;
    }
    m_cancelled = true;
    if (m_io->GetLastStatus() == -QUIB_READ_ABORT) {
        if (readFullPage) {
            DbgPrintf(1, "IOThread: *user press HW cancel and need read full image size");
            m_item->blCancel = true;
            m_io->SetLastStatus(0);
            m_readOk = true;
            return true;
        }
        DbgPrintf(1, "IOThread: *user press HW cancel");
        m_hardwareCancel = true;
        m_ioErrorCancel = false;
    } else {
        DbgPrintf(1, "IOThread: *IoErrorCancel");
        m_ioErrorCancel = true;
    }
    DbgPrintf(1, "IOThread: Remaining size=%lld *IoErrorCancel", static_cast<long long>(m_remaining));
    return false;
}

// What a failure reports: the transport's status, else the item's, else
// a generic error (never 0, which would read as success).
int32_t IOThreadJob::FailureStatus() const
{
    if (m_brokenPipe)
        return kBrokenPipeStatus;
    if (const int32_t s = m_io->GetLastStatus())
        return s;
    if (const int32_t s = m_item->lStatus)
        return s;
    return -QUIB_UNKNOW_ERROR;
}

// A multifeed or skew reported by the release or the media check.
void IOThreadJob::TreatEndStatus(int32_t status, const char *where, bool &ok, bool &noMediaCheck)
{
    if (status == -QUIB_MULTI_FEED) {
        DbgPrintf(1, "IOThread: Get multi feed in %s", where);
        if (m_item->blMultiFeedAsMessage) {
            m_pendingMessage = -QUIB_MULTI_FEED;
            m_multifeedInSheet = true;
            DbgPrintf(1, "IOThread: set multi feed message");
            ok = true;
        } else {
            DbgPrintf(1, "IOThread: treat multi feed as error");
            m_multifeedSeen = true;
            ok = false;
            noMediaCheck = true;
        }
    } else if (status == -QUIB_SKEW_ERROR) {
        DbgPrintf(1, "IOThread: Get skew in %s", where);
        if (m_item->blSkewAsMessage) {
            m_pendingMessage = -QUIB_SKEW_ERROR;
            DbgPrintf(1, "IOThread: set skew message");
            ok = true;
        } else {
            DbgPrintf(1, "IOThread: treat skew as error");
            m_skewError = true;
            ok = false;
            noMediaCheck = true;
        }
    } else {
        ok = false;
        noMediaCheck = true;
    }
}

bool IOThreadJob::EndCycle()
{
    m_stage = kStageCycleEnd;
    bool ok = m_readOk;
    const char *reason = nullptr;
    bool jobEnd = false;
    bool askFeeder = false;
    char errorReason[64];
    if (!m_adf) {
        reason = "Not ADF mode";
        jobEnd = true;
    } else if (m_multifeedSeen && !m_item->blMultiFeedAsMessage) {
        reason = "Stop for Multi feed";
        ok = false;
        jobEnd = true;
    } else if (!ok) {
        std::snprintf(errorReason, sizeof errorReason, "Have Error (Endorser error=%d)",
                      m_io->IsEndorserError() ? 1 : 0);
        reason = errorReason;
        jobEnd = true;
    } else if (m_cancelled) {
        reason = "(User/IoError) Cancel";
        jobEnd = true;
    } else if (m_page == m_pageLimit) {
        reason = "till max scan count";
        jobEnd = true;
    } else if (!m_continuous) {
        reason = "?";
        askFeeder = true;
    } else {
        reason = "Continuous scan end job";
        jobEnd = true;
    }

    const bool frontPageOfSheet = m_arrangement.alternatingSidePages && (m_page & 1) != 0;
    const bool keepUnit = (m_continuous && Feature(kFeatureSimulatedContinuous) &&
                           Feature(kFeatureSimulatedContinuous2)) ||
                          (frontPageOfSheet && m_arrangement.frontKeepsUnit);
    bool releaseAndCheck = true;
    // The feeder check failed: its zeroed reply says nothing of the paper.
    bool feederUnknown = false;
    if (keepUnit) {
        m_skewError = false;
        if (!jobEnd) {
            releaseAndCheck = false;
            if (!ok) {
                reason = "Have Error (After Release/MediaCheck)";
                jobEnd = true;
            }
        }
    }
    if (releaseAndCheck) {
        bool noMediaCheck = false;
        uint8_t control = 0;
        if (ReadControl())
            control = 3;
        else if (Feature(kFeatureReleaseAfterCancel) && (m_item->IsCancelled() || m_hardwareCancel))
            control = 1;
        DbgPrintf(1, "IOThread: Release unit Control link = %d", control);
        const bool released = m_io->ReleaseUnit(control);
        m_skewError = false;
        if (!released)
            TreatEndStatus(m_io->GetLastStatus(), "Release unit", ok, noMediaCheck);

        if (!frontPageOfSheet)
            m_jobADFStatus = 0;
        if (!frontPageOfSheet && !noMediaCheck && (Feature(kFeatureMediaCheckPerPage) || askFeeder)) {
            uint8_t media[kMediaCheckSize] = {};
            if (!m_io->MediaCheck(media, kMediaCheckSize, 0)) {
                DbgPrintf(1, "IOThread: Get error in Media Check");
                feederUnknown = true;
                const int32_t status = m_io->GetLastStatus();
                bool ignored = false;
                if (status == -QUIB_MULTI_FEED || status == -QUIB_SKEW_ERROR)
                    TreatEndStatus(status, "Media Check", ok, ignored);
            }
            m_jobADFStatus = media[4];
        }
    }

    if (!ok) {
        reason = "Have Error (After Release/MediaCheck)";
        jobEnd = true;
    } else if (!jobEnd && m_multifeedInSheet && !frontPageOfSheet) {
        // The page in hand keeps its message; no sheet behind the
        // double-fed one is fed.
        reason = "Multi feed message, the sheet ends the job";
        jobEnd = true;
    } else if (!jobEnd && !(m_jobADFStatus & 1) && feederUnknown) {
        // The job ends, but no later feeder check may answer "no paper"
        // from a check that never said it.
        reason = "Media check failed";
        jobEnd = true;
    } else if (!jobEnd && !(m_jobADFStatus & 1)) {
        reason = "No paper in ADF";
        jobEnd = true;
        m_item->blJobEndedOnEmptyFeeder = true;
        // KWStartScan tells at once that no page comes.
        if constexpr (kMarksIOThreadEndedWithoutPaper)
            m_item->blIOThreadEnded = true;
    }
    if (jobEnd)
        DbgPrintf(1, "IOTHREAD: Do End Job , Reason=%s", reason);

    int32_t lastControlStatus = 0;
    if (m_cancelled && !m_ioErrorCancel) {
        lastControlStatus = -QUIB_READ_ABORT;
        ForPacketPipes(
            [&](CExtPipe *pipe) { WriteStatusPacket(pipe, PIPE_PACKET_IMAGE, -QUIB_READ_ABORT, 0, jobEnd); });
    }
    if (!m_pageEndSeen) {
        auto endPage = [&](CExtPipe *pipe) {
            WriteStatusPacket(pipe, PIPE_PACKET_EOP, 0, 0, false);
            pipe->IncreasePageCount();
        };
        // Only the open side: a front already ended does not get a second end.
        if (IsRearSideOfSeparatedSides() && m_rear)
            endPage(m_rear);
        else
            ForPacketPipes(endPage);
    }
    if (m_micr && !m_cancelled && ok)
        WriteMicr(m_front);

    int32_t message = TakePendingMessage();
    int32_t status;
    if (ok) {
        if (m_multifeedSeen && m_item->blMultiFeedAsMessage)
            message = -QUIB_MULTI_FEED;
        else if (m_skewError && m_item->blSkewAsMessage)
            message = -QUIB_SKEW_ERROR;
        const bool either = (m_multifeedSeen && m_item->blMultiFeedAsMessage) ||
                            (m_skewError && m_item->blSkewAsMessage);
        status = either ? lastControlStatus : 0;
    } else if (m_multifeedSeen && !m_item->blMultiFeedAsMessage) {
        status = -QUIB_MULTI_FEED;
    } else if (m_skewError && !m_item->blSkewAsMessage) {
        status = -QUIB_SKEW_ERROR;
    } else {
        status = FailureStatus();
    }
    ForPacketPipes([&](CExtPipe *pipe) { WriteStatusPacket(pipe, PIPE_PACKET_END_JOB, status, message, jobEnd); });
    return jobEnd;
}

void IOThreadJob::StageException(int stage)
{
    m_bestEffortWrites = true;
    DbgPrintf(1, "IOTHREAD: Get Exception stage %d", stage);
    DbgPrintf(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    if (ReadControl()) {
        m_io->ReleaseUnit(3);
        uint8_t block[kReadControlInfoSize] = {};
        if (m_io->Read(block, kReadControlInfoSize, kDataTypeReadControlInfo)) {
            m_item->dwPageWidth = GetDeviceDWORD(block + 4);
            m_item->dwPageHeight = GetDeviceDWORD(block + 8);
            m_item->dwPageImageSize = GetDeviceDWORD(block + 12);
            m_item->wPageJPEGDRI = GetDeviceWORD(block + 16);
            m_item->dwPageBytesPerLine = GetDeviceDWORD(block + 18);
            m_item->dwPageModeBits = GetDeviceDWORD(block + 22);
        }
    } else {
        m_io->ReleaseUnit(0);
    }
    // The feed-and-withdraw of a read-control job without callback ends
    // this way on purpose: its status is the transport's, 0 when all went well.
    const int32_t status = m_cancelled ? -QUIB_READ_ABORT
                           : m_readControlThrow && !m_brokenPipe ? m_io->GetLastStatus()
                                                                 : FailureStatus();
    ForPacketPipes([&](CExtPipe *pipe) {
        if (pipe->IsBroken())
            return;
        WriteStatusPacket(pipe, PIPE_PACKET_IMAGE, status, 0, false);
        WriteStatusPacket(pipe, PIPE_PACKET_EOP, 0, 0, false);
        pipe->IncreasePageCount();
        WriteStatusPacket(pipe, PIPE_PACKET_END_JOB, 0, 0, true);
    });
    m_item->SetBackgroundReady();
}
