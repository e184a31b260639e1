// CdcFetchAhead - asks the cache for a span of bytes ahead of its use,
// where the reads or writes jump from line to line and the hardware does
// not foresee them.
//
//   cdcFetchForReading   every cache line of [at, at + bytes), to be read
//   cdcFetchForWriting   the same, to be written
#pragma once

#include <cstdint>

constexpr int64_t kCdcCacheLineBytes = 64;

template <int Write>
inline void cdcFetchSpan(const uint8_t* at, int64_t bytes)
{
    if (bytes <= 0)
        return;
    for (int64_t b = 0; b < bytes; b += kCdcCacheLineBytes)
        __builtin_prefetch(at + b, Write);
    __builtin_prefetch(at + bytes - 1, Write);
}

inline void cdcFetchForReading(const uint8_t* at, int64_t bytes)
{
    cdcFetchSpan<0>(at, bytes);
}

inline void cdcFetchForWriting(const uint8_t* at, int64_t bytes)
{
    cdcFetchSpan<1>(at, bytes);
}
