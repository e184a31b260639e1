// PageStartEnd.cpp - page start and page end.
//
// The page end reads the page's packets up to its release-unit packet (the
// first end-of-cycle packet that ends the wait; after a cancel only the
// job's last one does), so no worker thread stays blocked on a full read
// pipe. A rear side that travels as bare bytes beside the front packets
// (de-duplex, two-pipe arrangements) is dropped as many bytes per front
// image packet; a rear side in packets of its own (arrangements 6 and 7) is
// dropped packet by packet.
#include "engine/PageStartEnd.h"

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/PageEndRule.h"
#include "engine/ReadScan.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/PipePacket.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/EntryExitLog.h"
#include "support/KwThread.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kMultiFeed = -QUIB_MULTI_FEED;
constexpr uint32_t kMicrRecordSize = 12;
constexpr uint32_t kMicrTextSize = 80;

// Texts of one pipe's header log lines.
struct PipeTexts {
    const char *prefix;  // "", " (Rear)", " (Front)"
};
constexpr PipeTexts kFrontTexts = {""};
constexpr PipeTexts kRearTexts = {" (Rear)"};
constexpr PipeTexts kFrontDrainTexts = {" (Front)"};

void LogHeader(const PipeTexts &texts, const PIPE_PACKET_HEADER &h)
{
    DbgPrintf(1, "%s Get Packet type=%d ", texts.prefix, h.type);
    DbgPrintf(1, "%s Get Packet dwSize=%d ", texts.prefix, h.dwSize);
    DbgPrintf(1, "%s Get Packet bADFStatus=%d ", texts.prefix, h.bADFStatus);
    DbgPrintf(1, "%s Get Packet lStatusLong=%d ", texts.prefix, h.lStatusLong);
    DbgPrintf(1, "%s Get Packet lMessageStatusLong=%d ", texts.prefix, h.lMessageStatusLong);
}

// The next header. A pipe whose writer has ended with nothing left stands
// for the job's last packet (the read thread took the real one), a broken
// pipe for the job's last packet with -2023: no loop here waits for a
// packet that cannot come.
PIPE_PACKET_HEADER NextHeader(CScannerManagerScannerItem *pItem, CExtPipe *pipe, const PipeTexts &texts)
{
    PIPE_PACKET_HEADER h = {};
    const HeaderRead read = pipe != nullptr ? ReadPacketHeader(pipe, &h) : HeaderRead::kBroken;
    if (read == HeaderRead::kOk) {
        LogHeader(texts, h);
        return h;
    }
    h = {};
    h.type = PIPE_PACKET_END_JOB;
    h.blJobEnd = 1;
    if (read == HeaderRead::kWriterEnded) {
        DbgPrintf(1, "%s No packet left, the job's threads have ended", texts.prefix);
        return h;
    }
    RecordBrokenPipe(pItem);
    h.lStatusLong = pItem->lStatus;
    return h;
}

void Drop(CExtPipe *pipe, uint32_t n)
{
    if (pipe != nullptr && n != 0)
        pipe->Read(n, nullptr);
}

// Drops packets from pipe until an end-of-cycle packet (with jobEnd, one
// that ends the job).
void DropPacketsToCycleEnd(CScannerManagerScannerItem *pItem, CExtPipe *pipe, const PipeTexts &texts, bool jobEnd)
{
    for (;;) {
        const PIPE_PACKET_HEADER h = NextHeader(pItem, pipe, texts);
        Drop(pipe, h.dwSize);
        if (h.type == PIPE_PACKET_END_JOB && (!jobEnd || h.blJobEnd))
            return;
    }
}

void ReadMicr(CScannerManagerScannerItem *pItem, CExtPipe *pipe, uint32_t size)
{
    if (size < kMicrRecordSize + kMicrTextSize) {
        Drop(pipe, size);
        return;
    }
    pipe->Read(kMicrRecordSize, pItem->MICRRecord);
    pipe->Read(kMicrTextSize, pItem->MICRText);
    Drop(pipe, size - kMicrRecordSize - kMicrTextSize);
    int32_t recordNo = 0;
    int32_t fontType = 0;
    std::memcpy(&recordNo, pItem->MICRRecord, sizeof recordNo);
    std::memcpy(&fontType, pItem->MICRRecord + 4, sizeof fontType);
    DbgPrintf(1, "AP get micr data ");
    DbgPrintf(1, "RecordNo=%d", recordNo);
    DbgPrintf(1, "FontType=%d", fontType);
    if (gdwDebugLevel == 0)
        return;
    DbgPrintf(1, "Dump micr data");
    for (uint32_t row = 0; row < kMicrTextSize / 16; ++row) {
        char line[16 * 3 + 16 + 1];
        char *at = line;
        const uint8_t *bytes = pItem->MICRText + row * 16;
        for (int i = 0; i < 16; ++i)
            at += std::snprintf(at, 4, "%02X ", bytes[i]);
        for (int i = 0; i < 16; ++i)
            *at++ = std::isalnum(bytes[i]) && bytes[i] < 0x80 ? static_cast<char>(bytes[i]) : '.';
        *at = '\0';
        DbgPrintf(1, "%s", line);
    }
}

// What the release loop found.
struct Release {
    PIPE_PACKET_HEADER packet = {};  // the release-unit packet
    bool messageSeen = false;
    bool statusSeen = false;         // an error status was recorded
};

// The front-page additions per packet of the release loop.
struct FrontPageRules {
    bool countFrontBytes = false;    // add image sizes to dwFrontPageBytes
    bool dropRearBytes = false;      // drop as many bare rear bytes per image packet
};

Release ReleaseLoop(CScannerManagerScannerItem *pItem, CExtPipe *pipe, const PipeTexts &texts,
                    const FrontPageRules &rules = {})
{
    Release r;
    for (;;) {
        const PIPE_PACKET_HEADER h = NextHeader(pItem, pipe, texts);
        if (h.type == PIPE_PACKET_IMAGE) {
            if (h.lStatusLong != 0) {
                pItem->lStatus = h.lStatusLong;
                DbgPrintf(1, "  EndPage ImagePacket before ReleaseUnit packet get status %d.", h.lStatusLong);
                r.statusSeen = true;
            } else if (h.lMessageStatusLong != 0) {
                pItem->lMessage = h.lMessageStatusLong;
                DbgPrintf(1, "  EndPage: ImagePacket before ReleaseUnit packet get message %d.",
                          h.lMessageStatusLong);
                r.messageSeen = true;
            }
            if (rules.countFrontBytes)
                pItem->dwFrontPageBytes += h.dwSize;
            if (rules.dropRearBytes)
                Drop(pItem->pRearReadPipe, h.dwSize);
        } else if (h.type == PIPE_PACKET_MICR) {
            ReadMicr(pItem, pipe, h.dwSize);
            continue;
        } else if (h.type == PIPE_PACKET_EOP) {
            pipe->DecreasePageCount();
        }
        Drop(pipe, h.dwSize);
        if (h.type == PIPE_PACKET_END_JOB && (!pItem->IsCancelled() || h.blJobEnd)) {
            r.packet = h;
            break;
        }
    }
    if (r.packet.lStatusLong != 0) {
        pItem->lStatus = r.packet.lStatusLong;
        DbgPrintf(1, "  EndPage release unit packet get status %d.", r.packet.lStatusLong);
        r.statusSeen = true;
    } else if (r.packet.lMessageStatusLong != 0) {
        pItem->lMessage = r.packet.lMessageStatusLong;
        DbgPrintf(1, "  EndPage release unit packet get status %d.", r.packet.lMessageStatusLong);
        r.messageSeen = true;
    }
    pItem->blJobStarted = r.packet.blJobEnd == 0;
    return r;
}

void ClearJobActiveUnless(CScannerManagerScannerItem *pItem, uint8_t adfStatus)
{
    if ((adfStatus & 1) == 0 || pItem->IsCancelled() || pItem->lStatus != 0)
        pItem->blJobActive = false;
}

void NoteSimplexMultiFeed(CScannerManagerScannerItem *pItem, const Release &r)
{
    if (r.messageSeen && pItem->lStatus == kMultiFeed && !pItem->blRearPage) {
        pItem->blStopWithMessage = true;
        DbgPrintf(1, "  simplex multi-feed (status)");
    }
}

// Step of the rear page of a sheet; false: the page failed.
bool EndRearPage(CScannerManagerScannerItem *pItem)
{
    bool result = true;
    DbgPrintf(1, "  EndPage rear page.");
    DbgPrintf(1, "  EndPage withdraw rear image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    pItem->blRearPageOfSheet = false;
    pItem->bSensorADFStatus = pItem->bRearADFStatus;
    const bool cancel = pItem->IsCancelled();
    if (pItem->blEOFDuplexRearPipe) {
        if (pItem->blJobStarted) {
            DbgPrintf(1, "  (EOF duplex mode) EndPage wait release unit packet.");
            {
                KwSectionLock lock(&pItem->CancelSection);
                DbgPrintf(1, "  (EOF duplex mode) In EOF flow ending page (%d)", pItem->dwEOFPageCount);
                pItem->dwAPEndPage = pItem->dwEOFPageCount;
            }
            if (pItem->blRearPage && cancel) {
                DbgPrintf(1, "  Cancel in (rear) Page.");
                DbgPrintf(1, "  EOF duplex mode clear front pipe data to prevent dead lock.");
                DropPacketsToCycleEnd(pItem, pItem->pFrontReadPipe, kFrontDrainTexts, false);
            }
            const Release r = ReleaseLoop(pItem, pItem->pRearReadPipe, kRearTexts);
            result = !r.statusSeen;
            NoteSimplexMultiFeed(pItem, r);
        }
    } else if (cancel) {
        if ((pItem->bSensorADFStatus & 1) != 0 && (!pItem->blForwardToRear || pItem->blForwardAsMessage)) {
            DbgPrintf(1, "  Cancel in (rear) Page wait release unit.");
            if (pItem->bTwoSideRead) {
                DropPacketsToCycleEnd(pItem, pItem->pFrontReadPipe, kFrontTexts, true);
                DropPacketsToCycleEnd(pItem, pItem->pRearReadPipe, kRearTexts, true);
            } else {
                for (;;) {
                    const PIPE_PACKET_HEADER h = NextHeader(pItem, pItem->pFrontReadPipe, kFrontTexts);
                    Drop(pItem->pFrontReadPipe, h.dwSize);
                    if (h.type == PIPE_PACKET_IMAGE)
                        Drop(pItem->pRearReadPipe, h.dwSize);
                    if (h.type == PIPE_PACKET_END_JOB && h.blJobEnd)
                        break;
                }
            }
            pItem->blJobStarted = false;
            pItem->lStatus = 0;
            pItem->lMessage = 0;
        }
    } else if (pItem->blForwardToRear && pItem->blForwardAsMessage) {
        DbgPrintf(1, "  forward message(%d) in rear Page.", pItem->lForwardCode);
        pItem->blStopWithMessage = true;
        pItem->lMessage = pItem->lForwardCode;
    } else if (pItem->blForwardToRear) {
        DbgPrintf(1,
                  kSecondLineLogTexts ? "  forward satatus(%d) in rear Page."
                                      : "  forward status(%d) in rear Page.",
                  pItem->lForwardCode);
        pItem->lStatus = pItem->lForwardCode;
        result = false;
    }
    ClearJobActiveUnless(pItem, pItem->bSensorADFStatus);
    return result;
}

// A front page of a page-by-page duplex sheet: the rear page follows, or
// the job ends, by how a multifeed is forwarded.
bool ForwardToRearPage(CScannerManagerScannerItem *pItem, const Release &r)
{
    const int32_t style = pItem->pScanner->GetDuplexMultiFeedStyle();
    if (r.statusSeen && pItem->lStatus == kMultiFeed) {
        if (style == 1) {
            pItem->blRearPageOfSheet = true;
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (status)");
            pItem->blForwardToRear = true;
            pItem->blForwardAsMessage = false;
            pItem->lForwardCode = kMultiFeed;
            return true;
        }
        pItem->blJobActive = false;
        return false;
    }
    if (r.messageSeen && pItem->lMessage == kMultiFeed) {
        pItem->blRearPageOfSheet = true;
        pItem->bRearADFStatus = r.packet.bADFStatus;
        if (style == 0) {
            pItem->blStopWithMessage = true;
            pItem->blForwardToRear = false;
        } else {
            if (style == 2) {
                pItem->blStopWithMessage = true;
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message)");
            } else {
                pItem->blStopWithMessage = false;
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message) Reset front page message.");
            }
            pItem->blForwardToRear = true;
            pItem->blForwardAsMessage = true;
            pItem->lForwardCode = kMultiFeed;
        }
        return true;
    }
    if (r.statusSeen || pItem->lStatus != 0) {
        pItem->blJobActive = false;
        return false;
    }
    pItem->blRearPageOfSheet = true;
    pItem->bRearADFStatus = r.packet.bADFStatus;
    return true;
}

bool EndFrontPage(CScannerManagerScannerItem *pItem)
{
    DbgPrintf(1, "  EndPage withdraw image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    DbgPrintf(1, "  EndPage wait release unit packet.");
    {
        KwSectionLock lock(&pItem->CancelSection);
        if (InEndOfFileFlow(pItem)) {
            pItem->blSplitPageEnded = false;
            DbgPrintf(1, "  In EOF flow ending page (%d)", pItem->dwEOFPageCount);
            pItem->dwAPEndPage = pItem->dwEOFPageCount;
        } else {
            pItem->dwAPEndPage = static_cast<uint32_t>(pItem->lPagesStarted);
        }
    }
    const bool cancel = pItem->IsCancelled();
    const bool rearPackets = pItem->blEOFDuplexRearPipe || pItem->bTwoSideRead;
    if (pItem->blRearPage && rearPackets && cancel) {
        DbgPrintf(1, "  Cancel in (front) Page.");
        DbgPrintf(1, "  EOF duplex mode clear rear pipe data to prevent dead lock.");
        DropPacketsToCycleEnd(pItem, pItem->pRearReadPipe, kRearTexts, false);
    }
    FrontPageRules rules;
    rules.countFrontBytes = pItem->blRearPage && !pItem->blDuplexContinuous && !cancel;
    rules.dropRearBytes = pItem->blRearPage && !rearPackets && (cancel || pItem->blDuplexContinuous);
    const Release r = ReleaseLoop(pItem, pItem->pFrontReadPipe, kFrontTexts, rules);
    NoteSimplexMultiFeed(pItem, r);

    if (pItem->blRearPage && !pItem->blDuplexContinuous && !pItem->IsCancelled())
        return ForwardToRearPage(pItem, r);
    pItem->bSensorADFStatus = r.packet.bADFStatus;
    ClearJobActiveUnless(pItem, r.packet.bADFStatus);
    return !r.statusSeen;
}

uint32_t JobPagesOf(const SCANPARAMETER_UNION &u)
{
    return u.Ver200.JobPages;
}

// The read thread's dump names of the page about to start; an old file of
// that name goes (the rear one only where the rear side has a pipe of its
// own).
void NameApplicationDumps(CScannerManagerScannerItem *pItem)
{
    if (!RawDumpsOn())
        return;
    SCANPARAMETER_UNION app = {};
    pItem->pScanner->GetAPScanParameter(&app);
    const char *extension = IsJpegFamily(ScanModeFamily(app.Ver200.ScanMode)) ? "jpg" : "raw";
    const int page = static_cast<int>(pItem->lPagesStarted.load()) + 1;
    const DumpSerial serial(pItem);
    std::snprintf(pItem->szAPRawFrontName, sizeof pItem->szAPRawFrontName, "%s-APRawFront%03d.%s", serial.text,
                  page, extension);
    std::snprintf(pItem->szAPRawRearName, sizeof pItem->szAPRawRearName, "%s-APRawRear%03d.%s", serial.text,
                  page, extension);
    DeleteDebugRawFile(pItem->szAPRawFrontName);
    if (pItem->blDuplexContinuous)
        DeleteDebugRawFile(pItem->szAPRawRearName);
}

}  // namespace

bool StartPage(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>StartPage()", "<=StartPage()", EntryExitLog::Result::kRet);
    if (pItem->blContinuousScan) {
        DbgPrintf(1, "Start Page Do nothing in continous mode");
    } else if (pItem->blRearPageOfSheet) {
        DbgPrintf(1, "StartPage rear page do nothing");
        pItem->dwReaderState = kReaderRearPage;
        pItem->bPageADFStatus = pItem->bSensorADFStatus;
        pItem->dwLastPacketSize = 0;
        pItem->blPadToEnd = false;
        pItem->blMessagePending = false;
        pItem->lReadMessage = 0;
        pItem->blNotEnoughData = false;
    } else {
        DbgPrintf(1, " StartPage (1) Reset variable");
        ResetReadOutForSheet(pItem, kReaderFrontPage);
        pItem->blForwardToRear = false;
        pItem->ClearCancel();
    }
    NameApplicationDumps(pItem);
    return log.Return(true);
}

bool EndPage(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>EndPage", "<=EndPage", EntryExitLog::Result::kRetCapital);
    bool result = true;
    const bool cancel = pItem->IsCancelled();
    if (pItem->blContinuousScan || (pItem->blEOFPagePart && !cancel && pItem->lStatus == 0)) {
        ClearJobActiveUnless(pItem, pItem->bSensorADFStatus);
        return log.Return(true);
    }
    if (CountsEndOfFilePage(pItem))
        ++pItem->dwEOFPageCount;

    if (pItem->blRearPageOfSheet) {
        result = EndRearPage(pItem);
    } else if (!pItem->blJobStarted) {
        // The job's threads have finished and no packet tells how the
        // feeder stands: the job is over.
        pItem->blJobActive = false;
    } else {
        result = EndFrontPage(pItem);
    }
    // Once the I/O thread has sent its last release packet no further sheet
    // comes, whatever the feeder reports: only the rear page of the sheet in
    // hand may follow. A job kept active here would start a page whose read
    // waits on pipes no thread writes any more.
    if (!pItem->blJobStarted && !pItem->blRearPageOfSheet)
        pItem->blJobActive = false;

    SCANPARAMETER_UNION app = {};
    SCANPARAMETER_UNION device = {};
    pItem->pScanner->GetAPScanParameter(&app);
    pItem->pScanner->GetNewScanParameter(&device);
    const uint32_t pages = static_cast<uint32_t>(pItem->lPagesStarted);
    if (pages == JobPagesOf(app) || pages == JobPagesOf(device))
        pItem->blJobActive = false;
    return log.Return(result);
}
