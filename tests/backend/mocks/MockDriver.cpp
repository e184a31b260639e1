// Test double of the driver library (see MockDriver.h).
#include "MockDriver.h"

#include "CallLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <thread>

namespace mockdrv {
namespace {

// One device added by AddDevice. KWGetDeviceList reports these in order, and KWInitializeDevice
// derives a handle from the position of the matching name.
struct Device {
    std::string name;
    std::string serial;
    uint16_t vid;
    uint16_t pid;
};

// Holds the scripted inputs and recorded outputs shared by the exported driver functions, the
// control API and the delivery thread. Apart from calls, which has its own lock, fields are read
// and written under lock. Reset puts the scripted and recorded fields back to these initial
// values.
struct State {
    std::mutex lock;
    CallLog calls;
    // Per-function queues of one-shot results, which NextResult consumes from the front before any
    // persistent result applies.
    std::map<std::string, std::deque<KWLONG>> pushed;
    // Per-function result returned while that name's queue is empty. A name absent from both maps
    // gives 0.
    std::map<std::string, KWLONG> persistent;
    DEVICEABILITY_VER200 ability = {};
    std::string vendor = "Mock Vendor", model = "Mock Model", firmware = "1.00";
    std::string portType = "USB", portAddress = "USB";
    std::map<DWORD, uint16_t> tagValues;
    std::vector<Device> devices;
    // Rebuilt on every KWGetDeviceList call. Its entries point into devices and the vendor and
    // model strings, so a list handed out stays usable only until the next rebuild or Reset.
    std::vector<DEVLIST> devlist;
    // The head record handed out by KWGetDeviceList; its pFirst points at devlist's first entry.
    DEVLISTSTORE store = {};
    // KWSensorStatus answers lastSensor. It refreshes lastSensor from this queue only outside a
    // job, and falls back to 1 when the queue is empty.
    std::deque<uint8_t> sensorQueue;
    uint8_t lastSensor = 1;
    // One element per KWStartScan call: the deliveries that scan's thread sends, in order.
    std::deque<std::vector<Delivery>> pages;
    // Set by the delivery thread just before each callback and returned by KWRequestImageInfo.
    IMAGEINFORMATION_VER200 currentInfo = {};
    std::vector<KWLONG> callbackResults;
    std::string lastOpenedName;
    SCANPARAMETER_VER200 scanParameter = {};
    // Keyed by filter number; holds the last table KWSetGamma received for that filter.
    std::map<int, std::vector<uint8_t>> gamma;
    // Set by KWStartScan and cleared by KWStopJob, or by KWStopScan(0) under
    // SetJobEndsWithLastPage. While it is set, KWSensorStatus repeats lastSensor.
    bool jobActive = false;
    bool jobEndsWithLastPage = false;
    // The handle KWInitializeDevice handed out last.
    DWORD openedHandle = 0;
};

// The single State is a function-local static, built on first use by whichever caller reaches it
// first: an export, the control API or the delivery thread.
State &S()
{
    static State state;
    return state;
}

// Holds at most one thread at a time, because KWStartScan joins a leftover thread before starting
// another. KWStopScan(0), KWStopJob, KWTerminateDriver and Reset also join it.
std::thread g_deliveryThread;
std::mutex g_threadLock;  // guards g_deliveryThread
// Raised around a join so that DeliverPage leaves after the delivery in progress. It is lowered
// again after the join, so the next page's thread starts clear.
std::atomic<bool> g_stopRead{false};
// Raised by KWStopScan(1) and KWStopJob. DeliverPage checks it before each delivery, so no further
// callback follows; KWStartScan and Reset clear it.
std::atomic<bool> g_cancel{false};
std::atomic<void (*)()> g_stopJobHook{nullptr};

// Every export logs its line before consuming a scripted result, so a call appears in the log even
// when it then fails.
void Log(const std::string &line)
{
    S().calls.Add(line);
}

// The scripted result of the next call of `name`.
KWLONG NextResult(const std::string &name)
{
    // Takes the state lock, so a caller must not already hold it.
    std::lock_guard<std::mutex> guard(S().lock);
    auto pushed = S().pushed.find(name);
    // A queue emptied by earlier pops falls through to the persistent result. Example:
    // PushResult("KWStartScan", -5) followed by SetResult("KWStartScan", 3) makes the first call
    // return -5 and every later call 3.
    if (pushed != S().pushed.end() && !pushed->second.empty()) {
        KWLONG r = pushed->second.front();
        pushed->second.pop_front();
        return r;
    }
    auto persistent = S().persistent.find(name);
    return persistent != S().persistent.end() ? persistent->second : 0;
}

// Formats the APID for the log in upper-case hex: 255 becomes "0xFF".
std::string Hex(DWORD v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Writes "null" for a null pointer, and otherwise the handle's value.
std::string Handle(const DWORD *phDevice)
{
    return phDevice == nullptr ? "null" : std::to_string(*phDevice);
}

// Any nonzero handle counts, whichever handle KWInitializeDevice gave out. Callers answer
// -QUIB_NOT_FOUND_SCANNER when it fails.
bool KnownHandle(const DWORD *phDevice)
{
    return phDevice != nullptr && *phDevice != 0;
}

// Blocks until the thread has returned, and holds g_threadLock throughout, so a concurrent
// KWStartScan or DeliveryThreadAlive waits. It is never reached from the delivery thread: the only
// driver call DeliverPage makes is KWStopScan with ctrl 1, which returns before any join.
void JoinDeliveryThread()
{
    std::lock_guard<std::mutex> guard(g_threadLock);
    if (g_deliveryThread.joinable())
        g_deliveryThread.join();
}

// Bytes per element for data types 2 to 15, indexed from type 2. For example, type 2 gives 1, type
// 5 gives 8 and type 15 gives 8. Any other type gives 0, which makes a read clear and copy
// nothing.
size_t ElementSize(DDS_DATA_TYPE type)
{
    static const size_t kSizes[] = {1, 2, 4, 8, 1, 2, 4, 1, 1, 2, 4, 8, 4, 8};
    return type >= 2 && type <= 15 ? kSizes[type - 2] : 0;
}

// Runs on the delivery thread with its own copy of the page.
void DeliverPage(std::vector<Delivery> page, DWORD apid, DWORD *phDevice, ImageBackFunc callback)
{
    // As the driver's read thread: a cancel stops before the next delivery,
    // a stop of the page after the delivery in progress.
    for (const Delivery &delivery : page) {
        // Checked before anything is copied, so a cancel raised during the previous callback
        // leaves the rest of the page undelivered.
        if (g_cancel.load())
            break;
        {
            std::lock_guard<std::mutex> guard(S().lock);
            // Published before the callback, so a KWRequestImageInfo call made from inside the
            // callback answers this delivery's info.
            S().currentInfo = delivery.info;
        }
        // An empty data vector reaches the callback as a null pointer with size 0.
        BYTE *data = nullptr;
        if (!delivery.data.empty()) {
            data = static_cast<BYTE *>(std::malloc(delivery.data.size()));
            std::memcpy(data, delivery.data.data(), delivery.data.size());
        }
        // The list is zero-filled, so status slots beyond the scripted codes read 0. At most six
        // codes are copied.
        auto *list = static_cast<STATUSLIST_VER200 *>(std::calloc(1, sizeof(STATUSLIST_VER200)));
        list->Version = KW_RECORD_VERSION;
        list->Size = sizeof(STATUSLIST_VER200);
        for (size_t i = 0; i < delivery.statusList.size() && i < 6; ++i)
            list->Status[i] = delivery.statusList[i];

        // Called with no state lock held, so the callback can itself call functions that take that
        // lock, such as KWRequestImageInfo.
        KWLONG result = callback(apid, phDevice, data, static_cast<DWORD>(delivery.data.size()), delivery.lines,
                                 delivery.pixels, list);

        // Valid only during the callback: poison, then free.
        if (data != nullptr) {
            std::memset(data, 0xA5, delivery.data.size());
            std::free(data);
        }
        std::memset(list, 0xA5, sizeof *list);
        std::free(list);
        {
            std::lock_guard<std::mutex> guard(S().lock);
            // Recorded in delivery order for CallbackResults.
            S().callbackResults.push_back(result);
        }
        // A result of 2 cancels through KWStopScan with ctrl 1, which logs the call and raises
        // g_cancel.
        if (result == 2)
            KWStopScan(apid, phDevice, 1);
        // A nonzero result ends the page, and so does a stop raised for a join. A zero result with
        // no stop continues with the next delivery.
        if (result != 0 || g_stopRead.load())
            break;
    }
}

}  // namespace

void SetStopJobHook(void (*hook)())
{
    g_stopJobHook = hook;
}

// Stops and joins the delivery thread before taking the state lock. The thread takes that lock
// itself, so joining while holding it could leave the join waiting forever.
void Reset()
{
    g_stopRead = true;
    JoinDeliveryThread();
    g_stopRead = false;
    g_cancel = false;
    g_stopJobHook = nullptr;
    State &s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.Clear();
    s.pushed.clear();
    s.persistent.clear();
    s.ability = {};
    s.vendor = "Mock Vendor";
    s.model = "Mock Model";
    s.firmware = "1.00";
    s.tagValues.clear();
    s.devices.clear();
    s.devlist.clear();
    s.store = {};
    s.sensorQueue.clear();
    s.lastSensor = 1;
    s.pages.clear();
    s.currentInfo = {};
    s.callbackResults.clear();
    s.lastOpenedName.clear();
    s.scanParameter = {};
    s.gamma.clear();
    s.jobActive = false;
    s.jobEndsWithLastPage = false;
    s.openedHandle = 0;
}

void SetJobEndsWithLastPage(bool ends)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().jobEndsWithLastPage = ends;
}

void PushResult(const std::string &name, KWLONG result)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().pushed[name].push_back(result);
}

void SetResult(const std::string &name, KWLONG result)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().persistent[name] = result;
}

void SetAbility(const DEVICEABILITY_VER200 &ability, const std::string &vendor, const std::string &model,
                const std::string &firmware)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().ability = ability;
    S().vendor = vendor;
    S().model = model;
    S().firmware = firmware;
}

void SetTagValue(DWORD tag, uint16_t value)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().tagValues[tag] = value;
}

void AddDevice(const std::string &deviceName, uint16_t vid, uint16_t pid, const std::string &serial)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().devices.push_back({deviceName, serial, vid, pid});
}

void PushSensorStatus(uint8_t status)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().sensorQueue.push_back(status);
}

void PushPage(const std::vector<Delivery> &deliveries)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().pages.push_back(deliveries);
}

std::vector<std::string> Calls()
{
    return S().calls.Lines();
}

std::vector<std::string> CallNames()
{
    return S().calls.Names();
}

std::vector<KWLONG> CallbackResults()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().callbackResults;
}

std::string LastOpenedName()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().lastOpenedName;
}

SCANPARAMETER_VER200 LastScanParameter()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().scanParameter;
}

// Returns an empty table for a filter that no KWSetGamma call has set; operator[] also adds that
// empty entry to the map.
std::vector<uint8_t> LastGamma(int filter)
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().gamma[filter];
}

// A thread stays joinable after DeliverPage returns, until someone joins it, so this is also true
// for a finished thread that nobody has joined.
bool DeliveryThreadAlive()
{
    std::lock_guard<std::mutex> guard(g_threadLock);
    return g_deliveryThread.joinable();
}

}  // namespace mockdrv

using namespace mockdrv;

extern "C" {

KWLONG KWInitializeDriver(DWORD APID)
{
    Log("KWInitializeDriver(apid=" + Hex(APID) + ")");
    return NextResult("KWInitializeDriver");
}

// Joins any delivery thread before returning the scripted result, so no delivery thread outlives
// this call.
KWLONG KWTerminateDriver(DWORD APID)
{
    Log("KWTerminateDriver(apid=" + Hex(APID) + ")");
    g_stopRead = true;
    JoinDeliveryThread();
    g_stopRead = false;
    return NextResult("KWTerminateDriver");
}

// Consumes the scripted result first but fills the list and the count regardless, so even a
// failing call hands out the current devices.
KWLONG KWGetDeviceList(DWORD APID, DEVLISTSTORE **ppStore, DWORD *pdwCount)
{
    Log("KWGetDeviceList(apid=" + Hex(APID) + ")");
    KWLONG result = NextResult("KWGetDeviceList");
    State &s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // assign can reallocate, which moves entries that an earlier call handed out. The next links
    // below are set only after the vector has its final size.
    s.devlist.assign(s.devices.size(), DEVLIST{});
    for (size_t i = 0; i < s.devices.size(); ++i) {
        DEVLIST &e = s.devlist[i];
        e.DeviceName = const_cast<char *>(s.devices[i].name.c_str());
        e.VendorName = const_cast<char *>(s.vendor.c_str());
        e.ModelName = const_cast<char *>(s.model.c_str());
        e.SerialNumber = const_cast<char *>(s.devices[i].serial.c_str());
        e.Interface = const_cast<char *>("usb");
        e.VID = s.devices[i].vid;
        e.PID = s.devices[i].pid;
        e.Address = const_cast<char *>("");
        // Entries are chained in order, and the last entry's next is null. Example: with two
        // devices, devlist[0].next is &devlist[1] and devlist[1].next is nullptr.
        e.next = i + 1 < s.devices.size() ? &s.devlist[i + 1] : nullptr;
    }
    s.store.wReserved = 0;
    // pFirst is null, with a count of 0, when no devices were added.
    s.store.pFirst = s.devlist.empty() ? nullptr : &s.devlist[0];
    if (ppStore != nullptr)
        *ppStore = &s.store;
    if (pdwCount != nullptr)
        *pdwCount = static_cast<DWORD>(s.devices.size());
    return result;
}

KWLONG KWInitializeDevice(DWORD APID, const char *pszDeviceName, DWORD *phDevice)
{
    // A null name is logged and recorded as "(null)".
    std::string name = pszDeviceName != nullptr ? pszDeviceName : "(null)";
    Log("KWInitializeDevice(apid=" + Hex(APID) + ",name=" + name + ")");
    KWLONG result = NextResult("KWInitializeDevice");
    std::lock_guard<std::mutex> guard(S().lock);
    // Recorded even when the scripted result or the lookup then fails.
    S().lastOpenedName = name;
    if (result != 0)
        return result;
    if (phDevice == nullptr)
        return -QUIB_PARAMETER_CHECK_ERROR;
    // A null name opens handle 1 without looking at the device list.
    DWORD handle = 1;
    if (pszDeviceName != nullptr) {
        handle = 0;
        for (size_t i = 0; i < S().devices.size(); ++i)
            if (strcasecmp(S().devices[i].name.c_str(), pszDeviceName) == 0) {
                handle = static_cast<DWORD>(i + 1);
                break;
            }
        // A name that was never added answers -QUIB_NOT_FOUND_SCANNER and leaves *phDevice
        // untouched.
        if (handle == 0)
            return -QUIB_NOT_FOUND_SCANNER;
    }
    *phDevice = handle;
    S().openedHandle = handle;
    return 0;
}

KWLONG KWTerminateDevice(DWORD APID, DWORD *phDevice)
{
    Log("KWTerminateDevice(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    return NextResult("KWTerminateDevice");
}

KWLONG KWGetDeviceAbility(DWORD APID, DWORD *phDevice, DEVICEABILITY_VER200 **ppAbility)
{
    Log("KWGetDeviceAbility(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    KWLONG result = NextResult("KWGetDeviceAbility");
    // The handle check runs after the scripted result is consumed, so a call with handle 0 still
    // uses up one pushed result. The same order holds in the other handle-checking calls here.
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (result != 0)
        return result;
    // One static record is reused by every call, so a pointer from an earlier call shows the
    // values of the latest call.
    static DEVICEABILITY_VER200 handedOut;
    State &s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    handedOut = s.ability;
    // Version and Size are overwritten whatever SetAbility passed. The text pointers point at
    // strings owned by State.
    handedOut.Version = KW_RECORD_VERSION;
    handedOut.Size = sizeof(DEVICEABILITY_VER200);
    handedOut.pVendorName = const_cast<char *>(s.vendor.c_str());
    handedOut.pModelName = const_cast<char *>(s.model.c_str());
    handedOut.pFWVersion = const_cast<char *>(s.firmware.c_str());
    handedOut.pPortType = const_cast<char *>(s.portType.c_str());
    handedOut.pPortAddress = const_cast<char *>(s.portAddress.c_str());
    *ppAbility = &handedOut;
    return 0;
}

KWLONG KWSensorStatus(DWORD APID, DWORD *phDevice, KWLONG *plSensorId, BYTE *pbStatus, int)
{
    // A null sensor id is logged as -1.
    KWLONG sensor = plSensorId != nullptr ? *plSensorId : -1;
    State &s = S();
    bool inJob;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // jobActive is read once, before logging, so the log's ",job" mark and the answer come
        // from the same reading.
        inJob = s.jobActive;
    }
    Log("KWSensorStatus(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",sensor=" + std::to_string(sensor) +
        (inJob ? ",job" : "") + ")");
    KWLONG result = NextResult("KWSensorStatus");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!inJob) {
        // A fresh media check outside a job.
        s.lastSensor = 1;
        // Each check outside a job takes one queued status, and an empty queue answers 1. Example:
        // after PushSensorStatus(0), two checks outside a job answer 0 and then 1, and a check
        // during a job repeats whichever came last.
        if (!s.sensorQueue.empty()) {
            s.lastSensor = s.sensorQueue.front();
            s.sensorQueue.pop_front();
        }
    }
    if (pbStatus != nullptr)
        *pbStatus = s.lastSensor;
    return 0;
}

KWLONG KWSetParameter(DWORD APID, DWORD *phDevice, const SCANPARAMETER_VER200 *pParameter)
{
    Log("KWSetParameter(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    KWLONG result = NextResult("KWSetParameter");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    // The request is copied byte for byte even when the scripted result is nonzero.
    if (pParameter != nullptr) {
        std::lock_guard<std::mutex> guard(S().lock);
        std::memcpy(&S().scanParameter, pParameter, sizeof(SCANPARAMETER_VER200));
    }
    return result;
}

KWLONG KWSetGamma(DWORD APID, DWORD *phDevice, const BYTE *pTable, DWORD dwSize, DWORD dwBits, DWORD dwFilter,
                  DWORD dwHead)
{
    Log("KWSetGamma(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",size=" + std::to_string(dwSize) +
        ",bits=" + std::to_string(dwBits) + ",filter=" + std::to_string(dwFilter) +
        ",head=" + std::to_string(dwHead) + ")");
    KWLONG result = NextResult("KWSetGamma");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (pTable != nullptr) {
        std::lock_guard<std::mutex> guard(S().lock);
        // Keeps dwSize bytes from pTable under the filter number, replacing that filter's earlier
        // table. dwBits and dwHead are only logged.
        S().gamma[static_cast<int>(dwFilter)].assign(pTable, pTable + dwSize);
    }
    return result;
}

// The processing record is ignored; only the side is logged.
KWLONG KWSetHWProcess(DWORD APID, DWORD *phDevice, const HWIMAGEPROCPARAMETER_UNION *, DWORD dwSide)
{
    Log("KWSetHWProcess(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",side=" + std::to_string(dwSide) + ")");
    return NextResult("KWSetHWProcess");
}

// Does not set jobActive; KWStartScan does.
KWLONG KWStartJob(DWORD APID, DWORD *phDevice)
{
    Log("KWStartJob(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    KWLONG result = NextResult("KWStartJob");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    return result;
}

KWLONG KWStartScan(DWORD APID, DWORD *phDevice, ImageBackFunc pfnCallback, KWLONG lBlockSize)
{
    Log("KWStartScan(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",block=" + std::to_string(lBlockSize) + ")");
    KWLONG result = NextResult("KWStartScan");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (result != 0)
        return result;
    // A thread left from the previous scan is joined here without raising g_stopRead, so it
    // finishes its whole page. The ERROR line lets a test see that no KWStopScan(0), KWStopJob or
    // other join came between the two scans.
    if (DeliveryThreadAlive()) {
        Log("ERROR(KWStartScan with an unjoined delivery thread)");
        JoinDeliveryThread();
    }
    std::vector<Delivery> page;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        // The job becomes active even with no page queued; the page taken is then empty and the
        // thread makes no callback.
        S().jobActive = true;
        if (!S().pages.empty()) {
            page = S().pages.front();
            S().pages.pop_front();
        }
    }
    // Cleared before the thread starts, so a cancel or stop aimed at the previous page does not
    // cut this page short.
    g_stopRead = false;
    g_cancel = false;
    // With a null callback no thread starts, and the page taken is dropped.
    if (pfnCallback != nullptr) {
        std::lock_guard<std::mutex> guard(g_threadLock);
        g_deliveryThread = std::thread(DeliverPage, std::move(page), APID, phDevice, pfnCallback);
    }
    return 0;
}

KWLONG KWStopScan(DWORD APID, DWORD *phDevice, KWLONG lCtrl)
{
    Log("KWStopScan(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",ctrl=" + std::to_string(lCtrl) + ")");
    // Unlike the other calls, a bad handle and ctrl 1 consume no scripted result.
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (lCtrl == 1) {
        g_cancel = true;  // only the flag; the next stop collects
        return 0;
    }
    // Any ctrl other than 1 takes a scripted result; ctrl 0 also joins, and other values only
    // return the result.
    KWLONG result = NextResult("KWStopScan");
    if (lCtrl == 0) {
        g_stopRead = true;
        JoinDeliveryThread();
        g_stopRead = false;
        std::lock_guard<std::mutex> guard(S().lock);
        // Under SetJobEndsWithLastPage, the stop after the last queued page ends the job, so the
        // next KWSensorStatus takes a fresh status from the queue.
        if (S().jobEndsWithLastPage && S().pages.empty())
            S().jobActive = false;
    }
    return result;
}

KWLONG KWStopJob(DWORD APID, DWORD *phDevice)
{
    Log("KWStopJob(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    KWLONG result = NextResult("KWStopJob");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    // The hook runs before the thread is cancelled and joined, so it still sees an active job.
    if (void (*hook)() = g_stopJobHook.load())
        hook();
    // With both flags raised, the thread stops before its next delivery, or right after the
    // callback in progress.
    g_cancel = true;
    g_stopRead = true;
    JoinDeliveryThread();
    g_stopRead = false;
    std::lock_guard<std::mutex> guard(S().lock);
    S().jobActive = false;
    return result;
}

KWLONG KWRequestImageInfo(DWORD APID, DWORD *phDevice, IMAGEINFORMATION_VER200 **ppImageInfo)
{
    Log("KWRequestImageInfo(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    KWLONG result = NextResult("KWRequestImageInfo");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    if (result != 0)
        return result;
    // One static record is reused by every call. It holds the info of the delivery most recently
    // started, or zeros after Reset.
    static IMAGEINFORMATION_VER200 handedOut;
    std::lock_guard<std::mutex> guard(S().lock);
    handedOut = S().currentInfo;
    handedOut.Version = KW_RECORD_VERSION;
    handedOut.Size = sizeof handedOut;
    *ppImageInfo = &handedOut;
    return 0;
}

KWLONG KWDeviceStatus(DWORD APID, DWORD *phDevice)
{
    Log("KWDeviceStatus(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    return NextResult("KWDeviceStatus");
}

// Logs and returns the scripted result; the output pointers are left untouched.
KWLONG KWReadNVMData(DWORD APID, DWORD *phDevice, void **, KWLONG lTag, DWORD *)
{
    Log("KWReadNVMData(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",tag=" + std::to_string(lTag) + ")");
    return NextResult("KWReadNVMData");
}

KWLONG KWWriteNVMData(DWORD APID, DWORD *phDevice, KWLONG lTag, KWLONG, void *, KWLONG)
{
    Log("KWWriteNVMData(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",tag=" + std::to_string(lTag) + ")");
    return NextResult("KWWriteNVMData");
}

KWLONG KWGeneralOperation(DWORD APID, DWORD *phDevice, BYTE bOperation, DWORD dwTag, DDS_DATA_TYPE dwDataType,
                          DWORD dwCount, void *pData)
{
    Log("KWGeneralOperation(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ",op=" + std::to_string(bOperation) +
        ",tag=" + std::to_string(dwTag) + ",type=" + std::to_string(dwDataType) + ",count=" +
        std::to_string(dwCount) + ")");
    KWLONG result = NextResult("KWGeneralOperation");
    if (!KnownHandle(phDevice))
        return -QUIB_NOT_FOUND_SCANNER;
    // Only reads fill pData; other operations are logged and answered with the scripted result.
    if (bOperation == KW_GENERAL_READ && pData != nullptr) {
        size_t bytes = ElementSize(dwDataType) * dwCount;
        // The buffer is cleared to ElementSize(type) times count bytes first, so a failing read or
        // an unset tag reads as zeros.
        std::memset(pData, 0, bytes);
        std::lock_guard<std::mutex> guard(S().lock);
        auto value = S().tagValues.find(dwTag);
        // At most two bytes are copied. Example: type 2 with count 1 gives a 1-byte buffer, which
        // gets only the first byte of the value as stored in memory.
        if (value != S().tagValues.end() && result == 0)
            std::memcpy(pData, &value->second, bytes < 2 ? bytes : 2);
    }
    return result;
}

KWLONG KWReleasePaper(DWORD APID, DWORD *phDevice, KWLONG, KWLONG, KWLONG)
{
    Log("KWReleasePaper(apid=" + Hex(APID) + ",h=" + Handle(phDevice) + ")");
    return NextResult("KWReleasePaper");
}

}  // extern "C"
