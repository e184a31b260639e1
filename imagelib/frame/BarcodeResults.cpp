// BarcodeResults - the engine's answer turned into the output block.
//
// The engine's block is outside input: an int32_t count, then results of
// int32_t type, int32_t text length, the text, int32_t point count and the
// points as float pairs. It is read within its usable size; a negative
// length or count, or a result running past the block, ends the results
// there. The first point gives x and y; a later point on the same column
// gives the height, one on the same row the width.
#include "frame/Barcode.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kCountBytes = sizeof(int32_t);
constexpr uint64_t kPointBytes = 2 * sizeof(float);

class HookBlock {
public:
    HookBlock(const void* pBlock, uint64_t size)
        : data_(static_cast<const uint8_t*>(pBlock)), size_(size)
    {}

    bool Has(uint64_t offset, uint64_t bytes) const
    {
        return offset <= size_ && bytes <= size_ - offset;
    }
    bool Int(uint64_t offset, int32_t& value) const { return Copy(offset, &value, sizeof value); }
    float Float(uint64_t offset) const
    {
        float value = 0;
        Copy(offset, &value, sizeof value);
        return value;
    }
    const uint8_t* At(uint64_t offset) const { return data_ + offset; }

private:
    bool Copy(uint64_t offset, void* pValue, uint64_t bytes) const
    {
        if (!Has(offset, bytes))
            return false;
        std::memcpy(pValue, data_ + offset, bytes);
        return true;
    }

    const uint8_t* data_;
    uint64_t size_;
};

struct HookResult {
    int32_t type = 0;
    int32_t textLength = 0;
    uint64_t textOffset = 0;
    int32_t pointCount = 0;
    uint64_t pointsOffset = 0;
};

// The complete result at offset, moving offset past it; false when the
// block ends or breaks the format there.
bool NextResult(const HookBlock& block, uint64_t& offset, HookResult& result)
{
    uint64_t at = offset;
    if (!block.Int(at, result.type) || !block.Int(at + 4, result.textLength) ||
        result.textLength < 0)
        return false;
    at += 8;
    result.textOffset = at;
    if (!block.Has(at, static_cast<uint64_t>(result.textLength)))
        return false;
    at += static_cast<uint64_t>(result.textLength);
    if (!block.Int(at, result.pointCount) || result.pointCount < 0)
        return false;
    at += 4;
    result.pointsOffset = at;
    const uint64_t pointBytes = static_cast<uint64_t>(result.pointCount) * kPointBytes;
    if (!block.Has(at, pointBytes))
        return false;
    offset = at + pointBytes;
    return true;
}

// Truncated towards zero; a value that is not finite or outside the 32-bit
// range counts as 0.
int32_t Coordinate(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// b - a in 32 bits, wrapping instead of overflowing.
int32_t Distance(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}

void Locate(const HookBlock& block, const HookResult& result, BarcodeResult& record)
{
    if (result.pointCount == 0)
        return;
    record.x = Coordinate(block.Float(result.pointsOffset));
    record.y = Coordinate(block.Float(result.pointsOffset + 4));
    for (int32_t p = 1; p < result.pointCount; ++p) {
        const uint64_t at = result.pointsOffset + static_cast<uint64_t>(p) * kPointBytes;
        const int32_t x = Coordinate(block.Float(at));
        const int32_t y = Coordinate(block.Float(at + 4));
        if (x == record.x)
            record.height = Distance(record.y, y);
        if (y == record.y)
            record.width = Distance(record.x, x);
    }
}

}  // namespace

LF_MSG StoreBarcodeResults(void* pHookBlock, void** ppResult)
{
    const HookBlock block(pHookBlock, MemoryUsableSize(pHookBlock));
    int32_t announced = 0;
    if (!block.Int(0, announced) || announced < 0)
        announced = 0;

    uint32_t complete = 0;
    HookResult result;
    for (uint64_t offset = kCountBytes;
         complete < static_cast<uint32_t>(announced) && NextResult(block, offset, result);)
        ++complete;

    const uint64_t size = kCountBytes + uint64_t{complete} * sizeof(BarcodeResult);
    if (size > UINT32_MAX)
        return ERR_LOWMEMORY;
    auto* output = static_cast<uint8_t*>(
        AllocateMemory(*ppResult, static_cast<uint32_t>(size), LF_ALLOC_ZEROFILL));
    if (output == nullptr)
        return ERR_LOWMEMORY;
    *ppResult = output;
    auto* records = reinterpret_cast<BarcodeResult*>(output + kCountBytes);

    uint64_t offset = kCountBytes;
    for (int32_t i = 0; i < static_cast<int32_t>(complete); ++i) {
        NextResult(block, offset, result);
        const uint32_t textBytes = static_cast<uint32_t>(result.textLength) + 1;
        auto* text = static_cast<char*>(AllocateMemory(nullptr, textBytes, LF_ALLOC_ZEROFILL));
        if (text == nullptr)
            return ERR_LOWMEMORY;
        std::memcpy(text, block.At(result.textOffset), static_cast<size_t>(result.textLength));
        BarcodeResult& record = records[i];
        record.type = result.type;
        record.text = text;
        Locate(block, result, record);
        const int32_t stored = i + 1;
        std::memcpy(output, &stored, sizeof stored);
        MDBG(1, "", "", "Barcode result: %d : %s, (%d, %d), width:%d, high:%d\n", i, text, record.x,
             record.y, record.width, record.height);
    }
    return ERR_SUCCESS;
}
