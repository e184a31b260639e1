// The job's lifecycle (see JobLifecycle.h): the page calls' hold on the
// handle, the device's part of every page's start, the cancel request and
// the job's end.
#include "JobLifecycle.h"

#include "BackendDebug.h"
#include "BackendThread.h"
#include "DriverBinding.h"
#include "HandleCall.h"
#include "LegacyCall.h"
#include "LegacyDriver.h"
#include "PageCallback.h"
#include "PageReadyPipe.h"
#include "Status.h"
#include "ToneTables.h"
#include "WatchedDriverCall.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

std::chrono::milliseconds g_LampWaitLimit = std::chrono::seconds(60);

namespace {

const std::chrono::milliseconds kPollInterval(10);
// How long sane_start may take from its entry, whatever the device does:
// front-ends that wait for nothing else while sane_start runs (a network
// daemon does not read its client meanwhile) see it return within a
// second.
const std::chrono::milliseconds kStartLimit(950);
// How long sane_start waits for the device's answer to a page's start once
// the device start has asked for it, within kStartLimit: an answer in time
// (a few milliseconds on a device that is well) keeps its status. What
// runs before the asking (the last page's stop, which waits for the sheet's
// eject, or a job end that a cancel owed) does not count against it.
const std::chrono::milliseconds kStartAnswerWait(750);
const std::chrono::milliseconds kLampPollInterval(500);

bool LampNotReady(KWLONG ret)
{
    return ret == KW_STATUS_LAMP_OFF || ret == -QUIB_SCANNER_WARM_UP;
}

// The driver switches an unlit lamp on and answers lamp-off or warming-up
// until the lamp is ready, leaving the retry to its caller: the request is
// repeated until it gets another answer, within g_LampWaitLimit.
template <typename Request>
KWLONG WhileLampWarmsUp(const Kwellan_Scanner* s, Request request)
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
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kLampPollInterval, deadline - now));
        ret = request();
    }
    return ret;
}

// Every field of the request, copied out of the packed record first.
void LogScanParameter(const SCANPARAMETER_VER200& p)
{
    if (g_DebugLevel < DBG_DETAIL)
        return;
    DBG(DBG_DETAIL, "----------------scan parameter---------------------\n");
#define QTX_LOG_FIELD(field)                                                                       \
    do {                                                                                           \
        auto value = p.field;                                                                      \
        DBG(DBG_DETAIL, #field " = %lld\n", static_cast<long long>(value));                        \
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

// The device start asks what sane_start waits for: its answer's time
// counts from now.
void NoteDeviceAsked(Kwellan_Scanner* s)
{
    {
        std::lock_guard<std::mutex> hold(s->deviceStartLock);
        s->answerDeadline =
            std::min(s->startDeadline, std::chrono::steady_clock::now() + kStartAnswerWait);
    }
    s->deviceStartProgress.notify_all();
}

// The feeder has paper, or no check was asked: the answer sane_start
// waits for on the job's first page.
void NoteDeviceAnswered(Kwellan_Scanner* s)
{
    {
        std::lock_guard<std::mutex> hold(s->deviceStartLock);
        s->bDeviceAnswered = true;
    }
    s->deviceStartProgress.notify_all();
}

// The job, the request and the identity tables.
SANE_Status StartJobOnDevice(Kwellan_Scanner* s)
{
    KWLONG ret = WhileLampWarmsUp(
        s, [] { return CallKW("KWStartJob", pfnKWStartJob, kApplicationId, &g_HDevice); });
    if (ret != 0)
        return KwStatus(ret);
    s->start_scan_job = SANE_TRUE;
    LogScanParameter(s->newScanParam);
    ret = WhileLampWarmsUp(s, [s] {
        return CallKW("KWSetParameter", pfnKWSetParameter, kApplicationId, &g_HDevice,
                      static_cast<const SCANPARAMETER_VER200*>(&s->newScanParam));
    });
    uint8_t identity[4][256];
    FillIdentityTables(identity);
    for (DWORD filter = 1; ret == 0 && filter <= 3; ++filter)
        ret = CallKW("KWSetGamma", pfnKWSetGamma, kApplicationId, &g_HDevice,
                     static_cast<const BYTE*>(identity[filter]), DWORD{256}, DWORD{8}, filter,
                     DWORD{0});
    return ret != 0 ? KwStatus(ret) : SANE_STATUS_GOOD;
}

SANE_Status StartPageOnDevice(Kwellan_Scanner* s, const DeviceStartSteps& steps)
{
    KWLONG ret;
    if (steps.stopPrevious) {
        ret = CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{0});
        if (ret != 0)
            return KwStatus(ret);
        s->start_scan = SANE_FALSE;
    }
    NoteDeviceAsked(s);
    if (steps.checkFeeder) {
        KWLONG sensor = 0;
        BYTE paper = 0;
        ret = CallKW("KWSensorStatus", pfnKWSensorStatus, kApplicationId, &g_HDevice, &sensor,
                     &paper, 0);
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
    ret =
        CallKW("KWStartScan", pfnKWStartScan, kApplicationId, &g_HDevice, &GetXferImage, KWLONG{0});
    if (ret != 0)
        return KwStatus(ret);
    s->start_scan = SANE_TRUE;
    return SANE_STATUS_GOOD;
}

// The device-start thread. Its status goes to deviceStartStatus; a failure
// also wakes a non-blocking reader.
void RunDeviceStart(Kwellan_Scanner* s, DeviceStartSteps steps)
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

// Stops a started page (as a cancel when output is unread) and a started
// job; the results are only logged. A page still arriving is cancelled and
// then stopped, so the driver's read thread has ended on return.
void DoEndJob(Kwellan_Scanner* s)
{
    DBG(DBG_ENTRY, "=>DoEndJob()\n");
    // A start still under way gives up at its next look at the request,
    // and nothing is sent beside it.
    FinishDeviceStart(s);
    long ret = 0;
    if (s->start_scan) {
        bool cancel = s->window_remain_size != 0;
        if (cancel)
            DBG(DBG_ENTRY, "Cancel\n");
        if (g_bNewKwApi) {
            if (s->bXferDone.load(std::memory_order_acquire) == 0) {
                // The page is still arriving: cancel it, then stop it, which
                // joins the driver's read thread before anything is freed.
                DBG(DBG_ENTRY, "Cancel the page in progress\n");
                CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{1});
                cancel = false;
            }
            ret = CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice,
                         KWLONG{cancel ? 1 : 0});
        } else {
            if (cancel && pfnDoCancel != nullptr)
                pfnDoCancel();
            ret = CallLegacy("StopScan", pfnStopScan);
        }
    }
    s->start_scan = SANE_FALSE;
    if (s->start_scan_job) {
        if (g_bNewKwApi)
            ret = CallKW("KWStopJob", pfnKWStopJob, kApplicationId, &g_HDevice);
        else
            ret = CallLegacy("EndScanJob", pfnEndScanJob);
    }
    s->start_scan_job = SANE_FALSE;
    DBG(DBG_ENTRY, "<=DoEndJob(), ret = %d\n", static_cast<int>(ret));
}

}  // namespace

// ---- page calls

bool EnterPageCall(Kwellan_Scanner* s)
{
    pid_t free = 0;
    if (!s->entryHolder.compare_exchange_strong(free, gettid(), std::memory_order_acq_rel))
        return false;
    SetWatchedHandle(s);
    return true;
}

void LeavePageCall(Kwellan_Scanner* s)
{
    for (;;) {
        SetWatchedHandle(nullptr);
        s->entryHolder.store(0, std::memory_order_release);
        // A request raised after the holder last looked: served by whoever
        // takes the handle first, this thread or the next call.
        if (!s->bCancelOwed.load(std::memory_order_acquire) || !EnterPageCall(s))
            return;
        if (TakeOwedCancel(s)) {
            DBG(DBG_ENTRY, "the cancel requested during the call ends the job\n");
            EndJob(s);
        }
    }
}

void ClosePageCall()
{
    SetWatchedHandle(nullptr);
    StopWatchingCalls();
}

PageCallEntry::~PageCallEntry()
{
    if (!entered_)
        return;
    try {
        LeavePageCall(s_);
    } catch (...) {
        SetWatchedHandle(nullptr);
        s_->entryHolder.store(0, std::memory_order_release);
        DBG(1, "the job end of a cancel request failed\n");
    }
}

// ---- the request

void RaiseCancel(Kwellan_Scanner* s)
{
    s->scanning.store(SANE_FALSE);
    s->bCancelRequested.store(true);
    s->bCancelOwed.store(true, std::memory_order_release);
    WakePageReadyForCancel(s);
}

void RequestCancel(SANE_Handle handle)
{
    HandleCall call(CallKind::kCancel);
    Kwellan_Scanner* s = static_cast<Kwellan_Scanner*>(handle);
    if (s != nullptr && s == g_pCurrentScanner.load())
        RaiseCancel(s);
}

bool TakeOwedCancel(Kwellan_Scanner* s)
{
    return s->bCancelOwed.exchange(false, std::memory_order_acq_rel);
}

// ---- the start

std::chrono::steady_clock::time_point StartDeadlineFromNow()
{
    return std::chrono::steady_clock::now() + kStartLimit;
}

bool LaunchDeviceStart(Kwellan_Scanner* s, const DeviceStartSteps& steps)
{
    s->deviceStartStatus = SANE_STATUS_GOOD;
    s->bDeviceAnswered = false;
    s->bDeviceStartDone = false;
    s->answerDeadline = s->startDeadline;
    s->bDeviceStartFailed.store(false, std::memory_order_relaxed);
    try {
        s->deviceStart = StartBackendThread(RunDeviceStart, s, steps);
    } catch (const std::system_error& e) {
        DBG(1, "sane_start: no thread to start the page: %s\n", e.what());
        return false;
    }
    return true;
}

SANE_Status AwaitDeviceAnswer(Kwellan_Scanner* s, bool whole)
{
    bool done, answered;
    {
        std::unique_lock<std::mutex> hold(s->deviceStartLock);
        while (!s->bDeviceStartDone && (whole || !s->bDeviceAnswered) && !s->bCancelRequested &&
               std::chrono::steady_clock::now() < s->answerDeadline)
            s->deviceStartProgress.wait_for(hold, kPollInterval);
        done = s->bDeviceStartDone;
        answered = s->bDeviceAnswered;
    }
    if (done && (whole || !answered))
        return FinishDeviceStart(s);
    if (!done && (whole || !answered) && !s->bCancelRequested)
        DBG(DBG_ENTRY,
            "sane_start: the device has not answered yet, the page's first read waits for it\n");
    return SANE_STATUS_GOOD;
}

SANE_Status FinishDeviceStart(Kwellan_Scanner* s)
{
    if (!s->deviceStart.joinable())
        return SANE_STATUS_GOOD;
    s->deviceStart.join();
    return s->deviceStartStatus;
}

// ---- the end

void EndJob(Kwellan_Scanner* s)
{
    s->scanning = SANE_FALSE;
    // A late command of the end (the job's closing release) is cut: the
    // request is passed on to the driver once the command has waited.
    s->bCancelRequested.store(true);
    DoEndJob(s);
    // No page is under way any more: nothing of it is owed.
    s->bPageArriving = false;
    s->window_remain_size = 0;
    FreeDriverBuffer(s);
    SettlePageReady(s);
}

void FreeDriverBuffer(Kwellan_Scanner* s)
{
    std::free(s->driver_buffer.pBuffer);
    std::memset(&s->driver_buffer, 0, sizeof s->driver_buffer);
}
