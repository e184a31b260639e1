/*
 * Builds each turned row of a top or bottom search as a bitset of its edge columns and keeps the
 * newest depth rows in a ring inside the caller's block, followed by their union and the run
 * table. The constructor splits the columns into runs of equal offset, Push builds rows through
 * Build and refreshes the union, and Age scans the ring back from the newest slot.
 */
#include "crop/border/CdcEdgeRows.h"

#include <algorithm>
#include <cstring>

CdcEdgeRows::CdcEdgeRows(const CdcEdgeMapView& map, uint32_t mask, const int32_t* offsets,
                         int direction, int32_t depth, uint64_t* block)
    : map_(map), mask_(mask), offsets_(offsets), direction_(direction), depth_(depth),
      words_(static_cast<int32_t>(Words(map.width))), ring_(block),
      union_(block + static_cast<uint64_t>(depth) * words_), runStarts_(union_ + words_)
{
    // A run starts at column 0 and wherever the offset changes; offsets 0,0,1,1,1 give starts 0
    // and 2.
    for (int32_t i = 0; i < map_.width; ++i)
        if (i == 0 || offsets_[i] != offsets_[i - 1])
            runStarts_[runs_++] = static_cast<uint64_t>(i);
    // The sentinel closes the last run, so RunStart(k + 1) is valid for every k below runs_.
    runStarts_[runs_] = static_cast<uint64_t>(map_.width);
}

namespace {

constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7full;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kOnes = 0x0101010101010101ull;
// Gathers the low bit of each byte, byte j to bit j.
constexpr uint64_t kGather = 0x0102040810204080ull;

// Bit j set where byte j of the eight is nonzero.
uint8_t NonZeroBytes(uint64_t bytes)
{
    // Adding 0x7f to a byte's low seven bits sets its high bit when any of them is set, with no
    // carry into the next byte; the OR adds a byte whose own high bit is set.
    const uint64_t high = (((bytes & kLowBits) + kLowBits) | bytes) & kHighBits;
    return static_cast<uint8_t>(((high >> 7) * kGather) >> 56);
}

void OrBits(uint64_t* bits, int32_t at, uint64_t value)
{
    const int32_t shift = at & 63;
    bits[at >> 6] |= value << shift;
    // Eight bits placed above bit 56 spill into the next word; the caller's i + 8 <= width keeps
    // that word inside the row.
    if (shift > 56)
        bits[(at >> 6) + 1] |= value >> (64 - shift);
}

}  // namespace

// A run's bytes are tested eight at a time while the eight lie within the
// line's columns; the rest one by one.
void CdcEdgeRows::Build(uint64_t* bits, int64_t r) const
{
    std::fill(bits, bits + words_, uint64_t{0});
    // The mask's low byte is copied into all eight bytes so that eight pixels are masked at once.
    const uint64_t mask = (mask_ & 0xffu) * kOnes;
    for (int32_t k = 0; k < runs_; ++k) {
        const int64_t row = r + RunOffset(k);
        // A run whose map row lies outside the map leaves its columns clear.
        if (row < 0 || row >= map_.height)
            continue;
        const uint8_t* line = map_.origin + row * map_.step;
        const int32_t end = RunStart(k + 1);
        int32_t i = RunStart(k);
        for (; i < end && i + 8 <= map_.width; i += 8) {
            uint64_t bytes;
            std::memcpy(&bytes, line + i, sizeof bytes);
            // n trims the last group at the run's end, so columns of the next run, which reads
            // another map row, stay clear here.
            const int32_t n = std::min(8, end - i);
            OrBits(bits, i, NonZeroBytes(bytes & mask) & ((1u << n) - 1));
        }
        for (; i < end; ++i)
            bits[i >> 6] |= uint64_t{(line[i] & mask_) != 0} << (i & 63);
    }
}

void CdcEdgeRows::Push(int64_t r)
{
    // A first push, or a row that is not one step on from the last, rebuilds the depth - 1 older
    // slots.
    if (!pushed_ || r != last_ + direction_) {
        // The rows behind r, oldest first, so that r lands in the newest slot.
        for (int32_t a = depth_ - 1; a >= 1; --a) {
            newest_ = (newest_ + 1) % depth_;
            Build(ring_ + static_cast<uint64_t>(newest_) * words_, r - int64_t{direction_} * a);
        }
    }
    newest_ = (newest_ + 1) % depth_;
    Build(ring_ + static_cast<uint64_t>(newest_) * words_, r);
    pushed_ = true;
    last_ = r;
    // The union is rebuilt from every slot, so it never keeps a row that has left the ring.
    std::copy(ring_, ring_ + words_, union_);
    for (int32_t a = 1; a < depth_; ++a) {
        const uint64_t* row = ring_ + static_cast<uint64_t>(a) * words_;
        for (int32_t w = 0; w < words_; ++w)
            union_[w] |= row[w];
    }
}

int32_t CdcEdgeRows::Age(int32_t i) const
{
    const uint64_t bit = uint64_t{1} << (i & 63);
    for (int32_t a = 0; a < depth_; ++a) {
        const int32_t slot = (newest_ - a + depth_) % depth_;
        if (ring_[static_cast<uint64_t>(slot) * words_ + (i >> 6)] & bit)
            return a;
    }
    return -1;
}
