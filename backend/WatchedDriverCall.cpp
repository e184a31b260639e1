#include "WatchedDriverCall.h"

#include "BackendDebug.h"
#include "DriverBinding.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

thread_local Kwellan_Scanner* t_watchedHandle = nullptr;

// How often the watching thread looks at the cancel request: a signal
// handler raises it with a plain store and cannot wake anyone.
const std::chrono::milliseconds kWatchInterval(10);
// A call that ends sooner waits on nothing: the cancel is left to the
// page call, as for any call that returns at once.
const std::chrono::milliseconds kWaitingCall(100);

// The call's end, handed from its thread to the watching one.
struct CallEnd {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    KWLONG result = 0;
};

}  // namespace

Kwellan_Scanner* WatchedHandle()
{
    return t_watchedHandle;
}

void SetWatchedHandle(Kwellan_Scanner* s)
{
    t_watchedHandle = s;
}

KWLONG RunWatchingCancel(Kwellan_Scanner* s, const std::function<KWLONG()>& call)
{
    CallEnd end;
    std::thread worker;
    try {
        worker = std::thread([&call, &end] {
            KWLONG result;
            try {
                result = call();
            } catch (...) {
                result = -QUIB_UNKNOW_ERROR;
            }
            std::lock_guard<std::mutex> hold(end.lock);
            end.result = result;
            end.done = true;
            end.ended.notify_one();
        });
    } catch (const std::system_error&) {
        DBG(1, "no thread for a driver call: it runs unwatched\n");
        return call();
    }
    bool cancelPassedOn = false;
    const auto waiting = std::chrono::steady_clock::now() + kWaitingCall;
    std::unique_lock<std::mutex> hold(end.lock);
    while (!end.ended.wait_for(hold, kWatchInterval, [&end] { return end.done; })) {
        if (!cancelPassedOn && s->bCancelRequested.load() &&
            std::chrono::steady_clock::now() >= waiting) {
            cancelPassedOn = true;
            hold.unlock();
            DBG(DBG_ENTRY, "a cancel while the driver waits: passed on to the driver\n");
            // The cancel itself runs here, unwatched.
            SetWatchedHandle(nullptr);
            CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{1});
            SetWatchedHandle(s);
            hold.lock();
        }
    }
    const KWLONG result = end.result;
    hold.unlock();
    worker.join();
    return result;
}
