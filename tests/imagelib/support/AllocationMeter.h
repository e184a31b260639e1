// AllocationMeter - the library's allocator hooks on the C heap, counting
// the bytes held in the blocks they made, the most held at once and the
// bytes asked for in all, so a test or benchmark can tell how much memory
// a call needed. Blocks made
// before the hooks were installed pass through uncounted.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "lumenforge.h"

struct AllocationMeter {
    // Installs the hooks; false when the library refuses them.
    static bool Install() { return SetAllocFunctions(Alloc, Free, Realloc, Size) == 1; }
    static void Uninstall() { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }
    // Starts a new peak at what is held now; returns that.
    static int64_t StartPeak()
    {
        peak = held;
        return held;
    }

    static inline int64_t held = 0;
    static inline int64_t peak = 0;
    static inline int64_t requested = 0;  // every allocation's and growth's size

private:
    static void* Alloc(uint32_t size)
    {
        requested += size;
        void* p = std::malloc(size == 0 ? 1 : size);
        Track(p, size);
        return p;
    }
    static void Free(void* p)
    {
        Untrack(p);
        std::free(p);
    }
    static void* Realloc(void* p, uint32_t size)
    {
        // Forgotten before the call: the old pointer is dead once it moves.
        const int64_t oldSize = Untrack(p);
        requested += size;
        void* q = std::realloc(p, size);
        if (q != nullptr)
            Track(q, size);
        else if (oldSize >= 0)
            Track(p, static_cast<uint32_t>(oldSize));
        return q;
    }
    static uint32_t Size(void* p) { return static_cast<uint32_t>(malloc_usable_size(p)); }
    static void Track(void* p, uint32_t size)
    {
        if (p == nullptr)
            return;
        sizes[p] = size;
        held += size;
        peak = std::max(peak, held);
    }
    // The block's counted size, or -1 for a block not counted.
    static int64_t Untrack(void* p)
    {
        const auto it = sizes.find(p);
        if (it == sizes.end())
            return -1;
        const int64_t size = it->second;
        held -= size;
        sizes.erase(it);
        return size;
    }
    static inline std::unordered_map<void*, uint32_t> sizes;
};
