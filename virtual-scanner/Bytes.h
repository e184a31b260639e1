// Byte buffers and the big-endian field helpers the scanner's wire format
// uses (every multi-byte number is sent most significant byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vscan {

using Bytes = std::vector<uint8_t>;

// Writes value into n bytes at offset, most significant first. Bytes that
// fall outside the buffer are skipped, so callers may fill short replies.
inline void PutBE(Bytes &b, size_t offset, uint64_t value, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const size_t at = offset + i;
        if (at < b.size())
            b[at] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
    }
}

// Reads n bytes at offset, most significant first; missing bytes read 0.
inline uint64_t GetBE(const uint8_t *p, size_t size, size_t offset, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = offset + i;
        v = (v << 8) | (at < size ? p[at] : 0u);
    }
    return v;
}

inline uint64_t GetBE(const Bytes &b, size_t offset, size_t n)
{
    return GetBE(b.data(), b.size(), offset, n);
}

// FNV-1a, 32 bits: the transcript's fingerprint of data-out bytes.
inline uint32_t Fnv1a(const uint8_t *p, size_t n, uint32_t h = 2166136261u)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// "E2 12 34 ..." for logs and the transcript file.
std::string HexBytes(const uint8_t *p, size_t n);

}  // namespace vscan
