// The image library's allocator hooks for the fuzz targets (a file of its
// own, so targets without the image library do not pull it in).
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "FuzzSupport.h"
#include "lumenforge.h"

namespace qtxfuzz {

namespace {

std::mutex g_mutex;
std::unordered_map<void*, uint32_t> g_live;

void* Alloc(uint32_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_live[p] = size;
    }
    return p;
}

void Free(void* p)
{
    if (p == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        FUZZ_REQUIRE(g_live.erase(p) == 1);
    }
    std::free(p);
}

void* Realloc(void* p, uint32_t size)
{
    if (p == nullptr)
        return Alloc(size);
    void* q = std::realloc(p, size == 0 ? 1 : size);
    if (q != nullptr) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_live.erase(p);
        g_live[q] = size;
    }
    return q;
}

uint32_t Size(void* p)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_live.find(p);
    FUZZ_REQUIRE(it != g_live.end());
    return it->second;
}

}  // namespace

void InstallCountingAllocator()
{
    static const bool installed = SetAllocFunctions(Alloc, Free, Realloc, Size) == 1;
    FUZZ_REQUIRE(installed);
}

size_t LiveLibraryBlocks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_live.size();
}

}  // namespace qtxfuzz
