#include "WatchedDriverCall.h"

#include "BackendDebug.h"
#include "BackendThread.h"
#include "DriverBinding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

thread_local Kwellan_Scanner* t_watchedHandle = nullptr;

// How often the watching thread looks at the cancel request: a signal
// handler raises it with a plain store and cannot wake anyone.
const std::chrono::milliseconds kWatchInterval(10);
// A call that ends sooner waits on nothing: the cancel is left to the
// page call, as for any call that returns at once.
const std::chrono::milliseconds kWaitingCall(100);

// A driver call under way on a page call's thread.
struct WatchedCall {
    Kwellan_Scanner* handle;
    std::chrono::steady_clock::time_point waitingFrom;
    bool cancelPassedOn = false;
};

// One thread, started at the first watched call and ended when the handle
// closes, watches every call under way: a page call's driver call runs on
// the page call's own thread, with no thread started or woken for it.
class CancelWatcher {
public:
    // Ends the watching thread (a later call starts it again).
    void Stop()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!thread_.joinable())
                return;
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
        std::lock_guard<std::mutex> hold(lock_);
        thread_ = std::thread();
        stopping_ = false;
    }

    // Watches `call` from now on; false when there is no thread to watch it.
    bool Enter(WatchedCall* call)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!thread_.joinable()) {
                try {
                    thread_ = StartBackendThread([this] { Run(); });
                } catch (const std::system_error&) {
                    return false;
                }
            }
            calls_.push_back(call);
        }
        changed_.notify_all();
        return true;
    }

    // Stops watching `call`; a cancel being handed to the driver for it is
    // waited for, so that it never outlives the call.
    void Leave(WatchedCall* call)
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this, call] { return passingOnFor_ != call; });
        calls_.erase(std::find(calls_.begin(), calls_.end(), call));
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stopping_) {
            if (calls_.empty()) {
                changed_.wait(hold);
                continue;
            }
            changed_.wait_for(hold, kWatchInterval);
            const auto now = std::chrono::steady_clock::now();
            for (WatchedCall* call : calls_) {
                if (call->cancelPassedOn || !call->handle->bCancelRequested.load() ||
                    now < call->waitingFrom)
                    continue;
                call->cancelPassedOn = true;
                passingOnFor_ = call;
                hold.unlock();
                DBG(DBG_ENTRY, "a cancel while the driver waits: passed on to the driver\n");
                CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{1});
                hold.lock();
                passingOnFor_ = nullptr;
                changed_.notify_all();
                break;  // the list may have changed meanwhile
            }
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<WatchedCall*> calls_;
    WatchedCall* passingOnFor_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

// Never destroyed: a process may end (exit() from a signal handler, with
// the handle open) while a page call or the device start is inside a
// watched call, and the watcher must outlive them.
CancelWatcher& Watcher()
{
    static CancelWatcher& watcher = *new CancelWatcher;
    return watcher;
}

}  // namespace

Kwellan_Scanner* WatchedHandle()
{
    return t_watchedHandle;
}

void SetWatchedHandle(Kwellan_Scanner* s)
{
    t_watchedHandle = s;
}

void StopWatchingCalls()
{
    Watcher().Stop();
}

KWLONG RunWatchingCancel(Kwellan_Scanner* s, const std::function<KWLONG()>& call)
{
    WatchedCall watched{s, std::chrono::steady_clock::now() + kWaitingCall};
    if (!Watcher().Enter(&watched)) {
        DBG(1, "no thread to watch a driver call: it runs unwatched\n");
        return call();
    }
    KWLONG result;
    try {
        result = call();
    } catch (...) {
        result = -QUIB_UNKNOW_ERROR;
    }
    Watcher().Leave(&watched);
    return result;
}
