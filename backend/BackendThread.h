// The backend's own threads (the device start, the watching of driver
// calls, the page-ready pacer) block every signal sent to the process, so
// that a front-end's Ctrl-C lands on one of the front-end's threads, whose
// handler may call sane_cancel: never on ours, where a handler that ended
// the job would wait for its own thread. Signals a thread raises by its own
// fault (a bad access, an abort) stay unblocked.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

// Blocks those signals on this thread for the scope, so that a thread
// started meanwhile inherits the mask.
class ProcessSignalsBlocked {
public:
    ProcessSignalsBlocked();
    ~ProcessSignalsBlocked();
    ProcessSignalsBlocked(const ProcessSignalsBlocked&) = delete;
    ProcessSignalsBlocked& operator=(const ProcessSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// std::thread's constructor, the new thread blocking those signals.
template <typename... Args>
std::thread StartBackendThread(Args&&... args)
{
    ProcessSignalsBlocked blocked;
    return std::thread(std::forward<Args>(args)...);
}
