// The page read-out (engine/ReadScan.h).
//
// Method: a request is served in rounds. Each round either pads the rest
// (the page has ended), zero-fills the rest (no paper at this point, or a
// page end in a zero-fill scan), copies image bytes of the current packet,
// or asks a packet reader for the next header. The readers keep their
// position in the item (dwReaderState and the packet fields), so a page may
// span any number of requests.
//
// A duplex page scan reads a sheet as two pages: the front page from the
// front read pipe, counting its image bytes, then the rear page from the
// rear read pipe, either as that many bare bytes or, in the arrangements
// whose rear side travels in packets (6 and 7), packet by packet. A
// multifeed on the front page may be passed on to the rear page (the
// model's duplex multifeed style) and is raised there once the rear bytes
// up to its position are delivered.
#include "engine/ReadScan.h"

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/EntryExitLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kMultiFeed = -QUIB_MULTI_FEED;
constexpr int kMultiFeedStyleRearOnly = 1;  // reported on the rear page only
constexpr int kMultiFeedStyleBothSides = 2; // reported on both pages
// Continuous scans: with this feature one more packet after an end of page
// is taken as image data before packet types count again.
constexpr uint32_t kFeatureContinuousShortGap = 12;

// Header log prefix of the front (or only) side.
constexpr const char *kFrontHeaderPrefix = kSecondLineLogTexts ? "" : " (Front)";

// What the read-out needs of the application-side scan parameters.
struct ApScan {
    uint32_t scanMode;
    uint32_t bitsPerPixel;
    uint16_t scanMethod;
};

ApScan ApScanOf(const CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION u = {};
    pItem->pScanner->GetAPScanParameter(&u);
    return {u.Ver200.ScanMode, u.Ver200.BitsPerPixel, u.Ver200.ScanMethod};
}

bool IsDuplexPageScan(const CScannerManagerScannerItem *pItem)
{
    return ApScanOf(pItem).scanMethod == kScanMethodDuplex && !pItem->blDuplexContinuous;
}

// Arrangements 6 and 7 send the rear side as packets of its own.
bool RearSideInPackets(const CScannerManagerScannerItem *pItem)
{
    return pItem->blEOFDuplexRearPipe || pItem->bTwoSideRead;
}

void LogHeader(const char *side, const PIPE_PACKET_HEADER &h)
{
    DbgPrintf(1, "%s Get Packet type=%d ", side, h.type);
    DbgPrintf(1, "%s Get Packet dwSize=%u ", side, h.dwSize);
    DbgPrintf(1, "%s Get Packet bADFStatus=%d ", side, h.bADFStatus);
    DbgPrintf(1, "%s Get Packet lStatusLong=%d ", side, h.lStatusLong);
    DbgPrintf(1, "%s Get Packet lMessageStatusLong=%d ", side, h.lMessageStatusLong);
}

// The header read of both readers. The first header of a request, and
// every header when a block size is set, may wait; any other read that
// finds no whole header sets blNotEnoughData.
bool ReadReaderHeader(CScannerManagerScannerItem *pItem, CExtPipe *pipe, PIPE_PACKET_HEADER *h,
                      const char *side, bool alwaysWait)
{
    const bool mayWait = alwaysWait || pItem->dwBlockSize != 0 || pItem->blFirstHeaderRead;
    pItem->blFirstHeaderRead = false;
    switch (ReadPacketHeader(pipe, h, mayWait)) {
    case HeaderRead::kOk:
        LogHeader(side, *h);
        return true;
    case HeaderRead::kNoPacket:
        pItem->blNotEnoughData = true;
        return false;
    case HeaderRead::kWriterEnded:
        RecordPageCutByJobEnd(pItem);
        return false;
    case HeaderRead::kBroken:
        break;
    }
    RecordBrokenPipe(pItem);
    return false;
}

bool ReadFromPipe(CScannerManagerScannerItem *pItem, CExtPipe *pipe, uint32_t n, uint8_t *destination)
{
    if (pipe->Read(n, destination))
        return true;
    if (pipe->IsBroken())
        RecordBrokenPipe(pItem);
    else
        RecordPageCutByJobEnd(pItem);
    return false;
}

// Copies the page information into the item's current page information
// and quantisation tables.
bool ReadPageInformation(CScannerManagerScannerItem *pItem, CExtPipe *pipe)
{
    PIPE_PAGE_INFO info;
    if (!ReadFromPipe(pItem, pipe, sizeof info, reinterpret_cast<uint8_t *>(&info)))
        return false;
    pItem->dwPageWidth = info.dwWidth;
    pItem->dwPageHeight = info.dwHeight;
    pItem->dwPageImageSize = info.dwImageSize;
    pItem->wPageJPEGDRI = info.wJpegRestartInterval;
    pItem->dwPageBytesPerLine = info.dwBytesPerLine;
    pItem->dwPageModeBits = info.dwModeBits;
    std::memcpy(pItem->DQT_Y, info.bLumaQuantTable, sizeof pItem->DQT_Y);
    std::memcpy(pItem->DQT_C, info.bChromaQuantTable, sizeof pItem->DQT_C);
    return true;
}

bool ReadMicr(CScannerManagerScannerItem *pItem, CExtPipe *pipe)
{
    if (!ReadFromPipe(pItem, pipe, sizeof pItem->MICRRecord, pItem->MICRRecord) ||
        !ReadFromPipe(pItem, pipe, sizeof pItem->MICRText, pItem->MICRText))
        return false;
    int32_t recordNo, fontType;
    std::memcpy(&recordNo, pItem->MICRRecord, sizeof recordNo);
    std::memcpy(&fontType, pItem->MICRRecord + 4, sizeof fontType);
    DbgPrintf(1, "AP get micr data ");
    DbgPrintf(1, "RecordNo=%d", recordNo);
    DbgPrintf(1, "FontType=%d", fontType);
    DbgPrintf(1, "Dump micr data");
    constexpr uint32_t kPerLine = 16;
    for (uint32_t line = 0; line < sizeof pItem->MICRText; line += kPerLine) {
        char text[kPerLine * 3 + kPerLine + 1];
        size_t at = 0;
        for (uint32_t i = 0; i < kPerLine; ++i) {
            if (line + i < sizeof pItem->MICRText)
                at += std::snprintf(text + at, sizeof text - at, "%02X ", pItem->MICRText[line + i]);
            else
                at += std::snprintf(text + at, sizeof text - at, "   ");
        }
        for (uint32_t i = 0; i < kPerLine && line + i < sizeof pItem->MICRText; ++i) {
            const unsigned char c = pItem->MICRText[line + i];
            const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            text[at++] = plain ? static_cast<char>(c) : '.';
        }
        text[at] = '\0';
        DbgPrintf(1, "%s", text);
    }
    return true;
}

void ForwardToRear(CScannerManagerScannerItem *pItem, uint8_t kind, uint32_t packetSize)
{
    pItem->blForwardPending = true;
    pItem->bForwardKind = kind;
    pItem->lForwardValue = kMultiFeed;
    pItem->dwForwardSize = pItem->dwFrontPageBytes + packetSize;
}

// Reads and interprets one header of a page's own packet stream: the
// front page, or the rear page of arrangements 6 and 7. A page end moves
// to endedState. On the front page of a duplex sheet a multifeed may be
// passed on to the rear page and the image bytes are counted for it.
bool ReadPagePacket(CScannerManagerScannerItem *pItem, const char *side, int32_t endedState, bool frontOfSheet)
{
    CExtPipe *pipe = pItem->pCurrentReadPipe;
    PIPE_PACKET_HEADER h;
    if (!ReadReaderHeader(pItem, pipe, &h, side, false))
        return false;
    pItem->dwLastPacketSize = h.dwSize;

    if (h.lMessageStatusLong != 0) {
        pItem->blMessagePending = true;
        pItem->lReadMessage = h.lMessageStatusLong;
        if (frontOfSheet && h.lMessageStatusLong == kMultiFeed) {
            const int32_t style = pItem->pScanner->GetDuplexMultiFeedStyle();
            if (style == kMultiFeedStyleBothSides) {
                ForwardToRear(pItem, kForwardAsMessage, h.dwSize);
                DbgPrintf(1, " Get Multi Feed Message: Forward multi feed message to rear");
            } else if (style == kMultiFeedStyleRearOnly) {
                ForwardToRear(pItem, kForwardAsMessage, h.dwSize);
                pItem->blMessagePending = false;
                pItem->blNotEnoughData = false;
                DbgPrintf(1, " Get Multi Feed Message: Reset front message");
            }
        }
    }

    if (h.lStatusLong != 0) {
        // The payload (if any) is dropped with the page's unread rest.
        pItem->dwPacketRemain = h.dwSize;
        if (frontOfSheet && h.lStatusLong == kMultiFeed &&
            pItem->pScanner->GetDuplexMultiFeedStyle() == kMultiFeedStyleRearOnly) {
            ForwardToRear(pItem, kForwardAsStatus, h.dwSize);
            DbgPrintf(1, " Get Multi Feed error : Forward multi feed error to rear");
            return true;
        }
        pItem->lStatus = h.lStatusLong;
        return false;
    }

    // The job's last packet in the page's place: the job ended at the
    // page's start (a cancel the I/O thread saw before it fed the sheet).
    if (h.type == PIPE_PACKET_END_JOB && h.blJobEnd) {
        RecordPageCutByJobEnd(pItem);
        return false;
    }

    if (h.type == PIPE_PACKET_PAGE_INFO) {
        pItem->dwPacketRemain = 0;
        pItem->bPageADFStatus = h.bADFStatus;
        return ReadPageInformation(pItem, pipe);
    }

    if (frontOfSheet)
        pItem->dwFrontPageBytes += h.dwSize;
    pItem->dwPacketType = h.type;
    pItem->dwPacketRemain = h.dwSize;
    pItem->bPageADFStatus = h.bADFStatus;
    if (IsPageEndPacket(h.type)) {
        pItem->dwReaderState = endedState;
        pipe->DecreasePageCount();
    }
    return true;
}

// The page has ended: every later round pads, and the request reports the
// end of page.
bool EndThePage(CScannerManagerScannerItem *pItem, int32_t nextState)
{
    pItem->blPadToEnd = true;
    pItem->dwPacketRemain = 0;
    pItem->dwPreviousPacketType = PIPE_PACKET_IMAGE;
    pItem->dwPacketType = PIPE_PACKET_EOP;
    pItem->dwReaderState = nextState;
    return true;
}

// Raises a multifeed passed on from the front page: a message, or the
// error that fails the rear page.
bool RaiseForwarded(CScannerManagerScannerItem *pItem)
{
    bool ret = true;
    if (pItem->bForwardKind == kForwardAsMessage) {
        DbgPrintf(1, " Raise forwarded message (2nd time) : set message");
        pItem->blMessagePending = true;
        pItem->lReadMessage = pItem->lForwardValue;
    } else {
        DbgPrintf(1, " Raise forwarded status (2nd time) : set status");
        pItem->lStatus = pItem->lForwardValue;
        ret = false;
    }
    pItem->blForwardPending = false;
    pItem->dwFrontPageBytes = 0;
    pItem->dwForwardPhase += 1;
    return ret;
}

bool ReadRearPage(CScannerManagerScannerItem *pItem)
{
    pItem->pCurrentReadPipe = pItem->pRearReadPipe;
    pItem->pCurrentRearReadPipe = nullptr;

    if (RearSideInPackets(pItem)) {
        // The rear side has its own packets and length; a multifeed passed
        // on from the front is raised at the rear page's end, once all its
        // bytes are delivered.
        if (!ReadPagePacket(pItem, " (Rear)", kReaderRearPageEnded, false))
            return false;
        if (pItem->dwReaderState == kReaderRearPageEnded && pItem->blForwardPending)
            return RaiseForwarded(pItem);
        return true;
    }

    if (pItem->blForwardPending) {
        if (pItem->dwForwardPhase == 0) {
            const uint32_t before = std::min(pItem->dwForwardSize, pItem->dwFrontPageBytes);
            pItem->dwPacketRemain = before;
            pItem->dwFrontPageBytes -= before;
            pItem->dwForwardPhase = 1;
            DbgPrintf(1, " Raise Forwarded message/status (1st time) : Not send error");
            return true;
        }
        pItem->dwPacketRemain = pItem->dwFrontPageBytes;
        return RaiseForwarded(pItem);
    }

    // The rear side is as many bare bytes as the front page had.
    pItem->dwReaderState = kReaderRearPageEnded;
    pItem->dwPacketRemain = pItem->dwFrontPageBytes;
    pItem->dwFrontPageBytes = 0;
    return true;
}

// Fills n bytes of a destination; a missing destination takes nothing.
void ZeroFill(uint8_t *p, uint32_t n)
{
    if (p != nullptr)
        std::memset(p, 0, n);
}

}  // namespace

void EOPPadding(uint8_t *pBuffer, uint32_t length, uint32_t scanMode, uint32_t bitsPerPixel, const uint8_t p[3])
{
    if (pBuffer == nullptr)
        return;
    auto put16 = [](uint8_t *at, uint16_t value) { std::memcpy(at, &value, sizeof value); };
    if (scanMode == kKindColor && bitsPerPixel == 24) {
        for (uint32_t i = 0; i + 3 <= length; i += 3) {
            pBuffer[i] = p[0];
            pBuffer[i + 1] = p[1];
            pBuffer[i + 2] = p[2];
        }
    } else if (scanMode == kKindColor && bitsPerPixel == 48) {
        for (uint32_t i = 0; i + 6 <= length; i += 6) {
            put16(pBuffer + i, p[0]);
            put16(pBuffer + i + 2, p[1]);
            put16(pBuffer + i + 4, p[2]);
        }
    } else if (scanMode == kKindIR) {
        for (uint32_t i = 0; i + 6 <= length; i += 6) {
            std::memset(pBuffer + i, p[0], 4);
            pBuffer[i + 4] = p[1];
            pBuffer[i + 5] = p[2];
        }
    } else if (scanMode == kKindGray && bitsPerPixel == 16) {
        for (uint32_t i = 0; i + 2 <= length; i += 2)
            put16(pBuffer + i, p[0]);
    } else {
        std::memset(pBuffer, p[0], length);
    }
}

bool GetImageToBufferPageScan(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>GetImageToBufferPageScan", "<=GetImageToBufferPageScan",
                     EntryExitLog::Result::kRetCapital);
    pItem->dwPreviousPacketType = pItem->dwPacketType;
    bool ret = true;
    switch (pItem->dwReaderState) {
    case kReaderFrontPage:
        ret = ReadPagePacket(pItem, kFrontHeaderPrefix, kReaderPageEnded, IsDuplexPageScan(pItem));
        break;
    case kReaderPageEnded:
        ret = EndThePage(pItem, IsDuplexPageScan(pItem) ? kReaderRearPage : kReaderFrontPage);
        break;
    case kReaderRearPage:
        ret = ReadRearPage(pItem);
        break;
    case kReaderRearPageEnded:
        ret = EndThePage(pItem, kReaderFrontPage);
        break;
    default:
        break;
    }
    return log.Return(ret);
}

bool GetImageToBufferContinuousScan(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>GetImageToBufferContinuousScan", "<=GetImageToBufferContinuousScan",
                     EntryExitLog::Result::kRetCapital);
    DbgPrintf(1, "  Continous mode, entry stage=%d", pItem->dwReaderState);
    pItem->dwPreviousPacketType = pItem->dwPacketType;
    CExtPipe *pipe = pItem->pCurrentReadPipe;
    PIPE_PACKET_HEADER h;
    bool ret = ReadReaderHeader(pItem, pipe, &h, "", true);
    if (ret) {
        if (h.lMessageStatusLong != 0) {
            pItem->blMessagePending = true;
            pItem->lReadMessage = h.lMessageStatusLong;
        }
        if (h.lStatusLong != 0) {
            pItem->lStatus = h.lStatusLong;
            ret = false;
        }
        pItem->dwPacketRemain = h.dwSize;
        pItem->blPadToEnd = false;
        // Page information and MICR data come between a page's data and
        // its end; they leave the type as it was, so the end of page is
        // seen right after image data.
        if (!IsPageTrailerPacket(h.type))
            pItem->dwPacketType = h.type;
        pItem->bPageADFStatus = h.bADFStatus;

        switch (pItem->dwReaderState) {
        case 0:
            if (h.type == PIPE_PACKET_IMAGE) {
            } else if (h.type == PIPE_PACKET_PAGE_INFO) {
                pItem->dwPacketRemain = 0;
                ret = ReadPageInformation(pItem, pipe) && ret;
            } else if (h.type == PIPE_PACKET_EOP) {
                pItem->bSensorADFStatus = h.bADFStatus;
                pItem->dwReaderState = 1;
                pipe->DecreasePageCount();
            } else if (h.type == PIPE_PACKET_MICR) {
                pItem->dwPacketRemain = 0;
                ret = ReadMicr(pItem, pipe) && ret;
            } else {
                DbgPrintf(1, "  [Error] Continous image to %d Packet Type", h.type);
            }
            break;
        case 1:
            pItem->dwReaderState = pItem->pScanner->GetFeature(kFeatureContinuousShortGap) ? 3 : 2;
            break;
        case 2:
            pItem->dwReaderState = h.type == PIPE_PACKET_IMAGE ? 3 : 0;
            break;
        case 3:
            pItem->dwReaderState = 0;
            break;
        default:
            break;
        }
    }
    DbgPrintf(1, "  Continous mode, exit stage=%d", pItem->dwReaderState);
    return log.Return(ret);
}

namespace {

// The packet reader of the scan's kind.
bool GetImageToBuffer(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>GetImageToBuffer", "<=GetImageToBuffer", EntryExitLog::Result::kRetCapital);
    return log.Return(pItem->blContinuousScan ? GetImageToBufferContinuousScan(pItem)
                                              : GetImageToBufferPageScan(pItem));
}

} // namespace

bool ReadScanInternal(CScannerManagerScannerItem *pItem, READSCAN_PARAM *pParam)
{
    EntryExitLog log("=> ReadScanInternal", "<= ReadScanInternal", EntryExitLog::Result::kRet);
    DbgPrintf(1, "ReadScanInternal: ->pBuffer=%p", static_cast<void *>(pParam->pBuffer));
    DbgPrintf(1, "ReadScanInternal: ->pBufferRear=%p", static_cast<void *>(pParam->pBufferRear));
    DbgPrintf(1, "ReadScanInternal: ->dwBufferSize=%u", pParam->dwBufferSize);
    const ApScan ap = ApScanOf(pItem);

    pParam->lMessageLong = 0;
    pParam->lStatusLong = 0;
    pParam->blEOP = 0;
    pParam->blEOF = 0;
    uint8_t *front = pParam->pBuffer;
    uint8_t *rear = pParam->pBufferRear;
    bool fillFront = true;
    bool fillRear = false;
    pItem->blFirstHeaderRead = true;
    if (pItem->blDuplexContinuous) {
        fillRear = true;
        fillFront = false;
        if (!pItem->blRearOnly) {
            fillFront = true;
            if (rear == nullptr)
                rear = pParam->pBuffer;
        }
    }
    if (!fillFront)
        front = nullptr;
    if (!fillRear)
        rear = nullptr;

    const bool adfScan = IsFeederMethod(ap.scanMethod);
    bool zeroMode = adfScan && (pItem->bPageADFStatus & 0x01) == 0;
    // With no block size a JPEG request is a whole page, but only the
    // image bytes are handed out: the rest need not be filled.
    const bool fillUndelivered =
        !(pItem->dwBlockSize == 0 && IsCompressedFamily(ScanModeFamily(ap.scanMode)));

    const uint32_t size = pParam->dwBufferSize;
    uint32_t effective = 0;
    uint32_t accounted = 0;
    bool result = true;

    if (pItem->lStatus != 0) {
        result = false;
    } else if (size != 0) {
        while (accounted < size) {
            const uint32_t left = size - accounted;
            uint32_t round = 0;
            bool readerFailed = false;
            if (pItem->blPadToEnd) {
                DbgPrintf(1, "ReadScanInternal : EOP padding to AP buffer size = %u", left);
                EOPPadding(front, left, ap.scanMode, ap.bitsPerPixel,
                           pItem->PaddingValues + (pItem->blRearPageOfSheet ? 3 : 0));
                EOPPadding(rear, left, ap.scanMode, ap.bitsPerPixel, pItem->PaddingValues + 3);
                round = left;
            } else if (zeroMode) {
                DbgPrintf(1, "ReadScanInternal : Do useless data padding to AP buffer size = %u", left);
                if (fillUndelivered) {
                    ZeroFill(front, left);
                    ZeroFill(rear, left);
                }
                round = left;
            } else if (pItem->dwPacketRemain != 0) {
                const uint32_t n = std::min(pItem->dwPacketRemain, left);
                DbgPrintf(1, "ReadScanInternal : Copy from pipe to AP buffer size = %u", n);
                if (fillRear && pItem->pCurrentRearReadPipe != nullptr &&
                    !ReadFromPipe(pItem, pItem->pCurrentRearReadPipe, n, rear)) {
                    result = false;
                    break;
                }
                if (!ReadFromPipe(pItem, pItem->pCurrentReadPipe, n, front)) {
                    result = false;
                    break;
                }
                pItem->dwPacketRemain -= n;
                effective += n;
                round = n;
            } else {
                const bool ok = GetImageToBuffer(pItem);
                const int32_t previous = pItem->dwPreviousPacketType;
                const int32_t current = pItem->dwPacketType;
                if (previous == PIPE_PACKET_EOP && current == PIPE_PACKET_IMAGE)
                    effective = 0;
                if (previous == PIPE_PACKET_IMAGE && IsPageEndPacket(current)) {
                    if (current == PIPE_PACKET_EOF)
                        pParam->blEOF = 1;
                    else
                        pParam->blEOP = 1;
                    if (pItem->blContinuousScan || pItem->blZeroFillAtPageEnd)
                        zeroMode = true;
                    else
                        pItem->blPadToEnd = true;
                }
                readerFailed = !ok;
            }
            if (front != nullptr)
                front += round;
            if (rear != nullptr)
                rear += round;
            accounted += round;
            if (readerFailed) {
                if (pItem->blNotEnoughData) {
                    DbgPrintf(1, "Not enought data!!");
                    pItem->blNotEnoughData = false;
                } else {
                    result = false;
                }
                break;
            }
        }
    }

    if (accounted < size) {
        const uint32_t left = size - accounted;
        DbgPrintf(1, "ReadScanInternal : Do useless data padding to AP buffer size = %u", left);
        if (fillUndelivered) {
            ZeroFill(front, left);
            ZeroFill(rear, left);
        }
    }

    pParam->dwEffectiveSize = effective;
    if (pItem->blMessagePending) {
        DbgPrintf(1, "ReadScanInternal : Have Message = %d", pItem->lReadMessage);
        pItem->blMessagePending = false;
        pItem->lMessage = pItem->lReadMessage;
        pParam->lMessageLong = pItem->lReadMessage;
        result = false;
    }
    DbgPrintf(1, "ReadScanInternal : ->dwEffectiveSize = %u", pParam->dwEffectiveSize);
    DbgPrintf(1, "ReadScanInternal : ->blEOP = %d", pParam->blEOP);
    DbgPrintf(1, "ReadScanInternal : ->blEOF = %d", pParam->blEOF);
    DbgPrintf(1, "ReadScanInternal : ->lStatusLong = %d", pParam->lStatusLong);
    DbgPrintf(1, "ReadScanInternal : ->lMessageLong = %d", pParam->lMessageLong);
    return log.Return(result);
}

void ReadScanWithdrawBuffer(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=>ReadScanWithdrawBuffer", "<=ReadScanWithdrawBuffer");
    const bool rear = pItem->blDuplexContinuous && pItem->pCurrentRearReadPipe != nullptr;
    if (pItem->dwPacketRemain != 0) {
        DbgPrintf(1, "Skip pipe : Front=%d Rear=%d Size=%u", 1, rear ? 1 : 0, pItem->dwPacketRemain);
        // The packet's framing is in the current pipe, whichever side the
        // application takes.
        if (pItem->pCurrentReadPipe != nullptr)
            ReadFromPipe(pItem, pItem->pCurrentReadPipe, pItem->dwPacketRemain, nullptr);
        if (rear)
            ReadFromPipe(pItem, pItem->pCurrentRearReadPipe, pItem->dwPacketRemain, nullptr);
    }
    pItem->dwPacketRemain = 0;
}

void ResetReadOutForSheet(CScannerManagerScannerItem *pItem, int32_t readerState)
{
    pItem->dwReaderState = readerState;
    pItem->dwPreviousPacketType = PIPE_PACKET_EOP;
    pItem->dwPacketType = PIPE_PACKET_EOP;
    pItem->pCurrentReadPipe = pItem->pFrontReadPipe;
    pItem->pCurrentRearReadPipe = pItem->pRearReadPipe;
    pItem->bPageADFStatus = pItem->bSensorADFStatus;
    pItem->dwLastPacketSize = 0;
    pItem->dwFrontPageBytes = 0;
    pItem->dwPacketRemain = 0;
    pItem->blPadToEnd = false;
    pItem->blMessagePending = false;
    pItem->lReadMessage = 0;
    pItem->blNotEnoughData = false;
    pItem->blForwardPending = false;
    pItem->dwForwardPhase = 0;
}
