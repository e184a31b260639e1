// Small surgery on JPEG streams for hand-made test cases: building a marker
// segment, finding, removing and inserting segments in a stream's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtxtest {

// A marker segment: 0xFF, marker, length, payload.
std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload);
// Offset of the first marker segment with this code (0xFF code) in the
// stream's header, or std::string::npos.
size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t marker);
// Removes the header segment at offset (found by FindMarker).
std::vector<uint8_t> RemoveSegment(const std::vector<uint8_t>& stream, size_t offset);
// Inserts bytes at offset.
std::vector<uint8_t> Insert(const std::vector<uint8_t>& stream, size_t offset,
                            const std::vector<uint8_t>& bytes);

}  // namespace qtxtest
