// A caller's page in each shape of record.
#include "CallerPage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lftest {

namespace {

// Fills the bytes between rows, so padding is never zero and stands apart from copied pixels.
constexpr uint8_t kPadding = 0x5A;

// A scan mode differing from the one the depth uses: 4 for 8 bits, 2 otherwise.
uint8_t OtherMode(uint8_t bits)
{
    return bits == 8 ? 4 : 2;
}

}  // namespace

const NamedShape kRecordShapes[7] = {
    {RecordShape::kPackedZero, "packed, BytesPerLine 0"},
    {RecordShape::kPackedExact, "packed, BytesPerLine exact"},
    {RecordShape::kPaddedOne, "padded by 1"},
    {RecordShape::kPaddedFour, "padded by 4"},
    {RecordShape::kShortStride, "stride below the row"},
    {RecordShape::kNegativeStride, "negative stride"},
    {RecordShape::kOtherMode, "mode of another depth"},
};

// Short strides, negative strides and a mismatched mode are the shapes that do not describe
// readable pixels.
bool Readable(RecordShape shape)
{
    return shape != RecordShape::kShortStride && shape != RecordShape::kNegativeStride &&
           shape != RecordShape::kOtherMode;
}

bool BadStride(RecordShape shape)
{
    return shape == RecordShape::kShortStride || shape == RecordShape::kNegativeStride;
}

// Copies the packed page's record and block into one laid out by shape, changing only BytesPerLine
// or ScanMode.
CallerPage LayOut(const TestPage& packed, RecordShape shape)
{
    CallerPage page{packed.ni, nullptr};
    NIDATA_INIMAGE& in = page.ni.InImage;
    const LFImageView source = packed.View();
    const uint64_t row = source.RowBytes();
    int64_t bytesPerLine = static_cast<int64_t>(row);
    switch (shape) {
    case RecordShape::kPackedZero:
        bytesPerLine = 0;
        break;
    case RecordShape::kPaddedOne:
        bytesPerLine += 1;
        break;
    case RecordShape::kPaddedFour:
        bytesPerLine += 4;
        break;
    case RecordShape::kShortStride:
        // Half the row, at least 1. For example, a 30-byte row gets 15.
        bytesPerLine = std::max<int64_t>(1, bytesPerLine / 2);
        break;
    case RecordShape::kNegativeStride:
        bytesPerLine = -bytesPerLine;
        break;
    case RecordShape::kOtherMode:
        in.ScanMode = OtherMode(in.BitsPerPixel);
        break;
    case RecordShape::kPackedExact:
        break;
    }
    // Passing through int32 stores a negative stride as its two's-complement bit pattern.
    in.BytesPerLine = static_cast<uint32_t>(static_cast<int32_t>(bytesPerLine));
    // The block's real stride never falls below the row, so short and negative strides still hold
    // whole packed rows.
    const uint64_t stride =
        std::max<uint64_t>(row, static_cast<uint64_t>(std::max<int64_t>(bytesPerLine, 0)));
    // At least one byte, so a zero-line page still gets a block.
    const uint64_t size = std::max<uint64_t>(stride * in.Line, 1);
    void* block = AllocateMemory(nullptr, static_cast<uint32_t>(size), 0);
    if (block == nullptr)
        throw std::bad_alloc();
    page.block.reset(static_cast<uint8_t*>(block));
    std::memset(block, kPadding, size);
    // Copies each row to the start of its stride slot. Whatever lies past the row keeps the
    // padding byte.
    for (uint32_t y = 0; y < in.Line; ++y)
        std::memcpy(page.data() + y * stride, source.Row(y), row);
    return page;
}

std::vector<uint8_t> PackedRows(const void* data, uint64_t rowBytes, uint64_t stride,
                                uint32_t height)
{
    std::vector<uint8_t> rows;
    // A null buffer gives an empty vector.
    if (data == nullptr)
        return rows;
    rows.reserve(rowBytes * height);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Takes rowBytes from the start of each stride-spaced row and drops the padding.
    for (uint32_t y = 0; y < height; ++y)
        rows.insert(rows.end(), bytes + y * stride, bytes + y * stride + rowBytes);
    return rows;
}

}  // namespace lftest
