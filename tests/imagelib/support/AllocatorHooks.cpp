/*
 * Test allocator hooks on the C heap that record each live block with its requested size under one
 * mutex, and can refuse one chosen request. Alloc and Realloc both count as requests. Realloc
 * always copies into a fresh block, so stale addresses fail visibly. Remove frees whatever is
 * still recorded.
 */
#include "AllocatorHooks.h"

#include "lumenforge.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace lftest {
namespace {

std::mutex g_mutex;
std::map<void*, uint32_t> g_live;  // block -> size last asked for
int g_requests = 0;
// The absolute request number that fails; 0 disables failing.
int g_failAt = 0;

// Counts one request; false when it is the one to fail. Caller holds the lock.
bool GrantRequest()
{
    // With g_failAt 0 no request can fail, because the count is at least 1 after the increment.
    return ++g_requests != g_failAt;
}

void* Alloc(uint32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!GrantRequest())
        return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        g_live[block] = size;
    return block;
}

void Free(void* block)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_live.erase(block);
    }
    std::free(block);
}

void* Realloc(void* block, uint32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!GrantRequest())
        return nullptr;
    // On any failure the old block stays live and recorded.
    void* moved = std::malloc(size == 0 ? 1 : size);
    if (moved == nullptr)
        return nullptr;
    const auto old = g_live.find(block);
    const uint32_t kept = old == g_live.end() ? 0 : old->second;
    // Copies the smaller of the recorded and new sizes. An unrecorded block contributes nothing.
    std::memcpy(moved, block, kept < size ? kept : size);
    if (old != g_live.end())
        g_live.erase(old);
    std::free(block);
    g_live[moved] = size;
    return moved;
}

uint32_t UsableSize(void* block)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_live.find(block);
    // Unrecorded blocks report size 0.
    return it == g_live.end() ? 0 : it->second;
}

}  // namespace

bool AllocatorHooks::Install()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_requests = 0;
        g_failAt = 0;
    }
    return SetAllocFunctions(Alloc, Free, Realloc, UsableSize) == 1;
}

void AllocatorHooks::Remove()
{
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& entry : g_live)
        std::free(entry.first);
    g_live.clear();
    g_failAt = 0;
}

void AllocatorHooks::FailRequest(int n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Turns "n from now" into an absolute number. For example, after 5 requests n = 1 fails
    // request 6.
    g_failAt = n == 0 ? 0 : g_requests + n;
}

int AllocatorHooks::Requests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_requests;
}

size_t AllocatorHooks::LiveBlocks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_live.size();
}

}  // namespace lftest
