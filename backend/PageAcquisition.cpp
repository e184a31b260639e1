// sane_start, the page hand-over from the driver and the page completed in
// the first sane_read.
//
// The driver's read thread calls GetXferImage once per delivery with one
// complete JFIF stream; the callback decodes it into the page buffer at the
// cursor and publishes the result through bXferDone (release) and wakes
// the front-end's thread waiting for it, which also looks at a cancel
// request every 10 ms (a signal handler raises it and cannot wake
// anyone). The driver's data and
// status list are valid only during the callback; the stream is decoded
// from there. Nothing is written past the page buffer: a picture that fits
// the room left is decoded straight into it, a larger one through the
// library's block, and decoded pixels that do not fit fail the page.
#include "PageAcquisition.h"

#include "BackendDebug.h"
#include "DriverBinding.h"
#include "ImageFormat.h"
#include "JobEnd.h"
#include "LegacyCall.h"
#include "LumenforgeBinding.h"
#include "Options.h"
#include "PageCallEntry.h"
#include "PageReadyPipe.h"
#include "ResolutionReduction.h"
#include "ScanRequest.h"
#include "Status.h"
#include "ToneTables.h"
#include "WatchedDriverCall.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

std::chrono::milliseconds g_PageWaitLimit = std::chrono::minutes(5);
std::chrono::milliseconds g_LampWaitLimit = std::chrono::seconds(60);

namespace {

const std::chrono::milliseconds kPollInterval(10);
// How long sane_start waits for the device's answer to a page's start:
// front-ends that wait for nothing else while sane_start runs (a network
// daemon does not read its client meanwhile) see it return within a
// second whatever the device does.
const std::chrono::milliseconds kStartAnswerWait(500);
const std::chrono::milliseconds kLampPollInterval(500);
// The legacy interface reads a page in pieces of at most this size.
const uint32_t kLegacyReadPiece = 0xA00000;
const uint8_t kWhite = 0xFF;

SANE_Status KwStatus(KWLONG ret)
{
    return GetSaneStatus(ERR_TYPE_NEWAPI, ret);
}

SANE_Status LegacyStatus()
{
    return GetSaneStatus(ERR_TYPE_API, 0);
}

bool LampNotReady(KWLONG ret)
{
    return ret == KW_STATUS_LAMP_OFF || ret == -QUIB_SCANNER_WARM_UP;
}

// The driver switches an unlit lamp on and answers lamp-off or warming-up
// until the lamp is ready, leaving the retry to its caller: the request is
// repeated until it gets another answer, within g_LampWaitLimit.
template <typename Request>
KWLONG WhileLampWarmsUp(const Kwellan_Scanner *s, Request request)
{
    const auto deadline = std::chrono::steady_clock::now() + g_LampWaitLimit;
    KWLONG ret = request();
    while (LampNotReady(ret) && !s->bCancelRequested) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            DBG(1, "the lamp is not ready after %lld ms\n",
                static_cast<long long>(g_LampWaitLimit.count()));
            return -QUIB_SCANNER_WARM_UP;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kLampPollInterval, deadline - now));
        ret = request();
    }
    return ret;
}

bool FeederSource(const Kwellan_Scanner *s)
{
    return s->source_mode != KW_NORMAL;
}

void FillIdentity(uint8_t identity[4][256])
{
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            identity[k][i] = static_cast<uint8_t>(i);
}

void LogImageInfo(const Image_Info &info)
{
    DBG(DBG_ENTRY, "imageInfo.Width = %u\n", info.Width);
    DBG(DBG_ENTRY, "imageInfo.Height = %u\n", info.Height);
    DBG(DBG_ENTRY, "imageInfo.BytesPerLine = %u\n", info.BytesPerLine);
    DBG(DBG_ENTRY, "imageInfo.BitsPerPixel = %d\n", info.BitsPerPixel);
    DBG(DBG_ENTRY, "imageInfo.Resolution = %d\n", info.Resolution);
}

// Every field of the request, copied out of the packed record first.
void LogScanParameter(const SCANPARAMETER_VER200 &p)
{
    if (g_DebugLevel < DBG_DETAIL)
        return;
    DBG(DBG_DETAIL, "----------------scan parameter---------------------\n");
#define QTX_LOG_FIELD(field)                                                           \
    do {                                                                               \
        auto value = p.field;                                                          \
        DBG(DBG_DETAIL, #field " = %lld\n", static_cast<long long>(value));           \
    } while (0)
    QTX_LOG_FIELD(Version);
    QTX_LOG_FIELD(Size);
    QTX_LOG_FIELD(BaseRes);
    QTX_LOG_FIELD(Left);
    QTX_LOG_FIELD(Top);
    QTX_LOG_FIELD(Width);
    QTX_LOG_FIELD(Length);
    QTX_LOG_FIELD(XRes);
    QTX_LOG_FIELD(YRes);
    QTX_LOG_FIELD(PixelNum);
    QTX_LOG_FIELD(LineNum);
    QTX_LOG_FIELD(BytesPerLine);
    QTX_LOG_FIELD(ScanMode);
    QTX_LOG_FIELD(ScanMethod);
    QTX_LOG_FIELD(Compression);
    QTX_LOG_FIELD(BitsPerPixel);
    QTX_LOG_FIELD(SpeedMode);
    QTX_LOG_FIELD(Contrast);
    QTX_LOG_FIELD(Brightness);
    QTX_LOG_FIELD(DitherIndex);
    QTX_LOG_FIELD(Highlight);
    QTX_LOG_FIELD(Shadow);
    QTX_LOG_FIELD(ColorFilter);
    QTX_LOG_FIELD(Invert);
    QTX_LOG_FIELD(CtrlMode);
    QTX_LOG_FIELD(CacheMode);
    QTX_LOG_FIELD(CacheSize);
    QTX_LOG_FIELD(JobPages);
    QTX_LOG_FIELD(DetectFeedLength);
    QTX_LOG_FIELD(byBackgroundLines);
    QTX_LOG_FIELD(Threshold);
    QTX_LOG_FIELD(TuneScanLengthBottom);
    QTX_LOG_FIELD(TuneScanLengthTop);
    QTX_LOG_FIELD(TuneScanLengthLeft);
    QTX_LOG_FIELD(TuneScanLengthRight);
    QTX_LOG_FIELD(ExtParam0);
    QTX_LOG_FIELD(ExtParam1);
    QTX_LOG_FIELD(ExtParam2);
    QTX_LOG_FIELD(ExtParam3);
    QTX_LOG_FIELD(ExtParam4);
#undef QTX_LOG_FIELD
    DBG(DBG_DETAIL, "---------------------------------------------------\n");
}

// ---- the page callback, on the driver's read thread ----

int32_t DecoderFailed(LF_MSG result, LF_STATUS detail)
{
    DBG(1, "GetXferImage: JpegDecoder failed, %ld, %ld\n", static_cast<long>(result), static_cast<long>(detail));
    return -QUIB_UNKNOW_ERROR;
}

// Bytes of the picture a decoder call described in *ni.
uint64_t DecodedBytes(const NIDATA &ni)
{
    return uint64_t{ni.OutImage.ImageWidth} * ni.OutImage.ImageHeight * (ni.InImage.BitsPerPixel / 8);
}

// Bytes the page takes from a delivery: what the driver announced, but
// never more than the stream holds.
uint64_t DeliveredBytes(const JPEGRAWINFO &raw, const NIDATA &ni)
{
    return std::min(uint64_t{raw.nWidth} * raw.nHeight * (raw.nBPP == 24 ? 3 : 1), DecodedBytes(ni));
}

// The usual case: the picture fits the room at the cursor, so the library
// decodes straight into the page buffer, without a block of its own.
int32_t DecodeAtCursor(BUFFER &page, BYTE *stream, DWORD size, const JPEGRAWINFO &raw, int32_t status)
{
    uint32_t streamSize = size;
    void *out = page.pData;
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
int32_t DecodeThroughBlock(BUFFER &page, size_t room, BYTE *stream, DWORD size, const JPEGRAWINFO &raw,
                           int32_t status)
{
    uint32_t streamSize = size;
    void *decoded = nullptr;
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
int32_t TakeDelivery(Kwellan_Scanner *s, BYTE *ptr, DWORD size, int32_t status)
{
    BUFFER &page = s->driver_buffer;
    if (page.pBuffer == nullptr || ptr == nullptr || size == 0 || size == 0xFFFFFFFFu) {
        DBG(1, "GetXferImage: no data with the delivery\n");
        return -QUIB_UNKNOW_ERROR;
    }
    IMAGEINFORMATION_VER200 *handedOut = nullptr;
    KWLONG ret = CallKW("KWRequestImageInfo", pfnKWRequestImageInfo, kApplicationId, &g_HDevice, &handedOut);
    if (ret != 0)
        return ret;
    if (handedOut == nullptr)
        return -QUIB_UNKNOW_ERROR;
    IMAGEINFORMATION_VER200 imageInfo;
    std::memcpy(&imageInfo, handedOut, sizeof imageInfo);
    DBG(DBG_ENTRY, "Version=%d, Size=%d, Width=%u, Height=%u, ImageSize=%u, BytesPerLine=%u, ScanMode=%u, JPEGDRI=%d \n",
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

int32_t StatusOfList(const STATUSLIST_VER200 &list)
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

static bool ListHoldsDoubleFeed(const STATUSLIST_VER200 &list)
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

extern "C" KWLONG GetXferImage(DWORD, DWORD *, BYTE *ptr, DWORD size, KWLONG lines, KWLONG pixels,
                               STATUSLIST_VER200 *pStatusList)
{
    DBG(DBG_ENTRY, "=>GetXferImage()\n");
    Kwellan_Scanner *s = g_pCurrentScanner;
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

void InitialImageInfo(const Kwellan_Scanner *s, Image_Info *info)
{
    if (g_bNewKwApi) {
        const SCANPARAMETER_VER200 &p = s->newScanParam;
        info->Width = p.PixelNum;
        info->Height = p.LineNum;
        info->BytesPerLine = p.BytesPerLine;
        info->BitsPerPixel = p.BitsPerPixel;
        info->Resolution = p.XRes;
    } else {
        const SCANPARAMETER &p = s->scanParam;
        info->Width = p.PixelNum;
        info->Height = p.LineNum;
        info->BitsPerPixel = p.BitsPerPixel;
        info->BytesPerLine = uint32_t{p.BitsPerPixel} * p.PixelNum / 8;
        info->Resolution = p.XRes;
    }
}

uint64_t PageBufferBytes(const Image_Info &info)
{
    return uint64_t{info.BitsPerPixel} * info.Width / 8 * info.Height;
}

int AllocDriverBuffer(Kwellan_Scanner *s, const Image_Info &info, SANE_Status *status)
{
    FreeDriverBuffer(s);
    uint64_t bytes = PageBufferBytes(info);
    uint8_t *block = nullptr;
    if (bytes > 0 && bytes <= kMaxPageBufferBytes)
        block = static_cast<uint8_t *>(std::calloc(1, static_cast<size_t>(bytes)));
    if (block == nullptr) {
        *status = SANE_STATUS_NO_MEM;
        return 0;
    }
    s->driver_buffer.pBuffer = block;
    s->driver_buffer.pData = block;
    s->driver_buffer.dwBufferSize = static_cast<uint32_t>(bytes);
    s->driver_buffer.dwDataSize = 0;
    *status = SANE_STATUS_GOOD;
    return 1;
}

namespace {

// Allocates the page buffer on the first page of the job.
bool AllocFirstPageBuffer(Kwellan_Scanner *s, SANE_Status *status)
{
    Image_Info info;
    InitialImageInfo(s, &info);
    if (!AllocDriverBuffer(s, info, status)) {
        DBG(1, "AllocDriverBuffer failed!\n");
        return false;
    }
    DBG(DBG_ENTRY, "Driver buffer size = %u\n", s->driver_buffer.dwBufferSize);
    return true;
}

// The page buffer is reused: every page is written from its start.
void RewindForNewPage(Kwellan_Scanner *s)
{
    s->driver_buffer.pData = s->driver_buffer.pBuffer;
    s->driver_buffer.dwDataSize = 0;
}

// The device's part of a page's start, in order: the previous page
// stopped, the feeder checked, on the job's first page the job's first
// commands, then the page started.
struct DeviceStartSteps {
    bool stopPrevious;
    bool checkFeeder;
    bool startJob;
};

// The start has the device's answer that matters to sane_start: the
// feeder's (or none was asked), or its failure.
void NoteDeviceAnswered(Kwellan_Scanner *s)
{
    {
        std::lock_guard<std::mutex> hold(s->deviceStartLock);
        s->bDeviceAnswered = true;
    }
    s->deviceStartProgress.notify_all();
}

// The job, the request and the identity tables.
SANE_Status StartJobOnDevice(Kwellan_Scanner *s)
{
    KWLONG ret = WhileLampWarmsUp(s, [] { return CallKW("KWStartJob", pfnKWStartJob, kApplicationId, &g_HDevice); });
    if (ret != 0)
        return KwStatus(ret);
    s->start_scan_job = SANE_TRUE;
    LogScanParameter(s->newScanParam);
    ret = WhileLampWarmsUp(s, [s] {
        return CallKW("KWSetParameter", pfnKWSetParameter, kApplicationId, &g_HDevice,
                      static_cast<const SCANPARAMETER_VER200 *>(&s->newScanParam));
    });
    uint8_t identity[4][256];
    FillIdentity(identity);
    for (DWORD filter = 1; ret == 0 && filter <= 3; ++filter)
        ret = CallKW("KWSetGamma", pfnKWSetGamma, kApplicationId, &g_HDevice,
                     static_cast<const BYTE *>(identity[filter]), DWORD{256}, DWORD{8}, filter, DWORD{0});
    return ret != 0 ? KwStatus(ret) : SANE_STATUS_GOOD;
}

SANE_Status StartPageOnDevice(Kwellan_Scanner *s, const DeviceStartSteps &steps)
{
    KWLONG ret;
    if (steps.stopPrevious) {
        ret = CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{0});
        if (ret != 0)
            return KwStatus(ret);
        s->start_scan = SANE_FALSE;
    }
    if (steps.checkFeeder) {
        KWLONG sensor = 0;
        BYTE paper = 0;
        ret = CallKW("KWSensorStatus", pfnKWSensorStatus, kApplicationId, &g_HDevice, &sensor, &paper, 0);
        if (ret != 0)
            return KwStatus(ret);
        if (paper == 0)
            return SANE_STATUS_NO_DOCS;
    }
    NoteDeviceAnswered(s);
    if (steps.startJob) {
        SANE_Status status = StartJobOnDevice(s);
        if (status != SANE_STATUS_GOOD)
            return status;
    }
    if (s->bCancelRequested)
        return SANE_STATUS_CANCELLED;
    ret = CallKW("KWStartScan", pfnKWStartScan, kApplicationId, &g_HDevice, &GetXferImage, KWLONG{0});
    if (ret != 0)
        return KwStatus(ret);
    s->start_scan = SANE_TRUE;
    return SANE_STATUS_GOOD;
}

// The device-start thread. Its status goes to deviceStartStatus; a failure
// also wakes a non-blocking reader.
void RunDeviceStart(Kwellan_Scanner *s, DeviceStartSteps steps)
{
    // The start's driver calls watch the cancel request as a page call's
    // do: a job ended meanwhile cuts a late command's wait instead of
    // waiting for it.
    SetWatchedHandle(s);
    SANE_Status status = StartPageOnDevice(s, steps);
    SetWatchedHandle(nullptr);
    {
        std::lock_guard<std::mutex> hold(s->deviceStartLock);
        s->deviceStartStatus = status;
        s->bDeviceStartDone = true;
    }
    s->deviceStartProgress.notify_all();
    if (status != SANE_STATUS_GOOD) {
        s->bDeviceStartFailed.store(true, std::memory_order_release);
        SignalPageReady(s);
    }
}

bool LaunchDeviceStart(Kwellan_Scanner *s, const DeviceStartSteps &steps)
{
    s->deviceStartStatus = SANE_STATUS_GOOD;
    s->bDeviceAnswered = false;
    s->bDeviceStartDone = false;
    s->bDeviceStartFailed.store(false, std::memory_order_relaxed);
    try {
        s->deviceStart = std::thread(RunDeviceStart, s, steps);
    } catch (const std::system_error &e) {
        DBG(1, "sane_start: no thread to start the page: %s\n", e.what());
        return false;
    }
    return true;
}

// sane_start waits for the device's answer within kStartAnswerWait: the
// whole start (`whole`), or the feeder's answer (on the job's first page,
// whose job start waits for the lamp). A failure answered in time is
// sane_start's; a later answer is the first sane_read's.
SANE_Status AwaitDeviceAnswer(Kwellan_Scanner *s, bool whole)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartAnswerWait;
    bool done, answered;
    {
        std::unique_lock<std::mutex> hold(s->deviceStartLock);
        while (!s->bDeviceStartDone && (whole || !s->bDeviceAnswered) && !s->bCancelRequested &&
               std::chrono::steady_clock::now() < deadline)
            s->deviceStartProgress.wait_for(hold, kPollInterval);
        done = s->bDeviceStartDone;
        answered = s->bDeviceAnswered;
    }
    if (done && (whole || !answered))
        return FinishDeviceStart(s);
    if (!done && (whole || !answered))
        DBG(DBG_ENTRY, "sane_start: the device has not answered yet, the page's first read waits for it\n");
    return SANE_STATUS_GOOD;
}

// The page on the device, on the device-start thread: sane_start returns
// once the device has answered, or after kStartAnswerWait at the latest.
int StartKwPage(Kwellan_Scanner *s, SANE_Status *status)
{
    if (s->bDoubleFeedInPage) {
        DBG(1, "sane_start: the last page came with a double feed, the job ends\n");
        *status = SANE_STATUS_JAMMED;
        return 0;
    }
    const DeviceStartSteps steps = {s->start_scan != SANE_FALSE, FeederSource(s), !s->start_scan_job};
    if (steps.stopPrevious)
        ++s->page;
    s->window_remain_size = 0;  // the unread rest of the last page is dropped

    if (s->page == 0 && !AllocFirstPageBuffer(s, status))
        return 0;
    // The last page's read thread took its one delivery and ends: the
    // callback answers every delivery with a non-zero result. So the page
    // buffer and the hand-over are the next page's from here on.
    RewindForNewPage(s);
    s->lXferStatus = 0;
    s->bXferDone.store(0, std::memory_order_release);
    OpenPageReadyPipe(s);
    ClearPageReady(s);
    if (!LaunchDeviceStart(s, steps)) {
        *status = SANE_STATUS_NO_MEM;
        return 0;
    }
    *status = AwaitDeviceAnswer(s, !steps.startJob);
    if (*status != SANE_STATUS_GOOD)
        return 0;
    s->scanning = SANE_TRUE;
    return 1;
}

int StartLegacyPage(Kwellan_Scanner *s, const uint8_t identity[4][256], SANE_Status *status)
{
    if (s->start_scan) {
        if (!CallLegacy("StopScan", pfnStopScan)) {
            *status = LegacyStatus();
            return 0;
        }
        ++s->page;
    }
    s->start_scan = SANE_FALSE;
    s->window_remain_size = 0;

    if (FeederSource(s)) {
        uint8_t feeder = 0;
        if (!CallLegacy("GetADFStatus", pfnGetADFStatus, &feeder)) {
            *status = LegacyStatus();
            return 0;
        }
        if ((feeder & 0x01) == 0) {
            *status = SANE_STATUS_NO_DOCS;
            return 0;
        }
    }

    if (s->page == 0) {
        if (!AllocFirstPageBuffer(s, status))
            return 0;
        if (!CallLegacy("SetScanParameter", pfnSetScanParameter, &s->scanParam)) {
            *status = LegacyStatus();
            return 0;
        }
        for (int32_t channel = 1; channel <= 3; ++channel) {
            uint8_t table[256];
            std::memcpy(table, identity[channel], sizeof table);
            if (!CallLegacy("SetGammaTable", pfnSetGammaTable, table, channel, int32_t{256})) {
                *status = LegacyStatus();
                return 0;
            }
        }
    }

    RewindForNewPage(s);
    if (!CallLegacy("StartScan", pfnStartScan)) {
        *status = LegacyStatus();
        return 0;
    }
    s->start_scan = SANE_TRUE;
    s->scanning = SANE_TRUE;
    *status = SANE_STATUS_GOOD;
    return 1;
}

// The legacy driver is read until the page buffer is full.
SANE_Status ReadLegacyPage(Kwellan_Scanner *s)
{
    BUFFER &page = s->driver_buffer;
    uint8_t *cursor = page.pBuffer;
    uint32_t remaining = page.dwBufferSize;
    while (remaining > 0) {
        if (s->bCancelRequested)
            return SANE_STATUS_CANCELLED;
        uint32_t piece = std::min(remaining, kLegacyReadPiece);
        if (!CallLegacy("ReadScan", pfnReadScan, static_cast<void *>(nullptr), cursor, piece))
            return LegacyStatus();
        cursor += piece;
        remaining -= piece;
    }
    page.pData = page.pBuffer;
    return SANE_STATUS_GOOD;
}

// A page shorter than the buffer: the rest is white, never an earlier page.
void CompletePage(Kwellan_Scanner *s)
{
    BUFFER &page = s->driver_buffer;
    size_t filled = static_cast<size_t>(page.pData - page.pBuffer);
    std::memset(page.pData, kWhite, page.dwBufferSize - filled);
    page.pData = page.pBuffer;
}

SANE_Status WaitForPage(Kwellan_Scanner *s)
{
    for (;;) {
        const auto deadline = std::chrono::steady_clock::now() + g_PageWaitLimit;
        std::unique_lock<std::mutex> hold(s->xferLock);
        while (s->bXferDone.load(std::memory_order_acquire) == 0) {
            if (s->bCancelRequested)
                return SANE_STATUS_CANCELLED;
            if (std::chrono::steady_clock::now() >= deadline) {
                DBG(1, "GetDataFromScanner: no delivery within %lld ms, the page is given up\n",
                    static_cast<long long>(g_PageWaitLimit.count()));
                return SANE_STATUS_IO_ERROR;
            }
            s->xferPublished.wait_for(hold, kPollInterval);
        }
        hold.unlock();
        if (s->bCancelRequested)
            return SANE_STATUS_CANCELLED;

        int32_t status = s->lXferStatus;
        if (status == -QUIB_END_OF_PAGE) {
            CompletePage(s);
            return SANE_STATUS_GOOD;
        }
        if (status == -QUIB_NO_PAPER_IN_ADF) {
            // The feeder had paper when the page started: the sheet was
            // lost on its way, and the sheets behind it wait.
            DBG(1, "GetDataFromScanner: no paper in the middle of the page\n");
            return SANE_STATUS_JAMMED;
        }
        if (status != KW_STATUS_END_OF_FILE)
            return KwStatus(status);

        // End of file inside the page: restart it; the next delivery is
        // appended after the part already decoded.
        KWLONG ret = CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{0});
        if (ret != 0)
            return KwStatus(ret);
        if (s->bCancelRequested)
            return SANE_STATUS_CANCELLED;
        s->bXferDone.store(0, std::memory_order_release);
        ret = CallKW("KWStartScan", pfnKWStartScan, kApplicationId, &g_HDevice, &GetXferImage, KWLONG{0});
        if (ret != 0)
            return KwStatus(ret);
    }
}

// Output kinds of this side of the page.
uint8_t OutputKindsOfSide(const Kwellan_Scanner *s)
{
    uint8_t stream = s->adv_setting.Multistream;
    uint8_t kinds = 0;
    int shift = s->bFrontScan ? 0 : 1;
    if (stream & (0x01 << shift))
        kinds |= kOutputLineArt;
    if (stream & (0x04 << shift))
        kinds |= kOutputGrey;
    if (stream & (0x10 << shift))
        kinds |= kOutputColour;
    return kinds;
}

uint8_t KindOfBits(uint16_t bitsPerPixel)
{
    return bitsPerPixel == 1 ? kOutputLineArt : bitsPerPixel == 8 ? kOutputGrey : kOutputColour;
}

// First page of a job: parameters, request, tables (and the legacy job).
SANE_Status PrepareJob(Kwellan_Scanner *s, uint8_t identity[4][256])
{
    SANE_Status status = ComputeSaneParameters(s);
    if (status != SANE_STATUS_GOOD)
        return status;
    s->nRealRes = static_cast<uint16_t>(s->val[OPT_RESOLUTION].w);
    DBG(DBG_ENTRY, "RealRes = [ %d ]\n", s->nRealRes);
    InitMultiStreamMode(s);
    if (g_bNewKwApi ? !BuildNewScanParameter(s, &s->newScanParam, s->c_mode, &status)
                    : !BuildScanParameter(s, &status))
        return status;

    // Refused before the driver starts anything.
    Image_Info info;
    InitialImageInfo(s, &info);
    if (info.Width == 0 || info.Height == 0 || info.BytesPerLine == 0) {
        DBG(1, "sane_start: empty scan area\n");
        return SANE_STATUS_INVAL;
    }
    if (PageBufferBytes(info) > kMaxPageBufferBytes) {
        DBG(1, "sane_start: a page of %llu bytes is too large\n",
            static_cast<unsigned long long>(PageBufferBytes(info)));
        return SANE_STATUS_NO_MEM;
    }
    BuildJobToneTables(s, identity);

    // The KW job is asked for by the first page's device start.
    if (!g_bNewKwApi) {
        if (!CallLegacy("StartScanJob", pfnStartScanJob))
            return LegacyStatus();
        s->start_scan_job = SANE_TRUE;
    }
    s->bDoubleFeedInPage = false;
    s->page = 0;
    s->bFrontScan = s->source_mode != KW_ADF_REAR;
    s->bRemainOutputMode = 0;
    return SANE_STATUS_GOOD;
}

// The side of the page: from the second page of the job on, "ADF Rear"
// makes it a rear side, "ADF Duplex" turns it over, any other source makes
// it a front side.
void SetSideOfPage(Kwellan_Scanner *s)
{
    if (s->page > 0) {
        if (s->source_mode == KW_ADF_REAR)
            s->bFrontScan = SANE_FALSE;
        else if (s->source_mode == KW_ADF_DUPLEX)
            s->bFrontScan = !s->bFrontScan;
        else
            s->bFrontScan = SANE_TRUE;
    }
    DBG(DBG_ENTRY, "!! s->page = %d, s->bFrontScan = %d\n", s->page, s->bFrontScan);
}

// The geometry of the page `info` as ConvertImageFormat will make it for
// `kinds`: grey keeps the width, line-art packs whole bytes of eight pixels.
void ConvertedGeometry(Image_Info *info, uint8_t kinds)
{
    if (kinds & kOutputColour)
        return;
    if ((kinds & kOutputGrey) && info->BitsPerPixel != 8) {
        info->BitsPerPixel = 8;
        info->BytesPerLine = info->Width;
    } else if (!(kinds & kOutputGrey) && (kinds & kOutputLineArt) && info->BitsPerPixel != 1) {
        info->BitsPerPixel = 1;
        info->BytesPerLine = info->Width / 8;
        info->Width = 8 * info->BytesPerLine;
    }
}

// What sane_get_parameters answers while the page arrives: its output
// geometry, known at its start (a shorter delivery is completed in white,
// the reduction's lines are counted ahead).
void AnnouncePage(Kwellan_Scanner *s)
{
    Image_Info info;
    InitialImageInfo(s, &info);
    uint32_t width = 0;
    if (s->nRealRes != info.Resolution && ReducedWidth(info, s->nRealRes, &width)) {
        info.Height = static_cast<uint32_t>(ReducedLineCount(info.Height, s->nRealRes, info.Resolution));
        info.Width = width;
        info.BytesPerLine = info.BitsPerPixel * width / 8;
    }
    ConvertedGeometry(&info, OutputKindsOfSide(s));
    UpdateSaneParameter(s, info);
}

// The page as converted must be the page announced: a front-end may have
// written a header from it.
bool KeepsAnnouncedGeometry(const SANE_Parameters &announced, const SANE_Parameters &page)
{
    return announced.format == page.format && announced.depth == page.depth &&
           announced.pixels_per_line == page.pixels_per_line && announced.bytes_per_line == page.bytes_per_line &&
           (announced.lines < 0 || announced.lines == page.lines);
}

// The start of a page: the job on the first page, then the page itself.
// The caller ends the job on failure.
SANE_Status BeginPage(Kwellan_Scanner *s)
{
    uint8_t identity[4][256];
    FillIdentity(identity);
    SANE_Status status;
    if (!s->start_scan_job) {
        status = PrepareJob(s, identity);
        if (status != SANE_STATUS_GOOD)
            return status;
    }

    DBG(DBG_ENTRY, "=>SetParameterAndStartScan()\n");
    SetParameterAndStartScan(s, identity, &status);
    DBG(DBG_ENTRY, "<=SetParameterAndStartScan(), status = %s\n", get_error_string(status));
    if (status != SANE_STATUS_GOOD)
        return status;
    DBG(DBG_ENTRY, "[ Page %u ]\n", s->page + 1);
    DBG(DBG_ENTRY, "======================================\n");
    SetSideOfPage(s);
    AnnouncePage(s);
    s->bPageArriving = true;
    // Output of this page is owed: a cancel before it is read stops the
    // page as a cancel.
    Image_Info info;
    InitialImageInfo(s, &info);
    s->window_remain_size = static_cast<uint32_t>(PageBufferBytes(info));
    return SANE_STATUS_GOOD;
}

// The rest of a begun page: its data, the reduction, the conversion, the
// tone. The caller ends the job on failure.
SANE_Status TakePage(Kwellan_Scanner *s)
{
    s->bPageArriving = false;
    s->window_remain_size = 0;
    Image_Info info;
    InitialImageInfo(s, &info);
    SANE_Status status = g_bNewKwApi ? GetDataFromScanner(s, info) : ReadLegacyPage(s);
    if (status != SANE_STATUS_GOOD)
        return status;

    BUFFER &page = s->driver_buffer;
    s->raw_info = info;
    page.dwDataSize = info.Height * info.BytesPerLine;
    s->window_remain_size = page.dwDataSize;
    DBG(DBG_ENTRY, "Scan size = [ %u ]\n", page.dwDataSize);
    DBG(DBG_ENTRY, "[original image info]\n");
    LogImageInfo(info);

    DBG(DBG_ENTRY, s->bFrontScan ? "!! Front Scan\n" : "!! Rear Scan\n");
    uint8_t kinds = OutputKindsOfSide(s);
    s->bRemainOutputMode = kinds;

    if (s->nRealRes != info.Resolution) {
        status = AlterImageResolution(page.pBuffer, page.pBuffer, &info, s->nRealRes);
        if (status != SANE_STATUS_GOOD)
            return status;
        page.pData = page.pBuffer;
        page.dwDataSize = info.Height * info.BytesPerLine;
    }

    status = ConvertImageFormat(s, &info, kinds);
    if (status != SANE_STATUS_GOOD)
        return status;
    SetPageTone(s, page.pData, info);

    DBG(DBG_ENTRY, "Output size = [ %u ]\n", info.Height * info.BytesPerLine);
    DBG(DBG_ENTRY, "[final image info]\n");
    LogImageInfo(info);
    s->bRemainOutputMode = static_cast<uint8_t>(s->bRemainOutputMode & ~KindOfBits(info.BitsPerPixel));
    const SANE_Parameters announced = s->params_after_ip;
    UpdateSaneParameter(s, info);
    if (!KeepsAnnouncedGeometry(announced, s->params_after_ip)) {
        DBG(1, "sane_read: the page came out %d x %d bytes, not as announced at its start\n",
            s->params_after_ip.bytes_per_line, s->params_after_ip.lines);
        return SANE_STATUS_IO_ERROR;
    }
    s->window_remain_size = info.Height * info.BytesPerLine;
    DBG(DBG_ENTRY, s->bFrontScan ? "!! output Front Scan\n" : "!! output Rear Scan\n");
    return SANE_STATUS_GOOD;
}

}  // namespace

int SetParameterAndStartScan(Kwellan_Scanner *s, const uint8_t identity[4][256], SANE_Status *status)
{
    return g_bNewKwApi ? StartKwPage(s, status) : StartLegacyPage(s, identity, status);
}

SANE_Status FinishDeviceStart(Kwellan_Scanner *s)
{
    if (!s->deviceStart.joinable())
        return SANE_STATUS_GOOD;
    s->deviceStart.join();
    return s->deviceStartStatus;
}

SANE_Status GetDataFromScanner(Kwellan_Scanner *s, const Image_Info &)
{
    DBG(DBG_ENTRY, "=>GetDataFromScanner()\n");
    SANE_Status status = FinishDeviceStart(s);
    if (status == SANE_STATUS_GOOD)
        status = WaitForPage(s);
    DBG(DBG_ENTRY, "<=GetDataFromScanner(), status = %s\n", get_error_string(status));
    return status;
}

namespace {

// The answer of a page step: a cancel raised meanwhile makes it CANCELLED,
// and a step that did not succeed ends the page and the job (serving any
// cancel owed).
SANE_Status SettlePageStep(Kwellan_Scanner *s, SANE_Status status)
{
    if (s->bCancelRequested)
        status = SANE_STATUS_CANCELLED;
    if (status != SANE_STATUS_GOOD) {
        TakeOwedCancel(s);
        EndScanAndFreeBuff(s);
    }
    return status;
}

}  // namespace

SANE_Status CompleteBegunPage(Kwellan_Scanner *s)
{
    return SettlePageStep(s, TakePage(s));
}

SANE_Status BackendStart(SANE_Handle handle)
{
    DBG(DBG_ENTRY, "==============================>sane_start()\n");
    Kwellan_Scanner *s = static_cast<Kwellan_Scanner *>(handle);
    SANE_Status status;
    if (s == nullptr || s != g_pCurrentScanner) {
        status = SANE_STATUS_INVAL;
    } else {
        PageCallEntry entry(s);
        if (!entry.Entered()) {
            // A cancel on another thread is ending the job.
            status = SANE_STATUS_CANCELLED;
        } else if (s->scanning && (s->bPageArriving || s->window_remain_size != 0)) {
            // The page under way would be lost: it is read out or cancelled
            // first.
            DBG(1, "sane_start: the page under way has not been read to its end\n");
            status = SANE_STATUS_DEVICE_BUSY;
        } else {
            s->bCancelRequested = false;
            s->bPageArriving = false;
            s->bNonBlocking = false;
            status = SettlePageStep(s, BeginPage(s));
        }
    }
    DBG(DBG_ENTRY, "<==============================sane_start(), status = %s\n", get_error_string(status));
    return status;
}
