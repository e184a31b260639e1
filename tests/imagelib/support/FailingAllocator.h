// FailingAllocator - the library's allocator hooks on the C heap, with one
// chosen allocation made to fail and every live block tracked, so a test
// sees both the failure path and what was left behind.
#pragma once

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <set>

class FailingAllocator : public ::testing::Test {
protected:
    void SetUp() override
    {
        current_ = this;
        ASSERT_EQ(SetAllocFunctions(Alloc, Free, Realloc, Size), 1);
    }
    void TearDown() override
    {
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        current_ = nullptr;
        for (void* block : live_)
            std::free(block);
    }

    // Allocation number n (1 = the next one) fails; 0 fails none.
    void FailAllocation(int n) { failAt_ = allocations_ + n; }
    int Allocations() const { return allocations_; }
    size_t LiveBlocks() const { return live_.size(); }

private:
    static void* Alloc(uint32_t size)
    {
        if (++current_->allocations_ == current_->failAt_)
            return nullptr;
        void* block = std::malloc(size == 0 ? 1 : size);
        current_->live_.insert(block);
        return block;
    }
    static void Free(void* block)
    {
        current_->live_.erase(block);
        std::free(block);
    }
    static void* Realloc(void* block, uint32_t size)
    {
        current_->live_.erase(block);
        void* grown = std::realloc(block, size);
        current_->live_.insert(grown);
        return grown;
    }
    static uint32_t Size(void* block) { return static_cast<uint32_t>(malloc_usable_size(block)); }

    static inline FailingAllocator* current_ = nullptr;
    std::set<void*> live_;
    int allocations_ = 0;
    int failAt_ = 0;
};
