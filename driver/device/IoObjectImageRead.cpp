// The two-sided image read: reads the front and the rear side of one block
// and merges their end-of-page, end-of-file, multifeed and cancel results,
// the first match winning.
#include "device/IoObject.h"

#include "device/Scanner.h"
#include "device/ScannerDeviceState.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"
#include "support/DriverLine.h"

#include <cstdint>

namespace {

// Byte of the item's button record that marks a cancel by the button.
constexpr size_t kButtonCancelByte = 20;

// The outcome of one side's read, filled by readSide. A side that is never read keeps these
// defaults, so it neither fails nor ends the page in the merge below.
struct SideRead {
    bool blFailed = false;
    bool blEndOfPage = false;
    bool blEndOfFile = false;
    bool blMultifeed = false;
    bool blCancel = false;
    int32_t lCode = 0;   // a remembered -64003 / -64002
    int32_t lStatus = 0; // the read's status
    // Bytes of valid data from this side: the requested size, or the clamped end size after an end
    // of page or an end of file.
    uint32_t dwSize = 0;
};

// True only when there is an item, its button record has a nonzero cancel byte, it has a model
// object, and that model's keep-data feature is on. Otherwise a read abort counts as a failure.
bool CancelKeepsData(ScannerDeviceState *item)
{
    return item && item->Button.bytes[kButtonCancelByte] != 0 && item->pScanner &&
           item->pScanner->GetFeature(kFeatureCancelButtonKeepsData);
}

} // namespace

bool IoObject::ReadImage(ScannerDeviceState *pItem, uint8_t *pFront, uint8_t *pRear,
                         uint32_t size, uint16_t dataType, uint32_t *pSizeOut)
{
    EntryExitLog log("=>IoObject::ReadImage()", "<=IoObject::ReadImage()",
                     EntryExitLog::Result::kRet, 2);
    DbgPrintf(2, "Front=%lx Rear=%lx type=%d Read size=%d", reinterpret_cast<uintptr_t>(pFront),
              reinterpret_cast<uintptr_t>(pRear), dataType, size);
    *pSizeOut = size;

    // Reads one side and sorts its failure. A successful Read returns the defaults with the full
    // size. On failure, the status from GetLastStatus picks the flags.
    auto readSide = [&](uint8_t *buffer, bool front) {
        SideRead side;
        side.dwSize = size;
        if (Read(buffer, size, dataType))
            return side;
        side.lStatus = GetLastStatus();
        // The device's end size, clamped to the request. With m_dwEndSize 5000 and size 4096, the
        // side reports 4096 and the excess is logged.
        auto endSize = [&](const char *what) {
            uint32_t end = m_dwEndSize;
            if (end > size) {
                DbgPrintf(1, "IoObject::ReadImage() detect error : %s %s size=%d exceed transfer size, change to %d",
                          front ? "Front" : "Rear", what, end, size);
                end = size;
            }
            return end;
        };
        switch (side.lStatus) {
        // These two statuses are only remembered. They end nothing here and reach the caller
        // through the last branch of the merge.
        case -QUIB_INTERNAL_MULTI_EOP:
        case -QUIB_INTERNAL_MULTI_EOPSOP:
            side.lCode = side.lStatus;
            break;
        case -QUIB_INTERNAL_SOP:
        case -QUIB_END_OF_PAGE:
            side.blEndOfPage = true;
            side.dwSize = endSize("EOP");
            break;
        case KW_STATUS_EOP_MULTI_FEED:
            side.blEndOfPage = true;
            // A rear -60000 may be a plain end of page: the front side
            // reports the sheet's multifeed.
            side.blMultifeed = front || !kMultifeedReportedByFrontOnly;
            side.dwSize = endSize("EOP");
            // Whether a multifeed fails the read depends on m_blMultifeedKeepsData. When data is
            // kept, the end-of-page size still stands.
            side.blFailed = !m_blMultifeedKeepsData;
            break;
        case -QUIB_MULTI_FEED:
            side.blMultifeed = true;
            side.blFailed = !m_blMultifeedKeepsData;
            break;
        case KW_STATUS_END_OF_FILE:
            side.blEndOfFile = true;
            side.dwSize = endSize("EOF");
            break;
        case -QUIB_READ_ABORT:
            // Only the front side can turn an abort into a kept-data cancel; a rear abort always
            // fails.
            if (front && CancelKeepsData(pItem))
                side.blCancel = true;
            else
                side.blFailed = true;
            break;
        default:
            side.blFailed = true;
            break;
        }
        return side;
    };

    SideRead front, rear;
    if (pFront)
        front = readSide(pFront, true);
    // The rear is skipped once the front has failed, so only the front's status is reported. A
    // null pFront leaves front at its defaults and the rear is read alone.
    if (pRear && !front.blFailed)
        rear = readSide(pRear, false);
    *pSizeOut = pFront ? front.dwSize : rear.dwSize;

    bool ok = false;
    // Outcomes are ranked: failure, then end of file, end of page, multifeed, cancel, and lastly a
    // remembered code. The first match sets the last status. A failure also zeroes the size, and
    // the front's status wins when both sides failed.
    if (front.blFailed || rear.blFailed) {
        *pSizeOut = 0;
        DbgPrintf(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", front.lStatus, rear.lStatus);
        SetLastStatus(front.blFailed ? front.lStatus : rear.lStatus);
    } else if (front.blEndOfFile || rear.blEndOfFile) {
        SetLastStatus(KW_STATUS_END_OF_FILE);
    } else if (front.blEndOfPage || rear.blEndOfPage) {
        // Mismatched sides are only logged; the status still follows the flags.
        if (pFront && pRear) {
            if (front.blEndOfPage != rear.blEndOfPage)
                DbgPrintf(1, "IoObject::ReadImage() detect error : Front EOP=%d RearEOP=%d, not both page have EOP",
                          front.blEndOfPage, rear.blEndOfPage);
            else if (front.dwSize != rear.dwSize)
                DbgPrintf(1, "IoObject::ReadImage() detect error : Front EOP size=%d RearEOP size=%d, both page does different EOP size",
                          front.dwSize, rear.dwSize);
        }
        // A multifeed on either side during an end of page gives the combined multifeed status.
        SetLastStatus(front.blMultifeed || rear.blMultifeed ? KW_STATUS_EOP_MULTI_FEED
                                                            : -QUIB_END_OF_PAGE);
    } else if (front.blMultifeed || rear.blMultifeed) {
        SetLastStatus(-QUIB_MULTI_FEED);
    } else if (front.blCancel) {
        SetLastStatus(-QUIB_READ_ABORT);
    } else if (front.lCode == 0 && rear.lCode == 0) {
        // True only when neither side reported anything. Every end, multifeed or cancel returns
        // false and leaves its status for the caller to read.
        ok = true;
    } else {
        SetLastStatus(front.lCode);
        DbgPrintf(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", front.lCode, rear.lCode);
    }
    return log.Return(ok);
}
