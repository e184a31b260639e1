// sane_start and the page completed in the first sane_read: the page
// waited for (the callback, PageCallback.h, delivers it into the page
// buffer), reduced, converted and toned. The waiting thread looks at a
// cancel request every 10 ms (a signal handler raises it and cannot wake
// anyone). The job's start on the device, the cancel and the job's end
// are the job's lifecycle (JobLifecycle.h).
#include "PageAcquisition.h"

#include "BackendDebug.h"
#include "DriverBinding.h"
#include "HandleCall.h"
#include "ImageFormat.h"
#include "JobLifecycle.h"
#include "LegacyCall.h"
#include "Options.h"
#include "PageCallback.h"
#include "PageReadyPipe.h"
#include "ResolutionReduction.h"
#include "ScanRequest.h"
#include "Status.h"
#include "ToneTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

std::chrono::milliseconds g_PageWaitLimit = std::chrono::minutes(5);

namespace {

const std::chrono::milliseconds kPollInterval(10);
// The legacy interface reads a page in pieces of at most this size.
const uint32_t kLegacyReadPiece = 0xA00000;
const uint8_t kWhite = 0xFF;

SANE_Status LegacyStatus()
{
    return GetSaneStatus(ERR_TYPE_API, 0);
}

bool FeederSource(const Kwellan_Scanner *s)
{
    return s->source_mode != KW_NORMAL;
}

void LogImageInfo(const Image_Info &info)
{
    DBG(DBG_ENTRY, "imageInfo.Width = %u\n", info.Width);
    DBG(DBG_ENTRY, "imageInfo.Height = %u\n", info.Height);
    DBG(DBG_ENTRY, "imageInfo.BytesPerLine = %u\n", info.BytesPerLine);
    DBG(DBG_ENTRY, "imageInfo.BitsPerPixel = %d\n", info.BitsPerPixel);
    DBG(DBG_ENTRY, "imageInfo.Resolution = %d\n", info.Resolution);
}

}  // namespace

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

// The page on the device, on the device-start thread: sane_start returns
// once the device has answered, or at its deadline (AwaitDeviceAnswer).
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
    FillIdentityTables(identity);
    SANE_Status status;
    if (!s->start_scan_job) {
        std::lock_guard<std::mutex> settings(s->settingsLock);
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
    {
        std::lock_guard<std::mutex> settings(s->settingsLock);
        AnnouncePage(s);
    }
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
    {
        std::lock_guard<std::mutex> settings(s->settingsLock);
        const SANE_Parameters announced = s->params_after_ip;
        UpdateSaneParameter(s, info);
        if (!KeepsAnnouncedGeometry(announced, s->params_after_ip)) {
            DBG(1, "sane_read: the page came out %d x %d bytes, not as announced at its start\n",
                s->params_after_ip.bytes_per_line, s->params_after_ip.lines);
            return SANE_STATUS_IO_ERROR;
        }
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
        EndJob(s);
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
    const auto deadline = StartDeadlineFromNow();
    HandleCall call;
    bool closing = false;
    Kwellan_Scanner *s = HandleForCall(handle, &closing);
    SANE_Status status;
    if (closing) {
        status = SANE_STATUS_CANCELLED;  // the handle is being closed: nothing starts
    } else if (s == nullptr) {
        status = SANE_STATUS_INVAL;
    } else {
        PageCallEntry entry(s);
        if (entry.Entered()) {
            s->startDeadline = deadline;  // the job end owed below counts against it
            if (TakeOwedCancel(s))
                EndJob(s);  // a cancel since the last page call ends its job first
        }
        if (!entry.Entered()) {
            // Another page call holds the handle (on another thread).
            status = SANE_STATUS_CANCELLED;
        } else if (s->bPageArriving || s->window_remain_size != 0) {
            // The page under way would be lost: it is read out or cancelled
            // first. Once a cancel request has cleared `scanning`, the job
            // end it owes is on its way (a request raised on another thread
            // may not have marked it owed yet): nothing starts over the
            // page's device start.
            if (s->scanning) {
                DBG(1, "sane_start: the page under way has not been read to its end\n");
                status = SANE_STATUS_DEVICE_BUSY;
            } else {
                status = SANE_STATUS_CANCELLED;
            }
        } else {
            s->bCancelRequested = false;
            if (s->bCancelOwed.load() || call.CloseOwed() || Closing()) {
                // A request raised since the handle was taken (a signal
                // handler's close, or a close on another thread, among them)
                // is this start's: the device is not asked for anything.
                s->bCancelRequested = true;
                status = SANE_STATUS_CANCELLED;
            } else {
                s->bPageArriving = false;
                s->bNonBlocking = false;
                status = SettlePageStep(s, BeginPage(s));
            }
        }
    }
    DBG(DBG_ENTRY, "<==============================sane_start(), status = %s\n", get_error_string(status));
    return status;
}
