/*
 * Edits JPEG headers at the byte level: FindMarker walks segment lengths from just after SOI, and
 * the other functions build, cut or splice bytes at the offsets it finds, each returning a new
 * vector.
 */
#include "JpegSurgery.h"

#include <string>

namespace qtxtest {

std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload)
{
    // The big-endian length counts itself but not the marker, so a 10-byte payload gets 00 0C.
    std::vector<uint8_t> s{0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
                           static_cast<uint8_t>(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t marker)
{
    // Starts after SOI and stops at a non-FF byte, at SOS (the scan data has no length to skip),
    // or when fewer than 4 bytes remain.
    size_t i = 2;
    while (i + 4 <= stream.size() && stream[i] == 0xFF) {
        if (stream[i + 1] == marker)
            return i;
        if (stream[i + 1] == 0xDA)
            break;
        i += 2 + ((static_cast<size_t>(stream[i + 2]) << 8) | stream[i + 3]);
    }
    return std::string::npos;
}

std::vector<uint8_t> RemoveSegment(const std::vector<uint8_t>& stream, size_t offset)
{
    // The segment spans the 2 marker bytes plus the length field's value.
    const size_t len = 2 + ((static_cast<size_t>(stream[offset + 2]) << 8) | stream[offset + 3]);
    std::vector<uint8_t> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(offset));
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(offset + len), stream.end());
    return out;
}

std::vector<uint8_t> Insert(const std::vector<uint8_t>& stream, size_t offset,
                            const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out = stream;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin(), bytes.end());
    return out;
}

}  // namespace qtxtest
