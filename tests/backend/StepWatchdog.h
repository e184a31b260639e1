// A watchdog against hangs for tests of calls that may wait on threads:
// a step that has not ended after the limit ends the program at once,
// naming the step (a hang cannot be unwound, and every later test would
// wait behind it). Time bounds of tests are only this: a few seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class StepWatchdog {
public:
    explicit StepWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Run(); }) {}
    ~StepWatchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StepWatchdog(const StepWatchdog&) = delete;
    StepWatchdog& operator=(const StepWatchdog&) = delete;

    // The step under way from now on, its time starting now; "" for none.
    void Step(const std::string& what)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            step_ = what;
            deadline_ = std::chrono::steady_clock::now() + limit_;
        }
        changed_.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stopping_) {
            if (step_.empty()) {
                changed_.wait(hold);
                continue;
            }
            const auto deadline = deadline_;
            if (changed_.wait_until(hold, deadline) == std::cv_status::timeout &&
                deadline_ == deadline && !step_.empty() && !stopping_) {
                std::fprintf(stdout, "HUNG: %s has not ended after %lld s\n", step_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string step_;
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread thread_;
};
