// Runs a call on another thread and waits a fixed time for it: a call that
// does not return by then ends the program, so a hang shows as a failure
// rather than as a suite that never ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

template <class F>
auto BoundedCall(const char* what, std::chrono::seconds limit, F f) -> decltype(f())
{
    auto result = std::async(std::launch::async, f);
    if (result.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within %lld s\n", what,
                     static_cast<long long>(limit.count()));
        std::abort();
    }
    return result.get();
}
