// The page callback handed to every KWStartScan, on the driver's read
// thread: one call per delivery, with one complete JFIF stream.
//
// The callback decodes the stream into the page buffer at the cursor and
// publishes the result through bXferDone (release), then wakes the
// front-end's thread waiting for it, which also looks at a cancel request
// every 10 ms (a signal handler raises it and cannot wake anyone). The
// driver's data and status list are valid only during the callback; the
// stream is decoded from there. Nothing is written past the page buffer: a
// picture that fits the room left is decoded straight into it, a larger
// one through the library's block, and decoded pixels that do not fit fail
// the page.
#include "PageCallback.h"

#include "BackendDebug.h"
#include "DriverBinding.h"
#include "LumenforgeBinding.h"
#include "PageReadyPipe.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

int32_t DecoderFailed(LF_MSG result, LF_STATUS detail)
{
    DBG(1, "GetXferImage: JpegDecoder failed, %ld, %ld\n", static_cast<long>(result),
        static_cast<long>(detail));
    return -QUIB_UNKNOW_ERROR;
}

// Bytes of the picture a decoder call described in *ni.
uint64_t DecodedBytes(const NIDATA& ni)
{
    return uint64_t{ni.OutImage.ImageWidth} * ni.OutImage.ImageHeight *
           (ni.InImage.BitsPerPixel / 8);
}

// Bytes the page takes from a delivery: what the driver announced, but
// never more than the stream holds.
uint64_t DeliveredBytes(const JPEGRAWINFO& raw, const NIDATA& ni)
{
    return std::min(uint64_t{raw.nWidth} * raw.nHeight * (raw.nBPP == 24 ? 3 : 1),
                    DecodedBytes(ni));
}

// The usual case: the picture fits the room at the cursor, so the library
// decodes straight into the page buffer, without a block of its own.
int32_t DecodeAtCursor(BUFFER& page, BYTE* stream, DWORD size, const JPEGRAWINFO& raw,
                       int32_t status)
{
    uint32_t streamSize = size;
    void* out = page.pData;
    NIDATA ni;
    LF_STATUS detail = SS_SUCCESS;
    LF_MSG result = LF_JpegDecoder(stream, &streamSize, &out, raw, &ni, &detail);
    if (result != ERR_SUCCESS)
        return DecoderFailed(result, detail);
    page.pData += DeliveredBytes(raw, ni);
    return status;
}

// A picture larger than the room: decoded into the library's block, of
// which the announced part is kept when it fits.
int32_t DecodeThroughBlock(BUFFER& page, size_t room, BYTE* stream, DWORD size,
                           const JPEGRAWINFO& raw, int32_t status)
{
    uint32_t streamSize = size;
    void* decoded = nullptr;
    NIDATA ni;
    LF_STATUS detail = SS_SUCCESS;
    LF_MSG result = LF_JpegDecoder(stream, &streamSize, &decoded, raw, &ni, &detail);
    if (result != ERR_SUCCESS)
        return DecoderFailed(result, detail);
    uint64_t bytes = DeliveredBytes(raw, ni);
    int32_t stored = status;
    if (bytes > room) {
        DBG(1, "GetXferImage: %llu decoded bytes do not fit the %zu bytes left\n",
            static_cast<unsigned long long>(bytes), room);
        stored = -QUIB_UNKNOW_ERROR;
    } else if (decoded != nullptr) {
        std::memcpy(page.pData, decoded, static_cast<size_t>(bytes));
        page.pData += bytes;
    }
    if (LF_FreeMemory(decoded) != ERR_SUCCESS)
        stored = -QUIB_UNKNOW_ERROR;
    return stored;
}

// Decodes one end-of-page or end-of-file delivery at the cursor. Returns
// the status to store: the delivery's own, or the failure. The stream is
// read where the driver holds it (valid while we are called): a copy in
// the page buffer would be overwritten by its own pixels anyway.
int32_t TakeDelivery(Kwellan_Scanner* s, BYTE* ptr, DWORD size, int32_t status)
{
    BUFFER& page = s->driver_buffer;
    if (page.pBuffer == nullptr || ptr == nullptr || size == 0 || size == 0xFFFFFFFFu) {
        DBG(1, "GetXferImage: no data with the delivery\n");
        return -QUIB_UNKNOW_ERROR;
    }
    IMAGEINFORMATION_VER200* handedOut = nullptr;
    KWLONG ret =
        CallKW("KWRequestImageInfo", pfnKWRequestImageInfo, kApplicationId, &g_HDevice, &handedOut);
    if (ret != 0)
        return ret;
    if (handedOut == nullptr)
        return -QUIB_UNKNOW_ERROR;
    IMAGEINFORMATION_VER200 imageInfo;
    std::memcpy(&imageInfo, handedOut, sizeof imageInfo);
    DBG(DBG_ENTRY,
        "Version=%d, Size=%d, Width=%u, Height=%u, ImageSize=%u, BytesPerLine=%u, ScanMode=%u, "
        "JPEGDRI=%d \n",
        imageInfo.Version, imageInfo.Size, imageInfo.Width, imageInfo.Height, imageInfo.ImageSize,
        imageInfo.BytesPerLine, imageInfo.ScanMode, imageInfo.JPEGDRI);

    JPEGRAWINFO raw;
    raw.nWidth = imageInfo.Width;
    raw.nHeight = imageInfo.Height;
    raw.nJPEGBytesPerLine = imageInfo.BytesPerLine;
    raw.nDPI = s->newScanParam.XRes;
    raw.nBPP = s->newScanParam.BitsPerPixel;

    // The stream's own geometry first (header only), so that nothing is
    // written past the page buffer.
    uint32_t streamSize = size;
    NIDATA header;
    LF_STATUS detail = SS_SUCCESS;
    LF_MSG result = LF_JpegDecoder(ptr, &streamSize, nullptr, raw, &header, &detail);
    if (result != ERR_SUCCESS)
        return DecoderFailed(result, detail);
    size_t room = static_cast<size_t>(page.pBuffer + page.dwBufferSize - page.pData);
    if (DecodedBytes(header) <= room)
        return DecodeAtCursor(page, ptr, size, raw, status);
    return DecodeThroughBlock(page, room, ptr, size, raw, status);
}

}  // namespace

int32_t StatusOfList(const STATUSLIST_VER200& list)
{
    int32_t status = 0;
    for (int i = 0; i < 6; ++i) {
        int32_t entry = list.Status[i];
        if (entry == 0)
            break;
        status = entry;
    }
    return status;
}

static bool ListHoldsDoubleFeed(const STATUSLIST_VER200& list)
{
    for (int i = 0; i < 6 && list.Status[i] != 0; ++i) {
        if (list.Status[i] == -QUIB_MULTI_FEED)
            return true;
    }
    return false;
}

// The delivery is whole: the waiting thread is woken at once. Taking the
// lock after the store keeps the wake-up from falling between the waiter's
// look at bXferDone and its sleep.
static void PublishDelivery(Kwellan_Scanner* s)
{
    s->bXferDone.store(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(s->xferLock);
    }
    s->xferPublished.notify_all();
}

extern "C" KWLONG GetXferImage(DWORD, DWORD*, BYTE* ptr, DWORD size, KWLONG lines, KWLONG pixels,
                               STATUSLIST_VER200* pStatusList)
{
    DBG(DBG_ENTRY, "=>GetXferImage()\n");
    Kwellan_Scanner* s = g_pCurrentScanner;
    if (s == nullptr)
        return -QUIB_UNKNOW_ERROR;
    if (s->bXferDone.load(std::memory_order_acquire) != 0) {
        // The page was handed over already; the waiting thread owns it.
        DBG(1, "GetXferImage: a second delivery for one page\n");
        return 1;
    }
    int32_t status = -QUIB_UNKNOW_ERROR;
    bool doubleFeed = false;
    if (pStatusList != nullptr) {
        STATUSLIST_VER200 list;
        std::memcpy(&list, pStatusList, sizeof list);
        status = StatusOfList(list);
        doubleFeed = ListHoldsDoubleFeed(list);
    }
    int32_t stored;
    if (status == -QUIB_END_OF_PAGE || status == KW_STATUS_END_OF_FILE) {
        stored = TakeDelivery(s, ptr, size, status);
        if (doubleFeed) {
            DBG(1, "GetXferImage: double feed reported during the page\n");
            s->bDoubleFeedInPage = true;
        }
    } else if (status == 0) {
        // Not an end: the driver would go on writing while the page is
        // handed out. Stop it and fail the page.
        DBG(1, "GetXferImage: a delivery without an end of page\n");
        stored = -QUIB_UNKNOW_ERROR;
    } else {
        stored = status;
    }
    s->lXferStatus = stored;
    PublishDelivery(s);
    SignalPageReady(s);
    DBG(DBG_ENTRY, "<=GetXferImage(), status = %ld, size = %u, lines = %ld, pixels = %ld\n",
        static_cast<long>(stored), size, static_cast<long>(lines), static_cast<long>(pixels));
    return stored;
}
