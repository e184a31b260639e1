// AllocatorHooks - the library's allocator hooks on the C heap for tests:
// every live block is tracked and one chosen request can be made to fail,
// so a test sees both the failure path and what was left behind.
//
//   lftest::AllocatorHooks   install, fail the n-th request, count blocks
//   FailingAllocator         a fixture that installs the hooks for one test
//
// A request is a new block or the growth of one; a growth always moves the
// block, so a caller that keeps the old address is caught. A block's
// usable size is the size last asked for. The hooks are safe to call from
// several threads.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

namespace lftest {

class AllocatorHooks {
public:
    // Installs the four hooks and clears the counters; true when the
    // library took them.
    static bool Install();
    // Removes the hooks and frees every block still live.
    static void Remove();

    // Request number n from now (1 = the next one) fails; 0 fails none.
    static void FailRequest(int n);
    // Requests made since Install.
    static int Requests();
    static size_t LiveBlocks();
};

// Installs the hooks for the life of the object.
class ScopedAllocatorHooks {
public:
    ScopedAllocatorHooks() { installed_ = AllocatorHooks::Install(); }
    ~ScopedAllocatorHooks() { AllocatorHooks::Remove(); }
    ScopedAllocatorHooks(const ScopedAllocatorHooks&) = delete;
    ScopedAllocatorHooks& operator=(const ScopedAllocatorHooks&) = delete;
    bool installed() const { return installed_; }

private:
    bool installed_ = false;
};

}  // namespace lftest

class FailingAllocator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lftest::AllocatorHooks::Install()); }
    void TearDown() override { lftest::AllocatorHooks::Remove(); }

    // Request number n (1 = the next one) fails; 0 fails none.
    void FailAllocation(int n) { lftest::AllocatorHooks::FailRequest(n); }
    int Allocations() const { return lftest::AllocatorHooks::Requests(); }
    size_t LiveBlocks() const { return lftest::AllocatorHooks::LiveBlocks(); }
};
